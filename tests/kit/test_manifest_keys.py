"""tools/manifest_keys.py, the one place a bad public key is caught before a
build ships it: CNG would refuse such a key, and the notifier would show
nothing to anyone. Each key file a publisher may hand it by mistake is one
line, exit 1, and the build's key header as it was.

The tools that take a public key (manifest-check, server-check) read it
with the same reader: one table of key files holds them to the release's
verdict and words."""
import os
import subprocess
import sys

import pytest

from harness import paths
from harness.key_faults import write_faults, write_wrong_kinds
from harness.tools import manifest_check
from notifier import manifest

CHECKER = os.path.join(paths.REPO, "tools", "manifest_keys.py")
SIGN = os.path.join(paths.REPO, "tools", "manifest-sign")
SERVER_CHECK = os.path.join(paths.REPO, "tools", "server-check")


def openssl(*args):
    return subprocess.run(["openssl", *args], check=True, capture_output=True, stdin=subprocess.DEVNULL).stdout


def checker(*args):
    return subprocess.run([sys.executable, CHECKER, *args], capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL)


@pytest.fixture(scope="module")
def keys(tmp_path_factory):
    """{name: path}: the genuine a.pub.pem and b.pub.pem, a's private half
    as "a-private", each fault written from a, and each key of the wrong
    kind."""
    folder = str(tmp_path_factory.mktemp("keys"))
    made = {}
    for name in ("a", "b"):
        private = os.path.join(folder, name + ".pem")
        made[name] = os.path.join(folder, name + ".pub.pem")
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", private)
        openssl("pkey", "-in", private, "-pubout", "-out", made[name])
    made["a-private"] = os.path.join(folder, "a.pem")
    made.update(write_faults(made["a"], made["b"], folder))
    made.update(write_wrong_kinds(folder))
    return made


def test_the_genuine_key_is_taken_by_openssls_fingerprint(keys):
    out = checker("check", keys["a"])
    assert out.returncode == 0 and out.stderr == "", out.stderr
    digest = subprocess.run(["sha256sum"], input=openssl("pkey", "-pubin", "-in", keys["a"], "-outform", "DER"),
                            capture_output=True, check=True).stdout.split()[0].decode()
    assert out.stdout == "%s  %s\n" % (digest, keys["a"])


TAKES = "the notifier takes NIST P-256 (prime256v1) public keys"
# Each key file -> the release's reason, which names it as {path}.
REFUSED = [
    ("off-curve", "{path} holds a point that is not on the P-256 curve"),
    ("x-past-p", "{path} holds a point that is not on the P-256 curve"),
    ("y-past-p", "{path} holds a point that is not on the P-256 curve"),
    ("hybrid", "{path} holds no valid P-256 point"),
    ("compressed", "{path} holds its point compressed: write it out whole with `openssl ec -pubin -in {path} "
                   "-pubout -conv_form uncompressed`"),
    ("two-keys", "{path} holds 2 PEM blocks: give one public key"),
    ("broken-base64", "{path} is not valid PEM: its base64 is broken"),
    ("non-ascii-base64", "{path} is not valid PEM: its base64 is broken"),
    ("private", "{path} is a private key, which is never built in: give its public half, "
                "`openssl pkey -in {path} -pubout -out PUBLIC.pem`"),
    ("private-traditional", "{path} is a private key, which is never built in: give its public half, "
                            "`openssl pkey -in {path} -pubout -out PUBLIC.pem`"),
    # A half that would be refused too is not asked for.
    ("rsa-private", "{path} is the private half of an RSA key: %s only" % TAKES),
    ("rsa-private-traditional", "{path} is the private half of an RSA key: %s only" % TAKES),
    ("p384-private", "{path} is the private half of a key on another curve (secp384r1): %s only" % TAKES),
    ("p384-private-traditional", "{path} is the private half of a key on another curve (secp384r1): %s only"
     % TAKES),
    ("secp256k1-private", "{path} is the private half of a key on another curve (secp256k1): %s only" % TAKES),
    ("rsa", "{path} is an RSA key: %s only" % TAKES),
    ("p384", "{path} is a key on another curve (secp384r1): %s only" % TAKES),
    ("secp256k1", "{path} is a key on another curve (secp256k1): %s only" % TAKES),
    ("not-pem", "{path} is not a PEM file: give the public key that `openssl pkey -in PRIVATE.pem -pubout` writes"),
    ("missing", "{path}: no such file"),
]


