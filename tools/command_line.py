"""How a publisher's command ends, whatever stops it: Ctrl-C is exit 130
with nothing half-written (each tool writes aside and renames), and a reader
that closed the pipe, as `| head` does, ends it without a word."""
import os
import sys


def run(main, argv):
    """main(argv)'s exit code, for sys.exit."""
    try:
        try:
            code = main(argv)
        except SystemExit as e:  # --help, and argparse's own ends
            code = e.code
        # Written now, so that a closed pipe is met here and not at exit.
        sys.stdout.flush()
        return code
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:
        # Python would say so again when it flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0
