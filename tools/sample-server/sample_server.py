#!/usr/bin/env python3
"""The sample update server for the demo, on loopback.

The notifier reaches it as its HTTP proxy (http_proxy=http://127.0.0.1:PORT):
whatever host the program was built for, the manifest path answers with
upgrade.xml beside this file and the counter path with "ok", each with the
headers the deployment's nginx file (tools/publish/nginx-zelmo.conf) sends;
every request is printed on stderr.

Usage: sample_server.py [--port N] [--manifest FILE]
Prints the port it listens on as the first line of stdout.
"""
import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
from update_server import COUNTER_PATH, MANIFEST_PATH  # noqa: E402


def make_handler(manifest):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == MANIFEST_PATH:
                with open(manifest, "rb") as f:
                    body = f.read()
                    changed = os.fstat(f.fileno()).st_mtime
                # As nginx serves a file: no ETag, its Last-Modified, and
                # nothing between the notifier and here may keep a copy.
                self._send(200, body, "text/xml", [
                    ("Last-Modified", email.utils.formatdate(changed, usegmt=True)),
                    ("Cache-Control", "no-store, no-cache, max-age=0"),
                    ("Pragma", "no-cache"),
                ])
            elif path == COUNTER_PATH:
                self._send(200, b"ok\n", "text/plain", [("Cache-Control", "no-store")])
            else:
                self._send(404, b"<html><body>Not Found</body></html>", "text/html")

        def _send(self, status, body, kind, headers=()):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, fmt, *args):
            sys.stderr.write("sample-server: %s %s\n" % (self.headers.get("User-Agent"), fmt % args))

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--manifest", default=os.path.join(os.path.dirname(os.path.realpath(__file__)), "upgrade.xml"))
    args = parser.parse_args()
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args.manifest))
    except OSError as e:
        sys.stderr.write("sample-server: cannot listen on 127.0.0.1:%d: %s\n" % (args.port, e))
        sys.exit(2)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
