"""WinINet with no proxy at all: in a network namespace of the test's own,
the compiled-in host resolves to loopback and a server listens on port 80,
as on a user's machine that reaches the update server directly."""
import os
import shutil
import subprocess
import textwrap

import pytest

from harness import paths
from notifier import MANIFEST_PATH, manifest

HOST = "update.zelmocodec.example"

SERVER = textwrap.dedent('''
    import socket, sys
    body, log = open(sys.argv[1], "rb").read(), sys.argv[2]
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 80))
    s.listen(4)
    open(log + ".ready", "w").close()
    while True:
        conn, _ = s.accept()
        data = b""
        while b"\\r\\n\\r\\n" not in data:
            piece = conn.recv(4096)
            if not piece:
                break
            data += piece
        with open(log, "ab") as f:
            f.write(data)
        conn.sendall(b"HTTP/1.1 200 OK\\r\\nContent-Length: %d\\r\\nConnection: close\\r\\n\\r\\n" % len(body) + body)
        conn.close()
''')

# Inside the namespace: loopback up, the host on loopback, the server on
# port 80, then the program, with no proxy anywhere.
INSIDE = textwrap.dedent('''
    set -e
    ip link set lo up
    { echo "127.0.0.1 $HOST"; cat /etc/hosts; } > "$WORK/hosts"
    mount --bind "$WORK/hosts" /etc/hosts
    /usr/bin/python3 "$WORK/server.py" "$WORK/body" "$WORK/requests" </dev/null >/dev/null 2>&1 &
    server=$!
    trap 'kill $server 2>/dev/null; "$WINESERVER" -k 2>/dev/null || true' EXIT
    for i in $(seq 1 100); do [ -e "$WORK/requests.ready" ] && break; sleep 0.05; done
    "$WINE_RUN" ${XVFB:+--xvfb "$XVFB"} --prefix "$PREFIX" "$HTTP_GET" "$HOST" "$TARGET_PATH" > "$WORK/out"
''')


def test_direct_request_line_host_header_and_body(wine):
    if os.geteuid() != 0:
        pytest.skip("a network namespace of the test's own needs root (unshare -n); run as root to include it")
    if not (shutil.which("unshare") and shutil.which("ip")):
        pytest.skip("unshare or ip is missing (util-linux, iproute2)")
    work = os.path.join(wine.root, "direct")
    os.makedirs(work)
    body = manifest()
    with open(os.path.join(work, "body"), "wb") as f:
        f.write(body)
    with open(os.path.join(work, "server.py"), "w") as f:
        f.write(SERVER)
    env = wine.env({"WORK": work, "HOST": HOST, "PREFIX": wine.path, "WINE_RUN": paths.WINE_RUN, "XVFB": paths.XVFB,
                    "HTTP_GET": paths.exe("http_get"), "TARGET_PATH": MANIFEST_PATH,
                    "WINESERVER": paths.WINESERVER, "WINEPREFIX": wine.path})
    out = subprocess.run(["unshare", "--net", "--mount", "--fork", "--kill-child", "bash", "-c", INSIDE],
                         env=env, capture_output=True, timeout=120)
    assert out.returncode == 0, out.stderr.decode(errors="replace")
    with open(os.path.join(work, "out"), "rb") as f:
        assert f.read() == body
    with open(os.path.join(work, "requests"), "rb") as f:
        head = f.read().decode("latin-1").split("\r\n")
    # No proxy: the origin form of the target, and the host in its header.
    assert head[0] == "GET /%s HTTP/1.1" % MANIFEST_PATH
    headers = {line.split(":", 1)[0].lower(): line.split(":", 1)[1].strip() for line in head[1:] if ":" in line}
    assert headers["host"] == HOST
    assert headers["user-agent"] == "ZelmoRezuvIrad"
