"""The kit's judge, manifest-check.exe, run in a test's own prefix and build:
its JSON answer, with the lines tools/manifest-check prints of it."""
import os
import sys

from . import paths

sys.path.insert(0, os.path.join(paths.REPO, "tools"))
import manifest_keys  # noqa: E402
import wine_tool  # noqa: E402


class Checked:
    """returncode; lines: the report's lines, then "problem: " lines, as
    tools/manifest-check prints them; report: the Report, None without one;
    said: stderr's lines."""

    def __init__(self, out):
        self.returncode = out.returncode
        self.said = out.stderr.decode("latin-1").splitlines()
        try:
            self.report = wine_tool.report_of(out.stdout)
        except ValueError:
            self.report = None
        self.lines = [] if self.report is None else \
            self.report.lines + ["problem: " + p for p in self.report.problems]
        self.problems = [l for l in self.lines if l.startswith("problem: ")]

    def __repr__(self):
        return "Checked(%d, %r, %r)" % (self.returncode, self.lines, self.said)


def check(prefix, manifest_path, *args, keys=(), preview=None, make_preview=True, program=None, timeout=None):
    """The judge's check of the manifest at manifest_path; keys are PEM
    public key files, read as the tools read them; args go last. preview:
    the file the judge draws into, made here where it is not, as the tool
    makes it (unless make_preview is false)."""
    argv = wine_tool.check_args(prefix.windows_path(str(manifest_path)), manifest_keys.load_all([str(k) for k in keys]))
    if preview is not None:
        if make_preview and not os.path.exists(str(preview)):
            open(str(preview), "wb").close()
        argv += ["--preview", prefix.windows_path(str(preview))]
    kwargs = {"timeout": timeout} if timeout else {}
    return Checked(prefix.run(program or paths.exe("manifest-check"), *argv, *args, **kwargs))
