"""The release's example installer under Wine, as a package's 32-bit
installer runs on 64-bit Windows: a silent install puts the notifier where
it starts at logon and records the version installed, an upgrade keeps the
user's day and deferral, and a silent uninstall leaves the program folders
and the 32-bit Software tree as they were.

The installer and the program are the release's, whichever build the other
tests drive."""
import os

import pytest

from harness.process import program_pids, until
from harness.release import INSTALLER, PROGRAM, VERSION, example_installer
from harness.window_info import inspect
from notifier import COUNTER_PATH, KEY, KEY_PATH, MANIFEST_PATH, TITLE, local_stamp, manifest

pytestmark = pytest.mark.own_prefix

FOLDER = ("Program Files (x86)", "Zelmo RezuvIrad")
# The folder and the program as Windows names them.
WINDOWS_FOLDER = "C:\\" + "\\".join(FOLDER)
INSTALLED = WINDOWS_FOLDER + "\\" + PROGRAM
RUN_KEY = r"Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "ZelmoRezuvIradNotifier"
UNINSTALL_KEY = r"HKLM32\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelmoRezuvIrad"
# Where Windows keeps an unelevated 32-bit program's own writes to
# HKLM\Software: on 64-bit Windows, and on 32-bit Windows.
VIRTUAL_STORES = [r"HKCU\Software\Classes\VirtualStore\MACHINE\SOFTWARE\WOW6432Node",
                  r"HKCU\Software\Classes\VirtualStore\MACHINE\SOFTWARE"]


def install(wine, installer, *switches):
    out = wine.run(installer, "/S", *switches, timeout=120)
    assert out.returncode == 0, out


