"""An Authenticode signature judged by what does not change between
osslsigncode's versions: its exit status, and the RFC 3161 time stamp read
from the signature's own bytes and verified by openssl."""
import datetime
import os
import re
import struct
import subprocess
import sys

from . import paths

sys.path.insert(0, os.path.join(paths.REPO, "tools"))
from manifest_keys import der_element  # noqa: E402

# Microsoft's attribute for an RFC 3161 countersignature: 1.3.6.1.4.1.311.3.3.1.
RFC3161_COUNTERSIGNATURE = bytes.fromhex("060a2b060104018237030301")
SEQUENCE, SET, OCTET_STRING, GENERALIZED_TIME = 0x30, 0x31, 0x04, 0x18
CONTEXT_0, CONTEXT_1 = 0xA0, 0xA1


def osslsigncode_version():
    out = subprocess.run(["osslsigncode", "--version"], capture_output=True, text=True)
    m = re.search(r"osslsigncode (\d+)\.(\d+)", out.stdout + out.stderr)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


def verify(ca, path):
    """osslsigncode's verdict on a signed file against the CA: its exit
    status, and what it said (for a failure's message)."""
    env = dict(os.environ)
    # osslsigncode 2.5 takes the time stamp's UTC time for local time, so
    # east of Greenwich a minutes-old time-stamping certificate is not yet valid.
    if osslsigncode_version() < (2, 9):
        env["TZ"] = "UTC"
    out = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-TSA-CAfile", ca, "-in", path],
                         capture_output=True, timeout=60, env=env)
    return out.returncode, out.stdout.decode(errors="replace") + out.stderr.decode(errors="replace")


def _children(data, start, end):
    at = start
    while at < end:
        tag, begin, stop = der_element(data, at)
        yield tag, at, begin, stop
        at = stop


def _child(data, parent, tag, nth=0):
    """The content bounds of parent's nth child with that tag."""
    found = [(b, e) for t, _, b, e in _children(data, *parent) if t == tag]
    return found[nth]


def _signed_data(data, content_info):
    """SignedData's content bounds inside a ContentInfo's."""
    return _child(data, _child(data, content_info, CONTEXT_0), SEQUENCE)


def time_stamp(signature):
    """From a PKCS#7 Authenticode signature (DER, padding after it allowed): the signer's signature
    value and the whole RFC 3161 token that countersigns it, or None for
    the token when there is none."""
    signed = _signed_data(signature, der_element(signature, 0)[1:])
    # digestAlgorithms is a SET too: signerInfos is the last one.
    signer = _child(signature, _child(signature, signed, SET, -1), SEQUENCE)
    value = signature[slice(*_child(signature, signer, OCTET_STRING))]
    token = None
    for tag, _, begin, end in _children(signature, *signer):
        if tag != CONTEXT_1:
            continue
        for _, _, abegin, aend in _children(signature, begin, end):
            if signature[abegin:abegin + len(RFC3161_COUNTERSIGNATURE)] == RFC3161_COUNTERSIGNATURE:
                values = _child(signature, (abegin, aend), SET)
                _, at, _, stop = next(_children(signature, *values))
                token = signature[at:stop]
    return value, token


def token_time(token):
    """The genTime of an RFC 3161 token, in UTC."""
    signed = _signed_data(token, der_element(token, 0)[1:])
    content = _child(token, _child(token, _child(token, signed, SEQUENCE), CONTEXT_0), OCTET_STRING)
    info = _child(token, content, SEQUENCE)
    when = token[slice(*_child(token, info, GENERALIZED_TIME))].decode()
    return datetime.datetime.strptime(when[:14], "%Y%m%d%H%M%S").replace(tzinfo=datetime.timezone.utc)


def pe_signature(data):
    """The PKCS#7 signature (DER) in a PE file's certificate table."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    # The security directory, the fifth, holds a file offset, not an address.
    at, size = struct.unpack_from("<II", data, directories + 4 * 8)
    assert size, "no signature"
    # WIN_CERTIFICATE: length, revision, type, then the signature.
    length, = struct.unpack_from("<I", data, at)
    return data[at + 8:at + length]


def countersigned_at(ca, path, work):
    """When the RFC 3161 time stamp on a signed file was made, once openssl
    has verified it against the CA over that file's own signature value;
    None when the file carries no time stamp. A time stamp that fails to
    verify raises AssertionError with openssl's words."""
    with open(path, "rb") as f:
        value, token = time_stamp(pe_signature(f.read()))
    if token is None:
        return None
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "token.der"), "wb") as f:
        f.write(token)
    with open(os.path.join(work, "value.bin"), "wb") as f:
        f.write(value)
    out = subprocess.run(["openssl", "ts", "-verify", "-token_in", "-in", os.path.join(work, "token.der"),
                          "-data", os.path.join(work, "value.bin"), "-CAfile", ca], capture_output=True, timeout=60)
    assert out.returncode == 0, (out.stdout + out.stderr).decode(errors="replace")
    return token_time(token)
