"""Bounded waits: for a condition, and for the lines of a running program;
the Linux processes of a Windows program in a prefix, or of a run."""
import os
import signal
import threading
import time


def until(condition, timeout=10):
    """Polls, bounded, until the condition holds; its last value."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value or time.time() > deadline:
            return value
        time.sleep(0.05)


class LineLog:
    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self._lock:
                self.lines.append(raw.decode("latin-1").rstrip("\r\n"))

    def whole(self, timeout=5):
        """Every line, once the program's end has closed its stream."""
        self._thread.join(timeout)
        return self.snapshot()

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def wait_for(self, line, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if line in self.snapshot():
                return True
            time.sleep(0.05)
        raise TimeoutError("no line %r within %ss; got %r" % (line, timeout, self.snapshot()))


def program_pids(prefix_path, program):
    """The Linux processes that run the Windows program of that file name in
    the prefix. Wine gives a process the program's Windows path as its first
    argument; where qemu runs a 32-bit program, the emulator's and Wine's
    loader's come before it."""
    mark = b"WINEPREFIX=" + prefix_path.encode()
    tail = b"\\" + program.encode()
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")
            if args[0].endswith(b"/qemu-i386"):
                args = args[2:]
            if not (args and args[0].lower().endswith(tail.lower())):
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                if mark in f.read().split(b"\0"):
                    pids.append(pid)
        except OSError:
            continue
    return pids


def processes_with(markers):
    """{pid: command line} of every process whose environment holds one of
    the markers: all that wine-run starts inherits its environment."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        # A zombie has ended; only its parent has yet to hear of it.
        if command and any(m in environ for m in markers):
            found[int(pid)] = command
    return found


def ctrl_c_as_in_a_terminal():
    """Popen's preexec_fn for a run a test stops with Ctrl-C: SIGINT's own
    action, as a shell's foreground job has it. A test run started in the
    background inherits SIGINT ignored, and so would the run."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
