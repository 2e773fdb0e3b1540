"""A recorder in the browser's place inside a test's prefix."""
import json
import os
import shutil
import time

from . import paths

APP_PATHS = r"HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\iexplore.exe"
HTTP_OPEN = r"HKLM\Software\Classes\http\shell\open\command"
SENTINEL = "zelmo-sentinel"


class BrowserRecorder:
    """ShellExecute of "iexplore.exe" starts the recorder, which logs its command line."""

    def __init__(self, wine, registry, as_iexplore=True):
        self.wine = wine
        # Wine's own iexplore.exe sits in system32, found before App Paths; it
        # hangs without its HTML engine. The files are hard links: unlink only.
        for folder in ("system32", "syswow64"):
            path = wine.drive_c("windows", folder, "iexplore.exe")
            if os.path.lexists(path):
                os.unlink(path)
        for folder in ("Program Files", "Program Files (x86)"):
            path = wine.drive_c(folder, "Internet Explorer", "iexplore.exe")
            if os.path.lexists(path):
                os.unlink(path)
        target_dir = wine.drive_c("zelmo-test")
        os.makedirs(target_dir, exist_ok=True)
        name = "iexplore.exe" if as_iexplore else "browser.exe"
        self.program = os.path.join(target_dir, name)
        shutil.copyfile(paths.exe("browser_recorder"), self.program)
        if as_iexplore:
            registry.set_text(APP_PATHS, "", "C:\\zelmo-test\\iexplore.exe")
        else:
            # No Internet Explorer at all: the recorder is the default browser.
            registry.set_text(HTTP_OPEN, "", '"C:\\zelmo-test\\browser.exe" "%1"')
        self.log = os.path.join(wine.root, "browser.log")
        wine.extra_env["ZELMO_BROWSER_LOG"] = wine.windows_path(self.log)

    def starts_before_sentinel(self, timeout=30):
        """The starts logged before a sentinel start made now: proof that
        nothing else was started earlier, not a guess after a sleep."""
        self.wine.run(paths.exe("shell_open"), "C:\\zelmo-test\\" + os.path.basename(self.program), SENTINEL, "1")
        deadline = time.time() + timeout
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
