"""Fixtures of the end-to-end tests (tests/e2e, the program users run) and
of the publisher's kit's tests (tests/kit, the tools as a publisher starts
them): a Wine prefix per test, the loopback update server acting as the
proxy, the registry, the inspector, real X input and screenshots, and a
recorder in the browser's place. Their harness lives in tests/e2e."""
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))

from harness import paths  # noqa: E402
from harness.browser import BrowserRecorder  # noqa: E402
from harness.http_server import UpdateServer  # noqa: E402
from harness.keyed_build import shared_keyed_build  # noqa: E402
from harness.registry import Registry  # noqa: E402
from harness.release import (PASSWORD, VERSION, TimeStampAuthority, recording_tools, run_release,  # noqa: E402
                             shared_release, shared_signer)
from harness.screen import Screen  # noqa: E402
from harness.wine import keep_warm, new_prefix, shutdown  # noqa: E402
from harness.work_area import prefix_with_work_area  # noqa: E402


def pytest_configure(config):
    config.addinivalue_line("markers", "tz(name): the TZ the test's Wine runs under (default: a fixed "
                            "zone where it is about noon when the test starts)")
    config.addinivalue_line("markers", "locale(name): the locale the test's Wine runs under (default C.UTF-8)")
    config.addinivalue_line("markers", "shared_prefix(*keys): the module's tests share one prefix; between "
                            "tests the registry keys given are deleted and what helpers changed is put back")
    config.addinivalue_line("markers", "own_prefix: the test changes what a reset cannot put back")
    config.addinivalue_line("markers", "work_area(x, y, width, height): the test's prefix runs on a screen "
                            "of its own whose work area is that")
    config.addinivalue_line("markers", "both_builds: scripts/test runs it on the x64 build too, as what it "
                            "covers takes other paths there; every test runs on the 32-bit program")
    config.addinivalue_line("markers", "wine: a kit test that needs Wine (the judge, or a fixture that starts "
                            "it); -m 'not wine' runs the kit's others on a machine without Wine")
    # Wine stays warm for the whole run; the run that asked for it first (not
    # an xdist worker, which inherits it) ends it.
    config.ends_wine = keep_warm() and not hasattr(config, "workerinput")


# A fixture that starts Wine or its display: every Wine fixture stands on it.
WINE_FIXTURE = "display"


def pytest_collection_modifyitems(items):
    for item in items:
        if WINE_FIXTURE in getattr(item, "fixturenames", ()):
            item.add_marker("wine")


def pytest_unconfigure(config):
    if getattr(config, "ends_wine", False):
        shutdown()


@pytest.fixture(scope="session")
def display():
    """An X display: the caller's when it answers, else Xvfb."""
    out = subprocess.run(paths.wine_run("--display"), capture_output=True, timeout=60)
    if out.returncode != 0:
        raise RuntimeError("no X display: %s" % out.stderr.decode(errors="replace"))
    return out.stdout.decode().strip()


class SharedPrefix:
    """The prefix a module's tests share, made when first needed and made
    anew when a reset could not put everything back."""

    def __init__(self, display):
        self.display = display
        self.prefix = None

    def get(self):
        if self.prefix is None:
            self.prefix = new_prefix(self.display)
        return self.prefix

    def reset(self, forget_keys):
        try:
            self.prefix.reset(forget_keys)
        except Exception:
            self.close()
            raise

    def close(self):
        if self.prefix is not None:
            self.prefix.close()
            self.prefix = None


@pytest.fixture(scope="module")
def module_prefix(display):
    shared = SharedPrefix(display)
    yield shared
    shared.close()


def _shares_prefix(node):
    return (node.get_closest_marker("shared_prefix") and not node.get_closest_marker("own_prefix")
            and not node.get_closest_marker("tz") and not node.get_closest_marker("locale")
            and not node.get_closest_marker("work_area"))


@pytest.fixture
def wine(request, display):
    shared = request.getfixturevalue("module_prefix") if _shares_prefix(request.node) else None
    if shared:
        prefix = shared.get()
    else:
        tz = request.node.get_closest_marker("tz")
        locale = request.node.get_closest_marker("locale")
        area = request.node.get_closest_marker("work_area")
        settings = dict(tz=tz.args[0] if tz else None, locale=locale.args[0] if locale else "C.UTF-8")
        prefix = prefix_with_work_area(area.args, **settings) if area else new_prefix(display, **settings)
    yield prefix
    try:
        # A notifier that ended by itself ended well: a crash fails its test.
        crashed = [run for run in prefix.runs if run.proc.poll() is not None and run.proc.returncode != 0]
        # What Wine or the runner said on the way out tells a crash from a
        # start that failed.
        assert not crashed, "the notifier ended with %s: %s" % (
            [run.proc.returncode for run in crashed], [run.errors.whole()[-20:] for run in crashed])
    finally:
        if shared:
            shared.reset(request.node.get_closest_marker("shared_prefix").args)
        else:
            prefix.close()


@pytest.fixture
def server(wine):
    """The update server; the test's Wine reaches it as its HTTP proxy."""
    srv = UpdateServer()
    wine.proxy = srv.proxy
    yield srv
    srv.close()


@pytest.fixture
def registry(wine):
    return Registry(wine)


@pytest.fixture
def screen(display):
    s = Screen(display)
    yield s
    s.release_all()


@pytest.fixture
def browser(wine, registry):
    return BrowserRecorder(wine, registry)


@pytest.fixture(scope="session")
def session_root(tmp_path_factory):
    """A folder every worker of this test session shares."""
    base = tmp_path_factory.getbasetemp()
    return str(base.parent if os.environ.get("PYTEST_XDIST_WORKER") else base)


@pytest.fixture(scope="session")
def release(session_root):
    """scripts/release of the commit under test, made once a session."""
    return shared_release(session_root, "release",
                          lambda folder: run_release("--out", folder, "--package-version", str(VERSION)))


@pytest.fixture(scope="session")
def signer(session_root):
    return shared_signer(session_root, PASSWORD)


@pytest.fixture(scope="session")
def signed(session_root, signer):
    """A release signed with the throwaway certificate and countersigned by a
    time-stamping authority on loopback; the arguments of every osslsigncode
    and openssl it ran are recorded."""
    log = os.path.join(session_root, "signing-tools.log")

    def make(folder):
        tools = recording_tools(os.path.join(session_root, "signing-tools"), log, "osslsigncode", "openssl")
        env = dict(os.environ, PATH=tools + ":" + os.environ["PATH"], ZELMO_SIGN_PASSWORD_FILE=signer.password_file)
        for name in ("http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"):
            env.pop(name, None)
        authority = TimeStampAuthority(signer)
        try:
            return run_release("--out", folder, "--package-version", str(VERSION), "--sign", signer.pfx,
                               "--timestamp", authority.url, env=env)
        finally:
            authority.close()

    release = shared_release(session_root, "signed", make)
    with open(log) as f:
        release.tool_calls = f.read()
    return release


@pytest.fixture(scope="session")
def keyed(session_root):
    """The 32-bit notifier and manifest-check built with two keys made for
    the session, made once a session."""
    return shared_keyed_build(session_root)