def installed(wine, *name):
    return wine.drive_c(*FOLDER, *name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def uninstall(wine, registry):
    """The uninstaller named in Add/Remove Programs, silent. It runs from a
    copy of itself and returns at once: wait for that copy to end."""
    quiet = registry.get_text(UNINSTALL_KEY, "QuietUninstallString").decode()
    program, switch = quiet.rsplit(" ", 1)
    assert program == '"%s\\uninstall.exe"' % WINDOWS_FOLDER and switch == "/S"
    out = wine.run(installed(wine, "uninstall.exe"), "/S", timeout=120)
    assert out.returncode == 0, out
    assert until(lambda: not registry.exists(UNINSTALL_KEY), timeout=60), "the uninstaller never ran"
    assert until(lambda: not program_pids(wine.path, "Un.exe"), timeout=60), "the uninstaller did not end"


def restart(wine):
    """A restart: the session ends, and Wine's wineboot -r does what Windows
    does at boot, the renames and deletes left for it among them."""
    wine.end_session()
    out = wine.run(wine.drive_c("windows", "system32", "wineboot.exe"), "-r", timeout=120)
    assert out.returncode == 0, out


def running_notifier(wine, server):
    """The installed notifier, its window up: it holds its file."""
    server.answer(MANIFEST_PATH, manifest(version=VERSION + 1))
    wine.start(INSTALLED, clock=True)
    window = inspect(wine, TITLE, wait_visible=60)
    assert window["found"] and window["visible"], window
    assert program_pids(wine.path, PROGRAM)


def test_a_silent_install_puts_everything_in_place(wine, registry, release):
    install(wine, release.path(INSTALLER))
    assert read(installed(wine, PROGRAM)) == release.read(PROGRAM)
    assert sorted(os.listdir(installed(wine))) == [PROGRAM, "uninstall.exe"]
    # A 32-bit installer's Run value: the 32-bit view only, the path quoted.
    assert registry.get_text("HKLM32\\" + RUN_KEY, RUN_VALUE) == b'"%s"' % INSTALLED.encode()
    assert registry.get_text("HKLM64\\" + RUN_KEY, RUN_VALUE) is None
    assert registry.get_text(KEY, "version") == str(VERSION).encode()
    assert registry.get_text(KEY, "installed") == str(VERSION).encode()
    assert registry.get_text(KEY, "today") is None and registry.get_text(KEY, "later") is None
    assert not registry.exists("HKLM64\\" + KEY_PATH)
    entry = {name: registry.get_text(UNINSTALL_KEY, name) for name in
             ("DisplayName", "DisplayVersion", "Publisher", "UninstallString", "QuietUninstallString")}
    folder = WINDOWS_FOLDER.encode()
    assert entry == {
        "DisplayName": b"Zelmo RezuvIrad",
        "DisplayVersion": str(VERSION).encode(),
        "Publisher": b"ririradoz",
        "UninstallString": b'"%s\\uninstall.exe"' % folder,
        "QuietUninstallString": b'"%s\\uninstall.exe" /S' % folder,
    }


def logon(wine):
    wine.end_session()
    wine.start_session()


# What the notifier reads of "version" after the install: the installer's, or,
# on Windows, the user's own older answer, which hides the installer's.
USERS_VERSION = [None, VERSION - 10]


@pytest.mark.parametrize("users_version", USERS_VERSION, ids=["the installer's version", "the user's older version"])
def test_at_logon_the_installed_notifier_offers_only_a_newer_version(wine, server, registry, release, users_version):
    install(wine, release.path(INSTALLER))
    if users_version is not None:
        registry.set_text(KEY, "version", str(users_version))

    # The version just installed: nothing to offer, the day still counted.
    server.answer(MANIFEST_PATH, manifest(version=VERSION))
    logon(wine)
    assert until(lambda: server.requests_for(COUNTER_PATH), timeout=90), "the notifier never ran at logon"
    # A shown window would keep it running.
    assert until(lambda: not program_pids(wine.path, PROGRAM), timeout=60), "the notifier showed or hung"
    assert not inspect(wine, TITLE)["found"]
    assert len(server.requests_for(MANIFEST_PATH)) == 1
    assert registry.get_text(KEY, "today") == local_stamp(wine)

    # A newer one is offered.
    server.answer(MANIFEST_PATH, manifest(version=VERSION + 1))
    logon(wine)
    window = inspect(wine, TITLE, wait_visible=60)
    assert window["found"] and window["visible"], window
    assert len(server.requests_for(MANIFEST_PATH)) == 2
    assert len(server.requests_for(COUNTER_PATH)) == 1


def test_an_upgrade_replaces_the_program_and_keeps_the_day_and_the_deferral(wine, registry, release, tmp_path):
    install(wine, release.path(INSTALLER))
    registry.set_text(KEY, "today", b"20261201")
    registry.set_text(KEY, "later", b"20261224")
    # What an earlier release installed.
    with open(installed(wine, PROGRAM), "wb") as f:
        f.write(b"MZ an earlier notifier")

    install(wine, example_installer(release, str(tmp_path / "1300"), 1300))
    assert read(installed(wine, PROGRAM)) == release.read(PROGRAM)
    assert sorted(os.listdir(installed(wine))) == [PROGRAM, "uninstall.exe"]
    assert registry.get_text(KEY, "version") == b"1300"
    assert registry.get_text(KEY, "installed") == b"1300"
    assert registry.get_text(KEY, "today") == b"20261201"
    assert registry.get_text(KEY, "later") == b"20261224"
    assert registry.get_text(UNINSTALL_KEY, "DisplayVersion") == b"1300"
    assert registry.get_text("HKLM32\\" + RUN_KEY, RUN_VALUE) == b'"%s"' % INSTALLED.encode()


def starts_at_logon(registry):
    """Whether the Run value is there; never in the 64-bit view."""
    assert registry.get_text("HKLM64\\" + RUN_KEY, RUN_VALUE) is None
    value = registry.get_text("HKLM32\\" + RUN_KEY, RUN_VALUE)
    assert value in (None, b'"%s"' % INSTALLED.encode()), value
    return value is not None


# The first install's switches, whether an administrator takes the Run
# value away after it, the upgrade's switches -> whether the notifier
# starts at logon after the install and after the upgrade.
AT_LOGON = [
    ("/NONOTIFIER, then an upgrade", ["/NONOTIFIER"], False, [], (False, False)),
    ("/NONOTIFIER, then an upgrade with /NOTIFIER", ["/NONOTIFIER"], False, ["/NOTIFIER"], (False, True)),
    ("an install, then an upgrade with /NONOTIFIER", [], False, ["/nonotifier"], (True, False)),
    ("both switches", ["/NOTIFIER", "/NONOTIFIER"], False, [], (False, False)),
    ("the Run value taken away, then an upgrade", [], True, [], (True, False)),
]


@pytest.mark.parametrize("first,taken_away,upgrade,at_logon", [a[1:] for a in AT_LOGON], ids=[a[0] for a in AT_LOGON])
def test_an_install_that_does_not_start_at_logon_stays_so_through_upgrades(wine, registry, release, tmp_path, first,
                                                                           taken_away, upgrade, at_logon):
    install(wine, release.path(INSTALLER), *first)
    # Installed whole, whether it starts at logon or not.
    assert read(installed(wine, PROGRAM)) == release.read(PROGRAM)
    assert registry.get_text(KEY, "installed") == str(VERSION).encode()
    assert starts_at_logon(registry) == at_logon[0]
    if taken_away:
        assert registry.delete_value("HKLM32\\" + RUN_KEY, RUN_VALUE) == 0

    install(wine, example_installer(release, str(tmp_path / "1300"), 1300), *upgrade)
    assert registry.get_text(KEY, "installed") == b"1300"
    assert starts_at_logon(registry) == at_logon[1]


def snapshot(wine, tmp_path, name):
    """The 32-bit Software tree and the program folders, as text."""
    export = str(tmp_path / (name + ".reg"))
    out = wine.reg("export", r"HKLM\Software", wine.windows_path(export), "/reg:32", "/y")
    assert out.returncode == 0, out
    with open(export, "rb") as f:
        tree = f.read().decode("utf-16")
    files = []
    for top in ("Program Files", "Program Files (x86)"):
        for folder, dirs, names in os.walk(wine.drive_c(top)):
            files += [os.path.relpath(os.path.join(folder, n), wine.drive_c()) for n in dirs + names]
    return tree, sorted(files)


OTHERS_KEY = r"HKLM32\software\ririradoz\zelmocodec"


@pytest.mark.parametrize("package_keeps_its_own", [False, True], ids=["alone", "beside the package's own"])
def test_a_silent_uninstall_leaves_the_prefix_as_it_was(wine, registry, release, tmp_path, package_keeps_its_own):
    if package_keeps_its_own:
        # The package keeps a value of its own above the notifier's key and a
        # file of its own in the folder, before and after.
        registry.set_text(OTHERS_KEY, "codec", b"12.1")
        os.makedirs(installed(wine))
        with open(installed(wine, "codec.ax"), "wb") as f:
            f.write(b"the package's own")
    before = snapshot(wine, tmp_path, "before")

    install(wine, release.path(INSTALLER))
    # The notifier's answers, as a user leaves them; on Windows the user's
    # own copy of them too, which the test writes by hand.
    registry.set_text(KEY, "today", local_stamp(wine))
    registry.set_text(KEY, "later", b"20261224")
    for store in VIRTUAL_STORES:
        registry.set_text(store + r"\ririradoz\zelmocodec\update", "version", b"1200")
        registry.set_text(store + r"\ririradoz\zelmocodec\update", "later", b"20261224")
        if package_keeps_its_own:
            registry.set_text(store + r"\ririradoz\zelmocodec", "codec", b"12.0")
    assert snapshot(wine, tmp_path, "installed") != before

    uninstall(wine, registry)
    for store in VIRTUAL_STORES:
        assert not registry.exists(store + r"\ririradoz\zelmocodec\update")
        if package_keeps_its_own:
            assert registry.get_text(store + r"\ririradoz\zelmocodec", "codec") == b"12.0"
        else:
            assert not registry.exists(store + r"\ririradoz")
    assert not os.path.exists(installed(wine, PROGRAM))
    after = snapshot(wine, tmp_path, "after")
    assert after[1] == before[1]
    assert after[0] == before[0]
    if package_keeps_its_own:
        assert registry.get_text(OTHERS_KEY, "codec") == b"12.1"
        assert read(installed(wine, "codec.ax")) == b"the package's own"
    else:
        assert not registry.exists(r"HKLM32\software\ririradoz")
        assert not os.path.exists(installed(wine))


def test_an_upgrade_while_the_notifier_runs_takes_its_place_at_the_next_restart(wine, server, registry, release,
                                                                                 tmp_path):
    install(wine, release.path(INSTALLER))
    newer = release.read(PROGRAM) + b"a newer build"
    upgrade = example_installer(release, str(tmp_path / "1300"), 1300, program=newer)
    running_notifier(wine, server)

    install(wine, upgrade)
    # Windows keeps a running program's file: the new one waits beside it.
    assert read(installed(wine, PROGRAM)) == release.read(PROGRAM)
    assert read(installed(wine, PROGRAM + ".new")) == newer
    assert registry.get_text(KEY, "version") == b"1300"

    restart(wine)
    assert read(installed(wine, PROGRAM)) == newer
    assert sorted(os.listdir(installed(wine))) == [PROGRAM, "uninstall.exe"]


def test_an_uninstall_while_the_notifier_runs_ends_at_the_next_restart(wine, server, registry, release, tmp_path):
    # What a restart itself changes is in both pictures.
    restart(wine)
    before = snapshot(wine, tmp_path, "before")
    install(wine, release.path(INSTALLER))
    running_notifier(wine, server)

    uninstall(wine, registry)
    assert os.path.exists(installed(wine, PROGRAM)), "a running program's file was deleted"
    assert registry.get_text("HKLM32\\" + RUN_KEY, RUN_VALUE) is None
    assert not registry.exists(r"HKLM32\software\ririradoz")

    restart(wine)
    after = snapshot(wine, tmp_path, "after")
    assert after[1] == before[1]
    assert after[0] == before[0]


def test_the_signed_installer_installs_the_signed_program(wine, signed):
    install(wine, signed.path(INSTALLER))
    # Signed before it was packed: the installed copy carries the signature.
    assert read(installed(wine, PROGRAM)) == signed.read(PROGRAM)
