"""The publisher's path as the README writes it: every command of "Build
setting", "Publishing updates" (with "Signed manifests") and "Releasing" is
run as written in a copy of the checkout with nothing built, or named with
the test that runs it; --help on the publisher's scripts prints the usage
and touches nothing; and the scripts started through a link find the
checkout the link points into."""
import os
import re
import shutil
import subprocess

import pytest

from harness import paths
from harness.real_servers import free_port

SECTIONS = ("Build setting", "Publishing updates", "Releasing")
# An inline command, as opposed to a path or a word: one of these first, and a space.
INLINE_COMMAND = re.compile(r"(scripts/\S+|tools/\S+|cmake|openssl|osslsigncode|nginx|makensis) ")


def readme_commands():
    """The indented lines and the inline commands of the publisher's sections."""
    with open(os.path.join(paths.REPO, "README.md"), encoding="utf-8") as f:
        text = f.read()
    code, prose, section, after_blank, in_block = [], [], None, True, False
    for line in text.splitlines():
        heading = re.match(r"## (.*)$", line)
        if heading:
            section = heading.group(1) if heading.group(1) in SECTIONS else None
            after_blank = True
            continue
        if section is None:
            continue
        if not line.strip():
            after_blank = True
            continue
        indent = len(line) - len(line.lstrip())
        # A code block starts after a blank line, four spaces in (six in a list item).
        if after_blank:
            in_block = indent >= 4 and not line.lstrip().startswith(("- ", "|"))
        elif indent < 4:
            in_block = False
        (code if in_block else prose).append(line.strip())
        after_blank = False
    inline = [" ".join(m.group(1).split()) for m in re.finditer(r"`([^`]+)`", "\n".join(prose))]
    return code + [c for c in inline if INLINE_COMMAND.match(c)]


NSIS_BLOCK = [
    '!include "zelmo-notifier.nsh"',
    "Section",
    '!insertmacro ZelmoNotifierInstall 1210 ""   ; the INT the manifest gives this package, and "" for the start at logon',
    "SectionEnd",
    "Section Uninstall",
    "!insertmacro ZelmoNotifierUninstall",
    "SectionEnd",
]
# Run here, in this order, in a copy of the checkout: (command, exit code).
RUN = [
    ("cmake --preset windows-x86 -DZELMO_UPDATE_HOST=updates.example.org", 0),
    ("cmake --build --preset windows-x86", 0),
    ("cmake --preset windows && cmake --build --preset windows --target publisher_tools", 0),
    ("tools/manifest-check upgrade.xml", 0),
    ("tools/manifest-check upgrade.xml --preview window.png", 0),
    ("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out manifest-signing.pem", 0),
    ("openssl pkey -in manifest-signing.pem -pubout -out manifest-signing.pub.pem", 0),
    ("openssl pkey -pubin -in manifest-signing.pub.pem -outform DER | sha256sum", 0),
    ("tools/manifest-sign manifest-signing.pem upgrade.xml", 0),
    ("tools/manifest-check upgrade.xml --key manifest-signing.pub.pem", 0),
    # "on a file that holds no signature yet": the sample manifest again.
    ("openssl dgst -sha256 -sign manifest-signing.pem -out upgrade.sig upgrade.xml", 0),
    ("printf '<!-- signature: ecdsa-p256-sha256 %s -->\\n' \"$(base64 -w0 upgrade.sig)\" >> upgrade.xml", 0),
    ("rm upgrade.sig", 0),
    ("tools/manifest-check upgrade.xml --key manifest-signing.pub.pem", 0),
    ("scripts/release --help", 0),
]
# Not run here as written: where each is run or what it is.
ELSEWHERE = {
    'reg add "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v ZelmoRezuvIradNotifier /t REG_SZ /d '
    '"\\"C:\\Program Files (x86)\\Zelmo RezuvIrad\\ZelmoRezuvIradNotifier.exe\\"" /f /reg:32':
        ("tests/e2e/test_logon.py", '"add", RUN_KEY'),
    'reg delete "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run" /v ZelmoRezuvIradNotifier /f /reg:32':
        ("tests/e2e/test_logon.py", '"delete", RUN_KEY'),
    'reg delete "HKLM\\software\\ririradoz\\zelmocodec\\update" /f /reg:32':
        ("tests/e2e/test_logon.py", '"delete", "HKLM\\\\" + KEY_PATH'),
    "nginx -t && nginx -s reload": ("tests/e2e/harness/real_servers.py", "nginx-zelmo.conf"),
    "scripts/bootstrap --publisher": ("tests/e2e/test_bootstrap.py", '"--publisher"'),
    "tools/counter-report /var/log/nginx/zelmo-access.log*": ("tests/kit/test_counter_report.py", "counter-report"),
    "tools/server-check [--proxy HOST:PORT] [--key FILE.pem]... HOST": ("tests/kit/test_server_check.py",
                                                                        "server-check"),
    "scripts/release [--out DIR] [--host HOST] [--package-version N] [--sign FILE.pfx [--timestamp URL]]":
        ("tests/e2e/test_release.py", "run_release"),
    "[--manifest-key FILE.pem]...": ("tests/e2e/test_release.py", "--manifest-key"),
    "scripts/release --host": ("tests/e2e/test_release.py", '"--host"'),
    "<!-- signature: ecdsa-p256-sha256 BASE64 -->": ("tools/manifest-sign", "signature: ecdsa-p256-sha256"),
    # Pieces of a command, named in the text.
    "openssl dgst -sha256 -sign": None,
    "openssl ts": ("tests/e2e/harness/release.py", '"openssl", "ts"'),
    "openssl ts -verify": ("tests/e2e/harness/authenticode.py", '"-verify"'),
    "openssl x509 -noout -fingerprint -sha256": ("tests/e2e/test_release.py", '"-fingerprint", "-sha256"'),
    "openssl pkcs12 -export": ("tests/e2e/harness/release.py", '"pkcs12", "-export"'),
    "osslsigncode remove-signature": ("tests/e2e/test_release.py", '"remove-signature"'),
    "osslsigncode verify -CAfile CA.pem -TSA-CAfile TSA-CA.pem -in FILE": ("tests/e2e/harness/authenticode.py",
                                                                          '"verify"'),
}
ELSEWHERE.update({line: "compiled here with makensis" for line in NSIS_BLOCK})


