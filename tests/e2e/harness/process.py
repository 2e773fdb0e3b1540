"""Bounded waits: for a condition, and for the lines of a running program."""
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
