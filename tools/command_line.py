"""How a publisher's command ends, whatever stops it: Ctrl-C is exit 130
with nothing half-written (each tool writes aside and renames), a reader that
closed the pipe, as `| head` does, ends it without a word, and an output
that cannot take the report (a full disk) is one line and exit 2. Imported
first, so that a Ctrl-C while the tool's other modules load ends it so too."""
import errno
import os
import sys

sys.excepthook = lambda kind, *rest: os._exit(130) if kind is KeyboardInterrupt else sys.__excepthook__(kind, *rest)


def closed_pipe(error):
    # Windows' C runtime reports a write to a pipe whose reader has gone as EINVAL.
    return isinstance(error, BrokenPipeError) or os.name == "nt" and error.errno == errno.EINVAL


def run(tool, main, argv, output="the report"):
    """main(argv)'s exit code, for sys.exit; output names what stdout takes."""
    # A text the terminal's encoding cannot show is written out, not a traceback.
    sys.stdout.reconfigure(errors="backslashreplace")
    try:
        try:
            try:
                code = main(argv)
            except SystemExit as e:  # --help, and argparse's own ends
                code = e.code
        finally:
            # What cannot be written fails here, not at the exit.
            sys.stdout.flush()
        return code
    except KeyboardInterrupt:
        return 130
    except OSError as e:
        if e.filename is not None:  # a file's, which the tool says itself: not stdout's
            raise
        # What stdout still holds goes nowhere, or the exit's own flush fails again.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        if closed_pipe(e):
            os.dup2(devnull, sys.stderr.fileno())
            return 0
        print("%s: cannot write %s (%s)" % (tool, output, e.strerror or e), file=sys.stderr)
        return 2
