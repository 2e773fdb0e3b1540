"""Where the settings live: in the 32-bit view of the local machine, where
the 32-bit program users run and the package's 32-bit installer keep them,
whichever build of the notifier runs. A 64-bit tool sees that view under
WOW6432Node."""
import pytest

from harness.window_info import centre, child, screen_rect
from notifier import KEY, MANIFEST_PATH, SETTINGS_ROOT, Run, local_stamp, manifest

# The same path in the 64-bit view, where nothing of ours belongs.
SETTINGS_ROOT_64 = r"HKLM64\software\ririradoz"
KEY_64 = SETTINGS_ROOT_64 + r"\zelmocodec\update"
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT, SETTINGS_ROOT_64),
              # On the x64 build too: the x64 build names the 32-bit view by a flag of its own.
              pytest.mark.both_builds]


def reg_query(wine, key):
    """Wine's own 64-bit reg.exe, as an administrator would look: exit code
    and output."""
    out = wine.reg("query", key, "/reg:64")
    return out.returncode, out.stdout.decode("latin-1")


def answer_no(wine, server, screen, version, clear_box):
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest(version=version))
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    if clear_box:
        screen.click(*centre(screen_rect(run.window, child(run.window, 1002))))
    screen.click(*centre(screen_rect(run.window, child(run.window, 1001))))
    assert run.ended() == 0


def test_the_values_are_written_where_a_32_bit_installer_keeps_them(wine, server, screen, registry):
    # The first run counts the day; NO with the box cleared answers 1210, and
    # a later offer of 1211 is deferred: all three values written.
    answer_no(wine, server, screen, 1210, clear_box=True)
    answer_no(wine, server, screen, 1211, clear_box=False)
    code, text = reg_query(wine, r"HKLM\Software\WOW6432Node\ririradoz\zelmocodec\update")
    assert code == 0, text
    values = {line.split()[0]: line.split()[-1] for line in text.splitlines() if "REG_SZ" in line}
    assert values == {"today": local_stamp(wine).decode(), "version": "1210",
                      "later": local_stamp(wine, 7).decode()}
    code, text = reg_query(wine, r"HKLM\Software\ririradoz")
    assert code != 0, text


# The view and the value a version is planted in, as an installer would ->
# what the run does.
PLANTED = [
    ("32-bit view, as the package's installer writes it", KEY, "version", "ended"),
    ("64-bit view only", KEY_64, "version", "shown"),
    ("installed, 32-bit view", KEY, "installed", "ended"),
    ("installed, 64-bit view only", KEY_64, "installed", "shown"),
]


@pytest.mark.parametrize("key,value,outcome", [p[1:] for p in PLANTED], ids=[p[0] for p in PLANTED])
def test_only_an_answer_in_the_32_bit_view_keeps_the_window_away(wine, server, registry, key, value, outcome):
    registry.set_text(key, value, "1210")
    server.answer(MANIFEST_PATH, manifest(version=1210))
    run = Run(wine)
    assert run.outcome() == outcome
    if outcome == "ended":
        assert run.ended() == 0
