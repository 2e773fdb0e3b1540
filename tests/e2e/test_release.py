"""scripts/release, as a publisher runs it: what the folder holds, the same
bytes from another clone at another time, the notices taken from the build's
own sources, one clear line for each thing that is wrong, signing, and the
manifest keys handed to the build.

The release is built from the commit, not from the work tree."""
import datetime
import os
import re
import shutil
import subprocess

import pytest

from harness import paths
from harness.authenticode import countersigned_at, verify
from harness.key_faults import openssl, read_spki, write_faults, write_wrong_kinds
from harness.release import (ADML, ADMX, FILES, INCLUDE, INSTALLER, NOTICES, PASSWORD, PROGRAM, SUMMED, SUMS,
                             commit_time, pe_header, release_files, run_release, sha256)

def stderr_lines(out):
    return out.stderr.decode(errors="replace").splitlines()


def test_the_release_holds_its_files_and_their_sums(release):
    assert release_files(release.folder) == sorted(FILES)
    lines = release.read(SUMS).decode().splitlines()
    assert [line.split("  ", 1)[1] for line in lines] == SUMMED
    for line in lines:
        digest, name = line.split("  ", 1)
        assert digest == sha256(release.path(name)), name
    program = release.read(PROGRAM)
    machine, _, magic, _ = pe_header(program)
    assert (machine, magic) == (0x14C, 0x10B), "not a 32-bit x86 program"
    assert b"update.zelmocodec.example\0" in program
    # The include and the Group Policy templates are the commit's.
    for name in (INCLUDE, ADMX, ADML):
        committed = subprocess.run(["git", "-C", paths.REPO, "show", "HEAD:packaging/" + name], capture_output=True,
                                   check=True).stdout
        assert release.read(name) == committed, name
    # What a PolicyDefinitions folder takes, each readable by all.
    for name in (ADMX, ADML):
        assert os.stat(release.path(name)).st_mode & 0o777 == 0o644, name
    assert os.stat(release.path(os.path.dirname(ADML))).st_mode & 0o777 == 0o755
    # What will go wrong for users, each in a line of its own, after the report.
    assert release.stderr.splitlines() == [PLACEHOLDER_WARNING, UNSIGNED_WARNING]
    assert "unsigned" not in release.stdout


PLACEHOLDER_WARNING = (
    "release: warning: built for the placeholder host update.zelmocodec.example, which no one serves: the "
    "notifier will never find an update; give --host with the update server's name")
UNSIGNED_WARNING = (
    "release: warning: unsigned: Windows 11's Smart App Control, in enforcement mode, blocks an unknown unsigned "
    "program (the notifier then never starts at logon) and SmartScreen warns about an unsigned installer; a "
    "release for users needs --sign FILE.pfx with a code-signing certificate from a public authority")


def test_another_clone_at_another_path_releases_the_same_bytes(release, tmp_path):
    clone = str(tmp_path / "elsewhere" / "another clone")
    subprocess.run(["git", "clone", "-q", paths.REPO, clone], check=True, capture_output=True)
    # What scripts/bootstrap unpacks there from Debian's source package.
    shutil.copytree(os.path.join(paths.REPO, ".deps"), os.path.join(clone, ".deps"))
    out = run_release("--out", "../release b", "--package-version", "1210", checkout=clone)
    assert out.returncode == 0, out.stderr
    other = os.path.join(clone, "..", "release b")
    with open(os.path.join(other, SUMS), "rb") as f:
        assert f.read() == release.read(SUMS)
    for name in FILES:
        with open(os.path.join(other, name), "rb") as f:
            assert f.read() == release.read(name), name
    # The one time the linker stamps is the commit's, not the clock's.
    assert pe_header(release.read(PROGRAM))[1] == commit_time()


def owning_package(path):
    out = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)], capture_output=True, text=True, check=True)
    return out.stdout.split(":", 1)[0]


