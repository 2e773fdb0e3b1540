"""A screen whose work area is not the whole of it, as with the taskbar at
the left or the top. Wine's X11 driver takes the work area from the root
window's _NET_WORKAREA (x, y, width, height), so it is set before the
prefix's wineserver starts, on an Xvfb of the runner's own that no other
test of the worker uses (wine-run starts it with -noreset: the property
stays while no client is connected)."""
import subprocess

from . import paths
from .wine import new_prefix


def prefix_with_work_area(area, tz=None, locale="C.UTF-8"):
    """A new prefix whose session sees the work area (x, y, width, height)."""
    xvfb = "workarea-" + (paths.XVFB or "main")
    out = subprocess.run(paths.wine_run("--display", xvfb=xvfb), capture_output=True, timeout=60)
    if out.returncode != 0:
        raise RuntimeError("no X display for the work area: %s" % out.stderr.decode(errors="replace"))
    display = out.stdout.decode().strip()
    out = subprocess.run(["xprop", "-display", display, "-root", "-f", "_NET_WORKAREA", "32cccc", "-set",
                          "_NET_WORKAREA", ",".join(str(n) for n in area)], capture_output=True, timeout=30)
    if out.returncode != 0:
        raise RuntimeError("cannot set the work area: %s" % out.stderr.decode(errors="replace"))
    return new_prefix(display, tz=tz, locale=locale, xvfb=xvfb)
