"""The publisher's tools read outside input: key files and the server's
answers. Generated and mutated inputs never end them with a traceback or a
hang, and what they take agrees with the rules they state. The budget is
small and fixed here (derandomized, so a run never fails by chance);
ZELMO_FUZZ_EXAMPLES=N runs N random examples of each for a longer search."""
import base64
import os
import socket
import sys
import threading

from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from harness import paths
from harness.tools import load_tool

TOOLS = os.path.join(paths.REPO, "tools")
sys.path.insert(0, TOOLS)
import manifest_keys  # noqa: E402


server_check = load_tool("server-check")

EXAMPLES = int(os.environ.get("ZELMO_FUZZ_EXAMPLES", "60"))
BUDGET = settings(max_examples=EXAMPLES, deadline=None, derandomize="ZELMO_FUZZ_EXAMPLES" not in os.environ,
                  database=None,
                  suppress_health_check=list(HealthCheck))

# A genuine P-256 public key, as openssl writes it.
GENUINE = bytes.fromhex(
    "3059301306072a8648ce3d020106082a8648ce3d030107034200"
    "046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5")


def pem(der, label="PUBLIC KEY"):
    body = base64.b64encode(der).decode()
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (
        label, "\n".join(body[i:i + 64] for i in range(0, len(body), 64)), label)


def on_curve(point):
    x, y = int.from_bytes(point[:32], "big"), int.from_bytes(point[32:], "big")
    p, b = manifest_keys.P, manifest_keys.B
    return x < p and y < p and (y * y - (x ** 3 - 3 * x + b)) % p == 0


def verdict(tmp_path, text):
    path = str(tmp_path / "key.pem")
    with open(path, "wb") as f:
        f.write(text)
    try:
        return manifest_keys.load(path)
    except manifest_keys.BadKey as e:
        assert str(e).startswith(path), e
        return None


mutations = st.lists(st.tuples(st.integers(0, len(GENUINE) - 1), st.integers(0, 255)), min_size=1, max_size=4)


@BUDGET
@given(mutations)
def test_a_mutated_key_is_taken_only_when_it_is_a_p256_point(tmp_path_factory, changes):
    der = bytearray(GENUINE)
    for at, value in changes:
        der[at] = value
    taken = verdict(tmp_path_factory.mktemp("key"), pem(bytes(der)).encode())
    if taken is not None:
        spki, point = taken
        assert spki == bytes(der) and spki.startswith(manifest_keys.P256_SPKI_PREFIX) and on_curve(point)


@BUDGET
@given(st.one_of(st.binary(max_size=400),
                 st.builds(lambda label, der: pem(der, label).encode(),
                           st.sampled_from(["PUBLIC KEY", "PRIVATE KEY", "EC PRIVATE KEY", "RSA PRIVATE KEY",
                                            "RSA PUBLIC KEY", "CERTIFICATE", "EC PARAMETERS"]),
                           st.binary(max_size=200))))
def test_any_file_is_a_key_or_one_line_that_names_it(tmp_path_factory, text):
    taken = verdict(tmp_path_factory.mktemp("key"), text)
    if taken is not None:
        assert on_curve(taken[1])


class RawServer:
    """Answers every connection with the same bytes, then closes it."""

    def __init__(self, answer):
        self.answer = answer
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(5)
                try:
                    conn.recv(65536)
                    conn.sendall(self.answer)
                except OSError:
                    pass

    def close(self):
        self.sock.close()


STATUS = st.one_of(st.sampled_from([b"HTTP/1.1 200 OK", b"HTTP/1.0 404 Not Found", b"HTTP/1.1 302 Found",
                                    b"HTTP/1.1 999 ?", b"HTTP/2 200", b"ICY 200 OK", b""]),
                   st.binary(max_size=40))
HEADER = st.tuples(st.sampled_from([b"Content-Length", b"Location", b"Cache-Control", b"Expires",
                                    b"Last-Modified", b"Transfer-Encoding", b"Content-Encoding", b"Date", b"X"]),
                   st.one_of(st.sampled_from([b"0", b"5", b"-1", b"99999999999", b"chunked", b"gzip",
                                              b"http://a.example/x", b"https://a.example/", b"//", b"max-age=abc",
                                              b"no-store", b"Thu, 01 Jan 1970 00:00:00 GMT", b"not a date"]),
                             st.binary(max_size=30)))


@BUDGET
@given(STATUS, st.lists(HEADER, max_size=6), st.binary(max_size=300))
def test_any_answer_is_a_report_or_one_line_never_a_traceback(status, headers, body):
    answer = status + b"\r\n" + b"".join(n + b": " + v + b"\r\n" for n, v in headers) + b"\r\n" + body
    server = RawServer(answer)
    try:
        try:
            lines, problems = server_check.check("update.zelmocodec.example", ("127.0.0.1", server.port), [], None)
        except server_check.CannotCheck as e:
            assert str(e) and str(e).isprintable(), e
            return
    finally:
        server.close()
    assert lines and all(line.isprintable() for line in lines + problems), (lines, problems)
    # A 200 with the notifier's paths answered says so; anything else is named.
    assert problems or any(line == "manifest status: 200 OK" or line.startswith("manifest status: 200 ")
                           for line in lines)
