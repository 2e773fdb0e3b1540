"""The skinned push button on real windows: faces read from the screen, real
mouse and keys through the X server, messages from another process."""
import time

import pytest

from harness import paths
from harness.window_info import inspect
from harness.process import LineLog, until

# The tests keep no registry state.
pytestmark = [pytest.mark.shared_prefix,
              # On the x64 build too: the skinned button's subclassing and owner-draw structures.
              pytest.mark.both_builds]

TITLE = "Zelmo Skin Button Test"
NORMAL = (200, 0, 0)
PRESSED = (0, 160, 0)
HOVER = (0, 0, 200)
FOCUS = (0, 200, 200)
BACKGROUND = (255, 255, 0)
RED, GREEN, BLUE, MAGENTA = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 255)
TILE_INSIDE, TILE_EDGE = (100, 100, 100), (0, 0, 0)

BM_GETCHECK, BM_SETCHECK, WM_KEYDOWN, WM_APP = 0xF0, 0xF1, 0x100, 0x8000
BN_CLICKED, BN_DOUBLECLICKED = 0, 5
FOCUS_COMMAND, ENABLE_COMMAND, MARK_COMMAND = WM_APP + 1, WM_APP + 2, WM_APP + 3
NOWHERE = (600, 300)  # background, away from every control

# Control rectangles in the host, whose client area starts at the screen origin.
RECTS = {
    10: (20, 20, 80, 50), 11: (100, 20, 160, 50), 12: (180, 20, 240, 50), 13: (260, 20, 320, 50),
    26: (340, 20, 400, 50), 14: (20, 80, 60, 100), 15: (80, 80, 240, 160), 16: (260, 80, 330, 130),
    17: (360, 80, 420, 110), 27: (440, 80, 560, 140), 18: (20, 180, 80, 210), 19: (100, 180, 160, 210),
    20: (180, 180, 240, 210), 24: (20, 240, 80, 270), 25: (100, 240, 160, 270), 30: (340, 240, 400, 270),
}


def inside(control_id, dx=3, dy=3):
    """A point near the top-left corner inside a control, clear of its caption."""
    r = RECTS[control_id]
    return r[0] + dx, r[1] + dy


def middle(control_id):
    r = RECTS[control_id]
    return (r[0] + r[2]) // 2, (r[1] + r[3]) // 2


class Host:
    def __init__(self, wine, screen):
        self.wine = wine
        self.screen = screen
        screen.move(*NOWHERE)
        self.proc = wine.start(paths.exe("skin_button_host"), "120")
        self.log = LineLog(self.proc.stdout)
        self.log.wait_for("ready", timeout=60)
        self.colours = {}
        self.marks = 0
        for line in self.log.snapshot():
            if line.startswith("colour "):
                name, r, g, b = line.split()[1:]
                self.colours[name] = (int(r), int(g), int(b))
        inspect(wine, TITLE, wait_visible=20)
        screen.wait_focus(TITLE)

    def send(self, control_id, message, wparam=0, lparam=0, post=False):
        args = [TITLE, str(control_id), str(message), str(wparam), str(lparam)] + (["--post"] if post else [])
        out = self.wine.run(paths.exe("sendmsg"), *args)
        assert out.returncode == 0, out.stderr
        return int(out.stdout.decode().strip())

    def check(self, control_id):
        return self.send(control_id, BM_GETCHECK)

    def notifications(self, control_id):
        return [int(line.split()[2]) for line in self.log.snapshot()
                if line.startswith("notify %d " % control_id)]

    def lines(self, prefix):
        return [line for line in self.log.snapshot() if line.startswith(prefix)]

    def pixel(self, x, y):
        return self.screen.shot().pixel(x, y)

    def wait_pixel(self, point, colour, timeout=5):
        """Waits, bounded, until the screen shows the colour there; returns what it shows."""
        deadline = time.time() + timeout
        seen = None
        while time.time() < deadline:
            seen = self.pixel(*point)
            if seen == colour:
                break
            time.sleep(0.05)
        return seen

    def settle(self):
        """Waits until the host has handled every message posted to it so far:
        posted messages keep their order, so a mark posted now comes last."""
        self.marks += 1
        self.send(0, MARK_COMMAND, self.marks, post=True)
        self.log.wait_for("mark %d" % self.marks, timeout=10)


@pytest.fixture
def host(wine, screen):
    h = Host(wine, screen)
    yield h
    h.send(0, 0x10, post=True)  # WM_CLOSE


