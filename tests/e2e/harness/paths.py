"""Where the harness finds the project, the build and Wine."""
import os

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD = os.environ.get("ZELMO_BUILD_DIR", os.path.join(REPO, "build"))
BIN = os.path.join(BUILD, "bin")
# The bitmaps the build drew and linked into the notifier as its resources.
ARTWORK = os.path.join(BUILD, "res", "artwork")
WINE_RUN = os.path.join(REPO, "scripts", "wine-run")
WINESERVER = "/usr/lib/wine/wineserver"
# The prefix every test prefix is a copy of (made by wine-run --init).
TEMPLATE_PREFIX = os.path.join(BUILD, "wine", "prefix")
# Parallel test workers each get an Xvfb of their own: screenshots and X
# input of one worker never meet another's windows.
XVFB = os.environ.get("PYTEST_XDIST_WORKER", "")


def wine_run(*args):
    """The wine-run command line for this test process."""
    return [WINE_RUN, *(["--xvfb", XVFB] if XVFB else []), *args]


# The notifier under test: the x64 build, or another build of it that
# ZELMO_NOTIFIER names, such as the 32-bit one where Wine runs 32-bit code.
NOTIFIER = os.path.abspath(os.environ.get("ZELMO_NOTIFIER") or os.path.join(BIN, "ZelmoRezuvIradNotifier.exe"))


def exe(name):
    """A built Windows program; a clear failure when it is missing."""
    name = name if name.endswith(".exe") else name + ".exe"
    path = NOTIFIER if name == "ZelmoRezuvIradNotifier.exe" else os.path.join(BIN, name)
    if not os.path.exists(path):
        raise FileNotFoundError("%s is not built: run scripts/test or cmake --build --preset windows" % path)
    return path
