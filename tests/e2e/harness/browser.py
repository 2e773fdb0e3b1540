"""A recorder in the browser's place inside a test's prefix."""
import json
import os
import shutil
import time

from . import paths

# A key in each view: the one of the build under test counts.
APP_PATHS = [root + r"\Software\Microsoft\Windows\CurrentVersion\App Paths\iexplore.exe"
             for root in ("HKLM32", "HKLM64")]
HTTP_OPEN = r"HKLM\Software\Classes\http\shell\open\command"
SENTINEL = "zelmo-sentinel"


def remove_internet_explorer(wine):
    """Takes every copy of Wine's iexplore.exe out of the prefix; the function
    it returns puts them back. The files are hard links to the template's:
    unlink, never write."""
    unlinked = []
    for where in (("windows", "system32"), ("windows", "syswow64"),
                  ("Program Files", "Internet Explorer"), ("Program Files (x86)", "Internet Explorer")):
        path = wine.drive_c(*where, "iexplore.exe")
        if os.path.lexists(path):
            os.unlink(path)
            unlinked.append(where)

    def link_back():
        for where in unlinked:
            os.link(os.path.join(paths.TEMPLATE_PREFIX, "drive_c", *where, "iexplore.exe"),
                    wine.drive_c(*where, "iexplore.exe"))
    return link_back


class BrowserRecorder:
    """ShellExecute of "iexplore.exe" starts the recorder, which logs its command line."""

    def __init__(self, wine, registry, as_iexplore=True):
        self.wine = wine
        # Wine's own iexplore.exe sits in system32, found before App Paths; it
        # hangs without its HTML engine.
        link_back = remove_internet_explorer(wine)
        target_dir = wine.drive_c("zelmo-test")
        os.makedirs(target_dir, exist_ok=True)
        name = "iexplore.exe" if as_iexplore else "browser.exe"
        self.program = os.path.join(target_dir, name)
        shutil.copyfile(paths.exe("browser_recorder"), self.program)
        # As iexplore.exe on its App Paths entry, or, with no Internet
        # Explorer at all, as the default browser.
        keys, text = ((APP_PATHS, "C:\\zelmo-test\\iexplore.exe") if as_iexplore else
                      ([HTTP_OPEN], '"C:\\zelmo-test\\browser.exe" "%1"'))
        before = [(key, registry.get(key, "")) for key in keys]
        for key in keys:
            registry.set_text(key, "", text)
        self.log = os.path.join(wine.root, "browser.log")
        wine.extra_env["ZELMO_BROWSER_LOG"] = wine.windows_path(self.log)

        def put_back():
            for key, value in before:
                if value is None:
                    registry.delete_value(key, "")
                else:
                    registry.set(key, "", *value)
            link_back()
            shutil.rmtree(target_dir)
            if os.path.exists(self.log):
                os.unlink(self.log)
        wine.on_reset(put_back)

    def starts_before_sentinel(self, expected=0, timeout=30):
        """The starts logged before a sentinel start made now: proof that
        nothing else was started earlier, not a guess after a sleep. The
        shell may start a browser after the program that asked has ended,
        later still where qemu runs that program: the expected starts are
        waited for before the sentinel goes out."""
        deadline = time.time() + timeout
        while len(self.starts()) < expected and time.time() < deadline:
            time.sleep(0.1)
        self.wine.run(paths.exe("shell_open"), "C:\\zelmo-test\\" + os.path.basename(self.program), SENTINEL, "1")
        while time.time() < deadline:
            starts = self.starts()
            for i, start in enumerate(starts):
                if start["commandLine"].endswith(" " + SENTINEL):
                    return starts[:i]
            time.sleep(0.1)
        raise TimeoutError("the sentinel start never reached the recorder")

    def starts(self):
        """Each start: {"commandLine": ..., "show": ...}."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return [json.loads(line) for line in f.read().decode("latin-1").splitlines() if line.strip()]
