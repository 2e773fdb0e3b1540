#!/usr/bin/python3
"""The rule for the update server's host, one for CMake's ZELMO_UPDATE_HOST
and scripts/release --host:

    cmake/update_host.py SETTING HOST

exits 0 for a host the notifier can ask, and otherwise says why in one line
on stderr, `SETTING takes a host name ...`, and exits 1. The host goes into
the program as a C string and to WinINet as a server name, on port 80."""
import re
import sys

NAME = re.compile(r"[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?")


def refusal(host):
    """Why host is no host name for the notifier, or None."""
    if len(host) <= 253 and NAME.fullmatch(host):
        return None
    # The likely slips, said as such: a URL, a path, a port.
    if "://" in host:
        why = ": give the name alone, without the scheme or a path"
    elif "/" in host:
        why = ": give the name alone, without a path"
    elif re.fullmatch(r"[^:]+:[0-9]*", host):
        why = ": give the name alone; the notifier always asks port 80"
    elif len(host) > 253:
        why = ": at most 253 characters"
    else:
        why = ""
    # Control characters shown escaped, so the refusal stays one line.
    shown = re.sub(r"[\x00-\x1f\x7f]", lambda m: "\\x%02x" % ord(m.group()), host)
    return "takes a host name (letters, digits, dots and hyphens), not '%s'%s" % (shown, why)


def main(argv):
    if len(argv) != 3:
        print("usage: update_host.py SETTING HOST", file=sys.stderr)
        return 2
    said = refusal(argv[2])
    if said:
        print("%s %s" % (argv[1], said), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
