"""A notifier built with the publisher's keys shows only what one of them
signed; anything else is no answer: nothing shown, the day's counter sent,
"version" and "later" as they were. A build without keys shows a signed
manifest as the unsigned one. manifest-check says who signed it."""
import os
import shutil
import subprocess

import pytest

from harness import judge, paths
from harness.keyed_build import KeyPair, configure
from harness.window_info import centre, child, screen_rect
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, Run, local_stamp, manifest

pytestmark = pytest.mark.shared_prefix(SETTINGS_ROOT)

LINK = b"http://downloads.zelmocodec.example/codec-13.0.exe"
OFFER = manifest(version=1300, display=b"Codec Pack 13.0", sites=((b"Main", LINK),))
SIGN = os.path.join(paths.REPO, "tools", "manifest-sign")


def shows_and_opens(wine, server, screen, browser, registry, program, body):
    server.answer(MANIFEST_PATH, body)
    screen.move(1000, 900)
    run = Run(wine, program)
    assert run.outcome() == "shown"
    run.ready(screen)
    screen.click(*centre(screen_rect(run.window, child(run.window, 1000))))
    assert run.ended() == 0
    [start] = browser.starts_before_sentinel(expected=1)
    assert start["commandLine"].endswith(" " + LINK.decode())
    assert registry.get_text(KEY, "version") == b"1300"


