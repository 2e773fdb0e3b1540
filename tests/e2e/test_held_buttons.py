"""YES and NO under a hand that moves while it holds them: the face follows
the pointer, and the release answers only over the button, as with every
Windows push button."""
import pytest

from harness import paths
from harness.window_info import centre, child, inspect, screen_rect
from notifier import FACES, KEY, SETTINGS_ROOT, TITLE, ButtonFace, local_stamp, show

WM_CLOSE = 0x10
pytestmark = pytest.mark.shared_prefix(SETTINGS_ROOT)

# Where the pointer goes between press and release, as steps from the
# button's centre. Off is just below the button, on the window's bottom panel.
OFF = (0, 17)
MOTIONS = {
    "nudged": [(3, 2)],
    "dragged-off": [OFF],
    "dragged-off-and-back": [OFF, (-4, -3)],
}
SITE = "http://mirror0.example/get?f=codec&v=12"
# The settings the window starts from: an older answer and a deferral past.
VERSION_BEFORE, LATER_BEFORE = b"7", b"20000101"


def over(rect, point):
    return rect[0] <= point[0] < rect[2] and rect[1] <= point[1] < rect[3]


@pytest.mark.parametrize("path", MOTIONS.values(), ids=MOTIONS.keys())
@pytest.mark.parametrize("button", FACES.keys())
def test_held_button_follows_the_pointer_and_answers_only_released_over_it(
        wine, server, screen, registry, browser, button, path):
    control_id, normal, hover, pressed = FACES[button]
    registry.set_text(KEY, "version", VERSION_BEFORE)
    registry.set_text(KEY, "later", LATER_BEFORE)
    run = show(wine, server, screen, 1)
    rect = screen_rect(run.window, child(run.window, control_id))
    shown = ButtonFace(screen, rect).shown
    x, y = centre(rect)
    screen.move(x, y)
    assert shown(hover) == hover
    screen.press()
    assert shown(pressed) == pressed
    for dx, dy in path:
        point = (x + dx, y + dy)
        screen.move(*point)
        # Pressed over the button; off it the normal face, not the hover face.
        expected = pressed if over(rect, point) else normal
        assert shown(expected) == expected
    released_over = over(rect, point)
    screen.release()

    if released_over:
        assert run.ended() == 0
    else:
        # Once the release is handled the next move over the button hovers
        # it: the window is still up and answers the pointer.
        screen.move(x, y)
        assert shown(hover) == hover
        assert run.proc.poll() is None and inspect(wine, TITLE)["visible"]
    settings = (registry.get_text(KEY, "version"), registry.get_text(KEY, "later"))
    started = [s["commandLine"] for s in browser.starts_before_sentinel(
        expected=1 if released_over and button == "yes" else 0)]
    if not released_over:
        assert settings == (VERSION_BEFORE, LATER_BEFORE) and started == []
        wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
        assert run.ended() == 0
    elif button == "yes":
        assert settings == (b"1210", LATER_BEFORE)
        assert len(started) == 1 and started[0].endswith(" " + SITE), started
    else:
        # The one-week box is checked, as it starts: NO defers a week.
        assert settings == (VERSION_BEFORE, local_stamp(wine, 7)) and started == []
