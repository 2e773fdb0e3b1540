"""A publisher's command, run as the README gives it, leaves nothing running:
wine-run ends the Xvfb, the wineserver and Wine's own processes it started
a few seconds after the command ends."""
import os
import shutil
import signal
import subprocess

from harness import paths
from harness.process import processes_with, until

SAMPLE = os.path.join(paths.REPO, "tools", "sample-server", "upgrade.xml")


def test_a_previewed_check_leaves_no_process_of_its_own(tmp_path):
    root, prefix = tmp_path / "wine", tmp_path / "prefix"
    made = subprocess.run([paths.WINE_RUN, "--copy-prefix", str(prefix)], capture_output=True, timeout=600)
    assert made.returncode == 0, made.stderr
    # A root of its own: its own Xvfb, nothing shared with the suite's, and
    # nothing kept warm, as in a publisher's shell.
    env = {k: v for k, v in os.environ.items()
           if k not in ("ZELMO_WINE_WARM", "DISPLAY", "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES")}
    env["ZELMO_WINE_ROOT"] = str(root)
    markers = [b"ZELMO_WINE_ROOT=" + bytes(root), b"WINEPREFIX=" + bytes(prefix)]
    picture = tmp_path / "window.png"
    try:
        out = subprocess.run([paths.WINE_RUN, "--prefix", str(prefix), paths.exe("manifest-check"), SAMPLE,
                              "--preview", "Z:" + str(picture).replace("/", "\\")],
                             env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        assert out.returncode == 0, out
        assert picture.exists()
        # The wineserver waits for the next program a while: what ran is
        # still there to be seen, so the search finds what it looks for.
        started = processes_with(markers)
        assert any(c.startswith("Xvfb ") for c in started.values()), started
        assert any("wineserver" in c for c in started.values()), started
        ended = until(lambda: not processes_with(markers), timeout=20)
        assert ended, "still running: %s" % processes_with(markers)
    finally:
        for pid in processes_with(markers):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(prefix, ignore_errors=True)
