"""Where the harness finds the project, the build and Wine."""
import os

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD = os.environ.get("ZELMO_BUILD_DIR", os.path.join(REPO, "build"))
BIN = os.path.join(BUILD, "bin")
WINE_RUN = os.path.join(REPO, "scripts", "wine-run")
WINESERVER = "/usr/lib/wine/wineserver"
# The prefix every test prefix is a copy of (made by wine-run --init).
TEMPLATE_PREFIX = os.path.join(BUILD, "wine", "prefix")
# Parallel test workers each get an Xvfb of their own: screenshots and X
# input of one worker never meet another's windows.
XVFB = os.environ.get("PYTEST_XDIST_WORKER", "")


def wine_run(*args, xvfb=XVFB):
    """The wine-run command line for this test process, on the Xvfb of that
    name (by default the worker's own)."""
    return [WINE_RUN, *(["--xvfb", xvfb] if xvfb else []), *args]


# The build under test: "x86", the 32-bit program users run (build-x86/), or
# "x64", the same code built for 64 bits (build/).
BUILDS = {"x64": BUILD, "x86": os.path.join(REPO, "build-x86")}
ARCH = os.environ.get("ZELMO_TESTED_ARCH", "x64")
if ARCH not in BUILDS:
    raise ValueError("ZELMO_TESTED_ARCH is x86 or x64, not %r" % ARCH)
TESTED_BIN = os.path.join(BUILDS[ARCH], "bin")
BITS = 32 if ARCH == "x86" else 64
# The bitmaps the build drew and linked into the notifier as its resources.
ARTWORK = os.path.join(BUILDS[ARCH], "res", "artwork")
NOTIFIER = os.path.join(TESTED_BIN, "ZelmoRezuvIradNotifier.exe")
# Programs made of the notifier's own code (its fetch, window, controls and
# reader) come from the build under test; the harness's own tools (the
# inspector, the registry and message helpers, the browser recorder) are
# x64 programs whichever build is tested.
PRODUCT_PROGRAMS = {"ZelmoRezuvIradNotifier.exe", "manifest-check.exe", "http_get.exe",
                    "dialog_host.exe", "skin_button_host.exe", "clock_probe.exe", "bare_notifier.exe",
                    "http_throughput.exe"}


def exe(name):
    """A built Windows program; a clear failure when it is missing."""
    name = name if name.endswith(".exe") else name + ".exe"
    path = os.path.join(TESTED_BIN if name in PRODUCT_PROGRAMS else BIN, name)
    if not os.path.exists(path):
        raise FileNotFoundError("%s is not built: run scripts/test or cmake --build --preset %s"
                                % (path, "windows-x86" if path.startswith(BUILDS["x86"]) else "windows"))
    return path
