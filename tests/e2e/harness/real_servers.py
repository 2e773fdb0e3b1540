"""Debian's nginx as the update server, with the project's deployment
example, and Debian's tinyproxy as the system proxy in front of it."""
import os
import re
import shutil
import socket
import subprocess
import time

from . import paths

EXAMPLE = os.path.join(paths.REPO, "tools", "publish", "nginx-zelmo.conf")
MANIFEST_FILE = os.path.join("zelmo_codec", "update", "standard", "upgrade.xml")


def free_port():
    """A port free on both loopbacks, as nginx listens on both."""
    while True:
        with socket.socket() as s, socket.socket(socket.AF_INET6) as s6:
            s.bind(("127.0.0.1", 0))
            try:
                s6.bind(("::1", s.getsockname()[1]))
            except OSError:
                continue
            return s.getsockname()[1]


def wait_listening(port, proc, what, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc.poll() is not None:
            raise RuntimeError("%s ended at start: %s" % (what, proc.stderr.read().decode(errors="replace")))
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise TimeoutError("%s never listened on %d" % (what, port))


def need(program):
    path = shutil.which(program) or shutil.which(program, path="/usr/sbin:/usr/bin")
    if not path:
        raise RuntimeError("%s is missing: run scripts/bootstrap" % program)
    return path


class _Server:
    proc = None

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


DEFAULT_SITE = "/etc/nginx/sites-available/default"


def default_site(port, folder):
    """Debian's own default site, which answers every name no other server
    names, on the same loopback port, from a copy of its welcome page, with
    a log of its own in folder."""
    html = os.path.join(folder, "html")
    shutil.copytree("/var/www/html", html)
    with open(DEFAULT_SITE) as f:
        site = f.read()
    site = re.sub(r"listen \[::\]:80 default_server;", "listen [::1]:%d default_server;" % port, site)
    site = re.sub(r"listen 80 default_server;", "listen 127.0.0.1:%d default_server;" % port, site)
    site = re.sub(r"root /var/www/html;", "root %s;\n\taccess_log %s combined;"
                  % (html, os.path.join(folder, "default-access.log")), site)
    return site


class Nginx(_Server):
    """The deployment example, served on a loopback port from a folder of the
    test's; with_default_site, beside Debian's default site."""

    def __init__(self, folder, manifest, with_default_site=False):
        self.folder = folder
        self.root = os.path.join(folder, "www")
        os.makedirs(os.path.dirname(os.path.join(self.root, MANIFEST_FILE)))
        with open(os.path.join(self.root, MANIFEST_FILE), "wb") as f:
            f.write(manifest)
        self.access_log = os.path.join(folder, "access.log")
        self.port = free_port()
        with open(EXAMPLE) as f:
            server = f.read()
        # Only where it listens, what it serves and where it logs change.
        server = re.sub(r"listen 80;", "listen 127.0.0.1:%d;" % self.port, server)
        server = re.sub(r"listen \[::\]:80;", "listen [::1]:%d;" % self.port, server)
        server = re.sub(r"root /srv/zelmo;", "root %s;" % self.root, server)
        server = re.sub(r"access_log \S+ combined;", "access_log %s combined;" % self.access_log, server)
        if with_default_site:
            server = default_site(self.port, folder) + "\n" + server
        conf = os.path.join(folder, "nginx.conf")
        with open(conf, "w") as f:
            f.write("daemon off;\nmaster_process off;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                    "events {}\nhttp {\n    client_body_temp_path %s/tmp;\n    proxy_temp_path %s/tmp;\n"
                    "    fastcgi_temp_path %s/tmp;\n    uwsgi_temp_path %s/tmp;\n    scgi_temp_path %s/tmp;\n"
                    "%s\n}\n" % ((folder,) * 7 + (server,)))
        os.makedirs(os.path.join(folder, "tmp"))
        self.proc = subprocess.Popen([need("nginx"), "-p", folder, "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        wait_listening(self.port, self.proc, "nginx")

    def log_lines(self):
        """(request line, status, user agent) of each logged request."""
        if not os.path.exists(self.access_log):
            return []
        pattern = re.compile(r'^\S+ \S+ \S+ \[[^\]]+\] "([^"]*)" (\d+) \S+ "[^"]*" "([^"]*)"$')
        with open(self.access_log) as f:
            return [m.groups() for m in map(pattern.match, f.read().splitlines()) if m]


class Tinyproxy(_Server):
    """A forward proxy on loopback; names it cannot resolve go to the origin."""

    def __init__(self, folder, origin_port):
        self.port = free_port()
        conf = os.path.join(folder, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write("Port %d\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nLogLevel Info\n"
                    "LogFile \"%s/tinyproxy.log\"\nPidFile \"%s/tinyproxy.pid\"\n"
                    # The compiled-in host does not resolve: the origin takes every request.
                    "Upstream http 127.0.0.1:%d\n" % (self.port, folder, folder, origin_port))
        self.proxy = "http://127.0.0.1:%d" % self.port
        self.proc = subprocess.Popen([need("tinyproxy"), "-d", "-c", conf], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        wait_listening(self.port, self.proc, "tinyproxy")