def copy_of_checkout(dest):
    """The work tree's files as a fresh clone has them: no build, no prefix;
    pugixml's source as scripts/bootstrap leaves it."""
    files = subprocess.run(["git", "-C", paths.REPO, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           capture_output=True, check=True).stdout.decode().split("\0")
    for name in filter(None, files):
        source = os.path.join(paths.REPO, name)
        if os.path.isfile(source):
            os.makedirs(os.path.dirname(os.path.join(dest, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(dest, name))
    os.symlink(os.path.join(paths.REPO, ".deps"), os.path.join(dest, ".deps"))
    return dest


def test_every_command_of_the_publishers_sections_is_run_or_named():
    commands = readme_commands()
    assert sorted(set(commands)) == sorted({c for c, _ in RUN} | set(ELSEWHERE)), (
        "README commands not listed: %s; listed but gone: %s" % (
            sorted(set(commands) - {c for c, _ in RUN} - set(ELSEWHERE)),
            sorted(({c for c, _ in RUN} | set(ELSEWHERE)) - set(commands))))
    for command, where in ELSEWHERE.items():
        if isinstance(where, tuple):
            with open(os.path.join(paths.REPO, where[0]), encoding="utf-8") as f:
                assert where[1] in f.read(), (command, where)


def test_the_publishers_commands_work_as_written_on_a_fresh_checkout(tmp_path):
    checkout = copy_of_checkout(str(tmp_path / "checkout"))
    sample = os.path.join(checkout, "tools", "sample-server", "upgrade.xml")
    shutil.copy(sample, os.path.join(checkout, "upgrade.xml"))
    # The template prefix the tests use: a fresh checkout makes its own the same way.
    env = dict(os.environ, ZELMO_WINE_ROOT=os.path.join(paths.BUILD, "wine"))
    said = {}
    for command, code in RUN:
        if command.startswith("openssl dgst"):
            shutil.copy(sample, os.path.join(checkout, "upgrade.xml"))
        out = subprocess.run(["bash", "-c", command], cwd=checkout, env=env, capture_output=True, text=True,
                             timeout=900, stdin=subprocess.DEVNULL)
        assert out.returncode == code, (command, out.stdout[-2000:], out.stderr[-2000:])
        said.setdefault(command, []).append(out.stdout)
    with open(os.path.join(checkout, "build-x86", "bin", "ZelmoRezuvIradNotifier.exe"), "rb") as f:
        assert b"updates.example.org\0" in f.read()
    with open(os.path.join(checkout, "window.png"), "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    fingerprint = said["openssl pkey -pubin -in manifest-signing.pub.pem -outform DER | sha256sum"][0].split()[0]
    checks = said["tools/manifest-check upgrade.xml --key manifest-signing.pub.pem"]
    # Signed by manifest-sign, then by plain openssl: both verify.
    assert [c.splitlines()[0] for c in checks] == ["signature: verified with key " + fingerprint] * 2
    assert "usage" in said["scripts/release --help"][0].lower() or "scripts/release [" in said[
        "scripts/release --help"][0]
    # The include's example, as a package's own script, with the program built above.
    nsis = os.path.join(checkout, "package")
    os.makedirs(nsis)
    shutil.copy(os.path.join(checkout, "packaging", "zelmo-notifier.nsh"), nsis)
    shutil.copy(os.path.join(checkout, "build-x86", "bin", "ZelmoRezuvIradNotifier.exe"), nsis)
    with open(os.path.join(nsis, "package.nsi"), "w") as f:
        f.write("\n".join(NSIS_BLOCK) + "\n")
    out = subprocess.run(["makensis", "-NOCONFIG", "-V2", "-XOutFile package-setup.exe", "package.nsi"], cwd=nsis,
                         capture_output=True, text=True, timeout=300)
    assert out.returncode == 0, out.stdout + out.stderr
    assert os.path.getsize(os.path.join(nsis, "package-setup.exe")) > 0


def stub_tools(folder, log, *tools):
    """A folder for the front of PATH in which each tool named only records
    that it was called, and from where, and fails."""
    os.makedirs(folder)
    for tool in tools:
        with open(os.path.join(folder, tool), "w") as f:
            f.write('#!/bin/sh\necho "%s $PWD" >> "%s"\nexit 1\n' % (tool, log))
        os.chmod(f.name, 0o755)
    return "%s:%s" % (folder, os.environ["PATH"])


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder) for d, dirs, files in os.walk(folder)
                  for n in dirs + files)


def scrubbed_env(**more):
    env = {k: v for k, v in os.environ.items() if k not in ("ZELMO_WINE_ROOT", "DISPLAY", "ZELMO_WINE_WARM")}
    env.update(more)
    return env


# (command, what its usage starts with or holds)
HELP = [
    ("scripts/release", "scripts/release [--out DIR] [--host HOST]"),
    ("scripts/demo", "scripts/demo --help"),
    ("scripts/wine-run", "wine-run [OPTIONS] PROGRAM.exe [ARGS...]"),
    ("tools/server-check", "tools/server-check [--proxy HOST:PORT] [--key FILE.pem]... HOST"),
    ("tools/manifest-sign", "usage: manifest-sign KEY.pem MANIFEST"),
    ("tools/counter-report", "usage: counter-report [-h] [--csv FILE] [--png FILE] [--force] LOG [LOG ...]"),
    ("scripts/bootstrap", "scripts/bootstrap --publisher"),
]


@pytest.mark.parametrize("command, usage", HELP, ids=[c for c, _ in HELP])
def test_help_prints_the_usage_and_touches_nothing(tmp_path, command, usage):
    checkout = copy_of_checkout(str(tmp_path / "checkout"))
    log = str(tmp_path / "calls.log")
    env = scrubbed_env(PATH=stub_tools(str(tmp_path / "stubs"), log, "cmake", "ninja", "Xvfb", "xdpyinfo",
                                       "makensis", "git"), TMPDIR=str(tmp_path / "tmp"))
    os.makedirs(env["TMPDIR"])
    before = tree(checkout)
    out = subprocess.run([os.path.join(checkout, command), "--help"], cwd=checkout, env=env, capture_output=True,
                         text=True, timeout=60, stdin=subprocess.DEVNULL)
    assert (out.returncode, out.stderr) == (0, ""), out.stderr
    assert usage in out.stdout
    assert not os.path.exists(log), open(log).read()
    assert tree(checkout) == before and os.listdir(env["TMPDIR"]) == []


def test_scripts_started_through_a_link_find_the_checkout_it_points_into(tmp_path):
    # A publisher's ~/bin: links to the checkout's scripts, run from elsewhere.
    home = tmp_path / "home"
    bin_dir = home / "bin"
    bin_dir.mkdir(parents=True)
    for script in ("scripts/release", "scripts/demo", "scripts/wine-run", "tools/server-check",
                   "tools/manifest-check"):
        os.symlink(os.path.join(paths.REPO, script), str(bin_dir / os.path.basename(script)))
    log = str(tmp_path / "calls.log")
    env = scrubbed_env(PATH=stub_tools(str(tmp_path / "stubs"), log, "cmake"), TMPDIR=str(tmp_path))

    def run(name, *args):
        return subprocess.run([str(bin_dir / name), *args], cwd=str(home), env=env, capture_output=True, text=True,
                              timeout=120, stdin=subprocess.DEVNULL)

    # The release finds pugixml's source and the commit, and reaches its build.
    out = run("release", "--out", str(tmp_path / "dist"))
    assert out.stderr.splitlines()[0] == "release: configuring the 32-bit build failed:", out.stderr
    # The demo builds in the checkout.
    out = run("demo")
    assert out.returncode != 0
    with open(log) as f:
        assert [line.split(" ", 1)[1] for line in f.read().splitlines()][-1] == paths.REPO
    # The runner keeps its prefixes in the checkout, not beside the link.
    out = run("wine-run", "--prefix", str(tmp_path / "none"), "--stop")
    assert out.returncode == 0, out.stderr
    assert not (home / "build").exists()
    # server-check reads the host rule and the keys from the checkout.
    port = free_port()
    out = run("server-check", "--proxy", "127.0.0.1:%d" % port, "update.zelmocodec.example")
    assert (out.returncode, out.stderr) == (2, "server-check: cannot reach the proxy 127.0.0.1:%d: Connection "
                                                "refused\n" % port)
    # manifest-check finds the checkout's build.
    out = run("manifest-check", os.path.join(paths.REPO, "tools", "sample-server", "upgrade.xml"))
    assert out.returncode == 0 and "version: 1210" in out.stdout.splitlines(), out
