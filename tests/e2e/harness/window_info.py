"""The Windows inspector: a top-level window and its controls as JSON."""
import json

from . import paths


def inspect(wine, title, wait=0, wait_visible=None, wait_gone=None):
    args = [title]
    if wait_visible is not None:
        args += ["--wait-visible", str(int(wait_visible * 1000))]
    elif wait_gone is not None:
        args += ["--wait-gone", str(int(wait_gone * 1000))]
    elif wait:
        args += ["--wait", str(int(wait * 1000))]
    out = wine.run(paths.exe("window_info"), *args, timeout=60 + (wait or wait_visible or wait_gone or 0))
    text = out.stdout.decode("latin-1")
    try:
        return json.loads(text)
    except ValueError:
        raise RuntimeError("inspector said: %r %r" % (text, out.stderr))


def child(window, control_id):
    for c in window.get("children", []):
        if c["id"] == control_id:
            return c
    raise KeyError("no control %d in %s" % (control_id, window.get("title")))


def screen_rect(window, control):
    """A control's rectangle in screen pixels."""
    ox, oy = window["rect"][0], window["rect"][1]
    r = control["rect"]
    return [r[0] + ox, r[1] + oy, r[2] + ox, r[3] + oy]


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)
