"""The kit's tests not marked wine pass on a machine without Wine: here, in a
mount namespace where Wine's folder is empty and the runner's root is new."""
import os
import shutil
import subprocess
import sys

import pytest

from harness import paths

WINE_FOLDER = "/usr/lib/wine"
HERE = "tests/kit/test_kit_without_wine.py"


@pytest.mark.skipif(os.geteuid() != 0 or not shutil.which("unshare"),
                    reason="hiding Wine takes a mount namespace, which root makes")
def test_the_tests_not_marked_wine_pass_without_wine(tmp_path):
    empty = tmp_path / "no-wine"
    empty.mkdir()
    env = dict(os.environ, ZELMO_WINE_ROOT=str(tmp_path / "root"))
    script = 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
    out = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", str(empty), WINE_FOLDER,
                          sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:xdist", "-q",
                          "-m", "not wine", "--deselect", HERE, "tests/kit"],
                         cwd=paths.REPO, env=env, capture_output=True, text=True, timeout=900,
                         stdin=subprocess.DEVNULL)
    assert out.returncode == 0, out.stdout[-4000:] + out.stderr[-2000:]
    assert " passed" in out.stdout.splitlines()[-1] and " failed" not in out.stdout.splitlines()[-1], out.stdout
    # Nothing of Wine was started: the runner never made its root.
    assert not (tmp_path / "root").exists()
