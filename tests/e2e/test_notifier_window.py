"""The notification window as the user meets it: its layout, its face on the
screen, dragging it, and each answer with what it writes and starts."""
import pytest

from harness import paths
from harness.process import until
from harness.window_info import centre, child, inspect, screen_rect
from notifier import (AWAY, FACES, KEY, MANIFEST_PATH, SETTINGS_ROOT, TITLE, ButtonFace, Run, focus_is, local_stamp,
                      manifest, show, sites)

WHITE = (255, 255, 255)
WM_CLOSE = 0x10
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT),
              # On the x64 build too: window procedures, message maps and subclassing keep pointers in window data.
              pytest.mark.both_builds]


def rect_is(wine, rect):
    return until(lambda: inspect(wine, TITLE)["rect"] == rect)


def focus_left(wine, control_id):
    return until(lambda: inspect(wine, TITLE)["focus"] != control_id)


def radios(window):
    return [c for c in window["children"] if c["id"] >= 1025]


@pytest.mark.parametrize("n_sites", [0, 1, 3, 100])
def test_layout_follows_the_number_of_sites(wine, server, screen, n_sites):
    run = show(wine, server, screen, n_sites)
    window = run.window
    height = 214 + 20 * n_sites
    assert window["rect"] == [0, 0, 430, height]
    assert window["style"] & 0x00C00000 == 0  # no caption bar
    assert child(window, 1000)["rect"] == [221, height - 50, 305, height - 25]
    assert child(window, 1001)["rect"] == [314, height - 50, 398, height - 25]
    check = child(window, 1002)
    assert check["rect"] == [33, height - 45, 213, height - 30]
    assert check["checked"] == 1 and check["text"] == "Do not show up for one week."
    found = radios(window)
    assert [r["id"] for r in found] == list(range(1025, 1025 + n_sites))
    for i, r in enumerate(found):
        assert r["rect"] == [33, 135 + 20 * i, 383, 147 + 20 * i]
        assert r["text"] == "Site %d" % i
        assert r["checked"] == (1 if i == 0 else 0)
    # The keyboard starts on YES, the first tab stop.
    assert window["focus"] == 1000


# The work area's corner, where a taskbar at the left or the top does not
# cover the window; equal to the screen, the screen's corner.
@pytest.mark.parametrize("corner", [
    pytest.param((70, 40), marks=pytest.mark.work_area(70, 40, 1210, 984), id="taskbar at the left and the top"),
    pytest.param((0, 0), marks=pytest.mark.work_area(0, 0, 1280, 1024), id="work area equal to the screen"),
])
def test_window_sits_at_the_work_areas_top_left_corner(wine, server, corner):
    server.answer(MANIFEST_PATH, manifest(sites=sites(2)))
    run = Run(wine)
    assert run.outcome() == "shown"
    left, top = corner
    assert run.window["rect"] == [left, top, left + 430, top + 254]


def test_face_is_composed_from_the_panels_and_the_two_lines(wine, server, screen):
    show(wine, server, screen, 2, display=b"9.9 Beta")
    shot = screen.shot()
    # Top panel: dark outer edge, message panel bands; body rows; bottom panel edge.
    assert shot.pixel(200, 0)[0] < 80
    assert shot.pixel(35, 55) == (48, 48, 48)
    assert shot.pixel(35, 110) == (0, 0, 0)
    for y in range(138, 178):
        assert shot.pixel(200, y) == WHITE and shot.pixel(9, y) == (192, 192, 192)
    assert shot.pixel(200, 253) == (71, 71, 71)
    # White text on the dark panel in both line rectangles, none outside them.
    assert WHITE in shot.colours(46, 64, 384, 80)
    assert WHITE in shot.colours(46, 85, 384, 101)
    assert WHITE not in shot.colours(46, 102, 384, 115)
    # Each line's ink sits where its rectangle puts it: the first and last rows
    # of its panel band that hold anything but the band's colour. The 17-pixel
    # Arial (Liberation Sans here, its metric twin) has a 14-pixel ascent, and
    # DT_TOP puts its cell at the rectangle's top: capitals and ascenders start
    # 3 rows below that top, the baseline is its row 13 (line 1, "Zelmo
    # RezuvIrad 9.9 Beta is released.", has nothing below it), and the "y" of
    # line 2 reaches past its rectangle's last row, top + 15, where it is cut.
    for (top, bottom), band, first, last in (
            ((51, 82), (48, 48, 48), 64 + 3, 64 + 13),  # line 1 in 46, 64, 384, 80
            ((82, 115), (0, 0, 0), 85 + 3, 85 + 15)):   # line 2 in 46, 85, 384, 101
        inked = [y for y in range(top, bottom) if shot.colours(30, y, 400, y + 1) != {band}]
        assert (inked[0], inked[-1]) == (first, last)
    # The radio buttons sit on white.
    assert shot.pixel(380, 136) == WHITE


