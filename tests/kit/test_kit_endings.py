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
from harness.process import ctrl_c_as_in_a_terminal, until
from notifier import COUNTER_PATH, MANIFEST_PATH, manifest

TOOLS = os.path.join(paths.REPO, "tools")


@pytest.mark.parametrize("tool", ["server-check", "manifest-sign", "counter-report"])
def test_a_closed_pipe_ends_help_without_a_word(tool):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        out = subprocess.run([os.path.join(TOOLS, tool), "--help"], stdout=writer, stderr=subprocess.PIPE,
                             stdin=subprocess.DEVNULL, timeout=60)
    finally:
        os.close(writer)
    assert (out.returncode, out.stderr) == (0, b"")


def interrupted(command, ready, env=None):
    """The run of command stopped by SIGINT once ready() holds."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                            env=env, preexec_fn=ctrl_c_as_in_a_terminal)
    try:
        assert until(lambda: ready() or proc.poll() is not None, timeout=300) and proc.poll() is None, \
            proc.communicate()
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
