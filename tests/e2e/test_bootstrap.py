"""scripts/bootstrap on a machine that has nothing: what it asks apt for.
A publisher's machine gets what building, releasing and the publisher's
tools need, and nothing of the test machine's."""
import os
import subprocess

import pytest

from harness import paths

BOOTSTRAP = os.path.join(paths.REPO, "scripts", "bootstrap")
PUBLISHING = {"cmake", "ninja-build", "g++-mingw-w64-x86-64-posix", "g++-mingw-w64-i686-posix", "googletest",
              "wine64", "xvfb", "x11-utils", "fonts-liberation", "fonts-nanum", "python3", "python3-matplotlib",
              "git", "nsis", "osslsigncode", "openssl"}
# Of the test machine alone.
TESTING = {"xdotool", "imagemagick", "nginx-light", "tinyproxy", "clang", "libbenchmark-dev", "python3-pytest",
           "python3-hypothesis", "locales"}


def asked_of_apt(tmp_path, *args):
    """The packages bootstrap installs, and the dpkg calls it makes, where
    dpkg-query finds no package: apt-get and dpkg only say what they are
    asked."""
    bin_dir, log = tmp_path / "bin", tmp_path / "log"
    bin_dir.mkdir()
    shims = {"dpkg-query": "exit 1",
             "apt-get": 'echo "apt-get $*" >> "%s"' % log,
             "dpkg": '[ "$1" = --print-foreign-architectures ] || echo "dpkg $*" >> "%s"' % log,
             "sudo": 'exec "$@"'}
    for name, body in shims.items():
        (bin_dir / name).write_text("#!/bin/sh\n%s\n" % body)
        (bin_dir / name).chmod(0o755)
    out = subprocess.run([BOOTSTRAP, *args], env=dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"])),
                         capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)
    assert out.returncode == 0, out.stderr
    calls = log.read_text().splitlines()
    [install] = [c for c in calls if c.startswith("apt-get install ")]
    return set(install.split("--no-install-recommends ", 1)[1].split()), [c for c in calls if c.startswith("dpkg ")]


def test_a_publisher_gets_what_publishing_needs_and_nothing_else(tmp_path):
    installed, dpkg = asked_of_apt(tmp_path, "--publisher")
    assert installed == PUBLISHING
    # No i386 half: the publisher's tools run as x64 programs.
    assert dpkg == []


def test_the_test_machine_gets_the_publishers_packages_and_its_own(tmp_path):
    installed, dpkg = asked_of_apt(tmp_path)
    assert PUBLISHING | TESTING | {"wine32:i386"} <= installed
    assert dpkg == ["dpkg --add-architecture i386"]


@pytest.mark.parametrize("args, code", [(["--help"], 0), (["--publiser"], 2)])
def test_help_and_a_wrong_argument_install_nothing(tmp_path, args, code):
    out = subprocess.run([BOOTSTRAP, *args], capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
    assert out.returncode == code
    if code:
        assert out.stderr == "bootstrap: unknown argument: --publiser (scripts/bootstrap --help)\n"
    else:
        assert "--publisher" in out.stdout and out.stderr == ""