def test_the_notices_name_what_is_linked_in_with_its_sources_licence(release):
    text = release.read(NOTICES).decode("utf-8")
    assert "\r\n" in text and "\n" not in text.replace("\r\n", "")
    text = text.replace("\r\n", "\n")
    pugixml = os.path.join(paths.REPO, ".deps", "pugixml")
    with open(os.path.join(pugixml, "LICENSE.md"), encoding="utf-8") as f:
        assert f.read().rstrip("\n") in text
    with open(os.path.join(pugixml, "src", "pugixml.hpp"), encoding="utf-8") as f:
        number = int(re.search(r"define PUGIXML_VERSION (\d+)", f.read()).group(1))
    assert "1. pugixml %d.%d\n" % (number // 1000, number % 1000 // 10) in text
    # The run-time pieces a static mingw-w64 program links, each under the
    # Debian package that shipped it, with that package's copyright file.
    gcc = "/usr/lib/gcc/i686-w64-mingw32"
    crt = "/usr/i686-w64-mingw32/lib"
    version_dir = next(d for d in sorted(os.listdir(gcc)) if d.endswith("-posix"))
    for piece in (os.path.join(gcc, version_dir, "libstdc++.a"), os.path.join(gcc, version_dir, "libgcc.a"),
                  os.path.join(crt, "crt2.o"), os.path.join(crt, "libmingwex.a"), os.path.join(crt, "libpthread.a")):
        name = os.path.basename(piece)
        assert re.search(r"\n   %s \(\d+ members?\)\n" % re.escape(name), text), name
        package = owning_package(piece)
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True,
                                 check=True).stdout
        assert "%s %s (Debian package)" % (package, version) in text
        with open(os.path.realpath("/usr/share/doc/%s/copyright" % package), encoding="utf-8") as f:
            assert f.read().rstrip("\n") in text, package
    # Each piece says why it is there.
    for block in re.findall(r"\n   (lib\S+\.a \(\d+ members?\)\n(?:     .*\n)+)", text):
        assert "     Needed by " in block, block
    assert "/tmp" not in text and "zelmo-release" not in text and paths.REPO not in text


BAD_CALLS = [
    (["--package-version", "12a"], "--package-version takes"),
    (["--package-version", "007"], "--package-version takes"),
    (["--package-version", "2147483648"], "--package-version takes"),
    (["--host", "two words.example"], "--host takes a host name"),
    (["--host", 'x";rm -rf /;"'], "--host takes a host name"),
    (["--host"], "--host needs a value"),
    (["--frobnicate"], "unknown argument: --frobnicate"),
    (["--timestamp", "http://127.0.0.1:9/"], "--timestamp needs --sign"),
    (["--sign", "/no/such/signer.pfx"], "cannot read /no/such/signer.pfx"),
    (["--sign", __file__], "--sign needs ZELMO_SIGN_PASSWORD_FILE"),
    # {keys} is the folder of the keys made for the module.
    (["--manifest-key", "{keys}/private.pem"],
     "manifest key: {keys}/private.pem is a private key, which is never built in"),
    (["--manifest-key", "{keys}/a.pub.pem", "--manifest-key", "{keys}/rsa.pub.pem"],
     "manifest key: {keys}/rsa.pub.pem is an RSA key"),
    (["--manifest-key", "{keys}/p384.pub.pem"], "manifest key: {keys}/p384.pub.pem is a key on another curve"),
    # One bit of the point flipped: CNG would refuse it in every notifier.
    (["--manifest-key", "{keys}/a.pub.pem", "--manifest-key", "{keys}/off-curve.pub.pem"],
     "manifest key: {keys}/off-curve.pub.pem holds a point that is not on the P-256 curve"),
    (["--manifest-key", "{keys}/not-pem.pem"], "manifest key: {keys}/not-pem.pem is not a PEM file"),
    (["--manifest-key", "{keys}/missing.pem"], "manifest key: {keys}/missing.pem: no such file"),
    (["--manifest-key", "{keys}/a.pub.pem", "--manifest-key", "{keys}/b.pub.pem", "--manifest-key",
      "{keys}/c.pub.pem"], "manifest key: at most two keys"),
    # A good key, but CMake would take its path for two.
    (["--manifest-key", "{keys}/a;b.pub.pem"], "manifest key: {keys}/a;b.pub.pem: a path with ';'"),
    (["--manifest-key"], "--manifest-key needs a value"),
    # The same key twice, by one name or by two: one key where two were meant.
    (["--manifest-key", "{keys}/a.pub.pem", "--manifest-key", "{keys}/a.pub.pem"],
     "manifest key: {keys}/a.pub.pem and {keys}/a.pub.pem are the same key ({a}): give the key in use and the "
     "next, two different keys"),
    (["--manifest-key", "{keys}/a.pub.pem", "--manifest-key", "{keys}/a-copy.pub.pem"],
     "manifest key: {keys}/a.pub.pem and {keys}/a-copy.pub.pem are the same key ({a})"),
    (["--host", "https://updates.example.org/"],
     "--host takes a host name (letters, digits, dots and hyphens), not 'https://updates.example.org/'"),
]