def test_faces_and_fallbacks_on_first_paint(host):
    shot = host.screen.shot()
    btnface = host.colours["btnface"]
    assert shot.colours(*RECTS[10]) == {NORMAL}
    assert shot.colours(*RECTS[12]) == {NORMAL}
    # No bitmap, or ids that name none: the button face colour and the caption.
    assert shot.colours(*RECTS[26]) == {btnface}
    caption = shot.colours(*RECTS[13])
    assert btnface in caption and host.colours["btntext"] in caption
    assert shot.pixel(*inside(13)) == btnface
    # Disabled: the normal face and an embossed caption.
    assert shot.pixel(*inside(11)) == NORMAL
    disabled = shot.colours(*RECTS[11])
    assert host.colours["btnhighlight"] in disabled and host.colours["graytext"] in disabled
    # FitActual shows only the top-left part of a larger bitmap.
    assert shot.colours(*RECTS[14]) == {RED}
    # FitStretch scales the whole bitmap over the control.
    x0, y0 = RECTS[15][:2]
    assert [shot.pixel(x0 + dx, y0 + dy) for dx, dy in ((10, 10), (150, 10), (10, 70), (150, 70))] == \
        [RED, GREEN, BLUE, MAGENTA]
    # FitTile: 30 x 20 tiles, the last column and row cut at the control's edges.
    x0, y0 = RECTS[16][:2]
    assert [shot.pixel(x0 + x, y0 + 5) for x in (28, 29, 58, 59, 69)] == \
        [TILE_INSIDE, TILE_EDGE, TILE_INSIDE, TILE_EDGE, TILE_INSIDE]
    assert [shot.pixel(x0 + 5, y0 + y) for y in (18, 19, 38, 39, 49)] == \
        [TILE_INSIDE, TILE_EDGE, TILE_INSIDE, TILE_EDGE, TILE_INSIDE]
    # A mask lets the background through where it is white (its right half).
    left, top, right, bottom = RECTS[17]
    assert shot.colours(left, top, left + 30, bottom) == {NORMAL}
    assert shot.colours(left + 30, top, right, bottom) == {BACKGROUND}
    left, top, right, bottom = RECTS[27]
    assert shot.colours(left, top, left + 60, bottom) == {NORMAL}
    assert shot.colours(left + 60, top, right, bottom) == {BACKGROUND}
    # A 3-D edge around the face.
    left, top, right, bottom = RECTS[25]
    assert shot.pixel(left + 5, top + 5) == NORMAL
    assert NORMAL not in shot.colours(left, top, right, top + 1)


def test_press_hover_and_release_track_the_cursor(host):
    screen = host.screen
    screen.move(*middle(10))
    assert host.wait_pixel(inside(10), HOVER) == HOVER
    screen.press()
    assert host.wait_pixel(inside(10), PRESSED) == PRESSED
    assert inspect(host.wine, TITLE)["capture"] == 10
    # Leaving while held shows the normal face, not the hover face.
    screen.move(*NOWHERE)
    assert host.wait_pixel(inside(10), NORMAL) == NORMAL
    screen.move(*middle(10))
    assert host.wait_pixel(inside(10), PRESSED) == PRESSED
    assert host.notifications(10) == []
    screen.release()
    assert until(lambda: host.notifications(10) == [BN_CLICKED])
    # The next move brings the hover face back; leaving ends it.
    screen.move(middle(10)[0] + 2, middle(10)[1])
    assert host.wait_pixel(inside(10), HOVER) == HOVER
    screen.move(*NOWHERE)
    assert host.wait_pixel(inside(10), NORMAL) == NORMAL

    # Released outside: no click.
    screen.move(*middle(10))
    screen.press()
    screen.move(*NOWHERE)
    screen.release()
    assert until(lambda: host.notifications(10) == [BN_CLICKED])
    assert inspect(host.wine, TITLE)["capture"] == 0


def test_double_click_is_two_clicks_and_no_double_click_notification(host):
    host.screen.click(*middle(10), repeat=2)
    assert until(lambda: host.notifications(10) == [BN_CLICKED, BN_CLICKED])
    assert BN_DOUBLECLICKED not in host.notifications(10)


def test_missing_pressed_bitmap_fills_and_hover_falls_back_to_normal(host):
    screen = host.screen
    for control_id, hover_face in ((12, NORMAL), (13, host.colours["btnface"])):
        # Hover shows on a button that has the face, so tracking works; the
        # move on is handled once that face has gone again.
        screen.move(*middle(10))
        assert host.wait_pixel(inside(10), HOVER) == HOVER
        screen.move(*middle(control_id))
        assert host.wait_pixel(inside(10), NORMAL) == NORMAL
        assert host.wait_pixel(inside(control_id), hover_face) == hover_face
        screen.press()
        assert host.wait_pixel(inside(control_id), host.colours["btnface"]) == host.colours["btnface"]
        screen.release()
        screen.move(*NOWHERE)
    assert until(lambda: host.notifications(12) == [BN_CLICKED] and host.notifications(13) == [BN_CLICKED])


