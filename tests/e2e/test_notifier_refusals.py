"""What the notifier refuses to do to its user: offer what is no manifest
or a manifest its reader refuses, hand anything but a web link to the
browser, give up when Internet Explorer is gone, cut its own caption, vanish
under a dark scheme, or let a huge body exhaust its memory."""
import time

import pytest

from harness.browser import BrowserRecorder
from harness.process import program_pids, until
from harness.window_info import centre, child, inspect, screen_rect
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, TITLE, Run, local_stamp, manifest

MiB = 1024 * 1024
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = pytest.mark.shared_prefix(SETTINGS_ROOT)
LOGIN_PAGE = (b"<html><head><title>Sign in</title></head><body><form action=/login>"
              b"<VERSION><INT>9</INT><DISPLAY>9</DISPLAY></VERSION></form></body></html>")
# <ORDER> is the body's first byte: no declaration, no line break.
BARE_MANIFEST = manifest(version=9).split(b"\r\n", 1)[1]
assert BARE_MANIFEST.startswith(b"<ORDER>")

# Manifests the reader refuses: each holds <ORDER>, and a reader that let
# them pass would find a version in each.
REFUSED = [
    ("cut after 70 bytes", manifest(version=9)[:70]),
    ("misspelt end tag", manifest(version=9).replace(b"</ORDER>", b"</ODRER>")),
    ("unclosed comment inside the root", manifest(version=9).replace(b"</VERSION>", b"</VERSION><!-- mirrors ")),
]
assert all(b"<ORDER><VERSION><INT>9</INT>" in r[1] for r in REFUSED)

# Body as the server answers -> whether the window shows.
BODIES = [
    ("404 error page", dict(status=404, body=b"<html><body><h1>404 Not Found</h1></body></html>"), "ended"),
    ("login page with a VERSION in it", dict(body=LOGIN_PAGE), "ended"),
    ("well-formed, another root",
     dict(body=b'<?xml version="1.0"?><UPDATE><VERSION><INT>9</INT><DISPLAY>9</DISPLAY></VERSION></UPDATE>'),
     "ended"),
    ("manifest after a line break", dict(body=b"\r\n" + manifest(version=9)), "shown"),
    ("manifest from its very first byte", dict(body=BARE_MANIFEST), "shown"),
    ("manifest after one stray byte", dict(body=b"x" + BARE_MANIFEST), "shown"),
    ("empty body", dict(body=b""), "ended"),
    ("manifest after junk bytes", dict(body=b"\x7f\x80\xa0junk 1;\r\n" + manifest(version=9)), "shown"),
] + [(name, dict(body=text), "ended") for name, text in REFUSED]


@pytest.mark.parametrize("answer,outcome", [b[1:] for b in BODIES], ids=[b[0] for b in BODIES])
def test_only_a_manifest_is_an_offer(wine, server, registry, answer, outcome):
    server.answer(MANIFEST_PATH, **answer)
    run = Run(wine)
    assert run.outcome() == outcome
    if outcome == "ended":
        assert run.ended() == 0
    else:
        assert [c["text"] for c in run.window["children"] if c["id"] >= 1025] == ["Main"]
    # The daily counter still goes out; nothing is answered.
    assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "version") is None and registry.get(KEY, "later") is None


@pytest.mark.parametrize("text", [r[1] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_a_refused_manifest_changes_nothing_later_that_day(wine, server, registry, text):
    registry.set_text(KEY, "today", local_stamp(wine))
    server.answer(MANIFEST_PATH, text)
    run = Run(wine)
    assert run.outcome() == "ended"
    assert run.ended() == 0
    assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "version") is None and registry.get(KEY, "later") is None


# The manifest's link -> what the browser is given, or None for nothing.
LINKS = [
    ("http", b"http://mirror.example/codec.exe", "http://mirror.example/codec.exe"),
    ("HTTPS in capitals", b"HTTPS://MIRROR.EXAMPLE/CODEC.EXE", "HTTPS://MIRROR.EXAMPLE/CODEC.EXE"),
    ("white space around it", b"\n    http://mirror.example/codec.exe\n  ", "http://mirror.example/codec.exe"),
    ("a space inside", b"http://mirror.example/codec setup.exe", "http://mirror.example/codec%20setup.exe"),
    ("a quote inside", b'http://mirror.example/a" -private "b', "http://mirror.example/a%22%20-private%20%22b"),
    ("a tab inside", b"http://mirror.example/codec\tsetup.exe", None),
    ("a control character", b"http://mirror.example/codec\x01.exe", None),
    ("a bare http://", b"http://", None),
    ("file", b"file:///C:/windows/system32/notepad.exe", None),
    ("UNC path", b"\\\\attacker.example\\share\\codec.exe", None),
    ("javascript", b"javascript:alert(1)", None),
    ("protocol handler", b"search-ms:query=codec&crumb=location:\\\\attacker.example\\share", None),
]


@pytest.mark.parametrize("link,opened", [l[1:] for l in LINKS], ids=[l[0] for l in LINKS])
def test_only_web_links_reach_the_browser(wine, server, screen, registry, browser, link, opened):
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest(version=77, sites=((b"Mirror", link),)))
    run = Run(wine)
    assert run.outcome() == "shown"
    screen.click(*centre(screen_rect(run.window, child(run.window, 1000))))
    assert run.ended() == 0
    starts = browser.starts_before_sentinel(expected=1 if opened else 0)
    if opened:
        assert [s["commandLine"].split(" ", 1)[1] for s in starts] == [opened]
        # One argument, whatever the link held.
        assert [s["args"] for s in starts] == [[opened]]
    else:
        assert starts == []
    # YES is answered either way.
    assert registry.get_text(KEY, "version") == b"77"