@pytest.fixture(scope="module")
def manifest_keys(tmp_path_factory):
    """A folder of keys: a.pub.pem, b.pub.pem and c.pub.pem (P-256), a
    copy of a at a path with a ';', the wrong kinds of key file and the
    faults written from a (harness.key_faults)."""
    folder = str(tmp_path_factory.mktemp("manifest-keys"))
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    for name in ("a", "b", "c"):
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", p(name + ".pem"))
        openssl("pkey", "-in", p(name + ".pem"), "-pubout", "-out", p(name + ".pub.pem"))
    shutil.copy(p("a.pub.pem"), p("a;b.pub.pem"))
    shutil.copy(p("a.pub.pem"), p("a-copy.pub.pem"))
    write_wrong_kinds(folder)
    write_faults(p("a.pub.pem"), p("b.pub.pem"), folder)
    return folder


@pytest.mark.parametrize("args, says", BAD_CALLS, ids=[" ".join(a) for a, _ in BAD_CALLS])
def test_a_bad_call_is_one_line_and_leaves_no_folder(tmp_path, manifest_keys, args, says):
    a = fingerprint(os.path.join(manifest_keys, "a.pub.pem"))
    args = [arg.format(keys=manifest_keys) for arg in args]
    says = says.format(keys=manifest_keys, a=a)
    env = dict(os.environ, TMPDIR=str(tmp_path))
    env.pop("ZELMO_SIGN_PASSWORD_FILE", None)
    out = run_release("--out", str(tmp_path / "dist"), *args, env=env)
    assert out.returncode != 0
    lines = stderr_lines(out)
    assert len(lines) == 1 and lines[0].startswith("release: ") and says in lines[0], lines
    assert os.listdir(tmp_path) == []


def earlier_release(folder):
    """A folder that holds an earlier release: a failed run leaves it so."""
    os.makedirs(folder)
    for name in FILES:
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "w") as f:
            f.write("earlier " + name)
    return contents(folder)


def contents(folder):
    return {name: open(os.path.join(folder, name)).read() for name in release_files(folder)}


# What the folder holds besides an earlier release, if anything -> the
# name the refusal gives.
OTHER_FILES = [
    ("notes.txt", False, "notes.txt"),
    ("en-US/notes.txt", True, "en-US/notes.txt"),
    ("en-US", False, "en-US"),
]


@pytest.mark.parametrize("other,beside_a_release,named", OTHER_FILES, ids=[o[0] for o in OTHER_FILES])
def test_a_folder_with_other_files_is_refused_untouched(tmp_path, other, beside_a_release, named):
    folder = tmp_path / "dist"
    before = earlier_release(str(folder)) if beside_a_release else {}
    folder.mkdir(exist_ok=True)
    (folder / other).write_text("mine")
    out = run_release("--out", str(folder))
    assert out.returncode != 0
    assert stderr_lines(out) == [
        "release: %s holds %s, which is no release file: give an empty or new folder" % (folder, named)]
    assert contents(str(folder)) == dict(before, **{other: "mine"})


