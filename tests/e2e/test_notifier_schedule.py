"""Whether the notifier shows itself: the manifest, the daily counter, the
deferral and the answered version, with the real program, Wine's registry
and the loopback server."""
import socket
import time

import pytest

from harness import paths
from harness.registry import REG_DWORD
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, TITLE, Run, local_stamp, manifest

WM_CLOSE = 0x10
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT),
              # On the x64 build too: the settings store opens its key differently in each build.
              pytest.mark.both_builds]


def paths_requested(server):
    return [r.path.lstrip("/") for r in server.requests]


def test_first_run_creates_the_key_counts_once_and_shows(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest())
    assert not registry.exists(KEY)
    run = Run(wine)
    assert run.outcome() == "shown"
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None
    # The manifest first, then the counter, each with our agent.
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    assert {r.user_agent for r in server.requests} == {"ZelmoRezuvIrad"}


def test_today_is_written_before_the_counter_request_goes_out(wine, server, registry):
    # The counter's answer is held back: while the request is pending, the
    # day is already counted, so a request that fails or hangs is not sent
    # again that day.
    server.answer(MANIFEST_PATH, manifest())
    server.answer(COUNTER_PATH, b"", delay=8)
    run = Run(wine)
    deadline = time.time() + 30
    while not server.requests_for(COUNTER_PATH) and time.time() < deadline:
        time.sleep(0.05)
    assert server.requests_for(COUNTER_PATH), "the counter request never came"
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert run.proc.poll() is None, "the answer was held: the run cannot have got past it"
    assert run.outcome() == "shown"


def stamp(offset_days=0, before=b""):
    """A stored stamp, made when the test runs: a table made at collection
    would go stale across midnight."""
    return lambda wine: before + local_stamp(wine, offset_days)


# What is stored before the run -> whether the window shows, and whether the
# counter request goes out.
SCHEDULE = [
    ("today is today: no second count", {"today": stamp()}, "shown", False),
    ("today was yesterday: count again", {"today": stamp(-1)}, "shown", True),
    ("today lies ahead (clock set back): no count", {"today": stamp(3)}, "shown", False),
    ("today holds letters: taken as 0", {"today": b"abc"}, "shown", True),
    ("later is today: the deferral has ended", {"later": stamp()}, "shown", True),
    ("later is tomorrow: deferred", {"later": stamp(1)}, "ended", True),
    ("later tomorrow wins over an old version", {"later": stamp(1), "version": b"1"}, "ended", True),
    ("version answered is the one offered", {"version": b"1210"}, "ended", True),
    ("version answered is newer", {"version": b"2000"}, "ended", True),
    ("version answered is one older", {"version": b"1209"}, "shown", True),
    ("stamps after leading blanks", {"today": stamp(0, b"  "), "later": stamp(1, b"  ")}, "ended", False),
    ("empty values: no rule", {"today": b"", "later": b"", "version": b""}, "shown", True),
    # "installed" is the installer's record, which the user's own older
    # "version" hides on Windows but not from this rule.
    ("installed is the one offered, the user's version older", {"version": b"1209", "installed": b"1210"},
     "ended", True),
    ("installed is newer", {"installed": b"1300"}, "ended", True),
    ("installed is one older", {"installed": b"1209"}, "shown", True),
    ("installed and version both older", {"version": b"1208", "installed": b"1209"}, "shown", True),
    ("installed empty, version older", {"version": b"1209", "installed": b""}, "shown", True),
    ("later tomorrow wins over an old installed", {"later": stamp(1), "installed": b"1"}, "ended", True),
]


@pytest.mark.parametrize("stored,outcome,counted", [c[1:] for c in SCHEDULE], ids=[c[0] for c in SCHEDULE])
def test_schedule_rules(wine, server, registry, stored, outcome, counted):
    server.answer(MANIFEST_PATH, manifest(version=1210))
    for name, text in stored.items():
        registry.set_text(KEY, name, text(wine) if callable(text) else text)
    run = Run(wine)
    assert run.outcome() == outcome
    if outcome == "ended":
        assert run.ended() == 0
    assert (COUNTER_PATH in paths_requested(server)) == counted
    if counted:
        assert registry.get_text(KEY, "today") == local_stamp(wine)


def test_unreadable_values_count_as_missing(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest(version=5))
    registry.set_dword(KEY, "today", 99999999)
    registry.set_dword(KEY, "later", 99999999)
    registry.set_dword(KEY, "version", 99999999)
    registry.set_dword(KEY, "installed", 99999999)
    run = Run(wine)
    assert run.outcome() == "shown"
    assert COUNTER_PATH in paths_requested(server)
    # The unreadable "today" is replaced; the others stay as they were.
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "later") == (REG_DWORD, (99999999).to_bytes(4, "little"))


def test_version_of_letters_reads_as_zero_and_stops_a_manifest_without_int(wine, server, registry):
    server.answer(MANIFEST_PATH, b"<ORDER><VERSION><DISPLAY>x</DISPLAY></VERSION></ORDER>")
    registry.set_text(KEY, "version", "none")
    assert Run(wine).outcome() == "ended"


@pytest.mark.parametrize("answer", [dict(body=b""), dict(body=b"", status=500)])
def test_empty_body_stops_but_still_counts_on_the_first_run_of_the_day(wine, server, registry, answer):
    server.answer(MANIFEST_PATH, **answer)
    run = Run(wine)
    assert run.outcome() == "ended"
    assert run.ended() == 0
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)


def test_unreachable_server_ends_quietly(wine, registry):
    # Bound but not listening for the whole run: nothing else can take the port.
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        wine.proxy = "http://127.0.0.1:%d" % s.getsockname()[1]
        run = Run(wine)
        assert run.outcome() == "ended"
        assert run.ended() == 0


@pytest.mark.own_prefix  # nobody may delete the protected key
def test_key_that_cannot_be_opened_stops_without_counting(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest())
    registry.set_text(KEY, "today", local_stamp(wine, -5))
    registry.make_read_only(KEY)
    run = Run(wine)
    assert run.outcome() == "ended"
    assert paths_requested(server) == [MANIFEST_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine, -5)


def test_second_copy_ends_at_once_and_touches_nothing(wine, server, registry):
    server.answer(MANIFEST_PATH, manifest())
    first = Run(wine)
    assert first.outcome() == "shown"
    requests = len(server.requests)
    # The first window is still up, so only the second's end tells.
    second = Run(wine)
    assert second.ended() == 0
    assert len(server.requests) == requests
    # Once the first has gone, a new start runs again.
    wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_CLOSE), "0", "0", "--post")
    assert first.ended() == 0
    registry.set_text(KEY, "today", local_stamp(wine, -1))
    third = Run(wine)
    assert third.outcome() == "shown"
    assert len(server.requests) > requests
