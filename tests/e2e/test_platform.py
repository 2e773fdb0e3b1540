"""The test platform itself: each fixture does what the other tests rely on."""
import os
import signal
import time

import pytest

from harness import paths
from harness.http_server import stream_bytes
from harness.process import processes_with
from harness.window_info import centre, child, inspect, screen_rect
from harness.registry import REG_DWORD, REG_SZ
from harness.wine import HelperRestarted

HOST = "update.zelmocodec.example"
# One prefix for the module: each test puts back what it changes.
pytestmark = pytest.mark.shared_prefix


def test_server_receives_the_request_through_the_proxy_setting(wine, server):
    server.answer("probe/path?x=1&y=2", b"hello")
    out = wine.run(paths.exe("http_get"), HOST, "probe/path?x=1&y=2")
    assert out.returncode == 0
    assert out.stdout == b"hello"
    [req] = server.requests
    assert req.method == "GET"
    assert req.target == "http://%s:80/probe/path?x=1&y=2" % HOST
    assert req.user_agent == "ZelmoRezuvIrad"


def test_server_scripts_status_zero_bytes_cuts_and_streams(wine, server):
    server.answer("missing-is-default", status=404)
    server.answer("cut", b"0123456789", cut_after=4)
    server.answer("big", stream_size=200000)
    assert wine.run(paths.exe("http_get"), HOST, "cut").stdout == b"0123"
    big = wine.run(paths.exe("http_get"), HOST, "big")
    assert big.stdout == stream_bytes(0, 200000), (len(big.stdout), big.returncode, big.stderr, server.requests)
    assert b"Not Found" in wine.run(paths.exe("http_get"), HOST, "nothing-here").stdout
    assert [r.path for r in server.requests] == ["/cut", "/big", "/nothing-here"]


def test_registry_values_round_trip_byte_for_byte(wine, registry):
    key = r"HKLM\Software\zelmo-test\platform"
    registry.set(key, "unterminated", REG_SZ, b"123")
    registry.set_dword(key, "number", 7)
    registry.set_text(key, "text", "20261215")
    assert registry.get(key, "unterminated") == (REG_SZ, b"123")
    assert registry.get(key, "number") == (REG_DWORD, b"\x07\0\0\0")
    assert registry.get_text(key, "text") == b"20261215"
    assert registry.get(key, "absent") is None
    assert registry.delete_value(key, "text") == 0
    assert registry.get(key, "text") is None
    assert registry.delete_key(key) == 0
    assert not registry.exists(key)


def test_inspector_sees_a_window_and_real_clicks_and_keys_reach_it(wine, screen):
    proc = wine.start(paths.exe("click_target"), "20")
    window = inspect(wine, "Zelmo Click Target", wait_visible=20)
    assert window["visible"] is True
    assert window["rect"] == [100, 100, 400, 300]
    button = child(window, 100)
    assert button["class"].lower() == "button"
    assert button["text"] == "Press"
    rect = screen_rect(window, button)

    shot = screen.shot()
    # The button face is drawn in the system's button colour; the window too.
    assert shot.pixel(rect[0] + 5, rect[1] + 5) == shot.pixel(110, 110)
    assert shot.pixel(rect[2] - 1, rect[3] - 1) != shot.pixel(rect[0] + 5, rect[1] + 5)

    window_shot = screen.shot_rect(window["rect"])
    assert (window_shot.width, window_shot.height) == (300, 200)
    assert window_shot.pixel(rect[0] - 100 + 5, rect[1] - 100 + 5) == shot.pixel(rect[0] + 5, rect[1] + 5)

    screen.click(*centre(rect))
    # A press dragged off the button and released there is no click.
    screen.drag(centre(rect), (rect[2] + 40, rect[3] + 40))
    screen.key("Escape")
    out = wine.wait(proc, timeout=30).stdout.decode().split()
    assert out == ["ready", "clicked", "key", "27"]


# A serving helper's Windows process ends between two calls: the next call
# goes out before its runner has ended too, or after.
@pytest.mark.parametrize("seen", [False, True], ids=["unseen", "seen"])
def test_a_serving_helper_that_ended_between_calls_takes_the_next_call_in_a_new_start(wine, seen):
    call = (paths.exe("sendmsg"), "zelmo: no such window", "0", "16", "0", "0")
    assert wine.run(*call).returncode == 1
    helper = wine._helpers[paths.exe("sendmsg")]
    served = [pid for pid, command in processes_with([b"WINEPREFIX=" + wine.path.encode()]).items()
              if "sendmsg.exe" in command and os.getpgid(pid) == helper.proc.pid]
    assert len(served) == 1, served
    os.kill(served[0], signal.SIGKILL)
    if seen:
        helper.proc.wait(timeout=30)
    with pytest.warns(HelperRestarted, match=r"sendmsg\.exe ended \(exit 137\)"):
        assert wine.run(*call).returncode == 1
    assert wine._helpers[paths.exe("sendmsg")] is not helper
    assert wine.run(*call).returncode == 1


def test_browser_recorder_stands_in_for_iexplore(wine, browser):
    link = "http://mirror.example/get codec?a=1&b=2"
    out = wine.run(paths.exe("shell_open"), "iexplore.exe", link, "3")
    assert out.returncode == 0, out.stdout
    deadline = time.time() + 20
    while not browser.starts() and time.time() < deadline:
        time.sleep(0.1)
    [start] = browser.starts()
    assert start["commandLine"].endswith(" " + link)
    assert start["show"] == 3


@pytest.mark.tz("Europe/Berlin")
def test_wine_follows_the_test_tz(wine):
    # Summer time starts in Berlin at 01:00 UTC on 2026-03-29: one second
    # before it is 01:59:59 local, the instant itself 03:00:00.
    assert wine.run(paths.exe("clock_probe"), "1774745999", clock=True).stdout.strip() == b"2026-03-29 01:59:59"
    assert wine.run(paths.exe("clock_probe"), "1774746000", clock=True).stdout.strip() == b"2026-03-29 03:00:00"