def signed_with_manifest_sign(key, body, folder):
    path = os.path.join(folder, "upgrade.xml")
    with open(path, "wb") as f:
        f.write(body)
    subprocess.run([SIGN, key.private, path], check=True, capture_output=True, stdin=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


@pytest.mark.parametrize("signer", ["a", "b"])
def test_a_manifest_signed_with_either_key_shows_and_yes_opens_its_link(
        keyed, wine, server, screen, browser, registry, tmp_path, signer):
    key = getattr(keyed, signer)
    # The first key through the publisher's tool, the second by the README's
    # plain openssl lines.
    body = (signed_with_manifest_sign(key, OFFER, str(tmp_path)) if signer == "a"
            else key.sign_by_readme(OFFER, str(tmp_path / "readme")))
    shows_and_opens(wine, server, screen, browser, registry, keyed.exe("ZelmoRezuvIradNotifier"), body)


def comment(base64, algorithm=b"ecdsa-p256-sha256"):
    return b"<!-- signature: " + algorithm + b" " + base64 + b" -->\n"


def badly_padded(base64):
    return base64.rstrip(b"=") if base64.endswith(b"=") else base64 + b"=="


# What the update server answers -> nothing shown.
NOT_SIGNED_BY_A_KEY = [
    ("unsigned", lambda k: OFFER),
    ("a link changed after signing", lambda k: k.a.sign(OFFER).replace(b"13.0.exe", b"13.1.exe")),
    ("the version changed after signing", lambda k: k.a.sign(OFFER).replace(b"<INT>1300<", b"<INT>1309<")),
    ("white space changed after signing", lambda k: k.a.sign(OFFER).replace(b"?>\r\n<ORDER>", b"?>\n<ORDER>")),
    ("signed with another key", lambda k: k.other.sign(OFFER)),
    ("another body's signature", lambda k: OFFER + comment(k.a.signature(manifest(version=1299)))),
    ("markup after the signature", lambda k: k.a.sign(OFFER) + b"<ORDER/>\n"),
    ("a truncated signature", lambda k: OFFER + comment(k.a.signature(OFFER)[:-4])),
    ("a badly padded signature", lambda k: OFFER + comment(badly_padded(k.a.signature(OFFER)))),
    ("another algorithm", lambda k: OFFER + comment(k.a.signature(OFFER), b"ecdsa-p256-sha512")),
]


@pytest.mark.parametrize("answer", [c[1] for c in NOT_SIGNED_BY_A_KEY], ids=[c[0] for c in NOT_SIGNED_BY_A_KEY])
def test_what_no_key_signed_is_no_answer(keyed, wine, server, registry, answer):
    registry.set_text(KEY, "version", "1000")
    registry.set_text(KEY, "later", "20000101")
    server.answer(MANIFEST_PATH, answer(keyed))
    run = Run(wine, keyed.exe("ZelmoRezuvIradNotifier"))
    assert run.outcome() == "ended"
    assert run.ended() == 0
    assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get_text(KEY, "version") == b"1000"
    assert registry.get_text(KEY, "later") == b"20000101"


def test_a_build_without_keys_shows_a_signed_manifest_as_the_unsigned_one(
        keyed, wine, server, screen, browser, registry):
    shows_and_opens(wine, server, screen, browser, registry, None, keyed.a.sign(OFFER))


def test_manifest_check_names_the_key_that_signed(keyed, wine, tmp_path):
    for name, key in (("a", keyed.a), ("b", keyed.b)):
        path = str(tmp_path / (name + ".xml"))
        with open(path, "wb") as f:
            f.write(key.sign(OFFER))
        # The build with keys, with its own keys; a build without, with the key given.
        for program, keys in ((keyed.exe("manifest-check"), ()), (paths.exe("manifest-check"), (key.public,))):
            out = judge.check(wine, path, keys=keys, program=program)
            assert out.returncode == 0, out
            assert out.lines[0] == "signature: verified with key %s" % key.fingerprint
            assert "site 1: Main -> %s" % LINK.decode() in out.lines
        # Without a key it is only named.
        out = judge.check(wine, path)
        assert out.returncode == 0 and out.lines[0].startswith("signature: ecdsa-p256-sha256, not checked"), out


@pytest.mark.parametrize("body, says", [
    (OFFER, "signature: none"),
    (b"other", "signature: does not verify with key "),
], ids=["unsigned", "signed with another key"])
def test_manifest_check_with_keys_shows_nothing_for_what_no_key_signed(keyed, wine, tmp_path, body, says):
    path = str(tmp_path / "upgrade.xml")
    with open(path, "wb") as f:
        f.write(keyed.other.sign(OFFER) if body == b"other" else body)
    picture = tmp_path / "preview.png"
    for program, keys in ((keyed.exe("manifest-check"), ()), (paths.exe("manifest-check"), (keyed.a.public,))):
        out = judge.check(wine, path, keys=keys, program=program, preview=picture)
        assert out.returncode == 1, out
        assert out.lines[0].startswith(says) and "shows: nothing" in out.lines, out
        assert len(out.problems) == 1 and not out.report.preview, out
        assert picture.read_bytes() == b""
    # A default build without a key: an unsigned manifest is no problem.
    out = judge.check(wine, path)
    assert out.returncode == 0, out


def test_a_private_key_stops_the_configure_step_before_anything_is_built(keyed, tmp_path):
    build = str(tmp_path / "build")
    out = configure(paths.REPO, build, [keyed.a.public, keyed.b.private])
    said = out.stderr.decode(errors="replace").splitlines()
    assert out.returncode != 0
    # The checker's own line, whole, before CMake's error.
    assert [l for l in said if l.startswith("manifest key: ")] == [
        "manifest key: %s is a private key, which is never built in: give its public half, "
        "`openssl pkey -in %s -pubout -out PUBLIC.pem`" % (keyed.b.private, keyed.b.private)], said
    assert not os.path.exists(os.path.join(build, "bin")) and not os.path.exists(
        os.path.join(build, "generated", "ManifestKeys.h"))
    shutil.rmtree(build, ignore_errors=True)


def test_a_relative_key_path_is_taken_from_the_source_folder(tmp_path):
    (tmp_path / "keys").mkdir()
    key = KeyPair(str(tmp_path / "keys"), "a")
    relative = os.path.relpath(key.public, paths.REPO)
    ups = relative.split(os.sep).count("..")
    # CMake runs from a folder where the same relative path names another key.
    where = tmp_path.joinpath(*["run"] * ups)
    where.mkdir(parents=True)
    elsewhere = os.path.normpath(os.path.join(where, relative))
    assert elsewhere.startswith(str(tmp_path) + os.sep) and elsewhere != key.public
    os.makedirs(os.path.dirname(elsewhere), exist_ok=True)
    decoy = KeyPair(os.path.dirname(elsewhere), "a")
    assert decoy.public == elsewhere and decoy.fingerprint != key.fingerprint
    build = str(tmp_path / "build")
    out = configure(paths.REPO, build, [relative], cwd=str(where))
    assert out.returncode == 0, out.stderr.decode(errors="replace")
    with open(os.path.join(build, "generated", "ManifestKeys.h")) as f:
        header = f.read()
    assert "kManifestKeyCount = 1;" in header
    assert '"%s"' % key.fingerprint in header and decoy.fingerprint not in header
    shutil.rmtree(build, ignore_errors=True)