def test_a_folder_that_holds_an_earlier_release_passes_the_check_every_time(tmp_path):
    """A release made again into its folder: the check of what the folder
    holds runs many times, with pipefail on as in the script, and never
    refuses it."""
    folder = str(tmp_path / "dist")
    earlier_release(folder)
    script = 'source "$1" && for i in $(seq 2000); do check_out_folder "$2"; done && echo checked'
    out = subprocess.run(["bash", "-c", script, "_", os.path.join(paths.REPO, "scripts", "release"), folder],
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    assert (out.returncode, out.stdout, out.stderr) == (0, b"checked\n", b"")


def path_without(tool, folder):
    """A PATH on which every program of /usr/bin is found but tool."""
    os.makedirs(folder)
    for name in os.listdir("/usr/bin"):
        if name != tool:
            os.symlink(os.path.join("/usr/bin", name), os.path.join(folder, name))
    return folder


def test_a_missing_tool_is_named_with_what_installs_it(tmp_path):
    env = dict(os.environ, PATH=path_without("makensis", str(tmp_path / "bin")))
    out = run_release("--out", str(tmp_path / "dist"), env=env)
    assert out.returncode != 0
    assert stderr_lines(out) == ["release: makensis is missing: run scripts/bootstrap"]
    assert not (tmp_path / "dist").exists()


def test_a_failed_step_says_which_and_leaves_the_earlier_release(tmp_path):
    dist = str(tmp_path / "dist")
    before = earlier_release(dist)
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "cmake").write_text("#!/bin/sh\necho 'CMake Error: no compiler today' >&2\nexit 1\n")
    (bin_dir / "cmake").chmod(0o755)
    work = tmp_path / "tmp"
    work.mkdir()
    env = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]), TMPDIR=str(work))
    out = run_release("--out", dist, env=env)
    assert out.returncode != 0
    lines = stderr_lines(out)
    assert lines[0] == "release: configuring the 32-bit build failed:"
    assert "CMake Error: no compiler today" in out.stderr.decode()
    assert contents(dist) == before
    # Neither the build tree nor a half-made folder is left.
    assert os.listdir(work) == [] and sorted(os.listdir(tmp_path)) == ["bin", "dist", "tmp"]


def fingerprint(public_key):
    out = subprocess.run(["bash", "-c", 'set -o pipefail; openssl pkey -pubin -in "$1" -outform DER | sha256sum',
                          "_", public_key], capture_output=True, text=True, check=True)
    return out.stdout.split()[0]


@pytest.mark.parametrize("keys", [[], ["a", "b"]], ids=["no keys", "two keys"])
def test_the_manifest_keys_reach_the_build_as_one_list_of_absolute_paths(tmp_path, manifest_keys, keys):
    # The configure step is recorded and fails: what it was given is all
    # that is asked here, not a build.
    log = tmp_path / "cmake.log"
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "cmake").write_text('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\nexit 1\n' % log)
    (bin_dir / "cmake").chmod(0o755)
    files = [os.path.join(manifest_keys, name + ".pub.pem") for name in keys]
    # The first as a path relative to where the release runs.
    given = [os.path.relpath(files[0], paths.REPO)] + files[1:] if files else []
    env = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]), TMPDIR=str(tmp_path))
    out = run_release("--out", str(tmp_path / "dist"), *[a for f in given for a in ("--manifest-key", f)], env=env)
    assert stderr_lines(out)[0] == "release: configuring the 32-bit build failed:", out.stderr
    args = log.read_text().splitlines()
    assert args[:1] == ["-S"], args
    listed = [arg for arg in args if arg.startswith("-DZELMO_MANIFEST_KEYS")]
    if files:
        assert listed == ["-DZELMO_MANIFEST_KEYS=" + ";".join(os.path.realpath(f) for f in files)]
    else:
        assert listed == []
    assert "manifest key" not in out.stdout.decode()
    assert not (tmp_path / "dist").exists()
    # What the release names each key by, once built.
    checked = subprocess.run(["python3", os.path.join(paths.REPO, "tools", "manifest_keys.py"), "check", *files],
                             capture_output=True, text=True, check=True).stdout
    assert checked.splitlines() == ["%s  %s" % (fingerprint(f), f) for f in files]


def test_a_release_with_keys_builds_them_in_and_names_each_by_its_fingerprint(tmp_path, manifest_keys):
    files = [os.path.join(manifest_keys, name + ".pub.pem") for name in ("a", "b")]
    dist = tmp_path / "dist"
    out = run_release("--out", str(dist), "--manifest-key", files[0], "--manifest-key", files[1])
    assert out.returncode == 0, out.stderr
    lines = out.stdout.decode().splitlines()
    assert [line for line in lines if "manifest key" in line] == [
        "release: manifest key %s (%s)" % (fingerprint(f), f) for f in files]
    # After the release's own lines, before its files.
    first = lines.index("release: manifest key %s (%s)" % (fingerprint(files[0]), files[0]))
    assert lines[first - 1].startswith("release: commit ") and lines[first + 2].endswith("  " + PROGRAM)
    program = (dist / PROGRAM).read_bytes()
    for f in files:
        assert read_spki(f)[-64:] in program, f


