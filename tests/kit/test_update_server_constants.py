"""Where the notifier asks, one source: tools/update_server.py gives the
publisher's tools the paths and the agent; the program's compiled-in
constants, the sample server and the deployment's nginx file say the same."""
import os
import re
import sys

from harness import paths

sys.path.insert(0, os.path.join(paths.REPO, "tools"))
import update_server  # noqa: E402


def read(*parts):
    with open(os.path.join(paths.REPO, *parts), encoding="utf-8") as f:
        return f.read()


def test_the_program_compiles_in_what_the_tools_ask():
    header = dict(re.findall(r'constexpr char (k\w+)\[\] = "([^"]*)";', read("update", "UpdateServer.h")))
    # The program's paths go without their leading slash: WinINet adds it.
    assert "/" + header["kManifestPath"] == update_server.MANIFEST_PATH
    assert "/" + header["kCounterPath"] == update_server.COUNTER_TARGET
    [agent] = re.findall(r'InternetOpenA\("([^"]*)"', read("update", "HttpFetch.cpp"))
    assert agent == update_server.AGENT


def test_the_deployments_nginx_file_serves_the_same_paths():
    conf = read("tools", "publish", "nginx-zelmo.conf")
    locations = re.findall(r"^\s*location = (\S+) \{", conf, re.M)
    assert locations == [update_server.MANIFEST_PATH, update_server.COUNTER_PATH]
    assert update_server.COUNTER_TARGET in conf and update_server.AGENT in conf


def test_the_sample_server_takes_them_from_the_one_source():
    server = read("tools", "sample-server", "sample_server.py")
    assert "from update_server import COUNTER_PATH, MANIFEST_PATH" in server
    assert "/count/" not in server and "/zelmo_codec/" not in server
