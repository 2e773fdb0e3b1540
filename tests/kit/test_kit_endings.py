"""How the publisher's commands end when they are stopped: Ctrl-C is exit
130 with no traceback and no file half-written, and a reader that closed the
pipe (`| head`) ends them without a word."""
import os
import signal
import subprocess

import pytest

from harness import paths
from harness.http_server import UpdateServer
from harness.key_faults import openssl
from harness.process import ctrl_c_as_in_a_terminal, processes_with, until
from notifier import COUNTER_PATH, MANIFEST_PATH, manifest

TOOLS = os.path.join(paths.REPO, "tools")


@pytest.mark.parametrize("tool", ["server-check", "manifest-sign", "counter-report", "manifest-check"])
def test_a_closed_pipe_ends_help_without_a_word(tool):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        out = subprocess.run([os.path.join(TOOLS, tool), "--help"], stdout=writer, stderr=subprocess.PIPE,
                             stdin=subprocess.DEVNULL, timeout=60)
    finally:
        os.close(writer)
    assert (out.returncode, out.stderr) == (0, b"")


def own_group():
    ctrl_c_as_in_a_terminal()
    os.setpgid(0, 0)


def interrupted(command, ready, env=None, group=False, cwd=None):
    """The run of command stopped by SIGINT once ready() holds; with group,
    sent to the whole of it, as a terminal sends Ctrl-C."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            env=env, cwd=cwd, preexec_fn=own_group if group else ctrl_c_as_in_a_terminal)
    try:
        assert until(lambda: ready() or proc.poll() is not None, timeout=300) and proc.poll() is None, \
            proc.communicate()
        if group:
            os.killpg(proc.pid, signal.SIGINT)
        else:
            proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return proc.returncode, out, err


def test_ctrl_c_stops_server_check_while_it_waits():
    server = UpdateServer()
    try:
        server.answer(MANIFEST_PATH, silent_for=600)
        server.answer(COUNTER_PATH, b"ok\n")
        code, out, err = interrupted([os.path.join(TOOLS, "server-check"), "--proxy", server.proxy,
                                      "update.zelmocodec.example"], lambda: server.requests)
    finally:
        server.close()
    assert (code, err) == (130, b""), err


@pytest.mark.wine
def test_ctrl_c_stops_manifest_sign_before_it_writes_and_leaves_the_folder_as_it_was(tmp_path):
    key = str(tmp_path / "key.pem")
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key)
    site = tmp_path / "site"
    site.mkdir()
    body = manifest()
    (site / "upgrade.xml").write_bytes(body)
    # openssl, when it is asked to sign, says so and takes its time: the
    # signed copy is then half made beside the manifest.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    signing = tmp_path / "signing"
    (bin_dir / "openssl").write_text('#!/bin/sh\n[ "$1" = dgst ] && { touch "%s"; exec sleep 600; }\nexec /usr/bin/openssl '
                                     '"$@"\n' % signing)
    (bin_dir / "openssl").chmod(0o755)
    env = dict(os.environ, PATH="%s:%s" % (bin_dir, os.environ["PATH"]))
    code, out, err = interrupted([os.path.join(TOOLS, "manifest-sign"), key, str(site / "upgrade.xml")],
                                 signing.exists, env=env)
    assert (code, out, err) == (130, b"", b"")
    assert os.listdir(site) == ["upgrade.xml"] and (site / "upgrade.xml").read_bytes() == body


def judges(marker):
    return [c for c in processes_with([marker.encode()]).values() if "manifest-check.exe" in c]


@pytest.mark.wine
@pytest.mark.parametrize("group, when", [(False, "made"), (False, "judging"), (True, "judging")],
                         ids=["the tool alone, as the judge starts", "the tool alone, while the judge runs",
                              "the whole run, as a terminal"])
def test_ctrl_c_stops_manifest_check_while_it_draws_and_leaves_no_picture(tmp_path, group, when):
    (tmp_path / "upgrade.xml").write_bytes(manifest())
    marker = "ZELMO_TEST_RUN=%s" % tmp_path.name
    # The picture's file is made aside before the judge starts.
    ready = {"made": lambda: len(os.listdir(tmp_path)) > 1, "judging": lambda: judges(marker)}[when]
    code, out, err = interrupted([os.path.join(TOOLS, "manifest-check"), "upgrade.xml", "--preview", "window.png"],
                                 ready, group=group, cwd=tmp_path, env=dict(os.environ, ZELMO_TEST_RUN=tmp_path.name))
    assert (code, out, err) == (130, b"", b"")
    # Nor does a judge that outlived the tool leave one.
    assert until(lambda: not judges(marker), timeout=120)
    assert os.listdir(tmp_path) == ["upgrade.xml"]
