"""A Wine prefix of its own for one test, and running programs in it."""
import os
import shutil
import signal
import subprocess
import tempfile

from . import paths


class WinePrefix:
    def __init__(self, root, display, tz="UTC", locale="C.UTF-8"):
        self.root = root
        self.path = os.path.join(root, "prefix")
        self.display = display
        self.tz = tz
        self.locale = locale
        self.proxy = None
        self.extra_env = {}
        self.runs = []              # every notifier run, for the exit-code check
        out = subprocess.run([paths.WINE_RUN, "--copy-prefix", self.path], capture_output=True, timeout=600)
        if out.returncode != 0:
            raise RuntimeError("cannot make a Wine prefix: %s" % out.stderr.decode(errors="replace"))
        self._procs = []

    def env(self, extra=None):
        env = dict(os.environ)
        # Nothing of the caller's proxy or Wine set-up reaches the programs.
        for name in ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                     "WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "ZELMO_WINE_FRESH"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display,
            "TZ": self.tz,
            "LC_ALL": self.locale,
            "LANG": self.locale,
        })
        if self.proxy:
            env["http_proxy"] = self.proxy
        env.update(self.extra_env)
        if extra:
            env.update(extra)
        return env

    def windows_path(self, unix_path):
        """The Z: drive maps the Unix root."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def run(self, program, *args, timeout=60, env=None, input=None):
        """Runs a program to its end; a bounded wait, killed on time-out."""
        proc = subprocess.Popen([paths.WINE_RUN, "--prefix", self.path, program, *args], env=self.env(env),
                                stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = proc.communicate(input=input, timeout=timeout)
        except subprocess.TimeoutExpired:
            self._kill(proc)
            out, err = proc.communicate()
            raise TimeoutError("%s did not end within %ss: %s" % (program, timeout, err.decode(errors="replace")))
        return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)

    def start(self, program, *args, env=None):
        """Starts a program and leaves it running; it ends with the test."""
        proc = subprocess.Popen([paths.WINE_RUN, "--prefix", self.path, program, *args], env=self.env(env),
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self._procs.append(proc)
        return proc

    def wait(self, proc, timeout=30):
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._kill(proc)
            out, err = proc.communicate()
            raise TimeoutError("program did not end within %ss" % timeout)
        return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)

    def _kill(self, proc):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def reset(self):
        """Ends what a test started and forgets its settings; the prefix and
        its wineserver stay for the next test."""
        self._end_programs()
        self._procs = []
        self.runs = []
        self.proxy = None
        self.extra_env = {}

    def _end_programs(self):
        for proc in self._procs:
            if proc.poll() is None:
                self._kill(proc)
                try:
                    proc.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    pass

    def close(self):
        self._end_programs()
        env = self.env({"WINEPREFIX": self.path})
        subprocess.run([paths.WINESERVER, "-k"], env=env, capture_output=True, timeout=30)
        subprocess.run([paths.WINESERVER, "-w"], env=env, capture_output=True, timeout=30)
        shutil.rmtree(self.root, ignore_errors=True)


def new_prefix(display, tz="UTC", locale="C.UTF-8"):
    base = os.path.join(paths.BUILD, "wine")
    os.makedirs(base, exist_ok=True)
    return WinePrefix(tempfile.mkdtemp(prefix="test.", dir=base), display, tz, locale)
