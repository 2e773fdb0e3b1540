"""The scripts run under pipefail: a pipeline whose reader may stop before
its writer is done (`grep -q`, `head`, ...) fails the writer with SIGPIPE
now and then, and the script takes the wrong branch or refuses good input.
None may stand in them."""
import os
import re

import pytest

from harness import paths

# A reader that may stop before its input ends.
EARLY_READER = re.compile(r"(?<!\|)\|(?!\|)\s*(grep\s+(-\w*[qmlL]|--quiet|--max-count|--files-with)|head\b|sed\s+(-\w+\s+)*'?\d*q)")


def shell_scripts():
    found = []
    for folder in ("scripts", "tools", ".ci"):
        for root, _, names in os.walk(os.path.join(paths.REPO, folder)):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    first = f.readline()
                if first.startswith(b"#!") and (b"bash" in first or first.rstrip().endswith(b"/sh")):
                    found.append(os.path.relpath(path, paths.REPO))
    return sorted(found)


def test_the_scripts_are_found():
    assert {"scripts/bootstrap", "scripts/release", "scripts/test", "scripts/wine-run", ".ci/run"} <= \
        set(shell_scripts())


# Lines the pattern must see, and lines it must let pass.
@pytest.mark.parametrize("line, early", [
    ('printf "%s\\n" "${a[@]}" | grep -qxF -- "$name"', True),
    ("dpkg-query -W pkg | grep -q 'ok installed'", True),
    ('orig=$(ls "$work"/x.* | head -n 1)', True),
    ("qemu --version | grep --quiet 8", True),
    ("openssl x509 -noout -subject | sed q", True),
    ('grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"', False),
    ("tail -n 40 log | sed 's/^/  /' >&2", False),
    ("find . -type f | sort | sha256sum", False),
    ('[ -n "$x" ] || grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"', False),
    ('a || b | head -n 1', True),
    ('grep -q "failed to map" "$said"', False),
])
def test_the_pattern_tells_an_early_reader(line, early):
    assert bool(EARLY_READER.search(line)) == early


@pytest.mark.parametrize("script", shell_scripts())
def test_no_pipeline_reader_stops_before_its_writer(script):
    with open(os.path.join(paths.REPO, script), encoding="utf-8") as f:
        lines = f.read().splitlines()
    early = ["%s:%d: %s" % (script, n, line.strip()) for n, line in enumerate(lines, 1)
             if not line.lstrip().startswith("#") and EARLY_READER.search(line)]
    assert early == []