def test_yes_opens_the_default_browser_where_internet_explorer_is_gone(wine, server, screen, registry):
    recorder = BrowserRecorder(wine, registry, as_iexplore=False)
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest(sites=((b"Mirror", b"http://mirror.example/codec.exe"),)))
    run = Run(wine)
    assert run.outcome() == "shown"
    screen.click(*centre(screen_rect(run.window, child(run.window, 1000))))
    assert run.ended() == 0
    [start] = recorder.starts_before_sentinel(expected=1)
    # As the protocol's open command gives it: "%1".
    assert start["commandLine"].endswith(' "http://mirror.example/codec.exe"')
    assert start["show"] == 3  # maximised
    assert registry.get_text(KEY, "version") == b"1210"


def is_ink(rgb, dark=128):
    return max(rgb) < dark


def ink_columns(shot, rect):
    """The x of every column in rect that holds a dark pixel."""
    return [x for x in range(rect[0], rect[2]) if any(is_ink(shot.pixel(x, y)) for y in range(rect[1], rect[3]))]


def test_check_box_caption_is_whole(wine, server, screen):
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest())
    run = Run(wine)
    assert run.outcome() == "shown"
    box = screen_rect(run.window, child(run.window, 1002))
    shot = screen.shot()
    ink = ink_columns(shot, box)
    # The caption ends inside the control, with its full stop: a small dot on
    # the base line, the last ink before blank columns.
    assert ink and ink[-1] <= box[2] - 3
    stop = [ink[-1]]
    while stop[0] - 1 in ink:
        stop.insert(0, stop[0] - 1)
    assert len(stop) <= 3
    rows = [y for y in range(box[1], box[3]) if any(is_ink(shot.pixel(x, y)) for x in stop)]
    assert 0 < len(rows) <= 3 and rows[-1] >= box[3] - 5
    assert child(inspect(wine, TITLE), 1002)["checked"] == 1


@pytest.mark.own_prefix  # the colour scheme stays changed
def test_captions_stay_dark_under_a_white_text_scheme(wine, server, screen, registry):
    for name in ("WindowText", "ButtonText"):
        registry.set_text(r"HKCU\Control Panel\Colors", name, "255 255 255")
    screen.move(1000, 900)
    server.answer(MANIFEST_PATH, manifest(sites=((b"Mirror one", b"http://a.example/"),
                                                 (b"Mirror two", b"http://b.example/"))))
    run = Run(wine)
    assert run.outcome() == "shown"
    shot = screen.shot()
    for control_id in (1002, 1025, 1026):
        rect = screen_rect(run.window, child(run.window, control_id))
        # Past the round or square box: the caption's own ink.
        caption = [rect[0] + 16, rect[1], rect[2], rect[3]]
        assert len(ink_columns(shot, caption)) > 20, control_id


def padded_manifest(size):
    body = manifest(version=1300)
    return dict(body=body, stream_size=size, fill=b" ")


def test_a_manifest_of_four_mebibytes_still_shows(wine, server):
    server.answer(MANIFEST_PATH, **padded_manifest(4 * MiB))
    run = Run(wine)
    assert run.outcome(timeout=120) == "shown"


def test_a_body_over_four_mebibytes_is_no_answer(wine, server, registry):
    server.answer(MANIFEST_PATH, **padded_manifest(4 * MiB + 1))
    run = Run(wine)
    assert run.outcome(timeout=120) == "ended"
    assert run.ended() == 0
    assert registry.get_text(KEY, "today") == local_stamp(wine)


def notifier_pid(wine, deadline):
    """The Linux process that runs this prefix's notifier."""
    pids = until(lambda: program_pids(wine.path, "ZelmoRezuvIradNotifier.exe"), timeout=deadline - time.time())
    if not pids:
        raise TimeoutError("the notifier's process never appeared")
    return pids[0]


def peak_memory_kib(pid):
    try:
        with open("/proc/%s/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def test_a_huge_body_cannot_exhaust_memory(wine, server, registry):
    server.answer(MANIFEST_PATH, **padded_manifest(64 * MiB))
    # The counter's answer is held back, so the process is still there to be
    # measured once the manifest's transfer is over.
    server.answer(COUNTER_PATH, b"", delay=3)
    run = Run(wine)
    deadline = time.time() + 120
    pid = notifier_pid(wine, deadline)
    peak = 0
    while run.proc.poll() is None and time.time() < deadline:
        peak = max(peak, peak_memory_kib(pid))
        time.sleep(0.05)
    assert run.ended() == 0
    assert server.requests_for(COUNTER_PATH), "the check never got past the manifest"
    assert 0 < peak < 64 * 1024
