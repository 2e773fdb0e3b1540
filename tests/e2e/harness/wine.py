"""A Wine prefix of its own for one test, and running programs in it."""
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import warnings

from . import clock, paths
from .registry import Registry


# Helpers that answer many calls from one start (their --serve mode).
SERVING = {"window_info.exe", "regtool.exe", "sendmsg.exe"}


class HelperRestarted(UserWarning):
    """A serving helper had ended and a new start took its calls."""


class HelperGone(Exception):
    """A serving helper ended before it answered; took: it had read the call."""

    def __init__(self, message, took):
        super().__init__(message)
        self.took = took


class HelperServer:
    """One start of a serving helper in a prefix: a call is a line of
    tab-separated arguments; the helper says "@took" once it has read it,
    then its output ends with a line "@end CODE"."""

    def __init__(self, prefix, program):
        self.program = program
        self.prefix = prefix
        self.proc = subprocess.Popen(prefix.wine_run("--prefix", prefix.path, program, "--serve"), env=prefix.env(),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.lines = queue.Queue()
        self.errors = []
        threading.Thread(target=self._read, daemon=True).start()
        self.error_reader = threading.Thread(
            target=lambda: self.errors.extend(iter(self.proc.stderr.readline, b"")), daemon=True)
        self.error_reader.start()

    def _read(self):
        for line in iter(self.proc.stdout.readline, b""):
            self.lines.put(line)
        self.lines.put(None)

    def call(self, args, timeout):
        try:
            self.proc.stdin.write(("\t".join(args) + "\n").encode("ascii"))
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise HelperGone("%s on %s" % (self.gone(), args), took=False)
        took = False
        out = []
        while True:
            try:
                line = self.lines.get(timeout=timeout)
            except queue.Empty:
                self.close()
                raise TimeoutError("%s did not answer %s within %ss%s"
                                   % (self.program, args, timeout, self.prefix.services_said()))
            if line is None:
                raise HelperGone("%s on %s" % (self.gone(), args), took)
            if line.rstrip() == b"@took":
                took = True
            elif line.startswith(b"@end "):
                return subprocess.CompletedProcess(args, int(line[5:]), b"".join(out), b"")
            else:
                out.append(line)

    def gone(self):
        """What the helper's end left to know: its exit code and all it said."""
        try:
            code = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.close()
            code = "none yet"
        self.error_reader.join(timeout=10)
        return "%s ended (exit %s), having said: %s%s" % (
            self.program, code, b"".join(self.errors[-20:]).decode(errors="replace").strip(), self.prefix.services_said())

    def close(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


class WinePrefix:
    def __init__(self, root, display, tz=None, locale="C.UTF-8", xvfb=paths.XVFB):
        """tz: the TZ its programs run under; by default one where it is
        about noon now, so that no test meets midnight. xvfb: the name of
        the runner's Xvfb that display belongs to."""
        self.root = root
        self.path = os.path.join(root, "prefix")
        self.display = display
        self.xvfb = xvfb
        self.tz = tz or clock.zone_near_noon()
        self.locale = locale
        self.proxy = None
        self.extra_env = {}
        self.runs = []              # every notifier run, for the exit-code check
        self._undo = []             # what a shared prefix's reset puts back
        out = subprocess.run(paths.wine_run("--copy-prefix", self.path), capture_output=True, timeout=600)
        if out.returncode != 0:
            raise RuntimeError("cannot make a Wine prefix: %s" % out.stderr.decode(errors="replace"))
        self._procs = []
        self._helpers = {}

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

    def run(self, program, *args, timeout=60, env=None, input=None, clock=False):
        """Runs a program to its end; a bounded wait, killed on time-out.
        A serving helper answers from the one start it keeps in the prefix.
        clock: the program reads the local clock (wine-run --clock)."""
        if os.path.basename(program) in SERVING and env is None and input is None and all(
                a.isascii() and "\t" not in a and "\n" not in a for a in args):
            return self._serve(program, args, timeout)
        self._hold_desktop()
        proc = subprocess.Popen(self._command(program, args, clock), env=self.env(env), stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = proc.communicate(input=input, timeout=timeout)
        except subprocess.TimeoutExpired:
            self._kill(proc)
            out, err = proc.communicate()
            raise TimeoutError("%s did not end within %ss: %s%s"
                               % (program, timeout, err.decode(errors="replace"), self.services_said()))
        return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)

    def reg(self, *args, timeout=60):
        """Wine's own 64-bit reg.exe, by its path: a bare "reg" would go
        through Wine's start.exe and ShellExecuteEx, which a loaded machine
        at times fails to start."""
        return self.run(self.drive_c("windows", "system32", "reg.exe"), *args, timeout=timeout)

    def start(self, program, *args, env=None, clock=False):
        """Starts a program and leaves it running; it ends with the test."""
        self._hold_desktop()
        proc = subprocess.Popen(self._command(program, args, clock), env=self.env(env), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self._procs.append(proc)
        return proc

    def wine_run(self, *args):
        return paths.wine_run(*args, xvfb=self.xvfb)

    def _command(self, program, args, clock):
        return self.wine_run("--prefix", self.path, *(["--clock"] if clock else []), program, *args)

    def _serve(self, program, args, timeout):
        """A call to the serving helper. One that ended before it read the
        call never ran it: a new start takes it, and the end is told as a
        warning, as the helper's death is no fault of what a test checks."""
        for attempt in (1, 2):
            try:
                return self._helper(program).call(args, timeout)
            except HelperGone as gone:
                del self._helpers[program]
                if gone.took or attempt == 2:
                    raise RuntimeError(str(gone)) from None
                warnings.warn(HelperRestarted("%s; started again" % gone))
            except TimeoutError:
                del self._helpers[program]
                raise

    def _helper(self, program):
        helper = self._helpers.get(program)
        if helper is not None and helper.proc.poll() is not None:
            warnings.warn(HelperRestarted("%s; started again" % helper.gone()))
            helper = None
        if helper is None:
            helper = self._helpers[program] = HelperServer(self, program)
        return helper

    def _hold_desktop(self):
        """Wine's desktop process inherits the output pipes of the program
        that starts it, and lives while any program of the prefix runs. A
        serving helper starts it (see ServeCalls.h) before anything else
        runs, so no program a test waits for shares its pipes with it."""
        if not self._helpers:
            self._serve(paths.exe("window_info"), ["zelmo: no such window"], 60)

    def wait(self, proc, timeout=30):
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._kill(proc)
            out, err = proc.communicate()
            raise TimeoutError("program did not end within %ss%s" % (timeout, self.services_said()))
        return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)

    def wait_exit(self, proc, timeout=30):
        """Waits, bounded, for a program whose output others read; its exit
        code."""
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self._kill(proc)
            proc.wait()
            raise TimeoutError("program did not end within %ss%s" % (timeout, self.services_said()))

    def services_said(self):
        """The last errors of the session's start and its services (kept by
        wine-run), for a program that hangs."""
        try:
            with open(os.path.join(self.path, ".zelmo-server.log"), "rb") as log:
                lines = log.read().decode(errors="replace").splitlines()[-20:]
        except OSError:
            return ""
        return "; Wine's services said: %s" % " | ".join(lines) if lines else ""

    def _kill(self, proc):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def on_reset(self, action):
        """Something a test changed in the prefix, put back by reset()."""
        self._undo.append(action)

    def reset(self, forget_keys=()):
        """Ends what a test started, puts back what it changed and deletes
        the given registry keys; the prefix and its wineserver stay for the
        next test. Raises when something could not be put back."""
        self._end_programs()
        self._procs = []
        self.runs = []
        self.proxy = None
        self.extra_env = {}
        undo, self._undo = self._undo, []
        for action in reversed(undo):
            action()
        for key in forget_keys:
            result = Registry(self).delete_key(key)
            # 2: there was nothing to delete.
            if result not in (0, 2):
                raise RuntimeError("cannot delete %s: %s" % (key, result))

    def _end_programs(self):
        for proc in self._procs:
            if proc.poll() is None:
                self._kill(proc)
                try:
                    proc.communicate(timeout=10)
                except subprocess.TimeoutExpired:
                    pass

    def end_session(self):
        """Ends every program of the prefix and its wineserver, as a logoff
        does."""
        self._end_programs()
        for helper in self._helpers.values():
            helper.close()
        self._helpers = {}
        env = self.env({"WINEPREFIX": self.path})
        subprocess.run([paths.WINESERVER, "-k"], env=env, capture_output=True, timeout=30)
        subprocess.run([paths.WINESERVER, "-w"], env=env, capture_output=True, timeout=30)

    def start_session(self):
        """Starts a new session, as a logon does: the runner starts the
        wineserver and then wineboot, which starts the Run entries of the
        registry with this prefix's environment (the proxy included)."""
        self._hold_desktop()

    def close(self):
        self.end_session()
        shutil.rmtree(self.root, ignore_errors=True)


def keep_warm():
    """Keeps the wineservers and the Xvfbs of wine-run up between its runs,
    for this process and what it starts. True when no caller kept them
    already: this process then ends them with shutdown()."""
    if os.environ.get("ZELMO_WINE_WARM") == "1":
        return False
    os.environ["ZELMO_WINE_WARM"] = "1"
    return True


def shutdown():
    """Ends every wineserver and Xvfb of wine-run."""
    subprocess.run([paths.WINE_RUN, "--shutdown"], stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def new_prefix(display, tz=None, locale="C.UTF-8", xvfb=paths.XVFB):
    base = os.path.join(paths.BUILD, "wine")
    os.makedirs(base, exist_ok=True)
    return WinePrefix(tempfile.mkdtemp(prefix="test.", dir=base), display, tz, locale, xvfb)
