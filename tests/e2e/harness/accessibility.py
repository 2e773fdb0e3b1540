"""The window as a screen reader reads it: Active Accessibility's names, with
each child's window class and style standing in for the roles Wine's proxies
do not give."""
import json

from . import paths

SS_TYPEMASK = 0x1F
# Static styles that show text: SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP.
TEXT_STATICS = {0x0, 0x1, 0x2, 0xB, 0xC}
STATE_SYSTEM_INVISIBLE = 0x8000


def read(wine, title):
    out = wine.run(paths.exe("msaa_info"), title, timeout=60)
    try:
        return json.loads(out.stdout.decode("ascii"))
    except ValueError:
        raise RuntimeError("msaa_info said: %r %r" % (out.stdout, out.stderr))


def dialog_text(window):
    """What a screen reader reads of a dialog as it opens: the names of its
    visible static text, in tab order."""
    return [c["name"] for c in window["children"]
            if c["class"].lower() == "static" and c["style"] & SS_TYPEMASK in TEXT_STATICS
            and c["visible"] and not c["state"] & STATE_SYSTEM_INVISIBLE]


def named(window, control_id):
    return next(c for c in window["children"] if c["id"] == control_id)
