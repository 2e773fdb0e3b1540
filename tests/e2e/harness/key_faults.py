"""Public key files a publisher may hand the build by mistake, written from
a genuine P-256 key as `openssl pkey -pubout` wrote it: one flipped bit, a
point in another form, a coordinate past the field prime, two keys in one
file, base64 that no longer decodes; and the keys of the wrong kind that
openssl makes. The curve is written out here apart from the key checker's
own."""
import base64
import re
import subprocess

# y^2 = x^3 - 3x + b over the prime p (FIPS 186-4, D.1.2.3).
P = 0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
B = 0x5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B
# The SubjectPublicKeyInfo of a P-256 key up to its 65-byte point.
PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")
PEM = re.compile(r"-----BEGIN PUBLIC KEY-----\n(.*?)-----END PUBLIC KEY-----\n", re.S)


def read_spki(path):
    with open(path) as f:
        [body] = PEM.findall(f.read())
    return base64.b64decode("".join(body.split()), validate=True)


def pem(spki):
    text = base64.b64encode(spki).decode()
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    return "-----BEGIN PUBLIC KEY-----\n" + "\n".join(lines) + "\n-----END PUBLIC KEY-----\n"


def with_point(prefix_byte, x, y):
    return PREFIX + bytes([prefix_byte]) + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def on_curve(x, y):
    return (y * y - (x * x * x - 3 * x + B)) % P == 0


# Points of the curve with a coordinate small enough that it plus p still
# fits in 32 bytes.
def point_with_small_x():
    for x in range(1, 1000):
        rhs = (x * x * x - 3 * x + B) % P
        y = pow(rhs, (P + 1) // 4, P)  # a square root, as p = 3 mod 4
        if y * y % P == rhs:
            return x, y
    raise AssertionError("no small x on the curve")


def point_with_small_y():
    # x^3 - 3x + c = 0 by Cardano: x = u + 1/u, u^3 a root of t^2 + ct + 1.
    half = pow(2, -1, P)
    for y in range(1, 1000):
        c = (B - y * y) % P
        d = (c * c - 4) % P
        root = pow(d, (P + 1) // 4, P)
        if root * root % P != d:
            continue
        t = (root - c) * half % P
        u = pow(t, (2 * P + 1) // 9, P)  # a cube root, as p = 4 mod 9
        if u and pow(u, 3, P) == t:
            return (u + pow(u, -1, P)) % P, y
    raise AssertionError("no small y on the curve")


def write_faults(genuine, other, folder):
    """Writes FOLDER/NAME.pub.pem for each fault from the genuine public key
    file (and, for two keys in one file, another); returns {NAME: path}."""
    spki = read_spki(genuine)
    point = spki[len(PREFIX):]
    x, y = int.from_bytes(point[1:33], "big"), int.from_bytes(point[33:], "big")
    assert spki.startswith(PREFIX) and point[0] == 4 and on_curve(x, y) and not on_curve(x, y ^ 1)
    small_x = point_with_small_x()
    small_y = point_with_small_y()
    for px, py in (small_x, small_y):
        assert on_curve(px, py) and min(px, py) + P < 2 ** 256
    text = pem(spki)
    with open(other) as f:
        other_text = f.read()
    # A character of the base64 mistyped as one outside its alphabet.
    line = text.index("\n") + 1
    broken = text[:line + 10] + "_" + text[line + 11:]
    faults = {
        # One bit of Y flipped: the point leaves the curve.
        "off-curve": pem(with_point(4, x, y ^ 1)),
        # The same point in the hybrid form, 06 or 07 for 04.
        "hybrid": pem(with_point(6 | y & 1, x, y)),
        # Points of the curve, but with x + p written for x, y + p for y.
        "x-past-p": pem(with_point(4, small_x[0] + P, small_x[1])),
        "y-past-p": pem(with_point(4, small_y[0], small_y[1] + P)),
        "two-keys": text + other_text,
        "broken-base64": broken,
        # The same, as a letter outside ASCII (UTF-8 on the disk).
        "non-ascii-base64": text[:line + 10] + "\u00e9" + text[line + 11:],
    }
    paths = {}
    for name, content in faults.items():
        paths[name] = "%s/%s.pub.pem" % (folder, name)
        with open(paths[name], "w", encoding="utf-8") as f:
            f.write(content)
    # The compressed form, as openssl writes it.
    paths["compressed"] = "%s/compressed.pub.pem" % folder
    subprocess.run(["openssl", "ec", "-pubin", "-in", genuine, "-pubout", "-conv_form", "compressed",
                    "-out", paths["compressed"]], check=True, capture_output=True, stdin=subprocess.DEVNULL)
    return paths


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True, stdin=subprocess.DEVNULL)


def write_wrong_kinds(folder):
    """Writes files in FOLDER that hold no P-256 public key: a P-256 private
    key, an RSA public key, public keys on two other curves, the private
    keys of those (PKCS#8, and the traditional form as "NAME-traditional")
    and a file that is no PEM; returns {NAME: path}, with "missing" for a
    path where there is no file."""
    paths = {name: "%s/%s" % (folder, file) for name, file in (
        ("private", "private.pem"), ("rsa", "rsa.pub.pem"), ("p384", "p384.pub.pem"),
        ("secp256k1", "secp256k1.pub.pem"), ("not-pem", "not-pem.pem"),
        ("missing", "missing.pub.pem"))}
    openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", paths["private"])
    for name, options in (("rsa", ("-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048")),
                          ("p384", ("-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384")),
                          # As long as a P-256 key, and as easily taken for one.
                          ("secp256k1", ("-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:secp256k1"))):
        private = "%s/%s.pem" % (folder, name)
        openssl("genpkey", *options, "-out", private)
        openssl("pkey", "-in", private, "-pubout", "-out", paths[name])
    for name in ("rsa", "p384", "secp256k1"):
        paths[name + "-private"] = "%s/%s.pem" % (folder, name)
    for name in ("private", "rsa-private", "p384-private"):
        paths[name + "-traditional"] = paths[name].replace(".pem", "-traditional.pem")
        openssl("pkey", "-in", paths[name], "-traditional", "-out", paths[name + "-traditional"])
    with open(paths["not-pem"], "w") as f:
        f.write("not a key\n")
    return paths
