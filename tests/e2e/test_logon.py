"""Starting at logon, by the recipe the README gives the package's installer:
the program in the 32-bit program folder, a Run value written as a 32-bit
installer writes it (reg /reg:32), and a session start, where wineboot runs
the Run entries. Uninstalling takes the value and the settings away.

Wine 8's wineboot starts the entries of both views of HKLM's Run key (the
64-bit one, then the 32-bit one under WOW6432Node), then HKCU's; the
session start that Wine itself makes (wineboot --init) starts none. The
test runner starts every session with a plain wineboot, as a logon would."""
import os
import shutil
import time

import pytest

from harness import paths
from harness.window_info import centre, child, inspect, screen_rect
from notifier import KEY, KEY_PATH, MANIFEST_PATH, TITLE, manifest

pytestmark = pytest.mark.own_prefix

RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
# The same key of the 32-bit view, as a 64-bit tool sees it.
RUN_KEY_WOW64 = r"HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "ZelmoRezuvIradNotifier"
FOLDER = ("Program Files (x86)", "Zelmo RezuvIrad")
PROGRAM = "C:\\" + "\\".join(FOLDER) + "\\ZelmoRezuvIradNotifier.exe"
# A session start runs HKCU's Run entries after HKLM's: once this one has
# written its mark, every entry of HKLM has been started.
MARKER_RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
MARK = r"HKCU\Software\ZelmoLogonTest"


def reg(wine, *args):
    """Wine's reg, as an installer calls it."""
    out = wine.reg(*args)
    assert out.returncode == 0, out
    return out


def install(wine):
    # The build under test: the 32-bit program, or the x64 one in its place.
    folder = wine.drive_c(*FOLDER)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(paths.exe("ZelmoRezuvIradNotifier"), os.path.join(folder, "ZelmoRezuvIradNotifier.exe"))
    reg(wine, "add", RUN_KEY, "/v", RUN_VALUE, "/t", "REG_SZ", "/d", '"%s"' % PROGRAM, "/reg:32", "/f")


def uninstall(wine):
    """The uninstaller's registry work. The program file stays, so that only
    the Run value can keep the notifier from starting."""
    reg(wine, "delete", RUN_KEY, "/v", RUN_VALUE, "/reg:32", "/f")
    # There may be no settings yet: not an error.
    wine.reg("delete", "HKLM\\" + KEY_PATH, "/reg:32", "/f")


def seen_by_64_bit_tool(wine, key, value):
    """The data of a REG_SZ value as a 64-bit program reads it, or None."""
    out = wine.reg("query", key, "/v", value, "/reg:64")
    if out.returncode != 0:
        return None
    for line in out.stdout.decode("latin-1").splitlines():
        fields = line.strip().split("    ")
        if fields[:2] == [value, "REG_SZ"]:
            return fields[2]
    raise RuntimeError("reg query said %r" % out.stdout)


def mark_when_entries_started(wine, registry):
    registry.delete_key(MARK)
    reg(wine, "add", MARKER_RUN_KEY, "/v", "ZelmoLogonTest", "/t", "REG_SZ", "/d",
        "%s set %s ran 4 01000000" % (wine.windows_path(paths.exe("regtool")), MARK), "/f")


def logon(wine):
    wine.end_session()
    wine.start_session()


def shown(wine):
    window = inspect(wine, TITLE, wait_visible=60)
    assert window["found"] and window["visible"], window
    return window


def not_started(wine, registry, server, asked_before):
    """True when the session start has started its Run entries and, a while
    after, the notifier has asked nothing and shows nothing."""
    deadline = time.time() + 60
    while registry.get(MARK, "ran") is None:
        assert time.time() < deadline, "the session start ran no Run entry"
        time.sleep(0.2)
    # A notifier started with them would have asked by now.
    time.sleep(5)
    return len(server.requests_for(MANIFEST_PATH)) == asked_before and not inspect(wine, TITLE)["found"]


def test_the_installers_run_value_starts_the_notifier_at_logon(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest())
    install(wine)
    # Where a 64-bit tool finds what the 32-bit installer wrote.
    assert seen_by_64_bit_tool(wine, RUN_KEY_WOW64, RUN_VALUE) == '"%s"' % PROGRAM
    assert seen_by_64_bit_tool(wine, RUN_KEY, RUN_VALUE) is None

    logon(wine)
    window = shown(wine)
    assert [c["text"] for c in window["children"] if c["id"] >= 1025] == ["Main"]
    assert len(server.requests_for(MANIFEST_PATH)) == 1

    # Uninstalled, the next logon starts nothing.
    uninstall(wine)
    assert seen_by_64_bit_tool(wine, RUN_KEY_WOW64, RUN_VALUE) is None
    mark_when_entries_started(wine, registry)
    logon(wine)
    assert not_started(wine, registry, server, asked_before=1)


def test_uninstalling_forgets_the_answers(wine, server, registry, screen):
    server.answer(MANIFEST_PATH, manifest(version=1210))
    install(wine)
    screen.move(1000, 900)
    logon(wine)
    window = shown(wine)
    # NO with the box cleared: version 1210 is answered.
    screen.click(*centre(screen_rect(window, child(window, 1002))))
    screen.click(*centre(screen_rect(window, child(window, 1001))))
    assert inspect(wine, TITLE, wait_gone=30)["found"] is False
    assert registry.get_text(KEY, "version") == b"1210"
    # Where the uninstaller looks for them.
    assert wine.reg("query", "HKLM\\" + KEY_PATH, "/reg:32").returncode == 0

    # Installed anew after an uninstall, the same version is offered again.
    uninstall(wine)
    install(wine)
    logon(wine)
    shown(wine)
    assert registry.get_text(KEY, "version") is None