def test_a_signed_release_verifies_against_its_ca_until_a_byte_changes(signed, signer, tmp_path):
    for name in (PROGRAM, INSTALLER):
        code, said = verify(signer.ca, signed.path(name))
        assert code == 0, said
        # Countersigned by the time-stamping authority over this very
        # signature, so the signature outlives the certificate.
        when = countersigned_at(signer.ca, signed.path(name), str(tmp_path / "stamp" / name))
        assert when is not None, name
        assert abs((datetime.datetime.now(datetime.timezone.utc) - when).total_seconds()) < 3600, when
        changed = bytearray(signed.read(name))
        changed[len(changed) // 3] ^= 0x01
        (tmp_path / name).write_bytes(bytes(changed))
        assert verify(signer.ca, str(tmp_path / name))[0] != 0, name
    for line in signed.read(SUMS).decode().splitlines():
        digest, name = line.split("  ", 1)
        assert digest == sha256(signed.path(name))
    assert "unsigned" not in signed.stdout + signed.stderr
    # The certificate it signed with, by its subject and SHA-256 fingerprint.
    named = subprocess.run(["openssl", "x509", "-in", os.path.join(signer.folder, "signer.pem"), "-noout",
                            "-fingerprint", "-sha256"], capture_output=True, text=True, check=True).stdout
    assert ("release: signed with the certificate CN=Zelmo Test Publisher, SHA-256 fingerprint %s"
            % named.strip().split("=", 1)[1]) in signed.stdout.splitlines()
    assert signed.stderr.splitlines() == [PLACEHOLDER_WARNING]


def test_a_signature_without_a_time_stamp_is_told_apart(release, signer, tmp_path):
    unstamped = str(tmp_path / "unstamped.exe")
    subprocess.run(["osslsigncode", "sign", "-pkcs12", signer.pfx, "-readpass", signer.password_file,
                    "-h", "sha256", "-in", release.path(PROGRAM), "-out", unstamped],
                   check=True, capture_output=True, timeout=60)
    code, said = verify(signer.ca, unstamped)
    assert code == 0, said
    assert countersigned_at(signer.ca, unstamped, str(tmp_path / "stamp")) is None


def test_the_signed_program_without_its_signature_is_the_unsigned_one(signed, release, tmp_path):
    stripped = str(tmp_path / "stripped.exe")
    subprocess.run(["osslsigncode", "remove-signature", "-in", signed.path(PROGRAM), "-out", stripped],
                   check=True, capture_output=True, timeout=60)
    with open(stripped, "rb") as f:
        got = bytearray(f.read())
    want = bytearray(release.read(PROGRAM))
    assert len(got) == len(want)
    # Signing fills in the header's checksum; the rest is the build's own.
    at = pe_header(bytes(want))[3]
    got[at:at + 4] = want[at:at + 4] = b"\0\0\0\0"
    assert got == want


def test_the_password_reaches_no_command_line_and_no_output(signed):
    calls = signed.tool_calls
    # The password file was checked, then the program and the installer
    # signed, each countersigned by the authority given.
    assert calls.count("@@ osslsigncode\nsign\n") == 2 and "@@ openssl\npkcs12\n" in calls
    assert calls.count("\n-readpass\n") == 2 and calls.count("\n-ts\nhttp://127.0.0.1:") == 2
    for seen in (calls, signed.stdout):
        assert PASSWORD not in seen and "pass phrase" not in seen


def test_a_wrong_password_is_one_line_and_signs_nothing(signer, tmp_path):
    wrong = tmp_path / "wrong"
    wrong.write_text("not the pass phrase\n")
    dist = tmp_path / "dist"
    out = run_release("--out", str(dist), "--sign", signer.pfx,
                      env=dict(os.environ, ZELMO_SIGN_PASSWORD_FILE=str(wrong)))
    assert out.returncode != 0
    assert stderr_lines(out) == [
        "release: cannot open %s with the password in ZELMO_SIGN_PASSWORD_FILE" % signer.pfx]
    assert "not the pass phrase" not in out.stdout.decode() + out.stderr.decode()
    assert not dist.exists() and sorted(os.listdir(tmp_path)) == ["wrong"]


# A file that is no PKCS#12, given to --sign: (what it is, what it holds, what the release says it is).
NOT_PKCS12 = [
    ("a PEM certificate", "signer.pem", "is PEM (CERTIFICATE): `openssl pkcs12 -export -in CERT.pem -inkey KEY.pem "
                                        "-out FILE.pfx` makes one"),
    ("a PEM private key", "signer.key", "is PEM (PRIVATE KEY): `openssl pkcs12 -export"),
    ("the CA's serial file", "ca.srl", "is no PKCS#12 file"),
]


@pytest.mark.parametrize("holds, says", [(h, s) for _, h, s in NOT_PKCS12], ids=[i for i, _, _ in NOT_PKCS12])
def test_a_sign_file_that_is_no_pkcs12_is_named_so(signer, tmp_path, holds, says):
    given = os.path.join(signer.folder, holds)
    out = run_release("--out", str(tmp_path / "dist"), "--sign", given,
                      env=dict(os.environ, ZELMO_SIGN_PASSWORD_FILE=signer.password_file, TMPDIR=str(tmp_path)))
    assert out.returncode != 0
    [line] = stderr_lines(out)
    assert line.startswith("release: --sign takes a PKCS#12 file (.pfx or .p12) that holds the certificate and its "
                           "private key; %s %s" % (given, says)), line
    assert os.listdir(tmp_path) == []


# One rule for the update server's host, CMake's ZELMO_UPDATE_HOST and the
# release's --host: (host, why both refuse it, or None where both take it).
TAKES = "takes a host name (letters, digits, dots and hyphens), not '%s'"
HOSTS = [
    ("updates.example.org", None),
    ("Update-1.Example.ORG", None),
    ("127.0.0.1", None),
    ("https://updates.example.org/", TAKES % "https://updates.example.org/"
     + ": give the name alone, without the scheme or a path"),
    ("updates.example.org/", TAKES % "updates.example.org/" + ": give the name alone, without a path"),
    ("updates.example.org:8080", TAKES % "updates.example.org:8080"
     + ": give the name alone; the notifier always asks port 80"),
    ("two words.example", TAKES % "two words.example"),
    ("-updates.example.org", TAKES % "-updates.example.org"),
    ("a" * 254, TAKES % ("a" * 254) + ": at most 253 characters"),
]


def recording_cmake(folder):
    """A cmake first on PATH that writes its arguments to folder/cmake.log and fails."""
    bin_dir = folder / "bin"
    bin_dir.mkdir()
    (bin_dir / "cmake").write_text('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\nexit 1\n' % (folder / "cmake.log"))
    (bin_dir / "cmake").chmod(0o755)
    return "%s:%s" % (bin_dir, os.environ["PATH"])


@pytest.mark.parametrize("setting", ["ZELMO_UPDATE_HOST", "--host"])
@pytest.mark.parametrize("host, why", HOSTS, ids=[h[:40] for h, _ in HOSTS])
def test_cmake_and_the_release_take_and_refuse_the_same_hosts_in_the_same_words(tmp_path, setting, host, why):
    if setting == "ZELMO_UPDATE_HOST":
        build = tmp_path / "build"
        out = subprocess.run(["cmake", "--preset", "windows-x86", "-B", str(build), "-DZELMO_UPDATE_HOST=" + host],
                             cwd=paths.REPO, capture_output=True, text=True, timeout=300)
        if why is None:
            assert out.returncode == 0, out.stderr
            assert "ZELMO_UPDATE_HOST:STRING=%s\n" % host in (build / "CMakeCache.txt").read_text()
        else:
            assert out.returncode != 0
            # The rule's own line, then CMake's word that it stopped there.
            assert out.stderr.splitlines()[0] == "ZELMO_UPDATE_HOST " + why, out.stderr
            assert "ZELMO_UPDATE_HOST refused (the line above)" in out.stderr
            assert not (build / "build.ninja").exists()
        return
    env = dict(os.environ, PATH=recording_cmake(tmp_path), TMPDIR=str(tmp_path))
    out = run_release("--out", str(tmp_path / "dist"), "--host", host, env=env)
    assert out.returncode != 0
    if why is None:
        assert stderr_lines(out)[0] == "release: configuring the 32-bit build failed:", out.stderr
        assert "-DZELMO_UPDATE_HOST=" + host in (tmp_path / "cmake.log").read_text().splitlines()
    else:
        assert stderr_lines(out) == ["release: --host %s (scripts/release --help)" % why]
        assert not (tmp_path / "cmake.log").exists()
