"""Running the notifier itself: its server, its settings, its window."""
import os
import time
import warnings

from harness import clock, paths
from harness.window_info import inspect
from harness.process import LineLog, until
from harness.screen import read_bmp

TITLE = "ZelmoRezuvIrad Update"
# In the 32-bit view, where the program users run keeps its settings: the
# x64 build under test keeps them there too.
KEY_PATH = r"software\ririradoz\zelmocodec\update"
KEY = "HKLM32\\" + KEY_PATH
# The publisher's key, above the notifier's own.
SETTINGS_ROOT = r"HKLM32\software\ririradoz"
MANIFEST_PATH = "zelmo_codec/update/standard/upgrade.php"
COUNTER_PATH = "count/insert.php?pid=codec&kind=4"
# Wine's error lines and no others, unless the caller asked for traces: Wine
# ends a program with code 1 and only an error line when, say, a thread of it
# cannot reach the X server, and a run that ends so must say why.
WINE_ERRORS = {} if "ZELMO_WINEDEBUG" in os.environ else {"ZELMO_WINEDEBUG": "fixme-all"}


def manifest(version=1210, display=b"Codec Pack 12.1", sites=((b"Main", b"http://a.example/1"),)):
    urls = b"".join(b"<URL><NAME>" + n + b"</NAME><LINK>" + l + b"</LINK></URL>" for n, l in sites)
    return (b'<?xml version="1.0" encoding="euc-kr"?>\r\n<ORDER><VERSION><INT>' + str(version).encode() +
            b"</INT><DISPLAY>" + display + b"</DISPLAY></VERSION><SITE>" + urls + b"</SITE></ORDER>")


AWAY = (1000, 900)  # a pointer off the window


def sites(n):
    """n download sites, named and linked by their number."""
    return [(b"Site %d" % i, b"http://mirror%d.example/get?f=codec&v=12" % i) for i in range(n)]


def show(wine, server, screen, n_sites=3, version=1210, display=b"Codec Pack 12.1"):
    """The window for a manifest of n sites, shown and ready for input."""
    screen.move(*AWAY)
    server.answer(MANIFEST_PATH, manifest(version=version, display=display, sites=sites(n_sites)))
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    return run


# The answer buttons' control ids and the resource ids of their normal, hover
# and pressed bitmaps.
FACES = {
    "yes": (1000, 134, 136, 135),
    "no": (1001, 131, 133, 132),
}


class ButtonFace:
    """Which bitmap YES or NO shows. They draw a bitmap at its own 84 x 25
    with no caption and no focus face, so the screen holds one of the six
    bitmaps the build drew, pixel for pixel; each is named by its resource id
    (IDB_YES_*, IDB_NO_*)."""

    def __init__(self, screen, rect):
        self.screen = screen
        self.rect = rect
        self.faces = {n: read_bmp(os.path.join(paths.ARTWORK, "bitmap%d.bmp" % n)).data for n in range(131, 137)}

    def now(self):
        """The id of the bitmap on the screen; None when it is none of the six."""
        on_screen = self.screen.shot().crop(*self.rect).data
        return next((n for n, data in self.faces.items() if data == on_screen), None)

    def shown(self, expected, timeout=20):
        """The face, once it is the one expected or the wait has run out."""
        seen = []
        until(lambda: seen.append(self.now()) or seen[-1] == expected, timeout)
        return seen[-1]


def focus_is(wine, control_id):
    return until(lambda: inspect(wine, TITLE)["focus"] == control_id)


def local_stamp(wine, offset_days=0):
    """Today's stamp in the time zone of the test's Wine, offset by whole days."""
    return clock.stamp(wine.tz, offset_days)


class WineStartFailed(UserWarning):
    """Wine ended the notifier's process before any code of it ran."""


# What Wine says, and all it says, when it cannot set up a new process: now
# and then on a busy machine. Such a start did nothing at all.
WINE_START_FAILED = "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"


class Run:
    """One start of the notifier: it either ends by itself or shows its window."""

    def __init__(self, wine, program=None, winedebug=None):
        """winedebug: Wine's debug channels for this run in place of its
        error lines alone; the traces come with them in errors."""
        self.wine = wine
        self.program = program or paths.exe("ZelmoRezuvIradNotifier")
        self.env = WINE_ERRORS if winedebug is None else {"ZELMO_WINEDEBUG": winedebug}
        self.window = None
        self._start()
        self.restarted = False
        wine.runs.append(self)

    def _start(self):
        # It writes today's date: through the launcher that keeps TZ right.
        self.proc = self.wine.start(self.program, env=self.env, clock=True)
        self.log = LineLog(self.proc.stdout)
        self.errors = LineLog(self.proc.stderr)

    def _ended(self):
        """Whether the program ended; a start that Wine failed before the
        program ran is made again, once, and told as a warning."""
        if self.proc.poll() is None:
            return False
        if self.restarted or self.proc.returncode != 1 or self.errors.whole() != [WINE_START_FAILED]:
            return True
        self.restarted = True
        warnings.warn(WineStartFailed("Wine could not start the notifier (%s); started again" % WINE_START_FAILED))
        self._start()
        return self.proc.poll() is not None

    def outcome(self, timeout=60):
        """"ended" when the program ended without a window, else "shown"."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self._ended():
                return "ended"
            window = inspect(self.wine, TITLE)
            if window["found"] and window["visible"]:
                self.window = window
                return "shown"
            time.sleep(0.1)
        raise TimeoutError("the notifier neither ended nor showed its window")

    def ready(self, screen, timeout=20):
        """Waits, bounded, until the shown window has the keyboard on YES, its
        face is on the screen and the X input focus is on it: only then do
        input and screenshots tell."""
        deadline = time.time() + timeout
        left, top = self.window["rect"][:2]
        while time.time() < deadline:
            window = inspect(self.wine, TITLE)
            # The message panel's first band: the face is painted.
            if window.get("focus") == 1000 and screen.shot().pixel(left + 35, top + 55) == (48, 48, 48):
                self.window = window
                screen.wait_focus(TITLE, timeout=max(1, deadline - time.time()))
                return window
            time.sleep(0.05)
        raise TimeoutError("the window never got its focus and face")

    def ended(self, timeout=30):
        """Waits, bounded, for the program to end; its exit code."""
        self.wine.wait_exit(self.proc, timeout=timeout)
        if not self._ended():  # started again: the end of that start
            self.wine.wait_exit(self.proc, timeout=timeout)
        return self.proc.returncode
