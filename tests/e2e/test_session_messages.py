"""What other programs and Windows send to the notifier while it checks:
with the server holding the manifest's answer, then the counter's, the hidden
window answers at once, and the end of the session ends the run with nothing
more sent or written and no DLL's detach code run. A flood of sent messages
holds no request past its limit."""
import re
import threading
import time

import pytest

from harness import paths
from harness.process import until
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, TITLE, Run, local_stamp, manifest

WM_NULL = 0x0000
WM_QUERYENDSESSION = 0x0011
WM_ENDSESSION = 0x0016
WM_SETTINGCHANGE = 0x001A
WM_COMMAND = 0x0111
NO_BUTTON = 1001
# No sender waits longer than this for any one window of the notifier.
ANSWER_MS = 1000
HELD = {"manifest": MANIFEST_PATH, "counter": COUNTER_PATH}
# The longest a request may hold the run (update/HttpFetch.h): 60 s in all
# and one more receive wait of 30 s.
REQUEST_LIMIT_S = 90
# The counter request after it, the window's end and Wine's, on a busy machine.
END_MARGIN_S = 10
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = [pytest.mark.shared_prefix(SETTINGS_ROOT),
              # On the x64 build too: there the 64-bit helper's messages reach a program of its own width.
              pytest.mark.both_builds]


def send(wine, message, wparam=0, title=TITLE):
    """(result, milliseconds taken) of a send that waits up to ANSWER_MS
    for each window, as a blocking sender does; None when unanswered."""
    out = wine.run(paths.exe("sendmsg"), title, "0", str(message), str(wparam), "0", "--within", str(ANSWER_MS))
    if out.returncode != 0:
        return None
    result, took = out.stdout.split()
    return int(result), int(took)


def paths_requested(server):
    return [r.path.lstrip("/") for r in server.requests]


def held_run(wine, server, held, winedebug=None):
    """A run whose request of that path waits for the test's release; the
    other one answers at once."""
    release = threading.Event()
    server.answer(MANIFEST_PATH, manifest(), held_until=release if held == MANIFEST_PATH else None)
    server.answer(COUNTER_PATH, b"", held_until=release if held == COUNTER_PATH else None)
    run = Run(wine, winedebug=winedebug)
    assert until(lambda: server.requests_for(held), 60), "the request of %s never came" % held
    return run, release


# What is sent while a request waits, and to which window.
CALLS = [
    ("WM_NULL", WM_NULL, 0, TITLE),
    ("WM_SETTINGCHANGE to every window", WM_SETTINGCHANGE, 0, "*"),
    ("WM_QUERYENDSESSION", WM_QUERYENDSESSION, 0, TITLE),
    ("WM_ENDSESSION, the end called off", WM_ENDSESSION, 0, TITLE),
]


@pytest.mark.parametrize("held", HELD.values(), ids=HELD.keys())
def test_messages_sent_while_a_request_waits_are_answered_and_the_check_goes_on(wine, server, registry, held):
    run, release = held_run(wine, server, held)
    try:
        # NO's click, posted first: it waits in the queue while the sent
        # messages after it are answered.
        wine.run(paths.exe("sendmsg"), TITLE, "0", str(WM_COMMAND), str(NO_BUTTON), "0", "--post")
        answers = {name: send(wine, message, wparam, title) for name, message, wparam, title in CALLS}
        # Still waiting, nothing went out meanwhile and the click was not taken.
        assert run.proc.poll() is None
        assert paths_requested(server) == [MANIFEST_PATH] + ([COUNTER_PATH] if held == COUNTER_PATH else [])
        assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None
    finally:
        release.set()
    late = {name: answer for name, answer in answers.items() if answer is None or answer[1] >= ANSWER_MS}
    assert not late, "unanswered within %d ms: %s" % (ANSWER_MS, late)
    assert answers["WM_QUERYENDSESSION"][0] == 1
    # The check then runs as ever: the counter after the manifest, the day
    # counted, the window shown, and only the shown window takes the click.
    assert run.ended() == 0
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get_text(KEY, "later") == local_stamp(wine, 7)