def test_first_line_shows_the_offered_display_version(wine, server, screen):
    # The same version draws the same line; another version another one.
    lines = []
    for display in (b"1.0", b"9.9 Beta", b"1.0"):
        run = show(wine, server, screen, 1, display=display)
        lines.append(screen.shot().crop(46, 64, 384, 80).data)
        wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
        assert run.ended() == 0
    assert lines[0] == lines[2] and lines[0] != lines[1]


@pytest.mark.parametrize("control_id, normal, hover, pressed", FACES.values(), ids=FACES.keys())
def test_buttons_show_the_notifiers_own_face_for_each_state(wine, server, screen, control_id, normal, hover, pressed):
    run = show(wine, server, screen, 1)
    rect = screen_rect(run.window, child(run.window, control_id))
    shown = ButtonFace(screen, rect).shown

    assert shown(normal) == normal
    screen.move(*centre(rect))
    assert shown(hover) == hover
    screen.press()
    assert shown(pressed) == pressed
    # Held and moved off, the button looks idle and a release there answers
    # nothing: the next move over it, once the release is handled, hovers again.
    screen.move(*AWAY)
    assert shown(normal) == normal
    screen.release()
    screen.move(*centre(rect))
    assert shown(hover) == hover
    assert run.proc.poll() is None
    wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
    assert run.ended() == 0


def test_dragging_by_the_title_band_moves_the_window(wine, server, screen):
    run = show(wine, server, screen, 0)
    screen.drag((100, 26), (300, 226), steps=6)
    assert rect_is(wine, [200, 200, 630, 414])
    # Row 27 is no longer the title band: nothing moves. The drag after it
    # proves the first was handled: it starts from where the window stands.
    screen.drag((300, 227), (350, 300), steps=4)
    screen.drag((300, 210), (310, 220), steps=2)
    assert rect_is(wine, [210, 210, 640, 424])
    assert run.proc.poll() is None


def test_yes_opens_the_chosen_site_and_records_the_version(wine, server, screen, registry, browser):
    registry.set_text(KEY, "later", "20000101")
    run = show(wine, server, screen, 3)
    window = run.window
    screen.click(*centre(screen_rect(window, child(window, 1026))))
    assert child(inspect(wine, TITLE), 1026)["checked"] == 1
    assert child(inspect(wine, TITLE), 1025)["checked"] == 0
    screen.click(*centre(screen_rect(window, child(window, 1000))))
    assert run.ended() == 0
    [start] = browser.starts_before_sentinel(expected=1)
    assert start["commandLine"].endswith(" http://mirror1.example/get?f=codec&v=12")
    assert start["show"] == 3  # maximised
    assert registry.get_text(KEY, "version") == b"1210"
    assert registry.get_text(KEY, "later") == b"20000101"


def test_yes_without_sites_records_the_version_and_starts_nothing(wine, server, screen, registry, browser):
    run = show(wine, server, screen, 0, version=-3)
    screen.click(*centre(screen_rect(run.window, child(run.window, 1000))))
    assert run.ended() == 0
    assert registry.get(KEY, "version") == (1, b"-3\0")
    assert browser.starts_before_sentinel() == []


def test_no_with_the_box_checked_defers_a_week(wine, server, screen, registry, browser):
    registry.set_text(KEY, "version", "7")
    run = show(wine, server, screen, 1)
    screen.click(*centre(screen_rect(run.window, child(run.window, 1001))))
    assert run.ended() == 0
    assert registry.get_text(KEY, "later") == local_stamp(wine, 7)
    assert registry.get_text(KEY, "version") == b"7"
    assert browser.starts_before_sentinel() == []


def test_no_with_the_box_cleared_records_the_version(wine, server, screen, registry):
    registry.set_text(KEY, "later", "20000101")
    run = show(wine, server, screen, 1, version=42)
    screen.click(*centre(screen_rect(run.window, child(run.window, 1002))))
    assert child(inspect(wine, TITLE), 1002)["checked"] == 0
    screen.click(*centre(screen_rect(run.window, child(run.window, 1001))))
    assert run.ended() == 0
    assert registry.get_text(KEY, "version") == b"42"
    assert registry.get_text(KEY, "later") == b"20000101"


def test_enter_escape_and_f1_do_nothing_and_closing_answers_nothing(wine, server, screen, registry, browser):
    run = show(wine, server, screen, 2)
    # On YES, on NO and on the check box in turn; the Tab after the keys
    # moves the focus only once they have been handled.
    for focus in (1000, 1001, 1002):
        assert focus_is(wine, focus)
        screen.key("Return", "Escape", "F1", "Tab")
        assert focus_left(wine, focus)
        assert run.proc.poll() is None
    window = inspect(wine, TITLE)
    assert window["visible"] and child(window, 1002)["checked"] == 1
    screen.key("alt+F4")
    assert run.ended() == 0
    assert registry.get(KEY, "version") is None and registry.get(KEY, "later") is None
    assert browser.starts_before_sentinel() == []


def test_space_on_the_focused_yes_answers_like_a_click(wine, server, screen, registry, browser):
    run = show(wine, server, screen, 1, version=3)
    screen.key("space")
    assert run.ended() == 0
    assert registry.get_text(KEY, "version") == b"3"
