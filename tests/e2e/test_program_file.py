"""The program file as Windows meets it before running it: its name, its
version fields and its architecture; and the running program, proof that
the suite drives the build it was pointed at."""
import os
import struct

import pytest

from harness import paths
from notifier import MANIFEST_PATH, Run, manifest

# On the x64 build too: each build's file, and proof of which one runs.
pytestmark = pytest.mark.both_builds

PRODUCT = "ZelmoRezuvIradNotifier.exe"
# Installer detection starts a legacy program elevated when its name or a
# version field holds one of these.
INSTALLER_WORDS = ("instal", "setup", "update", "patch")
MACHINES = {"x86": 0x14C, "x64": 0x8664}  # IMAGE_FILE_MACHINE_I386 (PE32), _AMD64 (PE32+)


def machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<H", data, pe + 4)[0]


def version_strings(path):
    """The StringFileInfo block's text: every field name and value."""
    with open(path, "rb") as f:
        data = f.read()
    start = data.find("StringFileInfo".encode("utf-16-le"))
    assert start >= 0, "no version resource"
    end = data.find("VarFileInfo".encode("utf-16-le"), start)
    return data[start:end].decode("utf-16-le", errors="replace").replace("\0", " ")


def built(arch):
    path = os.path.join(paths.BUILDS[arch], "bin", PRODUCT)
    if not os.path.exists(path) and arch != paths.ARCH:
        pytest.skip("%s is not built, and not the build under test" % path)
    return path


@pytest.mark.parametrize("arch", sorted(paths.BUILDS))
def test_name_and_version_fields_avoid_installer_words(arch):
    path = built(arch)
    fields = version_strings(path)
    assert "OriginalFilename" in fields and PRODUCT in fields
    for word in INSTALLER_WORDS:
        assert word not in PRODUCT.lower()
        assert word not in fields.lower(), word
    # No other program of the build bears the old name.
    assert not [n for n in os.listdir(os.path.dirname(path)) if "update" in n.lower()]


@pytest.mark.parametrize("arch", sorted(paths.BUILDS))
def test_each_build_is_made_for_its_architecture(arch):
    assert machine(built(arch)) == MACHINES[arch]


def test_the_notifier_that_runs_is_the_build_under_test(wine, server):
    """Not the file alone: the process that owns the window is 32-bit when
    the suite tests the 32-bit build, and 64-bit otherwise."""
    assert paths.NOTIFIER == built(paths.ARCH)
    server.answer(MANIFEST_PATH, manifest())
    run = Run(wine)
    assert run.outcome() == "shown"
    assert run.window["bits"] == paths.BITS
