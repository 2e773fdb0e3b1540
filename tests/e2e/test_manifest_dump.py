"""The manifest reader in the Windows build, under Wine: manifest-dump.exe
against the shared table of cases (tests/fixtures/manifest_cases.py), which
the native build runs under the sanitizers as well."""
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


@pytest.mark.parametrize("name,text,expected", manifest_cases.CASES, ids=[c[0] for c in manifest_cases.CASES])
def test_manifest_case(dump_wine, name, text, expected):
    exe = paths.exe("manifest-dump")

    def run_dump(path):
        return dump_wine.run(exe, dump_wine.windows_path(path))

    problem = manifest_cases.check_case(run_dump, text, expected)
    assert problem is None, problem


def test_unreadable_file_is_an_error(dump_wine, tmp_path):
    out = dump_wine.run(paths.exe("manifest-dump"), dump_wine.windows_path(str(tmp_path / "absent.xml")))
    assert out.returncode != 0
    assert out.stdout == b""
