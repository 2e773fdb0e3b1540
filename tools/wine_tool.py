"""The build's own Windows tools, run from the Python tools under
scripts/wine-run: the notifier's reader is a Windows program, and there is
one of it."""
import os
import subprocess

TOP = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run")


def windows_path(path):
    """path as a Windows program under Wine names it: drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(program, *args, timeout):
    """The finished run of program with args, its output captured."""
    return subprocess.run([WINE_RUN, program, *args], capture_output=True, stdin=subprocess.DEVNULL, timeout=timeout)
