"""A recorder in the browser's place inside a test's prefix."""
import json
import os
import shutil

from . import paths

APP_PATHS = r"HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\iexplore.exe"


class BrowserRecorder:
    """ShellExecute of "iexplore.exe" starts the recorder, which logs its command line."""

    def __init__(self, wine, registry):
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
        self.program = os.path.join(target_dir, "iexplore.exe")
        shutil.copyfile(paths.exe("browser_recorder"), self.program)
        registry.set_text(APP_PATHS, "", "C:\\zelmo-test\\iexplore.exe")
        self.log = os.path.join(wine.root, "browser.log")
        wine.extra_env["ZELMO_BROWSER_LOG"] = wine.windows_path(self.log)

    def starts(self):
        """Each start: {"commandLine": ..., "show": ...}."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return [json.loads(line) for line in f.read().decode("latin-1").splitlines() if line.strip()]
