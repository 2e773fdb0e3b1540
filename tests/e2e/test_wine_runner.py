"""scripts/wine-run's own bookkeeping. Its pid files outlive what they name,
and pids come round within minutes on a busy machine: a number alone never
decides which display a run adopts or what a run ends. Its locks end with
the run that took them, however it ends, and never with what Wine keeps
running after it."""
import os
import re
import signal
import subprocess

import pytest

from harness import paths
from harness.process import processes_with, until


def wine_run(root, *args):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(ZELMO_WINE_ROOT=str(root), ZELMO_WINE_WARM="1")
    return subprocess.run([paths.WINE_RUN, *args], env=env, capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL)


def answers(display):
    return subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          timeout=10).returncode == 0


def runs(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read() != b""  # a zombie has ended
    except OSError:
        return False


# What an Xvfb and its watcher, both gone, left behind: their pid files now
# name another process, one that leads a group of its own as they did.
@pytest.mark.parametrize("left", [("pid", "display"), ("pid", "display", "watcher")],
                         ids=["an Xvfb's files", "an Xvfb's and its watcher's files"])
def test_pid_files_that_name_another_process_now(tmp_path, left):
    root = tmp_path / "wine"
    root.mkdir()
    other = subprocess.Popen(["sleep", "300"], start_new_session=True)
    try:
        for kind in left:
            (root / ("xvfb-t." + kind)).write_text(":999\n" if kind == "display" else "%d\n" % other.pid)
        # Another name's Xvfb, gone too, for --shutdown to meet.
        (root / "xvfb-u.pid").write_text("%d\n" % other.pid)

        out = wine_run(root, "--xvfb", "t", "--display")
        assert out.returncode == 0, out.stderr
        display = out.stdout.strip()
        # Not the display the files named, where nobody answers: one of its own.
        assert display != ":999" and answers(display)
        xvfb = int((root / "xvfb-t.pid").read_text())
        assert xvfb != other.pid and runs(other.pid)

        assert wine_run(root, "--shutdown").returncode == 0
        assert runs(other.pid) and not runs(xvfb)
    finally:
        wine_run(root, "--shutdown")
        other.kill()
        other.wait()


def held_locks(pids):
    """{pid: [path]} of the runner's lock files the processes hold open."""
    held = {}
    for pid in pids:
        try:
            fds = os.listdir("/proc/%d/fd" % pid)
        except OSError:
            continue
        for fd in fds:
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target.endswith(".lock"):
                held.setdefault(pid, []).append(target)
    return held


class OwnRun:
    """Runs in a prefix of its own under a root of its own, so that what it
    leaves running is its own alone."""

    def __init__(self, tmp_path, warm):
        self.root, self.prefix = tmp_path / "wine", tmp_path / "prefix"
        made = subprocess.run([paths.WINE_RUN, "--copy-prefix", str(self.prefix)], capture_output=True, timeout=600)
        assert made.returncode == 0, made.stderr
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("ZELMO_WINE_WARM", "DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES")}
        self.env["ZELMO_WINE_ROOT"] = str(self.root)
        if warm:
            self.env["ZELMO_WINE_WARM"] = "1"
        self.markers = [b"WINEPREFIX=" + bytes(self.prefix)]

    def command(self):
        return [paths.WINE_RUN, "--prefix", str(self.prefix), paths.exe("clock_probe")]

    def run(self, timeout=120):
        return subprocess.run(self.command(), env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)

    def wine_processes(self):
        """The wineserver and the Windows programs; the runner's own Xvfb and
        watcher are not Wine's."""
        return {pid: c for pid, c in processes_with(self.markers).items()
                if "wineserver" in c or re.search(r"(^|\s)[A-Za-z]:\\", c)}

    def stop(self):
        """Ends the prefix's session, and waits for its server to go."""
        out = subprocess.run([paths.WINE_RUN, "--prefix", str(self.prefix), "--stop"], env=self.env,
                             capture_output=True, timeout=60)
        assert out.returncode == 0, out.stderr
        assert until(lambda: not any("wineserver" in c for c in self.wine_processes().values()), timeout=30)

    def hold_next_start(self):
        """The next session's start waits for a window to close, as it waits
        for every program of RunOnce."""
        out = subprocess.run([paths.WINE_RUN, "--prefix", str(self.prefix),
                              str(self.prefix / "drive_c" / "windows" / "system32" / "reg.exe"), "add",
                              r"HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce", "/v", "hold", "/d",
                              r"C:\windows\system32\notepad.exe", "/f"],
                             env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        assert out.returncode == 0, out.stderr
        self.stop()

    def end(self):
        subprocess.run([paths.WINE_RUN, "--prefix", str(self.prefix), "--stop"], env=self.env, capture_output=True,
                       timeout=60)
        subprocess.run([paths.WINE_RUN, "--shutdown"], env=self.env, capture_output=True, timeout=60)
        for pid in processes_with(self.markers + [b"ZELMO_WINE_ROOT=" + bytes(self.root)]):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


# Wine's services outlive the run that started the session, and a descriptor
# they inherit keeps its lock until the session ends.
@pytest.mark.parametrize("warm", [True, False], ids=["kept warm", "not kept warm"])
def test_what_a_run_leaves_running_holds_none_of_its_locks(tmp_path, warm):
    own = OwnRun(tmp_path, warm)
    try:
        out = own.run()
        assert out.returncode == 0, out.stderr
        left = own.wine_processes()
        assert any("services.exe" in c for c in left.values()), left
        assert held_locks(left) == {}, left
    finally:
        own.end()


# A run ended while its session starts: the runner alone, as a start that
# fails ends it, or its whole process group, as a test that timed out ends
# it. Wine's services have a session of their own and stay.
@pytest.mark.parametrize("group", [False, True], ids=["the run", "the run's process group"])
def test_a_run_ended_while_it_starts_the_session_holds_up_no_later_run(tmp_path, group):
    own = OwnRun(tmp_path, warm=True)
    try:
        own.hold_next_start()
        first = subprocess.Popen(own.command(), env=own.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        assert until(lambda: any("notepad.exe" in c for c in own.wine_processes().values()), timeout=60)
        if group:
            os.killpg(first.pid, signal.SIGKILL)
        else:
            first.kill()
        first.wait()
        later = own.run(timeout=60)
        assert later.returncode == 0, later.stderr
    finally:
        own.end()


def test_stop_refuses_an_option_after_it(tmp_path):
    """It would go unread, and the work prefix be stopped in its place."""
    own = OwnRun(tmp_path, warm=True)
    try:
        assert own.run().returncode == 0
        out = subprocess.run([paths.WINE_RUN, "--stop", "--prefix", str(own.prefix)], env=own.env,
                             capture_output=True, text=True, timeout=60)
        assert out.returncode == 125 and "wine-run [--prefix DIR] --stop" in out.stderr, out
        own.stop()
    finally:
        own.end()