def test_focus_face_and_rectangle_give_way_to_hover(host):
    host.send(0, FOCUS_COMMAND, 24)
    assert host.wait_pixel(middle(24), FOCUS) == FOCUS
    left, top, right, bottom = RECTS[24]
    shot = host.screen.shot()
    # The focus rectangle runs 4 pixels inside the edges.
    assert shot.pixel(left + 1, top + 1) == FOCUS
    assert shot.colours(left + 4, top + 4, right - 4, top + 5) != {FOCUS}
    host.screen.move(*middle(24))
    assert host.wait_pixel(inside(24, 1, 1), HOVER) == HOVER
    # Hover leaves focus and press alone: the press still wins over hover.
    host.screen.press()
    assert host.wait_pixel(inside(24, 1, 1), PRESSED) == PRESSED
    host.screen.release()


@pytest.mark.parametrize("control_id, wparam, expected", [
    (10, 1, 0),   # push kind: never checked
    (18, 1, 1),   # check-box kind
    (18, 2, 1),   # any non-zero wParam checks, BST_INDETERMINATE too
    (19, 7, 1),   # radio kind
    (28, 1, 0),   # plain BS_CHECKBOX style: push kind
    (29, 1, 0),   # plain BS_RADIOBUTTON style: push kind
])
def test_check_flag_by_kind(host, control_id, wparam, expected):
    assert host.send(control_id, BM_SETCHECK, wparam) == 0
    assert host.check(control_id) == expected
    host.send(control_id, BM_SETCHECK, 0)
    assert host.check(control_id) == 0


def test_checked_flag_shows_the_pressed_face(host):
    host.send(18, BM_SETCHECK, 1)
    assert host.wait_pixel(inside(18), PRESSED) == PRESSED
    host.send(18, BM_SETCHECK, 0)
    assert host.wait_pixel(inside(18), NORMAL) == NORMAL


def test_radio_check_unchecks_every_other_control_of_its_group(host):
    host.send(20, BM_SETCHECK, 1)
    host.settle()
    before = len(host.lines("uncheck"))
    host.send(19, BM_SETCHECK, 1)
    host.settle()
    assert (host.check(19), host.check(20)) == (1, 0)
    # Posted to the plain button and the static of the group too, not beyond it.
    assert sorted(host.lines("uncheck")[before:]) == ["uncheck 21", "uncheck 22"]
    host.send(19, BM_SETCHECK, 0)
    host.settle()
    assert len(host.lines("uncheck")) == before + 2

    # A click on the other radio moves the check, before the parent hears of it.
    host.send(19, BM_SETCHECK, 1)
    host.screen.click(*middle(20))
    assert until(lambda: host.notifications(20) == [BN_CLICKED])
    assert (host.check(19), host.check(20)) == (0, 1)
    assert host.wait_pixel(inside(20), PRESSED) == PRESSED
    assert host.wait_pixel(inside(19), NORMAL) == NORMAL


def test_group_walk_ends_when_it_never_comes_back(host):
    # A disabled control is skipped by the group walk, so the walk from it
    # never returns to it; it still ends, reaching each other control once.
    host.send(0, ENABLE_COMMAND, 20, 0)
    host.send(19, BM_SETCHECK, 1)
    host.settle()
    before = len(host.lines("uncheck"))
    assert host.send(20, BM_SETCHECK, 1) == 0
    host.settle()
    assert sorted(host.lines("uncheck")[before:]) == ["uncheck 21", "uncheck 22"]
    assert (host.check(19), host.check(20)) == (0, 1)


def test_check_box_toggles_on_click_and_on_every_space_key_down(host):
    host.screen.click(*middle(18))
    assert until(lambda: host.check(18) == 1)
    host.screen.move(*NOWHERE)
    host.screen.key("space", "space", "space")
    # Each space's key up clicks: once the click and all three have, exactly
    # three toggles have been made.
    assert until(lambda: host.notifications(18) == [BN_CLICKED] * 4)
    assert host.check(18) == 0
    # Auto-repeated key downs (previous-state bit set) count too.
    for _ in range(3):
        host.send(18, WM_KEYDOWN, 0x20, 0x40390001, post=True)
    host.settle()
    assert host.check(18) == 1


def test_losing_focus_while_held_ends_the_press_without_a_click(host):
    host.screen.move(*middle(10))
    host.screen.press()
    assert host.wait_pixel(inside(10), PRESSED) == PRESSED
    assert inspect(host.wine, TITLE)["capture"] == 10
    host.send(0, FOCUS_COMMAND, 21)
    assert inspect(host.wine, TITLE)["capture"] == 0
    host.screen.release()
    # Input keeps its order too: once a later click is heard, the release was
    # handled, and it made no click.
    host.screen.click(*middle(18))
    assert until(lambda: host.notifications(18) == [BN_CLICKED])
    assert host.notifications(10) == []


def test_mouse_messages_reach_the_tooltip_through_the_relay(host):
    # The tooltip does not watch the button itself; it shows only when the
    # button hands it the mouse messages.
    host.screen.move(*middle(30))
    host.screen.move(middle(30)[0] + 3, middle(30)[1] + 2)
    host.log.wait_for("tip shown", timeout=10)
