"""A build of the 32-bit notifier and manifest-check that carries two
publisher's keys made at test time, once per test session; signatures made
with openssl as the README's recipe makes them."""
import base64
import fcntl
import os
import subprocess

from . import paths

PROGRAMS = ("ZelmoRezuvIradNotifier", "manifest_check")


def openssl(*args, input=None):
    return subprocess.run(["openssl", *args], input=input, check=True, capture_output=True).stdout


class KeyPair:
    def __init__(self, folder, name):
        self.private = os.path.join(folder, name + ".pem")
        self.public = os.path.join(folder, name + ".pub.pem")
        if not os.path.exists(self.public):
            openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", self.private)
            openssl("pkey", "-in", self.private, "-pubout", "-out", self.public)
        self.fingerprint = subprocess.run(
            "openssl pkey -pubin -in '%s' -outform DER | sha256sum" % self.public, shell=True, check=True,
            capture_output=True, text=True).stdout.split()[0]

    def signature(self, signed_part):
        """The base64 of openssl's DER signature over the bytes."""
        return base64.b64encode(openssl("dgst", "-sha256", "-sign", self.private, input=signed_part))

    def sign(self, body):
        """The body with its signature comment, as manifest-sign writes it."""
        return body + b"<!-- signature: ecdsa-p256-sha256 " + self.signature(body) + b" -->\n"

    def sign_by_readme(self, body, folder):
        """The body signed by the README's plain-openssl lines, run as written
        there with this key's file for manifest-signing.pem."""
        with open(os.path.join(paths.REPO, "README.md")) as f:
            readme = f.read()
        recipe = readme.split("With plain openssl", 1)[1].split("\n\n", 2)[1]
        lines = [line.strip() for line in recipe.splitlines()]
        assert len(lines) == 3 and lines[0].startswith("openssl dgst"), recipe
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "upgrade.xml"), "wb") as f:
            f.write(body)
        subprocess.run(["bash", "-euc", "\n".join(lines).replace("manifest-signing.pem", self.private)],
                       cwd=folder, check=True, capture_output=True)
        assert sorted(os.listdir(folder)) == ["upgrade.xml"]
        with open(os.path.join(folder, "upgrade.xml"), "rb") as f:
            return f.read()


class KeyedBuild:
    """Keys a and b are built in; other is not."""

    def __init__(self, folder):
        self.folder = folder
        keys = os.path.join(folder, "keys")
        os.makedirs(keys, exist_ok=True)
        self.a, self.b, self.other = (KeyPair(keys, name) for name in ("a", "b", "other"))
        self.build = os.path.join(folder, "build")

    def exe(self, name):
        return os.path.join(self.build, "bin", name + ".exe")


def configure(source, build, keys, env=None, cwd=None):
    """CMake's configure step of the 32-bit build, as a developer runs it."""
    return subprocess.run(["nice", "-n", "10", "cmake", "-S", source, "-B", build, "-G", "Ninja",
                           "-DCMAKE_TOOLCHAIN_FILE=%s/cmake/mingw-w64.cmake" % source, "-DCMAKE_BUILD_TYPE=Release",
                           "-DZELMO_WINDOWS_ARCH=i686", "-DZELMO_MANIFEST_KEYS=%s" % ";".join(keys)],
                          capture_output=True, env=env, cwd=cwd, timeout=300)


def shared_keyed_build(root):
    """The keyed build, made by the first worker that needs it."""
    with open(os.path.join(root, "keyed.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        built = KeyedBuild(os.path.join(root, "keyed"))
        if not all(os.path.exists(built.exe(name)) for name in ("ZelmoRezuvIradNotifier", "manifest-check")):
            out = configure(paths.REPO, built.build, [built.a.public, built.b.public])
            if out.returncode == 0:
                out = subprocess.run(["nice", "-n", "10", "cmake", "--build", built.build, "--target", *PROGRAMS],
                                     capture_output=True, timeout=900)
            if out.returncode != 0:
                raise RuntimeError("the keyed build failed: %s" % (out.stdout + out.stderr).decode(errors="replace"))
    return built
