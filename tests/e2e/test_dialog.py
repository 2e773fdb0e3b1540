"""The framework's modal dialog on real windows: template, data exchange,
the modal loop with the dialog manager's keys, and the end of the run."""
import pytest

from harness import paths
from harness.window_info import centre, child, inspect, screen_rect
from harness.process import LineLog, until

# The tests keep no registry state.
pytestmark = [pytest.mark.shared_prefix,
              # On the x64 build too: the framework's dialog procedure and its window data.
              pytest.mark.both_builds]

TITLE = "Zelmo Dialog Test"
BS_OWNERDRAW = 0x0B


def run_to_end(wine, mode):
    out = wine.run(paths.exe("dialog_host"), mode, timeout=60)
    return out.stdout.decode().splitlines()


def test_dialog_ended_during_initialisation_is_never_shown(wine):
    assert [line for line in run_to_end(wine, "stop") if line] == ["bound 1", "result 1"]


def test_missing_template_gives_minus_one(wine):
    assert [line for line in run_to_end(wine, "missing") if line] == ["result -1"]


def test_window_destroyed_by_another_path_ends_the_modal_run(wine):
    assert [line for line in run_to_end(wine, "destroy") if line] == ["bound 1", "shown", "result -1"]


def start(wine, screen):
    screen.move(900, 900)
    proc = wine.start(paths.exe("dialog_host"), "run")
    log = LineLog(proc.stdout)
    log.wait_for("shown", timeout=60)
    inspect(wine, TITLE, wait_visible=20)
    screen.wait_focus(TITLE)
    return proc, log, inspect(wine, TITLE)


def test_modal_run_binds_controls_takes_dialog_keys_and_ends_with_the_result(wine, screen):
    proc, log, window = start(wine, screen)
    assert window["visible"]
    # Bound through the data exchange: the skinned button made itself owner-drawn.
    assert child(window, 1000)["style"] & 0x0F == BS_OWNERDRAW
    # The dialog manager: focus on the first tab stop, Tab moves on, Space checks.
    assert window["focus"] == 1000
    screen.key("Tab")
    assert until(lambda: inspect(wine, TITLE)["focus"] == 1001)
    screen.key("Tab")
    assert until(lambda: inspect(wine, TITLE)["focus"] == 1002)
    screen.key("space")
    assert until(lambda: child(inspect(wine, TITLE), 1002)["checked"] == 1)

    screen.click(*centre(screen_rect(window, child(window, 1001))))
    wine.wait(proc, timeout=30)
    assert log.snapshot() == ["bound 1", "shown", "result 7"]
    assert inspect(wine, TITLE)["found"] is False


@pytest.mark.parametrize("keys", [["Escape"], ["alt+F4"]])
def test_escape_and_the_close_command_end_with_idcancel(wine, screen, keys):
    proc, log, _ = start(wine, screen)
    screen.key(*keys)
    wine.wait(proc, timeout=30)
    assert log.snapshot()[-1] == "result 2"
