"""A publisher's command, run as the README gives it, leaves nothing running:
wine-run ends the Xvfb, the wineserver and Wine's own processes it started
a few seconds after the command ends. And scripts/test-hostile, which fails a
run that leaves any, counts only what that run started."""
import os
import shutil
import signal
import subprocess

from harness import paths
from harness.process import processes_with, program_pids, until

SAMPLE = os.path.join(paths.REPO, "tools", "sample-server", "upgrade.xml")
HOSTILE = os.path.join(paths.REPO, "scripts", "test-hostile")
# A publisher's shell: nothing of the suite's Wine set-up.
CALLERS = ("ZELMO_WINE_WARM", "ZELMO_WINE_ROOT", "ZELMO_HOSTILE_RUN", "DISPLAY", "WINEPREFIX", "WINEDEBUG",
           "WINEDLLOVERRIDES")


def kill_all(markers):
    for pid in processes_with(markers):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def test_a_previewed_check_leaves_no_process_of_its_own(tmp_path):
    root, prefix = tmp_path / "wine", tmp_path / "prefix"
    made = subprocess.run([paths.WINE_RUN, "--copy-prefix", str(prefix)], capture_output=True, timeout=600)
    assert made.returncode == 0, made.stderr
    # A root of its own: its own Xvfb, nothing shared with the suite's, and
    # nothing kept warm, as in a publisher's shell.
    env = {k: v for k, v in os.environ.items() if k not in CALLERS}
    env["ZELMO_WINE_ROOT"] = str(root)
    markers = [b"ZELMO_WINE_ROOT=" + bytes(root), b"WINEPREFIX=" + bytes(prefix)]
    picture = tmp_path / "window.png"
    # The judge draws into a file its tool made.
    picture.touch()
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
        kill_all(markers)
        shutil.rmtree(prefix, ignore_errors=True)


def hostile_left_running(mark):
    """The pids scripts/test-hostile reports as left running by the run whose
    environment mark this is."""
    out = subprocess.run(["bash", "-c", 'source "$1" && left_running "$2"', "bash", HOSTILE, mark],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    assert out.returncode == 0, out
    return set(map(int, out.stdout.split()))


def servers(markers):
    """The Xvfbs and wineservers among the processes with those markers."""
    return {pid for pid, command in processes_with(markers).items()
            if command.split()[0].rsplit("/", 1)[-1] in ("Xvfb", "wineserver", "wineserver64")}


def test_test_hostile_counts_only_what_its_own_run_started(tmp_path):
    run_folder = tmp_path / "run"
    mark = "ZELMO_HOSTILE_RUN=%s" % run_folder
    base = {k: v for k, v in os.environ.items() if k not in CALLERS}
    prefixes = {}
    for who in ("other", "ours"):
        prefixes[who] = tmp_path / (who + "-prefix")
        made = subprocess.run([paths.WINE_RUN, "--copy-prefix", str(prefixes[who])], env=base,
                              capture_output=True, timeout=600)
        assert made.returncode == 0, made.stderr
    roots = {who: tmp_path / (who + "-root") for who in prefixes}
    markers = {who: [b"ZELMO_WINE_ROOT=" + bytes(roots[who])] for who in prefixes}
    # Beside the run: a Wine program of another prefix, with its own Xvfb
    # and wineserver, that is still running when the run ends.
    other = subprocess.Popen([paths.WINE_RUN, "--prefix", str(prefixes["other"]), paths.exe("click_target"), "300"],
                             env=dict(base, ZELMO_WINE_ROOT=str(roots["other"])), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The run's own: an Xvfb and a wineserver kept warm, as scripts/test keeps them.
    ours = dict(base, ZELMO_WINE_ROOT=str(roots["ours"]), ZELMO_WINE_WARM="1", ZELMO_HOSTILE_RUN=str(run_folder))
    try:
        # Its picture is taken once it has settled: while wine-run starts a
        # session it runs wineserver more than once, so the servers seen come
        # and go until the program itself runs.
        assert until(lambda: program_pids(str(prefixes["other"]), "click_target.exe"), timeout=120), \
            processes_with(markers["other"])
        beside_processes = processes_with(markers["other"])
        beside = servers(markers["other"])
        assert len(beside) >= 2, beside_processes
        ran = subprocess.run([paths.WINE_RUN, "--prefix", str(prefixes["ours"]), paths.exe("window_info"), "none"],
                             env=ours, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        assert ran.returncode == 1, ran
        own = servers(markers["ours"])
        assert len(own) >= 2, processes_with(markers["ours"])
        # What the run left is found, and nothing of the other prefix.
        assert hostile_left_running(mark) == own
        for stop in (["--prefix", str(prefixes["ours"]), "--stop"], ["--shutdown"]):
            subprocess.run([paths.WINE_RUN] + stop, env=ours, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60)
        # Once the run has ended what it started, nothing counts against it,
        # though the other prefix's program still runs.
        assert until(lambda: not hostile_left_running(mark), timeout=20), processes_with(markers["ours"])
        assert other.poll() is None
        now = processes_with(markers["other"])
        assert servers(markers["other"]) == beside, "the other prefix's processes were %s and are %s" % (
            beside_processes, now)
    finally:
        for who in prefixes:
            kill_all(markers[who])
        other.wait(timeout=30)
