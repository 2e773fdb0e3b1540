"""The build's own Windows tools, run from the Python tools: the notifier's
reader is a Windows program, and there is one of it. On Linux they run under
scripts/wine-run; on Windows, as they are."""
import json
import os
import subprocess

TOP = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run")
ON_WINDOWS = os.name == "nt"
# The one command that builds every Windows tool the publisher's tools run.
BUILD = "cmake --preset windows && cmake --build --preset windows --target publisher_tools"
# The tree that command builds first; the 32-bit one, built for the tests,
# holds the same tools.
BUILDS = ("build", "build-x86")


def program(name):
    """The path of the build's tool name (manifest-check, manifest-dump), or
    None when no build holds it."""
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


def run(program_path, *args, timeout):
    """The finished run of the program with args, its output captured."""
    return subprocess.run(command(program_path, *args), capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=timeout)


def checker_report(stdout):
    """(lines, problems) of manifest-check --json's answer; ValueError when
    it holds no report."""
    try:
        report = json.loads(stdout)
        return list(report["lines"]), list(report["problems"])
    except (KeyError, TypeError) as e:
        raise ValueError(e)
