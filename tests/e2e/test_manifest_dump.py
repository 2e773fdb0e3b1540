"""The manifest reader in the Windows build, under Wine: manifest-dump.exe
against the shared table of cases (tests/fixtures/manifest_cases.py), which
the native build runs under the sanitizers as well."""
import json
import os
import sys

import pytest

from harness import paths
from harness.wine import new_prefix

sys.path.insert(0, os.path.join(paths.REPO, "tests", "fixtures"))
import manifest_cases  # noqa: E402


@pytest.fixture(scope="module")
def dump_wine(display):
    """One prefix for the whole table: the dump reads a file and nothing else."""
    prefix = new_prefix(display)
    yield prefix
    prefix.close()


@pytest.fixture(scope="module")
def dumped(dump_wine, tmp_path_factory):
    """The whole table through one run of the dump: one output line per case."""
    folder = tmp_path_factory.mktemp("cases")
    files = []
    for i, (_, text, _) in enumerate(manifest_cases.CASES):
        path = folder / ("case%03d.xml" % i)
        path.write_bytes(text)
        files.append(dump_wine.windows_path(str(path)))
    out = dump_wine.run(paths.exe("manifest-dump"), *files, timeout=300)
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
    out = dump_wine.run(paths.exe("manifest-dump"), dump_wine.windows_path(str(tmp_path / "absent.xml")),
                        dump_wine.windows_path(str(good)))
    assert out.returncode != 0
    lines = out.stdout.split(b"\n")
    assert lines[0] == b"null" and manifest_cases.compare(lines[1], manifest_cases.CASES[0][2]) is None


# A text the reader refuses, and where the dump says reading stopped.
STOPS = [
    ("an end tag that differs", b"<ORDER>\n<VERSION><INT>1</INT></VERSON>\n</ORDER>\n",
     "line 2, at </VERSON>: an end tag that differs from its start tag"),
    ("cut short", b"<ORDER>\r\n<VERSION><INT>1</INT></VERSION>\r\n<SITE><URL><NAME>Main</NAME>",
     "line 3, after </NAME>: the text ends before its root element is closed (cut short)"),
    ("a comment never closed", b"<ORDER><!-- <SITE> -- </ORDER>", "line 1, at <!-- <SITE> -- </ORDER>: a comment not closed"),
    ("no element at all", b"503 Service Unavailable\n", "line 2: no element at all"),
    ("an empty file", b"", "line 1: no element at all"),
    ("a tag not closed", b"<ORDER><VERSION><INT>1</INT</VERSION></ORDER>", "line 1, at </INT</VERSION>: a tag not closed by \">\""),
]


def test_a_refused_text_says_where_reading_stopped(dump_wine, tmp_path):
    files = []
    for i, (_, text, _) in enumerate(STOPS):
        (tmp_path / ("stop%d.xml" % i)).write_bytes(text)
        files.append(dump_wine.windows_path(str(tmp_path / ("stop%d.xml" % i))))
    out = dump_wine.run(paths.exe("manifest-dump"), *files)
    assert out.returncode == 0, out.stderr
    for (name, _, says), line in zip(STOPS, out.stdout.splitlines()):
        dumped = json.loads(line)
        assert manifest_cases.normalise(dumped) == manifest_cases.REFUSED, name
        assert dumped["refused"] == says, name
    # A text that was read says nothing of the kind.
    good = tmp_path / "good.xml"
    good.write_bytes(manifest_cases.CASES[0][1])
    assert "refused" not in json.loads(dump_wine.run(paths.exe("manifest-dump"), dump_wine.windows_path(str(good))).stdout)


def test_help_prints_the_usage(dump_wine):
    out = dump_wine.run(paths.exe("manifest-dump"), "--help")
    assert out.returncode == 0 and out.stderr == b"" and out.stdout.startswith(b"usage: manifest-dump FILE...")
