"""tools/server-check, the publisher's look at the live server as the
notifier will see it: Debian's nginx with the deployment example, the same
nginx when the example's server name is not the host asked (Debian's
default site answers), and scripted answers for what caches keep, for
redirects and for a proxy that is not there. Every request goes through
--proxy to loopback, so no name needs to resolve."""
import email.utils
import hashlib
import os
import shutil
import subprocess
import time

import pytest

from harness import paths
from harness.http_server import UpdateServer
from harness.key_faults import openssl
from harness.real_servers import Nginx, free_port
from notifier import COUNTER_PATH, MANIFEST_PATH, manifest

SERVER_CHECK = os.path.join(paths.REPO, "tools", "server-check")
SIGN = os.path.join(paths.REPO, "tools", "manifest-sign")
COUNTER_REPORT = os.path.join(paths.REPO, "tools", "counter-report")
HOST = "update.zelmocodec.example"


def server_check(*args):
    out = subprocess.run([SERVER_CHECK, *args], capture_output=True, text=True, timeout=600,
                         stdin=subprocess.DEVNULL)
    return out.returncode, out.stdout.splitlines(), out.stderr.splitlines()


def problems(lines):
    return [line for line in lines if line.startswith("problem: ")]


@pytest.fixture
def scripted():
    """The scripted loopback server, as the proxy server-check goes through."""
    srv = UpdateServer()
    yield srv
    srv.close()


@pytest.fixture
def keys(tmp_path):
    """{name: (private, public)} of two P-256 key pairs."""
    made = {}
    for name in ("a", "b"):
        private, public = str(tmp_path / (name + ".pem")), str(tmp_path / (name + ".pub.pem"))
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", private)
        openssl("pkey", "-in", private, "-pubout", "-out", public)
        made[name] = private, public
    return made


def fingerprint(public):
    der = subprocess.run(["openssl", "pkey", "-pubin", "-in", public, "-outform", "DER"], capture_output=True,
                         check=True).stdout
    return hashlib.sha256(der).hexdigest()


