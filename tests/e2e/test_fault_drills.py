"""Fault drills: what users' machines do to the notifier at a logon, with
the real program: many starts at once, a body of random bytes, no browser
at all, and a settings key that turns unwritable while the window waits."""
import random
import time

import pytest

from harness import paths
from harness.browser import APP_PATHS, remove_internet_explorer
from harness.window_info import centre, child, inspect, screen_rect
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, TITLE, Run, local_stamp, manifest

WM_CLOSE = 0x10
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = pytest.mark.shared_prefix(SETTINGS_ROOT)


def paths_requested(server):
    return [r.path.lstrip("/") for r in server.requests]


def close_window(wine):
    wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")


def settings(registry):
    """The three values as stored, type and bytes; None where there is none."""
    return {name: registry.get(KEY, name) for name in ("today", "later", "version")}


def test_twenty_starts_at_once_make_one_check(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest())
    runs = [Run(wine) for _ in range(20)]
    # The one that holds the mutex waits behind its window; the others end.
    deadline = time.time() + 180
    while sum(run.proc.poll() is None for run in runs) > 1 and time.time() < deadline:
        time.sleep(0.1)
    alive = [run for run in runs if run.proc.poll() is None]
    assert len(alive) == 1, "%d copies still run" % len(alive)
    [winner] = alive
    assert all(run.proc.returncode == 0 for run in runs if run is not winner)
    window = inspect(wine, TITLE, wait_visible=30)
    assert window["found"] and window["visible"]
    # One check's requests, and what one check writes.
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    close_window(wine)
    assert winner.ended() == 0
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None


def random_body(sequence, size, where, zero_bytes):
    """Random bytes with "<ORDER>" at the start, in the middle or at the end."""
    rng = random.Random(sequence)
    low = 0 if zero_bytes else 1
    body = bytes(rng.randrange(low, 256) for _ in range(size))
    at = {"start": 0, "middle": size // 2, "end": size}[where]
    return body[:at] + b"<ORDER>" + body[at:]


# Random sequence, size, where the root's tag sits, whether zero bytes occur.
RANDOM_BODIES = [
    (1, 64, "start", False),
    (2, 4096, "middle", False),
    (3, 29999, "end", False),
    (4, 100000, "middle", False),
    (5, 100000, "start", True),
]


@pytest.mark.parametrize("sequence,size,where,zero_bytes", RANDOM_BODIES,
                         ids=["%d bytes, <ORDER> at the %s%s" % (b[1], b[2], ", zero bytes" if b[3] else "")
                              for b in RANDOM_BODIES])
def test_random_bytes_around_an_order_tag_end_well(wine, server, registry, sequence, size, where, zero_bytes):
    server.answer(MANIFEST_PATH, random_body(sequence, size, where, zero_bytes))
    run = Run(wine)
    if run.outcome() == "shown":
        close_window(wine)
    assert run.ended() == 0
    assert paths_requested(server)[0] == MANIFEST_PATH
    # Closing answers nothing, whatever the body made of the window.
    assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None


def remove_every_browser(wine, registry):
    """No Internet Explorer and no program for web links: every start of a
    browser fails. Put back by the prefix's reset."""
    link_back = remove_internet_explorer(wine)
    commands = APP_PATHS + ["%s\\Software\\Classes\\%s\\shell\\open\\command" % (root, scheme)
                            for root in ("HKLM", "HKCU") for scheme in ("http", "https")]
    before = {key: registry.get(key, "") for key in commands}
    for key, value in before.items():
        # Wine may keep one App Paths key for both views: gone with the first.
        if value is not None and registry.get(key, "") is not None:
            assert registry.delete_value(key, "") == 0

    def put_back():
        for key, value in before.items():
            if value is not None:
                registry.set(key, "", *value)
        link_back()
    wine.on_reset(put_back)
    assert all(registry.get(key, "") is None for key in commands)


def show(wine, server, screen):
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest(version=1210))
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    return run


def answer(screen, run, clicks):
    for control_id in clicks:
        screen.click(*centre(screen_rect(run.window, child(run.window, control_id))))


# Answer: the controls clicked, the one value it writes and what it holds.
ANSWERS = [
    ("yes", (1000,), "version", lambda wine: b"1210"),
    ("no, box checked", (1001,), "later", lambda wine: local_stamp(wine, 7)),
    ("no, box cleared", (1002, 1001), "version", lambda wine: b"1210"),
]


@pytest.mark.parametrize("clicks,written,text", [a[1:] for a in ANSWERS], ids=[a[0] for a in ANSWERS])
def test_each_answer_writes_its_one_value_with_no_browser_to_start(wine, server, screen, registry, clicks,
                                                                   written, text):
    remove_every_browser(wine, registry)
    registry.set_text(KEY, "today", local_stamp(wine))
    registry.set_text(KEY, "later", "20000101")
    registry.set_text(KEY, "version", "7")
    before = settings(registry)
    run = show(wine, server, screen)
    answer(screen, run, clicks)
    assert run.ended() == 0
    after = settings(registry)
    assert after.pop(written) == (1, text(wine) + b"\0")
    before.pop(written)
    assert after == before


@pytest.mark.own_prefix  # nobody may delete the protected key
@pytest.mark.parametrize("clicks,written,text", [a[1:] for a in ANSWERS], ids=[a[0] for a in ANSWERS])
def test_a_key_made_unwritable_before_the_answer_takes_nothing(wine, server, screen, registry, browser, clicks,
                                                               written, text):
    registry.set_text(KEY, "later", "20000101")
    registry.set_text(KEY, "version", "7")
    run = show(wine, server, screen)
    # The check has written "today"; from now on the key only reads.
    before = settings(registry)
    assert before["today"] == (1, local_stamp(wine) + b"\0")
    registry.make_read_only(KEY)
    answer(screen, run, clicks)
    assert run.ended() == 0
    assert settings(registry) == before
    # YES still opens the chosen site; nothing else starts.
    starts = browser.starts_before_sentinel(expected=1 if clicks == (1000,) else 0)
    assert [s["commandLine"].split(" ", 1)[1] for s in starts] == (["http://a.example/1"] if clicks == (1000,) else [])
