"""HttpGetText end to end: http_get.exe under Wine, its WinINet sending
through the loopback test server acting as the proxy."""
import re
import socket

import pytest

from harness import paths
from harness.http_server import NOT_FOUND, stream_bytes

# The tests keep no registry state.
pytestmark = [pytest.mark.shared_prefix,
              # On the x64 build too: sizes, handles and time-outs pass through WinINet's pointer-sized fields.
              pytest.mark.both_builds]

HOST = "update.zelmocodec.example"
MANIFEST_PATH = "zelmo_codec/update/standard/upgrade.php"
COUNTER_PATH = "count/insert.php?pid=codec&kind=4"


def fetch(wine, path, *limits, timeout=60):
    """The text, and the seconds the fetch took inside the helper."""
    out = wine.run(paths.exe("http_get"), HOST, path, *map(str, limits), timeout=timeout)
    assert out.returncode == 0, out.stderr
    took = re.search(rb"took (\d+) ms", out.stderr)
    assert took, out.stderr
    return out.stdout, int(took.group(1)) / 1000


def http_get(wine, path):
    return fetch(wine, path)[0]


@pytest.fixture
def closed_loopback_port():
    """A port bound but not listening for the whole test: nothing can take it."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        yield s.getsockname()[1]


def test_unreachable_server_gives_empty_text(wine, closed_loopback_port):
    wine.proxy = "http://127.0.0.1:%d" % closed_loopback_port
    assert http_get(wine, MANIFEST_PATH) == b""


@pytest.mark.parametrize("path", [MANIFEST_PATH, COUNTER_PATH])
def test_request_is_a_get_of_the_exact_path_with_our_agent(wine, server, path):
    server.answer(path, b"OK")
    assert http_get(wine, path) == b"OK"
    [request] = server.requests
    assert request.method == "GET"
    assert request.target == "http://%s:80/%s" % (HOST, path)
    assert request.user_agent == "ZelmoRezuvIrad"


# What arrives, byte for byte, and what the program makes of it.
BODIES = [
    ("empty body", dict(body=b""), b""),
    ("error page is a body like any other", dict(body=NOT_FOUND, status=404), NOT_FOUND),
    ("a zero byte ends the read's text", dict(body=b"ab\0cd"), b"ab"),
    ("utf-16 with its byte-order mark stops after FF FE 3C", dict(body="<r>x</r>".encode("utf-16")), b"\xff\xfe<"),
    ("a connection cut mid-body gives the part read", dict(body=b"<r>0123456789</r>", cut_after=9), b"<r>012345"),
    ("all bytes but zero pass unchanged", dict(body=bytes(range(1, 256))), bytes(range(1, 256))),
]


@pytest.mark.parametrize("answer,expected", [b[1:] for b in BODIES], ids=[b[0] for b in BODIES])
def test_body_comes_back_as_text(wine, server, answer, expected):
    server.answer(MANIFEST_PATH, **answer)
    assert http_get(wine, MANIFEST_PATH) == expected


def test_unscripted_path_gives_the_servers_404_page(wine, server):
    assert http_get(wine, "no/such/path") == NOT_FOUND


@pytest.mark.parametrize("size", [60001, 29999 * 3 + 1, 250000])
def test_body_larger_than_the_transfer_buffer_comes_back_whole(wine, server, size):
    # Streamed in pieces with pauses, so that the reads end where the
    # arrived bytes end.
    server.answer(MANIFEST_PATH, stream_size=size, chunk_delay=0.02)
    assert http_get(wine, MANIFEST_PATH) == stream_bytes(0, size)


# Short limits for the helper, in milliseconds: connect, send, receive, the
# whole transfer. The program's own are 30 s each and 60 s.
RECEIVE_S, TRANSFER_S = 2, 4
LIMITS = (2000, 2000, RECEIVE_S * 1000, TRANSFER_S * 1000)
# A busy machine.
MARGIN_S = 1.5

# What the server does -> the text, and the limit that ends the wait.
SLOW_SERVERS = [
    ("accepts and never answers", dict(silent_for=60), b"", RECEIVE_S),
    ("answers the headers, then goes silent", dict(body=b"<ORDER/>", hold_after=0), b"", RECEIVE_S),
    ("trickles a byte every half second past the transfer limit",
     dict(stream_size=40, chunk_size=1, chunk_delay=0.5), b"", TRANSFER_S),
    ("trickles its headers a byte every half second, without end",
     dict(head_byte_every=0.5), b"", TRANSFER_S + RECEIVE_S),
    ("a normal answer just inside the limits",
     dict(stream_size=6, chunk_size=1, chunk_delay=0.5), stream_bytes(0, 6), None),
]


@pytest.mark.parametrize("answer,expected,ends_after", [r[1:] for r in SLOW_SERVERS], ids=[r[0] for r in SLOW_SERVERS])
def test_every_request_ends_within_its_limits(wine, server, answer, expected, ends_after):
    server.answer(MANIFEST_PATH, **answer)
    # Without the limits, each server would hold the helper far past this.
    text, took = fetch(wine, MANIFEST_PATH, *LIMITS, timeout=30)
    assert text == expected
    if ends_after is not None:
        assert ends_after <= took <= ends_after + MARGIN_S, took


# What the server does with the first request of a run -> its text. A second
# request follows in the same process, as the counter follows the manifest.
FIRST_REQUESTS = [
    ("answered", dict(body=b"<ORDER/>"), b"<ORDER/>"),
    ("held past its limit by headers trickling without end", dict(head_byte_every=0.5), b""),
]


@pytest.mark.parametrize("answer,expected", [r[1:] for r in FIRST_REQUESTS], ids=[r[0] for r in FIRST_REQUESTS])
def test_a_second_request_goes_out_whatever_became_of_the_first(wine, server, answer, expected):
    server.answer(MANIFEST_PATH, **answer)
    server.answer(COUNTER_PATH, b"counted")
    out = wine.run(paths.exe("http_get"), HOST, MANIFEST_PATH, *map(str, LIMITS), COUNTER_PATH, timeout=30)
    assert out.returncode == 0, out.stderr
    lengths = [int(n) for n in re.findall(rb"took \d+ ms for (\d+) bytes", out.stderr)]
    assert len(lengths) == 2, out.stderr
    assert out.stdout[:lengths[0]] == expected
    assert out.stdout[lengths[0]:] == b"counted"
    assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH, COUNTER_PATH]
