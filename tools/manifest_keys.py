#!/usr/bin/python3
"""The publisher's manifest keys: NIST P-256 (prime256v1) public keys in PEM,
as `openssl pkey -pubout` writes them.

    tools/manifest_keys.py check KEY.pem...          a line a key: its fingerprint, then the file
    tools/manifest_keys.py header OUT.h [KEY.pem...] the header a build compiles its keys from

A key's fingerprint is the SHA-256 of its DER SubjectPublicKeyInfo, the 64
hex digits that `openssl pkey -pubin -in KEY.pem -outform DER | sha256sum`
prints. At most two keys: the one in use and, while keys rotate, the next,
two different keys.
A file that is not such a key is one line on stderr, `manifest key: ...`,
and exit 1; the header is then left as it was.
"""
import base64
import hashlib
import os
import re
import sys
import tempfile

MAX_KEYS = 2
# SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING (0 unused bits) }
P256_SPKI_PREFIX = bytes.fromhex("3059301306072a8648ce3d020106082a8648ce3d030107034200")
ID_EC_PUBLIC_KEY = bytes.fromhex("2a8648ce3d0201")
PRIME256V1 = bytes.fromhex("2a8648ce3d030107")
RSA = bytes.fromhex("2a864886f70d010101")
DSA = bytes.fromhex("2a8648ce380401")
OTHER_KEYS = {
    RSA: "an RSA key",
    bytes.fromhex("2a864886f70d01010a"): "an RSA-PSS key",
    bytes.fromhex("2b6570"): "an Ed25519 key",
    bytes.fromhex("2b6571"): "an Ed448 key",
    DSA: "a DSA key",
}
CURVES = {
    bytes.fromhex("2b81040022"): "secp384r1",
    bytes.fromhex("2b81040023"): "secp521r1",
    bytes.fromhex("2b8104000a"): "secp256k1",
    bytes.fromhex("2b2403030208010107"): "brainpoolP256r1",
}
# The curve y^2 = x^3 - 3x + b over the prime p.
P = 2**256 - 2**224 + 2**192 + 2**96 - 1
B = 0x5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B
TAKES = "the notifier takes NIST P-256 (prime256v1) public keys"


class BadKey(Exception):
    pass


def pem_blocks(text):
    """(label, DER) of each PEM block."""
    blocks = []
    for m in re.finditer(r"-----BEGIN ([A-Z0-9 ]+)-----\r?\n(.*?)-----END \1-----", text, re.S):
        body = m.group(2)
        # Headers of an encrypted traditional key come before a blank line.
        if "Proc-Type:" in body:
            blocks.append((m.group(1) + " (ENCRYPTED)", b""))
            continue
        try:
            blocks.append((m.group(1), base64.b64decode("".join(body.split()), validate=True)))
        # binascii.Error, or a ValueError for a character beyond ASCII.
        except ValueError:
            blocks.append((m.group(1), None))
    return blocks


