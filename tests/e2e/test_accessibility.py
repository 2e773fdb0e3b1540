"""The notification window for a screen reader and for the keyboard alone:
what Active Accessibility offers, every answer by keys, and the focus marked
once the keyboard moves it, while the window looks the same to everyone else."""
import os

import pytest

from harness import accessibility, paths
from harness.registry import REG_BINARY
from harness.process import until
from harness.screen import read_bmp
from harness.window_info import child, inspect, screen_rect
from notifier import KEY, SETTINGS_ROOT, TITLE, focus_is, show

# One prefix for the module; each test starts without the notifier's settings.
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT)]

BS_TYPEMASK, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_OWNERDRAW = 0x0F, 0x3, 0x9, 0xB
LINE2 = "Would you like to download?"
LINE_RECTS = {1003: [46, 64, 384, 80], 1004: [46, 85, 384, 101]}
DESKTOP = r"HKCU\Control Panel\Desktop"
LONG = b"12.1 (build 2026-12-17), the long awaited final release with every codec and filter"


# The manifest's DISPLAY (its data, before "&" is written "&amp;"), and the
# first line as the window shows it, which a screen reader must read: whole
# where the face cuts it, and by the same mnemonic rules (a single "&" hidden,
# "&&" one "&"), however many "&" the line shows.
@pytest.mark.parametrize("offered, line1", [
    (b"Codec Pack 12.1", "Zelmo RezuvIrad Codec Pack 12.1 is released."),
    (LONG, "Zelmo RezuvIrad %s is released." % LONG.decode()),
    (b"R&D 12.1", "Zelmo RezuvIrad RD 12.1 is released."),
    (b"Tom && Jerry 12.1", "Zelmo RezuvIrad Tom & Jerry 12.1 is released."),
    (b"A && B && C", "Zelmo RezuvIrad A & B & C is released."),
    (b"A && B && C && D", "Zelmo RezuvIrad A & B & C & D is released."),
    (b"R&&&&D 12.1", "Zelmo RezuvIrad R&&D 12.1 is released."),
    (b"R&D && Tom &&&Jerry 12.1 &&&&", "Zelmo RezuvIrad RD & Tom &Jerry 12.1 && is released."),
], ids=["plain", "long", "a single &", "&& for one &", "two &", "three &", "&&&& for &&", "mixed"])
def test_a_screen_reader_hears_the_buttons_by_name_and_the_two_lines(wine, server, screen, offered, line1):
    show(wine, server, screen, 2, display=offered.replace(b"&", b"&amp;"))
    read = accessibility.read(wine, TITLE)
    assert read["name"] == TITLE
    # The buttons by their names, each with its kind; the faces carry the same words.
    for control_id, name, kind in ((1000, "Yes", BS_OWNERDRAW), (1001, "No", BS_OWNERDRAW),
                                   (1002, "Do not show up for one week.", BS_AUTOCHECKBOX),
                                   (1025, "Site 0", BS_AUTORADIOBUTTON), (1026, "Site 1", BS_AUTORADIOBUTTON)):
        control = accessibility.named(read, control_id)
        assert (control["class"], control["name"], control["style"] & BS_TYPEMASK) == ("Button", name, kind)
    # The dialog's text is the two lines and nothing else, where the face shows them.
    assert accessibility.dialog_text(read) == [line1, LINE2]
    window = inspect(wine, TITLE)
    for control_id, rect in LINE_RECTS.items():
        assert child(window, control_id)["rect"] == rect


def test_the_keyboard_alone_chooses_the_second_site_and_answers_yes(wine, server, screen, registry, browser):
    registry.set_text(KEY, "later", "20000101")
    run = show(wine, server, screen, 3)
    # Tab goes YES, NO, the check box, then the chosen site; Down chooses the
    # next one, and Tab comes round to YES again.
    for key, focus in (("Tab", 1001), ("Tab", 1002), ("Tab", 1025), ("Down", 1026), ("Tab", 1000)):
        screen.key(key)
        assert focus_is(wine, focus), key
    window = inspect(wine, TITLE)
    assert [child(window, i)["checked"] for i in (1025, 1026, 1027)] == [0, 1, 0]
    assert child(window, 1002)["checked"] == 1
    screen.key("space")
    assert run.ended() == 0
    [start] = browser.starts_before_sentinel(expected=1)
    assert start["commandLine"].endswith(" http://mirror1.example/get?f=codec&v=12")
    assert registry.get_text(KEY, "version") == b"1210"
    assert registry.get_text(KEY, "later") == b"20000101"


