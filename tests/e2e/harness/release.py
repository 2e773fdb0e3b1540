"""The publisher's release command, run as a publisher runs it; a release
made once per test session and shared by every worker; a throwaway signing
certificate; the example installer made anew for another version."""
import fcntl
import hashlib
import http.server
import os
import shutil
import struct
import subprocess
import tempfile
import threading

from . import paths

PROGRAM = "ZelmoRezuvIradNotifier.exe"
NOTICES = "THIRD-PARTY-NOTICES.txt"
INCLUDE = "zelmo-notifier.nsh"
INSTALLER = "ZelmoRezuvIrad-example-setup.exe"
# The Group Policy template and its English texts, laid out as in a
# PolicyDefinitions folder.
ADMX = "ZelmoRezuvIrad.admx"
ADML = "en-US/ZelmoRezuvIrad.adml"
SUMS = "SHA256SUMS"
# In the order SHA256SUMS lists them.
SUMMED = [PROGRAM, NOTICES, INCLUDE, INSTALLER, ADMX, ADML]
FILES = SUMMED + [SUMS]
# The version number the shared release's example installer records.
VERSION = 1210
# The throwaway signing certificate's.
PASSWORD = "zelmo test pass phrase"


def run_release(*args, checkout=paths.REPO, env=None, timeout=900):
    """scripts/release of a checkout. Its build runs niced: it shares the
    machine with tests that wait for windows."""
    return subprocess.run(["nice", "-n", "10", os.path.join(checkout, "scripts", "release"), *args],
                          cwd=checkout, env=env, capture_output=True, timeout=timeout)


class Release:
    def __init__(self, folder, stdout, stderr=""):
        self.folder = folder
        self.stdout = stdout
        self.stderr = stderr

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def shared_release(root, name, make):
    """A release made once in root, a folder every worker of the session
    shares: the first worker makes it with make(folder), which runs
    run_release; the others wait and take it."""
    folder = os.path.join(root, name)
    log = folder + ".stdout"
    with open(os.path.join(root, name + ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(folder, SUMS)):
            out = make(folder)
            if out.returncode != 0:
                raise RuntimeError("%s failed: %s" % (" ".join(out.args), out.stderr.decode(errors="replace")))
            with open(log, "wb") as f:
                f.write(out.stdout)
            with open(folder + ".stderr", "wb") as f:
                f.write(out.stderr)
    with open(log, "rb") as f, open(folder + ".stderr", "rb") as e:
        return Release(folder, f.read().decode(), e.read().decode())


def release_files(folder):
    """Every file under a folder, by its path from there; a folder that
    holds no file of its own is named with a slash at its end."""
    found = []
    for top, dirs, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(top, n), folder) for n in names]
        if not dirs and not names and top != folder:
            found.append(os.path.relpath(top, folder) + "/")
    return sorted(found)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def pe_header(data):
    """(machine, time stamp, optional header magic, offset of the checksum)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    machine, = struct.unpack_from("<H", data, pe + 4)
    stamp, = struct.unpack_from("<I", data, pe + 8)
    magic, = struct.unpack_from("<H", data, pe + 24)
    return machine, stamp, magic, pe + 24 + 64


def commit_time(checkout=paths.REPO):
    return int(subprocess.run(["git", "-C", checkout, "log", "-1", "--format=%ct", "HEAD"], capture_output=True,
                              check=True).stdout)


class Signer:
    """A throwaway CA, a code-signing certificate it issued in a PKCS#12 file
    with the file that holds its password, and a time-stamping certificate of
    the same CA with the configuration of openssl's time-stamping authority."""

    def __init__(self, folder):
        self.folder = folder
        self.ca = os.path.join(folder, "ca.pem")
        self.pfx = os.path.join(folder, "signer.pfx")
        self.password_file = os.path.join(folder, "password")
        self.tsa_config = os.path.join(folder, "tsa.cnf")


def shared_signer(root, password):
    """The Signer, made once in root for every worker."""
    folder = os.path.join(root, "signer")
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(folder, "tsa.cnf")):
            make_signer(folder, password)
    return Signer(folder)


def make_signer(folder, password):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)  # noqa: E731

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"), "-out", p("ca.pem"),
            "-days", "2", "-subj", "/CN=Zelmo Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("signer.key"), "-out", p("signer.csr"),
            "-subj", "/CN=Zelmo Test Publisher")
    with open(p("signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", p("signer.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-out", p("signer.pem"), "-days", "2", "-extfile", p("signer.ext"))
    with open(p("password"), "w") as f:
        f.write(password + "\n")
    openssl("pkcs12", "-export", "-in", p("signer.pem"), "-inkey", p("signer.key"), "-certfile", p("ca.pem"),
            "-out", p("signer.pfx"), "-passout", "file:" + p("password"))
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", p("tsa.key"), "-out", p("tsa.csr"),
            "-subj", "/CN=Zelmo Test Time-Stamping Authority")
    with open(p("tsa.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,timeStamping\n")
    openssl("x509", "-req", "-in", p("tsa.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
            "-CAcreateserial", "-out", p("tsa.pem"), "-days", "2", "-extfile", p("tsa.ext"))
    with open(p("tsa.serial"), "w") as f:
        f.write("01\n")
    with open(p("tsa.cnf"), "w") as f:
        f.write("[ tsa ]\ndefault_tsa = zelmo\n[ zelmo ]\n"
                "serial = %s\nsigner_cert = %s\ncerts = %s\nsigner_key = %s\n" % (
                    p("tsa.serial"), p("tsa.pem"), p("ca.pem"), p("tsa.key")) +
                "crypto_device = builtin\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                "other_policies = 1.2.3.4.5\ndigests = sha256, sha384, sha512\naccuracy = secs:1\n"
                "ordering = yes\ntsa_name = yes\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")


class TimeStampAuthority:
    """An RFC 3161 time-stamping authority on loopback: openssl ts answers
    each query with the signer's time-stamping certificate."""

    def __init__(self, signer):
        config = signer.tsa_config

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers["Content-Length"]))
                with tempfile.TemporaryDirectory() as work:
                    with open(os.path.join(work, "query.tsq"), "wb") as f:
                        f.write(query)
                    made = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", f.name,
                                           "-out", os.path.join(work, "reply.tsr")], capture_output=True)
                    reply = open(os.path.join(work, "reply.tsr"), "rb").read() if made.returncode == 0 else b""
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def recording_tools(folder, log, *tools):
    """A folder to put first on PATH where each tool named writes its
    arguments, one per line, to log before it runs the real one."""
    os.makedirs(folder, exist_ok=True)
    for tool in tools:
        real = shutil.which(tool)
        with open(os.path.join(folder, tool), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "@@ %s" "$@" >> "%s"\nexec "%s" "$@"\n' % (tool, log, real))
        os.chmod(f.name, 0o755)
    return folder


def example_installer(release, folder, version, program=None):
    """The example installer of another version, made as a package's own
    installer is made: makensis on the release's include and program, or on
    the program's bytes given."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(release.path(INCLUDE), folder)
    with open(os.path.join(folder, PROGRAM), "wb") as f:
        f.write(release.read(PROGRAM) if program is None else program)
    shutil.copy(os.path.join(paths.REPO, "packaging", "example-setup.nsi"), folder)
    subprocess.run(["makensis", "-NOCONFIG", "-V2", "-DPACKAGE_VERSION=%d" % version, "-DOUTFILE=" + INSTALLER,
                    os.path.join(folder, "example-setup.nsi")], check=True, capture_output=True, timeout=120)
    return os.path.join(folder, INSTALLER)