@pytest.mark.parametrize("fault, says", REFUSED, ids=[f for f, _ in REFUSED])
def test_a_bad_key_is_one_line_and_leaves_the_header_as_it_was(keys, tmp_path, fault, says):
    path = keys[fault]
    expected = "manifest key: " + says.format(path=path)
    # Beside a good key, and alone.
    out = checker("check", keys["b"], path)
    assert (out.returncode, out.stdout, out.stderr.splitlines()) == (1, "", [expected])
    header = str(tmp_path / "ManifestKeys.h")
    assert checker("header", header, keys["b"]).returncode == 0
    with open(header) as f:
        before = f.read()
    out = checker("header", header, path)
    assert (out.returncode, out.stdout, out.stderr.splitlines()) == (1, "", [expected])
    with open(header) as f:
        assert f.read() == before
    assert os.listdir(tmp_path) == ["ManifestKeys.h"]


@pytest.fixture(scope="module")
def signed_by_a(keys, tmp_path_factory):
    """A manifest that manifest-sign signed with key a."""
    path = str(tmp_path_factory.mktemp("signed") / "upgrade.xml")
    with open(path, "wb") as f:
        f.write(manifest())
    subprocess.run([SIGN, keys["a-private"], path], check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return path


def check_with_keys(manifest_path, *keys):
    return manifest_check(manifest_path, *[a for key in keys for a in ("--key", key)])


@pytest.fixture(scope="module")
def a_manifest(tmp_path_factory):
    """A manifest as any: a key the tools refuse stops them before they read it."""
    path = str(tmp_path_factory.mktemp("plain") / "upgrade.xml")
    with open(path, "wb") as f:
        f.write(manifest())
    return path


@pytest.mark.wine
def test_manifest_check_takes_the_key_the_release_takes(keys, signed_by_a):
    release = checker("check", keys["a"])
    assert release.returncode == 0, release.stderr
    fingerprint = release.stdout.split()[0]
    code, lines, said = check_with_keys(signed_by_a, keys["a"])
    assert (code, said, lines[:1]) == (0, [], ["signature: verified with key " + fingerprint]), lines


@pytest.mark.parametrize("fault, says", REFUSED, ids=[f for f, _ in REFUSED])
def test_the_tools_refuse_a_key_the_release_refuses_in_its_words(keys, a_manifest, fault, says):
    path = keys[fault]
    release = checker("check", path)
    expected = "manifest key: " + says.format(path=path)
    assert (release.returncode, release.stderr.splitlines()) == (1, [expected])
    # Alone, and after a good key.
    for given in ((path,), (keys["a"], path)):
        assert check_with_keys(a_manifest, *given) == (2, [], ["manifest-check: " + expected])
    # server-check refuses it before it asks anything of the server.
    out = subprocess.run([SERVER_CHECK, "--key", path, "updates.invalid"], capture_output=True, text=True,
                         timeout=60, stdin=subprocess.DEVNULL)
    assert (out.returncode, out.stdout, out.stderr.splitlines()) == (2, "", ["server-check: " + expected])


@pytest.mark.parametrize("second", ["the same file", "a copy"])
def test_the_same_key_twice_is_refused_in_the_releases_words(keys, a_manifest, tmp_path, second):
    # While keys rotate, the key in use named twice would check one key
    # where the publisher meant two.
    first = keys["a"]
    other = first
    if second == "a copy":
        other = str(tmp_path / "a-copy.pub.pem")
        with open(first, "rb") as f, open(other, "wb") as copy:
            copy.write(f.read())
    release = checker("check", first, other)
    assert release.returncode == 1
    [said] = release.stderr.splitlines()
    assert said.startswith("manifest key: %s and %s are the same key (" % (first, other)), said
    assert check_with_keys(a_manifest, first, other) == (2, [], ["manifest-check: " + said])