# Wine's loader traces each call of a DLL's entry point: an end by
# ExitProcess calls every loaded DLL's with PROCESS_DETACH.
LOADER_TRACE = "fixme-all,+module"


def detached_dlls(run):
    """The DLLs whose entry points the notifier's process called for its
    end, by the loader's trace: the calls of the thread that loaded WinINet,
    the notifier's main thread (its launcher loads no WinINet)."""
    calls = [re.match(r'([0-9a-f]+):trace:module:MODULE_InitDLL \(\w+ L"([^"]+)",(\w+),', line)
             for line in run.errors.whole()]
    calls = [call.groups() for call in calls if call]
    [thread] = {thread for thread, dll, reason in calls if dll.lower() == "wininet.dll" and reason == "PROCESS_ATTACH"}
    return [dll for t, dll, reason in calls if t == thread and reason == "PROCESS_DETACH"]


@pytest.mark.parametrize("held", [*HELD.values(), None], ids=[*HELD.keys(), "window shown"])
def test_the_end_of_the_session_ends_the_run_at_once_with_nothing_more_sent_or_written(wine, server, registry,
                                                                                      held):
    if held:
        run, release = held_run(wine, server, held, winedebug=LOADER_TRACE)
    else:
        release = threading.Event()
        server.answer(MANIFEST_PATH, manifest())
        run = Run(wine, winedebug=LOADER_TRACE)
        assert run.outcome() == "shown"
    try:
        assert (send(wine, WM_QUERYENDSESSION) or (None,))[0] == 1
        # Its answer does not matter: the program may end before it gives one.
        send(wine, WM_ENDSESSION, 1)
        assert run.ended(timeout=15) == 0
    finally:
        release.set()
    # Ended without any DLL's detach code: with the worker inside WinINet,
    # one of them could wait for a lock the worker holds.
    assert detached_dlls(run) == []
    if held == MANIFEST_PATH:
        # No counter request, and not even the key was made.
        assert paths_requested(server) == [MANIFEST_PATH]
        assert not registry.exists(KEY)
    else:
        # The day was counted before; no answer was written after.
        assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
        assert registry.get_text(KEY, "today") == local_stamp(wine)
        assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None


def flood(wine):
    """A program that sends WM_NULL to the notifier's hidden window without
    pause until the window is gone; started, not waited for."""
    return wine.start(paths.exe("sendmsg"), TITLE, "0", str(WM_NULL), "0", "0", "--flood", str(ANSWER_MS))


def test_a_flood_of_sent_messages_keeps_no_request_past_its_limit(wine, server, registry):
    # Headers trickled without end: only the program's own limit ends the
    # wait for the manifest, while every pass of that wait is woken by
    # another sent message.
    server.answer(MANIFEST_PATH, head_byte_every=0.5)
    server.answer(COUNTER_PATH, b"")
    run = Run(wine)
    assert until(lambda: server.requests_for(MANIFEST_PATH), 60), "the manifest's request never came"
    asked = time.monotonic()
    senders = [flood(wine), flood(wine)]
    assert run.ended(timeout=REQUEST_LIMIT_S + END_MARGIN_S + 60) == 0
    took = time.monotonic() - asked
    floods = []
    for sender in senders:
        out = wine.wait(sender, timeout=30)
        assert out.returncode == 0, out.stderr
        counts = re.fullmatch(rb"answered (\d+) unanswered (\d+)\s*", out.stdout)
        assert counts, out.stdout
        floods.append(tuple(map(int, counts.groups())))
    assert took <= REQUEST_LIMIT_S + END_MARGIN_S, "the run ended %.1f s after the manifest's request" % took
    # Every send had its answer within ANSWER_MS while the window lived: the
    # flood woke the wait all along, to its end.
    assert all(answered > 0 and unanswered == 0 for answered, unanswered in floods), floods
    # The run went on as after a failed transfer: no window, the day counted.
    assert paths_requested(server) == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    assert registry.get(KEY, "later") is None and registry.get(KEY, "version") is None
