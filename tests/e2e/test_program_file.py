"""The program file as Windows meets it before running it: its name, its
version fields and, for the build users run, its architecture."""
import os
import struct

import pytest

from harness import paths

PRODUCT = "ZelmoRezuvIradNotifier.exe"
# Installer detection starts a legacy program elevated when its name or a
# version field holds one of these.
INSTALLER_WORDS = ("instal", "setup", "update", "patch")
# The build under test (x64 unless ZELMO_NOTIFIER names another) and the
# 32-bit build users run.
BUILDS = {"tested": os.path.dirname(paths.NOTIFIER), "shipped": os.path.join(paths.REPO, "build-x86", "bin")}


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


@pytest.mark.parametrize("build", sorted(BUILDS))
def test_name_and_version_fields_avoid_installer_words(build):
    path = paths.NOTIFIER if build == "tested" else os.path.join(BUILDS[build], PRODUCT)
    if not os.path.exists(path):
        pytest.skip("%s is not built (cmake --build --preset windows-x86)" % path)
    fields = version_strings(path)
    assert "OriginalFilename" in fields and PRODUCT in fields
    for word in INSTALLER_WORDS:
        assert word not in PRODUCT.lower()
        assert word not in fields.lower(), word
    # No other program of the build bears the old name.
    assert not [n for n in os.listdir(BUILDS[build]) if "update" in n.lower()]


def test_the_shipped_build_is_32_bit():
    path = os.path.join(BUILDS["shipped"], PRODUCT)
    if not os.path.exists(path):
        pytest.skip("%s is not built (cmake --build --preset windows-x86)" % path)
    assert machine(path) == 0x14C  # IMAGE_FILE_MACHINE_I386: PE32