def der_element(der, at):
    """(tag, start of content, end of content) of the DER element at at."""
    if at + 2 > len(der):
        raise ValueError
    tag, length = der[at], der[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(der[at:at + count], "big")
        at += count
    if at + length > len(der):
        raise ValueError
    return tag, at, at + length


def algorithm_at(der, at):
    """The algorithm OID and its parameters' bytes in the AlgorithmIdentifier
    at at: the content of an OID there, else their bytes as they are."""
    _, alg_start, alg_end = der_element(der, at)
    tag, oid_start, oid_end = der_element(der, alg_start)
    if tag != 0x06:
        raise ValueError
    params = der[oid_end:alg_end]
    if params[:1] == b"\x06":
        _, p_start, p_end = der_element(params, 0)
        params = params[p_start:p_end]
    return der[oid_start:oid_end], params


def algorithm_of(spki):
    """The algorithm OID and its parameters' bytes in a SubjectPublicKeyInfo."""
    _, start, _ = der_element(spki, 0)
    return algorithm_at(spki, start)


def private_key_algorithm(label, der):
    """The algorithm OID and parameters of an unencrypted private key block
    (PKCS#8, or the traditional RSA, DSA and EC forms); ValueError when they
    cannot be told."""
    if label == "RSA PRIVATE KEY":
        return RSA, b""
    if label == "DSA PRIVATE KEY":
        return DSA, b""
    if not der:
        raise ValueError
    _, start, end = der_element(der, 0)
    _, _, at = der_element(der, start)  # the version
    if label == "PRIVATE KEY":
        return algorithm_at(der, at)
    if label == "EC PRIVATE KEY":
        # The private key, then [0] the curve.
        while at < end:
            tag, content, at = der_element(der, at)
            if tag == 0xA0:
                tag, oid_start, oid_end = der_element(der, content)
                if tag != 0x06:
                    raise ValueError
                return ID_EC_PUBLIC_KEY, der[oid_start:oid_end]
    raise ValueError


def other_kind(oid, params):
    """What a key of that algorithm is, as a refusal names it, or None for P-256."""
    if oid in OTHER_KEYS:
        return OTHER_KEYS[oid]
    if oid == ID_EC_PUBLIC_KEY:
        return None if params == PRIME256V1 else "a key on another curve (%s)" % CURVES.get(params, "not P-256")
    return "a key that is not an elliptic-curve key"


def point_of(spki, path):
    """The public point, X then Y (64 bytes), of a P-256 SubjectPublicKeyInfo."""
    if not spki.startswith(P256_SPKI_PREFIX) or len(spki) != len(P256_SPKI_PREFIX) + 65:
        try:
            oid, params = algorithm_of(spki)
        except ValueError:
            raise BadKey("%s holds no public key that can be read: %s" % (path, TAKES))
        if oid in OTHER_KEYS:
            raise BadKey("%s is %s: %s only" % (path, OTHER_KEYS[oid], TAKES))
        if oid == ID_EC_PUBLIC_KEY and params == PRIME256V1:
            raise BadKey("%s holds its point compressed: write it out whole with "
                         "`openssl ec -pubin -in %s -pubout -conv_form uncompressed`" % (path, path))
        if oid == ID_EC_PUBLIC_KEY:
            raise BadKey("%s is a key on another curve (%s): %s only" % (path, CURVES.get(params, "not P-256"), TAKES))
        raise BadKey("%s is not an elliptic-curve key: %s only" % (path, TAKES))
    point = spki[len(P256_SPKI_PREFIX):]
    if point[0] != 4:
        raise BadKey("%s holds no valid P-256 point" % path)
    x, y = int.from_bytes(point[1:33], "big"), int.from_bytes(point[33:], "big")
    if x >= P or y >= P or (y * y - (x * x * x - 3 * x + B)) % P != 0:
        raise BadKey("%s holds a point that is not on the P-256 curve" % path)
    return point[1:]


def load(path):
    """(DER SubjectPublicKeyInfo, the point's 64 bytes) of a PEM public key file."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("ascii", errors="replace")
    except FileNotFoundError:
        raise BadKey("%s: no such file" % path)
    except OSError as e:
        raise BadKey("cannot read %s: %s" % (path, e.strerror))
    blocks = [(label, der) for label, der in pem_blocks(text) if label != "EC PARAMETERS"]
    if not blocks:
        raise BadKey("%s is not a PEM file: give the public key that `openssl pkey -in PRIVATE.pem -pubout` "
                     "writes" % path)
    for label, der in blocks:
        if "PRIVATE KEY" not in label:
            continue
        # Its public half is worth asking for only where it would be taken.
        try:
            kind = other_kind(*private_key_algorithm(label, der))
        except ValueError:
            kind = None
        if kind:
            raise BadKey("%s is the private half of %s: %s only" % (path, kind, TAKES))
        raise BadKey("%s is a private key, which is never built in: give its public half, "
                     "`openssl pkey -in %s -pubout -out PUBLIC.pem`" % (path, path))
    if len(blocks) != 1:
        raise BadKey("%s holds %d PEM blocks: give one public key" % (path, len(blocks)))
    label, der = blocks[0]
    if label == "RSA PUBLIC KEY":
        raise BadKey("%s is an RSA key: %s only" % (path, TAKES))
    if label != "PUBLIC KEY":
        raise BadKey("%s holds a %s, not a public key: %s" % (path, label.lower(), TAKES))
    if der is None:
        raise BadKey("%s is not valid PEM: its base64 is broken" % path)
    return der, point_of(der, path)


def fingerprint(spki):
    return hashlib.sha256(spki).hexdigest()


def load_all(paths):
    if len(paths) > MAX_KEYS:
        raise BadKey("at most two keys (the one in use and, while keys rotate, the next), not %d" % len(paths))
    keys = [(path,) + load(path) for path in paths]
    # The same key twice, under two names or one, is a slip while keys
    # rotate: the build would carry one key where the publisher meant two.
    if len(keys) == 2 and keys[0][1] == keys[1][1]:
        raise BadKey("%s and %s are the same key (%s): give the key in use and the next, two different keys"
                     % (keys[0][0], keys[1][0], fingerprint(keys[0][1])))
    return keys


def header(keys):
    lines = ["// Made by tools/manifest_keys.py when the build was configured: the keys",
             "// this build checks a manifest's signature with.",
             "#pragma once",
             '#include "update/ManifestPublicKey.h"',
             "",
             "constexpr int kManifestKeyCount = %d;" % len(keys),
             "constexpr ManifestPublicKey kManifestKeys[] = {"]
    for _, spki, point in keys:
        lines.append("    {{%s}," % ", ".join("0x%02x" % b for b in point))
        lines.append('     "%s"},' % fingerprint(spki))
    if not keys:
        lines.append("    {{}, \"\"},  // none: manifests are not checked")
    lines.append("};")
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    """Writes atomically, and only when the text changes, so that nothing
    is rebuilt for the same keys."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".manifest-keys.")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.chmod(temp, 0o644)
    os.replace(temp, path)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("check", "header") or (argv[1] == "header" and len(argv) < 3):
        print("usage: manifest_keys.py check KEY.pem... | header OUT.h [KEY.pem...]", file=sys.stderr)
        return 2
    try:
        if argv[1] == "check":
            for path, spki, _ in load_all(argv[2:]):
                print("%s  %s" % (fingerprint(spki), path))
        else:
            write_if_changed(argv[2], header(load_all(argv[3:])))
    except BadKey as e:
        print("manifest key: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
