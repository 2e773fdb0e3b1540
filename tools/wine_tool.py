"""The kit's judge, run from the publisher's tools: manifest-check.exe, the
one Windows program that holds the notifier's reader, signature check, font
and window code, and answers in JSON. On Linux it runs under
scripts/wine-run; on Windows, as it is."""
import json
import os
import signal
import subprocess
import sys

import manifest_keys

TOP = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run")
ON_WINDOWS = os.name == "nt"
JUDGE = "manifest-check"
# The one command that builds every Windows program the publisher's tools run.
BUILD = "cmake --preset windows && cmake --build --preset windows --target publisher_tools"
# The tree that command builds first; the 32-bit one, built for the tests,
# holds the same tools.
BUILDS = ("build", "build-x86")


def program(name):
    """The path of the build's program name, or None when no build holds it."""
    for build in BUILDS:
        path = os.path.join(TOP, build, "bin", name + ".exe")
        if os.path.isfile(path):
            return path
    return None


def missing(name):
    """What to say when the tool is not built."""
    return "%s is not built: `%s` builds it" % (os.path.join(BUILDS[0], "bin", name + ".exe"), BUILD)


def windows_path(path):
    """path as a Windows program names it: under Wine, drive Z: is the root."""
    if ON_WINDOWS:
        return os.path.abspath(path)
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def command(program_path, *args):
    return [program_path, *args] if ON_WINDOWS else [WINE_RUN, program_path, *args]


def started(args, **popen):
    """(the Popen, whether a Ctrl-C came while it started): a Ctrl-C is held
    while the run starts, as one that landed between its start and the code
    that ends it would leave it running."""
    previous = signal.getsignal(signal.SIGINT)
    if previous in (signal.SIG_IGN, None):
        return subprocess.Popen(args, **popen), False
    held = []
    signal.signal(signal.SIGINT, lambda *_: held.append(True))
    try:
        proc = subprocess.Popen(args, **popen)
    finally:
        signal.signal(signal.SIGINT, previous)
    return proc, bool(held)


def finished(program_path, args, timeout=None, stderr=subprocess.PIPE):
    """The finished run of the program with args, its stdout captured (and
    its stderr, unless told where it goes). On Linux the runner starts Wine
    as a child of its own: the run is a process group of its own, which a
    time-out or a Ctrl-C of the tool ends whole, so that no judge outlives
    its tool and writes after it."""
    proc, interrupted = started(command(program_path, *args), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=stderr, start_new_session=not ON_WINDOWS)
    try:
        if interrupted:
            raise KeyboardInterrupt
        out, err = proc.communicate(timeout=timeout)
    except BaseException:  # a Ctrl-C too
        if ON_WINDOWS:
            proc.kill()
        else:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        proc.communicate()
        raise
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)


class Report:
    """What the judge says of a manifest: the report's lines and problems,
    each text in Unicode as the window shows it, and whether it drew the
    preview."""

    def __init__(self, lines, problems, preview):
        self.lines, self.problems, self.preview = lines, problems, preview


def report_of(stdout):
    """The Report in the judge's answer; ValueError when it holds none."""
    try:
        answer = json.loads(stdout)
        return Report(list(answer["lines"]), list(answer["problems"]), answer["preview"] is True)
    except (KeyError, TypeError) as e:
        raise ValueError(e)


def check_args(manifest, keys=(), code_page=None, preview=None):
    """The judge's arguments for a check: keys as manifest_keys.load_all
    gives them from the files; preview is the file, made by the tool, that
    the judge draws the picture into."""
    args = [manifest]
    for _, spki, point in keys:
        args += ["--key", "%s:%s" % (point.hex(), manifest_keys.fingerprint(spki))]
    if code_page is not None:
        args += ["--codepage", code_page]
    if preview is not None:
        args += ["--preview", windows_path(preview)]
    return args


def check(judge, manifest, keys=(), code_page=None, preview=None):
    """The judge's Report on the manifest, named as the program reads it; None
    when it could not check, which it has said on stderr as its one line."""
    out = finished(judge, check_args(manifest, keys, code_page, preview), stderr=None)
    if out.returncode not in (0, 1):
        return None
    try:
        return report_of(out.stdout)
    except ValueError:
        print("manifest-check: the checker gave no report it could read", file=sys.stderr)
        return None


def readings(judge, paths, timeout):
    """What the notifier's reader makes of each file (the judge's --reading
    lines, as dicts), and the finished run."""
    out = finished(judge, ["--reading", *[windows_path(path) for path in paths]], timeout=timeout)
    answers = []
    for line in out.stdout.decode("ascii", errors="replace").splitlines():
        try:
            answers.append(json.loads(line))
        except ValueError:
            answers.append(None)
    return answers, out
