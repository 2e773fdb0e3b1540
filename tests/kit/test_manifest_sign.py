"""tools/manifest-sign, as a publisher signs a manifest: a signature openssl
verifies over the file's own bytes, an earlier signature replaced, a key
with a password that reaches no command line, and one line for each key or
manifest it refuses, with the file as it was. Keys are made for the test
with openssl."""
import base64
import grp
import os
import re
import struct
import subprocess

import pytest

from harness import paths
from harness.release import recording_tools

SIGN = os.path.join(paths.REPO, "tools", "manifest-sign")
PASSWORD = "zelmo manifest pass phrase"
# Line ends and trailing white space of its own: the signature covers them.
MANIFEST = (b'<?xml version="1.0" encoding="euc-kr"?>\r\n<ORDER>\r\n  <VERSION><INT>1210</INT>'
            b'<DISPLAY>Codec Pack 12.1</DISPLAY></VERSION>\r\n  <SITE><URL><NAME>Main</NAME>'
            b'<LINK>http://downloads.zelmocodec.example/codec.exe</LINK></URL></SITE>\r\n</ORDER>\r\n \t\r\n')
WEB_GROUP = grp.getgrnam("www-data").gr_gid
SIGNATURE = re.compile(rb"<!-- signature: ecdsa-p256-sha256 ([A-Za-z0-9+/]+={0,2}) -->\n\Z")


def openssl(*args):
    return subprocess.run(["openssl", *args], check=True, capture_output=True, stdin=subprocess.DEVNULL).stdout


class Keys:
    """The key files of a folder: keys.p256_pub is FOLDER/p256-pub.pem."""

    def __init__(self, folder):
        self.folder = folder

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return os.path.join(self.folder, name.replace("_", "-") + ".pem")


@pytest.fixture(scope="module")
def keys(tmp_path_factory):
    k = Keys(str(tmp_path_factory.mktemp("keys")))
    k.password = os.path.join(k.folder, "password")
    with open(k.password, "w") as f:
        f.write(PASSWORD + "\n")
    for name in ("p256", "other"):
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", getattr(k, name))
        openssl("pkey", "-in", getattr(k, name), "-pubout", "-out", getattr(k, name + "_pub"))
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-aes-256-cbc",
            "-pass", "file:" + k.password, "-out", k.encrypted)
    openssl("pkey", "-in", k.encrypted, "-passin", "file:" + k.password, "-pubout", "-out", k.encrypted_pub)
    # The older form, "EC PRIVATE KEY" with Proc-Type headers.
    openssl("ec", "-in", k.p256, "-aes256", "-passout", "file:" + k.password, "-out", k.traditional)
    openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", k.rsa)
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out", k.p384)
    openssl("req", "-x509", "-key", k.p256, "-subj", "/CN=Zelmo Publisher", "-days", "1", "-out", k.certificate)
    with open(k.not_pem, "w") as f:
        f.write("not a key\n")
    # Two keys pasted into one file: which one would sign is anyone's guess.
    with open(k.two_private, "w") as f:
        f.write(open(k.p256).read() + open(k.other).read())
    with open(os.path.join(k.folder, "wrong"), "w") as f:
        f.write("not the pass phrase\n")
    return k


def sign(key, manifest, env=None):
    return subprocess.run([SIGN, key, manifest], capture_output=True, text=True, env=env, timeout=60,
                          stdin=subprocess.DEVNULL)


def fingerprint(public_key):
    """What the key is named by: openssl's DER of it through sha256sum."""
    out = subprocess.run(["bash", "-c", 'set -o pipefail; openssl pkey -pubin -in "$1" -outform DER | sha256sum',
                          "_", public_key], capture_output=True, text=True, check=True)
    return out.stdout.split()[0]


def verifies(public_key, signed_part, signature, folder):
    with open(os.path.join(folder, "signed-part"), "wb") as f:
        f.write(signed_part)
    with open(os.path.join(folder, "signature.der"), "wb") as f:
        f.write(signature)
    out = subprocess.run(["openssl", "dgst", "-sha256", "-verify", public_key, "-signature", f.name,
                          os.path.join(folder, "signed-part")], capture_output=True, stdin=subprocess.DEVNULL)
    return out.returncode == 0


