"""The notifier against servers no one here wrote: Debian's nginx serving the
deployment example behind Debian's tinyproxy as the system proxy; the shapes
of answers real servers give: chunked, close-delimited, and none; and the
demo's sample server answering as that nginx does."""
import http.client
import os
import subprocess
import sys
import time

import pytest

from harness import paths
from harness.process import until
from harness.real_servers import Nginx, Tinyproxy
from harness.window_info import centre, child, screen_rect
from notifier import COUNTER_PATH, KEY, MANIFEST_PATH, SETTINGS_ROOT, Run, local_stamp, manifest

HOST = "update.zelmocodec.example"
# One prefix for the module; each test starts without the notifier's settings.
pytestmark = pytest.mark.shared_prefix(SETTINGS_ROOT)


@pytest.fixture
def origin(wine, tmp_path):
    folder = str(tmp_path / "origin")
    os.makedirs(folder)
    servers = []

    def start(body):
        nginx = Nginx(folder, body)
        servers.append(nginx)
        proxy = Tinyproxy(folder, nginx.port)
        servers.append(proxy)
        wine.proxy = proxy.proxy
        return nginx

    yield start
    for server in reversed(servers):
        server.close()


def test_first_run_window_and_yes_through_tinyproxy_and_nginx(wine, origin, screen, registry, browser):
    nginx = origin(manifest(version=1400, sites=((b"Main", b"http://mirror.example/codec.exe"),)))
    screen.move(1000, 900)
    run = Run(wine)
    assert run.outcome() == "shown"
    run.ready(screen)
    screen.click(*centre(screen_rect(run.window, child(run.window, 1000))))
    assert run.ended() == 0
    [start] = browser.starts_before_sentinel(expected=1)
    assert start["commandLine"].endswith(" http://mirror.example/codec.exe")
    assert registry.get_text(KEY, "version") == b"1400"
    assert registry.get_text(KEY, "today") == local_stamp(wine)
    # nginx's own log: the manifest, then the day's count, each with our agent.
    assert nginx.log_lines() == [
        ("GET http://%s:80/%s HTTP/1.1" % (HOST, MANIFEST_PATH), "200", "ZelmoRezuvIrad"),
        ("GET http://%s:80/%s HTTP/1.1" % (HOST, COUNTER_PATH), "200", "ZelmoRezuvIrad"),
    ]


SAMPLE_SERVER = os.path.join(paths.REPO, "tools", "sample-server", "sample_server.py")
# What a cache between the notifier and the server goes by, and what the
# notifier is given.
CACHING = ("Content-Type", "Cache-Control", "Pragma", "Expires", "ETag", "Last-Modified", "Vary")


def answers(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    try:
        # As through the system proxy: the full address, our agent.
        connection.request("GET", "http://%s:80/%s" % (HOST, path), headers={"User-Agent": "ZelmoRezuvIrad"})
        answer = connection.getresponse()
        headers = {name: answer.getheader(name) for name in CACHING if answer.getheader(name) is not None}
        # Only that there is a date, not which: the file's age differs.
        if "Last-Modified" in headers:
            headers["Last-Modified"] = "(a date)"
        return answer.status, headers, answer.read()
    finally:
        connection.close()


def test_the_sample_server_answers_both_paths_as_the_deployments_nginx(tmp_path):
    body = manifest()
    upgrade = tmp_path / "upgrade.xml"
    upgrade.write_bytes(body)
    (tmp_path / "nginx").mkdir()
    nginx = Nginx(str(tmp_path / "nginx"), body)
    sample = subprocess.Popen([sys.executable, SAMPLE_SERVER, "--manifest", str(upgrade)],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        port = int(sample.stdout.readline())
        for path in (MANIFEST_PATH, COUNTER_PATH):
            deployed = answers(nginx.port, path)
            assert deployed[0] == 200, deployed
            assert answers(port, path) == deployed, path
        # The manifest: never kept by anyone on the way.
        assert "no-store" in answers(port, MANIFEST_PATH)[1]["Cache-Control"]
    finally:
        sample.terminate()
        sample.wait(timeout=10)
        nginx.close()


@pytest.mark.parametrize("address", ["127.0.0.1", "::1"], ids=["IPv4", "IPv6"])
def test_the_deployments_nginx_answers_on_ipv6_as_on_ipv4(tmp_path, address):
    # Beside Debian's default site, which listens on both: a user whose
    # name resolves to the IPv6 address meets the same server.
    body = manifest()
    nginx = Nginx(str(tmp_path), body, with_default_site=True)
    try:
        got = []
        for path in (MANIFEST_PATH, COUNTER_PATH):
            connection = http.client.HTTPConnection(address, nginx.port, timeout=20)
            try:
                connection.request("GET", "/" + path, headers={"Host": HOST, "User-Agent": "ZelmoRezuvIrad"})
                answer = connection.getresponse()
                got.append((answer.status, answer.read()))
            finally:
                connection.close()
        # nginx writes a request's line once the answer is out: read the log then.
        logged = until(lambda: len(nginx.log_lines()) >= 2 and nginx.log_lines(), timeout=10)
    finally:
        nginx.close()
    assert got == [(200, body), (200, b"ok\n")]
    assert logged == [("GET /%s HTTP/1.1" % path, "200", "ZelmoRezuvIrad") for path in (MANIFEST_PATH, COUNTER_PATH)]


def http_get(wine, path=MANIFEST_PATH):
    out = wine.run(paths.exe("http_get"), HOST, path, timeout=300)
    assert out.returncode == 0, out.stderr
    return out.stdout


BODY = manifest() * 40  # about 6 KB, past a single read of any size


@pytest.mark.parametrize("framing", ["chunked", "close"])
def test_bodies_without_a_length_come_back_whole(wine, server, framing):
    server.answer(MANIFEST_PATH, BODY, framing=framing)
    assert http_get(wine) == BODY


def test_a_server_that_never_answers_cannot_hold_the_run(wine, server, registry):
    # The server keeps the connection open and says nothing for far longer
    # than the test waits: the run's own 30-second receive limit ends the
    # wait, and the day's counter still goes out.
    server.answer(MANIFEST_PATH, silent_for=600)
    started = time.time()
    run = Run(wine)
    assert run.outcome(timeout=90) == "ended"
    took = time.time() - started
    assert 30 <= took <= 50, took
    assert run.ended() == 0
    assert [r.path.lstrip("/") for r in server.requests] == [MANIFEST_PATH, COUNTER_PATH]
    assert registry.get_text(KEY, "today") == local_stamp(wine)
