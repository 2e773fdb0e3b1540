"""The manifest reader in the Windows build, under Wine: the judge's reading
(manifest-check.exe --reading) against the shared table of cases
(tests/fixtures/manifest_cases.py), which the native build runs under the
sanitizers as well."""
import json
import os
import sys

import pytest

from harness import paths
from harness.wine import new_prefix

sys.path.insert(0, os.path.join(paths.REPO, "tests", "fixtures"))
import manifest_cases  # noqa: E402

JUDGE = paths.exe("manifest-check")


@pytest.fixture(scope="module")
def dump_wine(display):
    """One prefix for the whole table: the reading reads a file and nothing else."""
    prefix = new_prefix(display)
    yield prefix
    prefix.close()


@pytest.fixture(scope="module")
def dumped(dump_wine, tmp_path_factory):
    """The whole table through one run: one output line per case."""
    folder = tmp_path_factory.mktemp("cases")
    files = []
    for i, (_, text, _) in enumerate(manifest_cases.CASES):
        path = folder / ("case%03d.xml" % i)
        path.write_bytes(text)
        files.append(dump_wine.windows_path(str(path)))
    out = dump_wine.run(JUDGE, "--reading", *files, timeout=300)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.split(b"\n")
    assert len(lines) == len(files) + 1 and lines[-1] == b""
    return lines


@pytest.mark.parametrize("index,expected", [(i, c[2]) for i, c in enumerate(manifest_cases.CASES)],
                         ids=[c[0] for c in manifest_cases.CASES])
def test_manifest_case(dumped, index, expected):
    problem = manifest_cases.compare(dumped[index], expected)
    assert problem is None, problem


def test_unreadable_file_is_an_error_and_keeps_its_line(dump_wine, tmp_path):
    good = tmp_path / "good.xml"
    good.write_bytes(manifest_cases.CASES[0][1])
    out = dump_wine.run(JUDGE, "--reading", dump_wine.windows_path(str(tmp_path / "absent.xml")),
                        dump_wine.windows_path(str(good)))
    assert out.returncode != 0
    lines = out.stdout.split(b"\n")
    assert lines[0] == b"null" and manifest_cases.compare(lines[1], manifest_cases.CASES[0][2]) is None


def test_a_refused_text_says_where_reading_stopped(dump_wine, tmp_path):
    files = []
    for i, (_, text, _) in enumerate(manifest_cases.STOPS):
        (tmp_path / ("stop%d.xml" % i)).write_bytes(text)
        files.append(dump_wine.windows_path(str(tmp_path / ("stop%d.xml" % i))))
    out = dump_wine.run(JUDGE, "--reading", *files)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.splitlines()
    assert len(lines) == len(files)
    for (name, _, says), line in zip(manifest_cases.STOPS, lines):
        problem = manifest_cases.compare_stop(line, says)
        assert problem is None, "%s: %s" % (name, problem)
    # A text that was read says nothing of the kind.
    good = tmp_path / "good.xml"
    good.write_bytes(manifest_cases.CASES[0][1])
    assert "refused" not in json.loads(dump_wine.run(JUDGE, "--reading", dump_wine.windows_path(str(good))).stdout)