def test_a_line_that_shows_an_ampersand_is_no_keyboard_shortcut(wine, server, screen):
    # The first line's text begins "&Z" for the screen reader's sake; Alt+Z
    # must not take the focus from NO to the control after that line (YES).
    show(wine, server, screen, 2, display=b"Tom &amp;&amp; Jerry 12.1")
    screen.key("Tab")
    assert focus_is(wine, 1001)
    screen.key("alt+z")
    screen.key("Tab")
    assert focus_is(wine, 1002)


def test_the_keyboard_alone_answers_a_window_without_sites(wine, server, screen, registry, browser):
    run = show(wine, server, screen, 0, version=42)
    # Clearing the box by keys, then NO: the version is recorded, not a week's wait.
    for key, focus in (("Tab", 1001), ("Tab", 1002), ("space", 1002), ("Tab", 1000), ("Tab", 1001)):
        screen.key(key)
        assert focus_is(wine, focus), key
    assert child(inspect(wine, TITLE), 1002)["checked"] == 0
    screen.key("space")
    assert run.ended() == 0
    assert registry.get_text(KEY, "version") == b"42"
    assert registry.get(KEY, "later") is None
    assert browser.starts_before_sentinel() == []


@pytest.mark.parametrize("first_key", ["Tab", "Right"])
def test_the_focus_is_marked_once_the_keyboard_moves_it(wine, server, screen, first_key):
    run = show(wine, server, screen, 1)
    window = run.window
    faces = {n: read_bmp(os.path.join(paths.ARTWORK, "bitmap%d.bmp" % n)).data for n in (131, 134)}
    rects = {i: screen_rect(window, child(window, i)) for i in (1000, 1001, 1002, 1025)}

    def looks(control_id):
        return screen.shot().crop(*rects[control_id]).data

    # Before any key: YES has the focus and shows its face exactly, and so does NO.
    assert window["focus"] == 1000
    assert looks(1000) == faces[134] and looks(1001) == faces[131]
    unfocused = {i: looks(i) for i in (1002, 1025)}
    # The first key that moves the focus marks it on NO; YES is its face again.
    screen.key(first_key)
    assert focus_is(wine, 1001)
    assert until(lambda: looks(1001) != faces[131])
    assert looks(1000) == faces[134]
    # Then on the check box, the site and YES in turn, each unmarked once left.
    for control_id in (1002, 1025):
        screen.key("Tab")
        assert focus_is(wine, control_id)
        assert until(lambda: looks(control_id) != unfocused[control_id])
    screen.key("Tab")
    assert focus_is(wine, 1000)
    assert until(lambda: looks(1000) != faces[134])
    assert looks(1001) == faces[131] and looks(1025) == unfocused[1025]
    # Enter, Escape and F1 still do nothing.
    screen.key("Return", "Escape", "F1")
    assert focus_is(wine, 1000) and run.proc.poll() is None


@pytest.mark.own_prefix
def test_where_keyboard_cues_are_always_on_the_focus_is_marked_from_the_start(wine, server, screen, registry):
    # Windows' setting to underline access keys always (bit 0x20), on as
    # Wine has it out of the box: the focus cue shows before any key.
    registry.set(DESKTOP, "UserPreferencesMask", REG_BINARY, bytes.fromhex("3000008012000000"))
    run = show(wine, server, screen, 1)
    faces = {n: read_bmp(os.path.join(paths.ARTWORK, "bitmap%d.bmp" % n)).data for n in (131, 134)}

    def looks(control_id):
        return screen.shot().crop(*screen_rect(run.window, child(run.window, control_id))).data

    assert run.window["focus"] == 1000
    assert looks(1000) != faces[134] and looks(1001) == faces[131]