def signed_manifest(tmp_path, private):
    path = tmp_path / "upgrade.xml"
    path.write_bytes(manifest(version=1400))
    subprocess.run([SIGN, private, str(path)], check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return path.read_bytes()


@pytest.mark.wine
@pytest.mark.parametrize("key, verdict", [
    (None, "signature: ecdsa-p256-sha256, not checked"),
    ("a", "signature: verified with key {a}"),
    ("b", "signature: does not verify with key {b}"),
], ids=["no key", "the signing key", "another key"])
def test_the_deployment_example_serves_the_notifier(tmp_path, keys, key, verdict):
    folder = str(tmp_path / "origin")
    os.makedirs(folder)
    nginx = Nginx(folder, signed_manifest(tmp_path, keys["a"][0]))
    try:
        code, lines, said = server_check("--proxy", "127.0.0.1:%d" % nginx.port,
                                         *(["--key", keys[key][1]] if key else []), HOST)
        logged = nginx.log_lines()
    finally:
        nginx.close()
    assert said == []
    assert lines[:3] == ["manifest: GET http://%s/%s through the proxy 127.0.0.1:%d" % (HOST, MANIFEST_PATH,
                                                                                     nginx.port),
                         "manifest status: 200 OK", "manifest content-type: text/xml"]
    assert lines[3].startswith("manifest caching: kept by nobody unasked (Cache-Control: no-store, no-cache, "
                               "max-age=0; Pragma: no-cache"), lines
    verdict = verdict.format(a=fingerprint(keys["a"][1]), b=fingerprint(keys["b"][1]))
    assert [line for line in lines if line.startswith("signature: ")][0].startswith(verdict), lines
    assert "counter status: 200 OK" in lines
    # nginx saw the notifier's own two requests, and nothing else.
    assert logged == [("GET http://%s:80/%s HTTP/1.1" % (HOST, path), "200", "ZelmoRezuvIrad")
                      for path in (MANIFEST_PATH, COUNTER_PATH)]
    if key == "b":
        assert code == 1 and problems(lines) and all("signature" in p for p in problems(lines)), lines
    else:
        assert (code, problems(lines)) == (0, []), lines
        assert "version: 1400" in lines


@pytest.mark.wine
def test_the_example_whose_server_name_is_not_the_host_is_told_apart(tmp_path):
    # The publisher's host is not the example's server_name: Debian's
    # default site answers both requests, and logs them in its own log.
    folder = str(tmp_path / "origin")
    os.makedirs(folder)
    nginx = Nginx(folder, manifest(), with_default_site=True)
    try:
        code, lines, said = server_check("--proxy", "127.0.0.1:%d" % nginx.port, "updates.example.org")
        logged = nginx.log_lines()
    finally:
        nginx.close()
    assert code == 1 and said == []
    assert "manifest status: 404 Not Found" in lines and "counter status: 404 Not Found" in lines
    assert problems(lines) == [
        "problem: the manifest's answer is 404 Not Found, not 200: the notifier reads its body all the same",
        "problem: no <ORDER>: the notifier takes this for no answer and shows nothing",
        "problem: the counter's answer is 404 Not Found, not 200: this server does not count the request as "
        "tools/publish/nginx-zelmo.conf does",
        "problem: both paths answer 404: the server that answered is not the one tools/publish/nginx-zelmo.conf "
        "sets up for updates.example.org; set its server_name to updates.example.org (Debian's default site "
        "answers a name no server names)",
    ]
    assert logged == []
    with open(os.path.join(folder, "default-access.log")) as f:
        assert len(f.read().splitlines()) == 2


def http_date(seconds_from_now):
    return email.utils.formatdate(time.time() + seconds_from_now, usegmt=True)


DAY = 86400
# (the manifest's caching headers, what server-check says of them, the
# problem it names or None). Each header left unnamed is not sent; a number
# is a date that many seconds from the test's now.
CACHING = [
    ({"Last-Modified": -20 * DAY}, "kept for a tenth of its age, 2 days",
     "has Last-Modified without Cache-Control or Expires: WinINet and the caches between may keep a copy for "
     "a tenth of its age, now 2 days, so a new manifest reaches users that much later"),
    ({"Cache-Control": "public, max-age=86400"}, "kept for 24 hours",
     "may be kept for 24 hours by WinINet or a cache between (Cache-Control: max-age=86400)"),
    ({"Cache-Control": "max-age=0, s-maxage=3600"}, "kept for 60 minutes",
     "may be kept for 60 minutes by WinINet or a cache between (Cache-Control: s-maxage=3600)"),
    ({"Expires": 3 * DAY + 60}, "kept for 3 days", "may be kept for 3 days by WinINet or a cache"),
    ({"ETag": '"abc"'}, "up to each cache", "says nothing of caching"),
    ({"Cache-Control": "no-cache", "ETag": '"abc"', "Last-Modified": -20 * DAY},
     "kept by nobody unasked", None),
    ({"Cache-Control": None, "Pragma": "no-cache", "Last-Modified": -20 * DAY},
     "kept by nobody unasked", None),
    ({"Cache-Control": None, "Expires": "0"}, "kept by nobody unasked", None),
    ({"Cache-Control": "max-age=0"}, "kept by nobody unasked", None),
]


@pytest.mark.parametrize("headers, kept, problem", CACHING, ids=[" ".join(h) for h, _, _ in CACHING])
@pytest.mark.wine
def test_what_a_cache_may_keep_of_the_manifest(scripted, headers, kept, problem):
    headers = dict({"Cache-Control": None}, **{k: http_date(v) if isinstance(v, int) else v
                                               for k, v in headers.items()})
    scripted.answer(MANIFEST_PATH, manifest(), headers=headers)
    scripted.answer(COUNTER_PATH, b"ok\n")
    code, lines, said = server_check("--proxy", scripted.proxy, HOST)
    assert said == []
    [caching] = [line for line in lines if line.startswith("manifest caching: ")]
    assert caching.startswith("manifest caching: " + kept), caching
    if problem is None:
        assert (code, problems(lines)) == (0, []), lines
    else:
        [said_problem] = problems(lines)
        assert code == 1 and said_problem.startswith("problem: the manifest's answer " + problem), said_problem
        assert said_problem.endswith(": send Cache-Control: no-store, no-cache, as tools/publish/nginx-zelmo.conf "
                                     "does")


@pytest.mark.wine
def test_the_counter_kept_by_a_cache_is_a_count_lost(scripted):
    scripted.answer(MANIFEST_PATH, manifest())
    scripted.answer(COUNTER_PATH, b"ok\n", headers={"Cache-Control": "max-age=86400"})
    code, lines, _ = server_check("--proxy", scripted.proxy, HOST)
    assert code == 1
    assert [p.split(", so ")[1] for p in problems(lines)] == [
        "a day's request may be answered from it and never counted: send Cache-Control: no-store, no-cache, "
        "as tools/publish/nginx-zelmo.conf does"]


# Manifest answers the notifier takes otherwise than the publisher means:
# (the answer, the first problem said of it).
# A body that reaches the judge needs Wine.
SPOILT = [
    pytest.param(dict(body=manifest(), cut_after=40), "the manifest's answer was cut short after 40 bytes",
                 id="cut short", marks=pytest.mark.wine),
    pytest.param(dict(body=manifest(), status=500), "the manifest's answer is 500 Error, not 200", id="500",
                 marks=pytest.mark.wine),
    pytest.param(dict(body=manifest(), headers={"Content-Encoding": "gzip"}),
                 "the manifest comes with Content-Encoding: gzip, which the notifier never asked for", id="gzip"),
    pytest.param(dict(body=manifest(), stream_size=(4 << 20) + 1), "the manifest's answer is over 4 MiB",
                 id="over 4 MiB"),
]


@pytest.mark.parametrize("answer, problem", SPOILT)
def test_an_answer_the_notifier_reads_otherwise_is_a_problem(scripted, answer, problem):
    scripted.answer(MANIFEST_PATH, **answer)
    scripted.answer(COUNTER_PATH, b"ok\n")
    code, lines, said = server_check("--proxy", scripted.proxy, HOST)
    assert (code, said) == (1, [])
    assert problems(lines)[0].startswith("problem: " + problem), lines


def test_it_asks_exactly_as_the_notifier_asks(wine, scripted):
    for path in (MANIFEST_PATH, COUNTER_PATH):
        scripted.answer(path, manifest())
    wine.proxy = scripted.proxy
    assert server_check("--proxy", scripted.proxy, HOST)[0] == 0
    checked = [(r.method, r.target, r.version, r.headers) for r in scripted.requests]
    del scripted.requests[:]
    for path in (MANIFEST_PATH, COUNTER_PATH):
        assert wine.run(paths.exe("http_get"), HOST, path, timeout=300).returncode == 0
    notifier = [(r.method, r.target, r.version, r.headers) for r in scripted.requests]
    # The same, but for the Referer that tells the check apart in the log.
    assert checked == [(m, t, v, dict(h, referer="tools/server-check")) for m, t, v, h in notifier]
    assert notifier[0] == ("GET", "http://%s:80/%s" % (HOST, MANIFEST_PATH), "HTTP/1.1",
                           {"host": HOST, "user-agent": "ZelmoRezuvIrad"})


@pytest.mark.wine
def test_its_requests_are_never_counted_as_users(tmp_path):
    folder = str(tmp_path / "origin")
    os.makedirs(folder)
    nginx = Nginx(folder, manifest())
    try:
        for _ in range(3):
            assert server_check("--proxy", "127.0.0.1:%d" % nginx.port, HOST)[0] == 0
    finally:
        nginx.close()
    out = subprocess.run([COUNTER_REPORT, nginx.access_log], capture_output=True, text=True, timeout=120,
                         stdin=subprocess.DEVNULL)
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines()[-1].split() == ["total", "0"]
    assert "3 from tools/server-check" in out.stderr, out.stderr


def test_without_the_build_it_checks_all_but_the_body_and_says_what_that_needs(scripted, tmp_path):
    # A checkout with the tools alone: nothing built, no Wine needed.
    for name in ("tools", "cmake"):
        shutil.copytree(os.path.join(paths.REPO, name), str(tmp_path / name),
                        ignore=shutil.ignore_patterns("__pycache__", "*.cpp", "*.h"))
    scripted.answer(MANIFEST_PATH, manifest())
    scripted.answer(COUNTER_PATH, b"ok\n")
    out = subprocess.run([str(tmp_path / "tools" / "server-check"), "--proxy", scripted.proxy, HOST],
                         capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    lines = out.stdout.splitlines()
    assert (out.returncode, out.stderr, problems(lines)) == (0, "", []), out
    assert "manifest body: not checked, as build/bin/manifest-check.exe is not built: `cmake --preset windows && " \
           "cmake --build --preset windows --target publisher_tools` builds it" in lines, lines
    assert "counter status: 200 OK" in lines
    # A signature cannot be checked without it: that is no check at all.
    key = str(tmp_path / "key.pem")
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key)
    openssl("pkey", "-in", key, "-pubout", "-out", key + ".pub")
    out = subprocess.run([str(tmp_path / "tools" / "server-check"), "--proxy", scripted.proxy, "--key", key + ".pub",
                          HOST], capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    assert (out.returncode, out.stdout) == (2, ""), out
    assert out.stderr.startswith("server-check: --key needs manifest-check to check the signature, and "
                                 "build/bin/manifest-check.exe is not built"), out.stderr


@pytest.mark.parametrize("location, problem", [
    pytest.param("http://mirror.example/zelmo/upgrade.xml", None, id="to plain HTTP", marks=pytest.mark.wine),
    pytest.param("https://update.zelmocodec.example/zelmo_codec/update/standard/upgrade.php",
                 "problem: the manifest's request is redirected to https://update.zelmocodec.example/zelmo_codec/"
                 "update/standard/upgrade.php: WinINet follows a plain HTTP redirect only", id="to HTTPS"),
])
def test_a_redirect_is_named_and_followed_as_wininet_follows_it(scripted, location, problem):
    scripted.answer(MANIFEST_PATH, status=302, headers={"Location": location})
    scripted.answer("/zelmo/upgrade.xml", manifest(version=1500))
    scripted.answer(COUNTER_PATH, b"ok\n")
    code, lines, _ = server_check("--proxy", scripted.proxy, HOST)
    assert lines[1:3] == ["manifest status: 302 OK", "manifest redirect: to " + location]
    if problem is None:
        assert (code, problems(lines)) == (0, []), lines
        assert "manifest status: 200 OK" in lines and "version: 1500" in lines
        assert [r.target for r in scripted.requests][1] == "http://mirror.example:80/zelmo/upgrade.xml"
    else:
        assert code == 1 and [p for p in problems(lines) if p.startswith(problem)], lines


def test_a_proxy_that_is_not_there_is_exit_2_with_the_reason():
    port = free_port()
    code, lines, said = server_check("--proxy", "127.0.0.1:%d" % port, HOST)
    assert (code, lines) == (2, [])
    assert said == ["server-check: cannot reach the proxy 127.0.0.1:%d: Connection refused" % port]


BAD_CALLS = [
    ([], "server-check: no HOST: tools/server-check [--proxy HOST:PORT] [--key FILE.pem]... HOST"),
    (["https://updates.example.org/"],
     "server-check: HOST takes a host name (letters, digits, dots and hyphens), not "
     "'https://updates.example.org/': give the name alone, without the scheme or a path"),
    (["--proxy", "localhost", HOST], "server-check: --proxy takes HOST:PORT, not 'localhost'"),
    (["--key", "/no/such/key.pem", HOST], "server-check: manifest key: /no/such/key.pem: no such file"),
    (["--fast", HOST], "server-check: unknown option --fast (tools/server-check --help)"),
    ([HOST, "other.example"], "server-check: one HOST, not %s and other.example" % HOST),
]


@pytest.mark.parametrize("args, says", BAD_CALLS, ids=[" ".join(a) or "nothing" for a, _ in BAD_CALLS])
def test_a_bad_call_is_one_line_and_asks_nothing(scripted, args, says):
    if "--proxy" not in args:
        args = ["--proxy", scripted.proxy] + args
    assert server_check(*args) == (2, [], [says])
    assert scripted.requests == []
