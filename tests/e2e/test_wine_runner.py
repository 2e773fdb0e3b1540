"""scripts/wine-run's own bookkeeping. Its pid files outlive what they name,
and pids come round within minutes on a busy machine: a number alone never
decides which display a run adopts or what a run ends."""
import os
import subprocess

import pytest

from harness import paths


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