def split(body):
    """(signed part, signature) of a signed manifest as the tool writes it."""
    m = SIGNATURE.search(body)
    assert m, body[-200:]
    return body[:m.start()], base64.b64decode(m.group(1), validate=True)


@pytest.fixture
def manifest(tmp_path):
    folder = tmp_path / "site"
    folder.mkdir()
    path = folder / "upgrade.xml"
    path.write_bytes(MANIFEST)
    # As nginx's workers read it on a server.
    os.chown(path, 0, WEB_GROUP)
    path.chmod(0o640)
    return path


def owner_group_mode(path):
    st = os.stat(path)
    return st.st_uid, st.st_gid, st.st_mode


def acl_of(entries):
    """A POSIX access ACL as the kernel stores it: (tag, permissions, id)."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", tag, perm, uid) for tag, perm, uid in entries)


UNDEFINED_ID = 0xFFFFFFFF
# Owner rw, the user "nobody" r besides the group, mask r, others nothing.
ACL = acl_of([(0x01, 6, UNDEFINED_ID), (0x02, 4, 65534), (0x04, 4, UNDEFINED_ID), (0x10, 4, UNDEFINED_ID),
              (0x20, 0, UNDEFINED_ID)])


@pytest.mark.wine
def test_the_signature_covers_the_files_bytes_and_is_all_that_is_added(keys, manifest, tmp_path):
    out = sign(keys.p256, str(manifest))
    assert out.returncode == 0 and out.stderr == "", out.stderr
    assert out.stdout == "manifest-sign: signed %s with key %s\n" % (manifest, fingerprint(keys.p256_pub))
    body = manifest.read_bytes()
    signed_part, signature = split(body)
    assert signed_part == MANIFEST
    assert verifies(keys.p256_pub, signed_part, signature, str(tmp_path))
    assert not verifies(keys.other_pub, signed_part, signature, str(tmp_path))
    assert owner_group_mode(manifest)[:2] == (0, WEB_GROUP) and manifest.stat().st_mode & 0o7777 == 0o640
    assert os.listdir(manifest.parent) == ["upgrade.xml"]


@pytest.mark.wine
def test_the_signed_file_keeps_its_owner_group_mode_and_acl(keys, manifest):
    os.setxattr(manifest, "system.posix_acl_access", ACL)
    before = owner_group_mode(manifest)
    out = sign(keys.p256, str(manifest))
    assert out.returncode == 0, out.stderr
    assert owner_group_mode(manifest) == before
    assert os.getxattr(manifest, "system.posix_acl_access") == ACL
    assert split(manifest.read_bytes())[0] == MANIFEST


@pytest.mark.parametrize("args", [["--help"], ["-h"], ["KEY.pem", "MANIFEST", "--help"]])
def test_help_prints_the_usage_and_touches_nothing(keys, manifest, args):
    before = (manifest.read_bytes(), owner_group_mode(manifest))
    args = [{"KEY.pem": keys.p256, "MANIFEST": str(manifest)}.get(a, a) for a in args]
    out = subprocess.run([SIGN, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL)
    assert out.returncode == 0 and out.stderr == ""
    assert out.stdout.startswith("usage: manifest-sign KEY.pem MANIFEST\n"), out.stdout
    assert (manifest.read_bytes(), owner_group_mode(manifest)) == before


@pytest.mark.wine
def test_signing_again_with_another_key_replaces_the_signature(keys, manifest, tmp_path):
    assert sign(keys.p256, str(manifest)).returncode == 0
    # As an editor may leave it: the old comment then white space.
    manifest.write_bytes(manifest.read_bytes().rstrip(b"\n") + b"\r\n\t \n\n")
    out = sign(keys.other, str(manifest))
    assert out.returncode == 0, out.stderr
    assert out.stdout.endswith(" with key %s\n" % fingerprint(keys.other_pub))
    body = manifest.read_bytes()
    assert body.count(b"<!-- signature:") == 1
    signed_part, signature = split(body)
    assert signed_part == MANIFEST
    assert verifies(keys.other_pub, signed_part, signature, str(tmp_path))
    assert not verifies(keys.p256_pub, signed_part, signature, str(tmp_path))


# What follows the manifest, and what of it is signed: only a signature
# comment at the very end (white space aside) is the old signature.
TAILS = [
    (b"<!-- signature: ecdsa-p256-sha256 AAAA -->", b""),
    (b"<!-- signature: ecdsa-p256-sha256 AAAA -->\r\n \t\n", b""),
    (b"<!-- signature: some-other-scheme x y z -->\n", b""),
    (b"<!-- signature: ecdsa-p256-sha256 AAAA -->\n<!-- edited by hand -->\n",
     b"<!-- signature: ecdsa-p256-sha256 AAAA -->\n<!-- edited by hand -->\n"),
    (b"<!-- signature: ecdsa-p256-sha256 AAAA -->\nx", b"<!-- signature: ecdsa-p256-sha256 AAAA -->\nx"),
    (b"<!-- a note -->\n", b"<!-- a note -->\n"),
]


@pytest.mark.wine
@pytest.mark.parametrize("tail, kept", TAILS, ids=[repr(t) for t, _ in TAILS])
def test_only_a_trailing_signature_comment_is_replaced(keys, manifest, tmp_path, tail, kept):
    manifest.write_bytes(MANIFEST + tail)
    out = sign(keys.p256, str(manifest))
    assert out.returncode == 0, out.stderr
    signed_part, signature = split(manifest.read_bytes())
    assert signed_part == MANIFEST + kept
    assert verifies(keys.p256_pub, signed_part, signature, str(tmp_path))


@pytest.mark.wine
def test_a_manifest_reached_through_a_link_is_signed_where_it_lies(keys, manifest):
    link = manifest.parent / "current.xml"
    link.symlink_to("upgrade.xml")
    assert sign(keys.p256, str(link)).returncode == 0
    assert link.is_symlink() and os.readlink(link) == "upgrade.xml"
    assert split(manifest.read_bytes())[0] == MANIFEST


@pytest.mark.wine
@pytest.mark.parametrize("key", ["encrypted", "traditional"])
def test_a_key_with_a_password_reads_it_from_the_file_and_shows_it_nowhere(keys, manifest, tmp_path, key):
    log = str(tmp_path / "openssl.log")
    tools = recording_tools(str(tmp_path / "bin"), log, "openssl")
    env = dict(os.environ, PATH=tools + ":" + os.environ["PATH"], ZELMO_MANIFEST_KEY_PASSWORD_FILE=keys.password)
    out = sign(getattr(keys, key), str(manifest), env=env)
    assert out.returncode == 0, out.stderr
    # Both keys hold the same P-256 key pair as made; each its own.
    public = keys.encrypted_pub if key == "encrypted" else keys.p256_pub
    assert out.stdout.endswith(" with key %s\n" % fingerprint(public))
    signed_part, signature = split(manifest.read_bytes())
    assert signed_part == MANIFEST and verifies(public, signed_part, signature, str(tmp_path))
    with open(log) as f:
        calls = f.read()
    # Every openssl call was given its pass, the file's name, so none asks.
    assert calls.count("@@ openssl\n") >= 2
    assert calls.count("\n-passin\nfile:%s\n" % keys.password) == calls.count("@@ openssl\n")
    for seen in (calls, out.stdout, out.stderr):
        assert PASSWORD not in seen


NO_ORDER = b"<html><body>Please log in</body></html>\n"
REFUSALS = [
    # (key, password file, manifest's bytes or None for none, what the line says)
    ("p256_pub", None, MANIFEST, ["p256-pub.pem is a public key", "give the private key"]),
    ("rsa", None, MANIFEST, ["rsa.pem is an RSA key", "P-256"]),
    ("p384", None, MANIFEST, ["p384.pem is a key on another curve (secp384r1)", "P-256"]),
    ("certificate", None, MANIFEST, ["certificate.pem holds a certificate, not a private key"]),
    ("not_pem", None, MANIFEST, ["not-pem.pem is not a PEM file"]),
    ("two_private", None, MANIFEST, ["two-private.pem holds 2 private keys: give one"]),
    ("missing", None, MANIFEST, ["cannot read the key", "missing.pem", "No such file"]),
    ("encrypted", None, MANIFEST, ["encrypted.pem is protected by a password",
                                   "set ZELMO_MANIFEST_KEY_PASSWORD_FILE"]),
    ("traditional", None, MANIFEST, ["traditional.pem is protected by a password",
                                     "set ZELMO_MANIFEST_KEY_PASSWORD_FILE"]),
    ("encrypted", "wrong", MANIFEST, ["cannot open", "encrypted.pem",
                                      "with the password in ZELMO_MANIFEST_KEY_PASSWORD_FILE"]),
    ("traditional", "wrong", MANIFEST, ["cannot open", "traditional.pem",
                                        "with the password in ZELMO_MANIFEST_KEY_PASSWORD_FILE"]),
    ("encrypted", "no-such-password-file", MANIFEST, [
        "cannot read the password file ", "/no-such-password-file (ZELMO_MANIFEST_KEY_PASSWORD_FILE names it): "
                                          "no such file"]),
    ("encrypted", ".", MANIFEST, ["cannot read the password file ", " (ZELMO_MANIFEST_KEY_PASSWORD_FILE names it): "
                                                                    "it is a folder"]),
    ("p256", None, None, ["cannot read the manifest", "upgrade.xml", "No such file"]),
    ("p256", None, NO_ORDER, ["upgrade.xml has no <ORDER>"]),
    # What the notifier's reader refuses, it shows nothing for.
    ("p256", None, MANIFEST.replace(b"</VERSION>", b"</VERSON>"),
     ["upgrade.xml is refused by the notifier's reader (line 3, at </VERSON>: an end tag that differs from its start "
      "tag): the notifier takes it for no manifest"]),
    ("p256", None, MANIFEST[:MANIFEST.index(b"</SITE>")], ["upgrade.xml is refused by the notifier's reader",
                                                          "the text ends before its root element is closed"]),
    # <ORDER> only inside the old signature comment, which is not signed.
    ("p256", None, NO_ORDER + b"<!-- signature: <ORDER> -->\n", ["upgrade.xml has no <ORDER>"]),
]


def refusal(key, password_file, body, says):
    # A manifest that the key and the password let through goes to the
    # notifier's reader, which needs Wine.
    return pytest.param(key, password_file, body, says,
                        id="%s %s %s" % (key, password_file or "", "no file" if body is None else len(body)),
                        marks=pytest.mark.wine if key == "p256" and body is not None else ())


@pytest.mark.parametrize("key, password_file, body, says", [refusal(*r) for r in REFUSALS])
def test_a_refusal_is_one_line_and_leaves_the_file_as_it_was(keys, tmp_path, key, password_file, body, says):
    folder = tmp_path / "site"
    folder.mkdir()
    manifest = folder / "upgrade.xml"
    if body is not None:
        manifest.write_bytes(body)
        os.chown(manifest, 0, WEB_GROUP)
        manifest.chmod(0o640)
    env = dict(os.environ)
    env.pop("ZELMO_MANIFEST_KEY_PASSWORD_FILE", None)
    if password_file:
        env["ZELMO_MANIFEST_KEY_PASSWORD_FILE"] = os.path.join(keys.folder, password_file)
    out = sign(getattr(keys, key), str(manifest), env=env)
    assert out.returncode != 0
    lines = out.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("manifest-sign: "), lines
    for words in says:
        assert words in lines[0], lines[0]
    assert out.stdout == "" and PASSWORD not in out.stderr and "not the pass phrase" not in out.stderr
    if body is None:
        assert os.listdir(folder) == []
    else:
        assert os.listdir(folder) == ["upgrade.xml"]
        assert manifest.read_bytes() == body and owner_group_mode(manifest) == (0, WEB_GROUP, 0o100640)
