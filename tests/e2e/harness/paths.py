"""Where the harness finds the project, the build and Wine."""
import os

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD = os.environ.get("ZELMO_BUILD_DIR", os.path.join(REPO, "build"))
BIN = os.path.join(BUILD, "bin")
WINE_RUN = os.path.join(REPO, "scripts", "wine-run")
WINESERVER = "/usr/lib/wine/wineserver"


def exe(name):
    """A built Windows program; a clear failure when it is missing."""
    path = os.path.join(BIN, name if name.endswith(".exe") else name + ".exe")
    if not os.path.exists(path):
        raise FileNotFoundError("%s is not built: run scripts/test or cmake --build --preset windows" % path)
    return path
