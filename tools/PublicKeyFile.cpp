// Each rule and each reason follows tools/manifest_keys.py step by step, in
// its order: tests/e2e/test_manifest_keys.py holds both to one table of key
// files.
#include "tools/PublicKeyFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/P256Curve.h"
#include "tools/ReadWholeFile.h"
#include "update/EcdsaVerify.h"
#include "update/ManifestSignature.h"

namespace {

// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING (0 unused bits) }
const uint8_t kP256Prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                               0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
// An OID's content bytes, zero bytes included.
template <size_t N>
std::string Oid(const char (&bytes)[N])
{
    // N counts the literal's closing zero, hence N - 1. Taking the length from the array keeps an
    // OID with a zero byte inside whole, where a plain C string would end at it.
    return std::string(bytes, N - 1);
}

// These strings are built at start-up in the order they are written, and kOtherKeys copies kRsa
// and kDsa, so they have to stay above the tables.
const std::string kIdEcPublicKey = Oid("\x2a\x86\x48\xce\x3d\x02\x01");
const std::string kRsa = Oid("\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01");
const std::string kDsa = Oid("\x2a\x86\x48\xce\x38\x04\x01");
const std::string kPrime256v1 = Oid("\x2a\x86\x48\xce\x3d\x03\x01\x07");

struct Named {
    std::string oid;
    const char* name;
};
// Each name carries its article, because the refusals put it straight after "is" or "the private
// half of".
const Named kOtherKeys[] = {
    {kRsa, "an RSA key"},
    {Oid("\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0a"), "an RSA-PSS key"},
    {Oid("\x2b\x65\x70"), "an Ed25519 key"},
    {Oid("\x2b\x65\x71"), "an Ed448 key"},
    {kDsa, "a DSA key"},
};
// These names stand in brackets after "another curve"; a curve that has no row is called "not
// P-256" by the callers.
const Named kCurves[] = {
    {Oid("\x2b\x81\x04\x00\x22"), "secp384r1"},
    {Oid("\x2b\x81\x04\x00\x23"), "secp521r1"},
    {Oid("\x2b\x81\x04\x00\x0a"), "secp256k1"},
    {Oid("\x2b\x24\x03\x03\x02\x08\x01\x01\x07"), "brainpoolP256r1"},
};
const char kTakes[] = "the notifier takes NIST P-256 (prime256v1) public keys";

// Null when the table has no such OID; the callers choose the fallback words.
template <size_t N>
const char* NameOf(const Named (&table)[N], const std::string& oid)
{
    for (const Named& named : table)
        if (oid == named.oid)
            return named.name;
    return nullptr;
}

// What Python's str.split() takes for white space among ASCII characters.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
}

// Python's base64.b64decode(text, validate=True): the bits padding leaves
// over may be anything, and padding after a whole group is taken.
bool DecodePemBase64(const std::string& text, std::string& bytes)
{
    // Without this test the loop would take leading padding as padding after a whole group, and
    // "=" would decode to nothing.
    if (!text.empty() && text[0] == '=')
        return false;
    // groupAt is the place in the group of four characters, and held keeps the low bits of the
    // last character that no byte has taken yet.
    int groupAt = 0;
    int pads = 0;
    bool padding = false;
    unsigned held = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=') {
            padding = true;
            // Padding completes a group only after two or more characters, and then nothing may
            // follow it. For "QQ==" groupAt is 2: the first "=" makes 3, the second makes 4 and is
            // the last character, so the text is taken.
            if (groupAt >= 2 && groupAt + ++pads >= 4)
                return i + 1 == text.size();
            continue;
        }
        const int value = Base64Value(text[i]);
        if (value < 0 || padding)
            return false;
        pads = 0;
        // The second, third and fourth characters each finish a byte. In "QQ==" both values are
        // 16: the second gives 16 << 2 | 16 >> 4 = 65, the letter A, and leaves four bits held.
        if (groupAt > 0)
            bytes += static_cast<char>(held << (2 * groupAt) | value >> (6 - 2 * groupAt));
        held = value & ((1u << (6 - 2 * groupAt)) - 1);
        groupAt = (groupAt + 1) % 4;
    }
    // A text that stops inside a group is refused, as is a single character followed by padding.
    return groupAt == 0;
}

// An encrypted traditional key keeps readable true with der empty, since its body is never
// decoded.
struct PemBlock {
    std::string label;
    bool readable = true;  // the base64 decodes
    std::string der;
};

// The dash is not among them, so the scan in PemBlocks stops at the dashes that close the BEGIN
// line.
bool IsLabelCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// Each "-----BEGIN LABEL-----" line with its "-----END LABEL-----".
std::vector<PemBlock> PemBlocks(const std::string& text)
{
    const std::string begin = "-----BEGIN ";
    std::vector<PemBlock> blocks;
    size_t at = 0;
    while ((at = text.find(begin, at)) != std::string::npos) {
        const size_t labelAt = at + begin.size();
        size_t bodyAt = labelAt;
        while (bodyAt < text.size() && IsLabelCharacter(text[bodyAt]))
            ++bodyAt;
        const std::string label = text.substr(labelAt, bodyAt - labelAt);
        bool opened = !label.empty() && text.compare(bodyAt, 5, "-----") == 0;
        if (opened) {
            bodyAt += 5;
            if (bodyAt < text.size() && text[bodyAt] == '\r')
                ++bodyAt;
            // The line has to end right after its dashes, with LF or CRLF; a trailing space means
            // no block opens here. The increment leaves bodyAt on the first character of the body.
            opened = bodyAt < text.size() && text[bodyAt++] == '\n';
        }
        // The END line must repeat the label, so a block closed under another label does not
        // count.
        const std::string end = "-----END " + label + "-----";
        const size_t endAt = opened ? text.find(end, bodyAt) : std::string::npos;
        if (endAt == std::string::npos) {
            // One step past this marker is enough for find to move on, so a broken BEGIN line does
            // not hide a sound block after it.
            ++at;
            continue;
        }
        const std::string body = text.substr(bodyAt, endAt - bodyAt);
        // The search resumes behind the END line, so a BEGIN line inside a body starts no block of
        // its own.
        at = endAt + end.size();
        PemBlock block;
        block.label = label;
        // An encrypted traditional key has headers before its base64.
        if (body.find("Proc-Type:") != std::string::npos) {
            // The suffix keeps "PRIVATE KEY" in the label, so OnePublicKeyBlock still sees a
            // private key, while the exact comparisons in PrivateKeyAlgorithm no longer match.
            block.label += " (ENCRYPTED)";
        } else {
            std::string base64;
            for (char c : body)
                if (!IsSpace(c))
                    base64 += c;
            block.readable = DecodePemBase64(base64, block.der);
        }
        blocks.push_back(block);
    }
    return blocks;
}

// The DER element at at: its tag, and where its content starts and ends.
// A long-form length is taken with as many bytes as it says it has.
bool DerElement(const std::string& der, size_t at, uint8_t& tag, size_t& start, size_t& end)
{
    if (at + 2 > der.size())
        return false;
    tag = static_cast<uint8_t>(der[at]);
    uint64_t length = static_cast<uint8_t>(der[at + 1]);
    at += 2;
    // The high bit marks the long form, with the low seven bits counting the length bytes. For 82
    // 01 22 the count is 2 and the length goes from 1 to 1 << 8 | 0x22 = 290.
    if (length & 0x80) {
        const size_t count = length & 0x7F;
        if (count > der.size() - at)
            return false;
        length = 0;
        // Stopping once the length exceeds the whole text keeps the shift from overflowing; the
        // test below then refuses it.
        for (size_t i = 0; i < count && length <= der.size(); ++i)
            length = length << 8 | static_cast<uint8_t>(der[at + i]);
        at += count;
    }
    // Compared with what is left, not as at + length, so a huge length cannot wrap round.
    if (length > der.size() - at)
        return false;
    start = at;
    end = at + static_cast<size_t>(length);
    return true;
}

// The algorithm's OID in the AlgorithmIdentifier at at, and its parameters:
// the content of an OID there, else their bytes as they are.
bool AlgorithmAt(const std::string& der, size_t at, std::string& oid, std::string& parameters)
{
    uint8_t tag;
    size_t algorithmAt, algorithmEnd, oidAt, oidEnd;
    if (!DerElement(der, at, tag, algorithmAt, algorithmEnd) || !DerElement(der, algorithmAt, tag, oidAt, oidEnd) ||
        tag != 0x06)
        return false;
    oid = der.substr(oidAt, oidEnd - oidAt);
    parameters = oidEnd < algorithmEnd ? der.substr(oidEnd, algorithmEnd - oidEnd) : std::string();
    // Named-curve parameters are an OID, so they are reduced to its content and can be compared
    // with kPrime256v1 and kCurves. Other parameters keep their tag and length.
    if (!parameters.empty() && parameters[0] == 0x06) {
        size_t at, end;
        if (!DerElement(parameters, 0, tag, at, end))
            return false;
        parameters = parameters.substr(at, end - at);
    }
    return true;
}

// The first element inside the outer one is the AlgorithmIdentifier, so its place is where the
// outer content starts.
bool AlgorithmOf(const std::string& spki, std::string& oid, std::string& parameters)
{
    uint8_t tag;
    size_t keyAt, keyEnd;
    return DerElement(spki, 0, tag, keyAt, keyEnd) && AlgorithmAt(spki, keyAt, oid, parameters);
}

// The algorithm of an unencrypted private key block: PKCS#8, or the
// traditional RSA, DSA and EC forms.
bool PrivateKeyAlgorithm(const PemBlock& block, std::string& oid, std::string& parameters)
{
    parameters.clear();
    // For the traditional RSA and DSA forms the label settles the algorithm, so a body that does
    // not decode is still named.
    if (block.label == "RSA PRIVATE KEY") {
        oid = kRsa;
        return true;
    }
    if (block.label == "DSA PRIVATE KEY") {
        oid = kDsa;
        return true;
    }
    const std::string& der = block.der;
    uint8_t tag;
    size_t keyAt, keyEnd, versionAt, at;
    // Both remaining forms open with an outer element and a version. The second call leaves at
    // just past the version, where PKCS#8 has its AlgorithmIdentifier and the EC form its private
    // key.
    if (!block.readable || !DerElement(der, 0, tag, keyAt, keyEnd) || !DerElement(der, keyAt, tag, versionAt, at))
        return false;
    if (block.label == "PRIVATE KEY")
        return AlgorithmAt(der, at, oid, parameters);
    if (block.label != "EC PRIVATE KEY")
        return false;
    // The private key, then [0] the curve.
    while (at < keyEnd) {
        size_t content;
        // at goes in by value and comes back as the element's end, so each turn moves to the next
        // element.
        if (!DerElement(der, at, tag, content, at))
            return false;
        if (tag == 0xA0) {
            size_t oidAt, oidEnd;
            if (!DerElement(der, content, tag, oidAt, oidEnd) || tag != 0x06)
                return false;
            // The EC form states only its curve, so the algorithm is filled in here for OtherKind
            // to judge both forms alike.
            oid = kIdEcPublicKey;
            parameters = der.substr(oidAt, oidEnd - oidAt);
            return true;
        }
    }
    return false;
}

// What a key of that algorithm is, as a refusal names it; empty for P-256.
std::string OtherKind(const std::string& oid, const std::string& parameters)
{
    if (const char* other = NameOf(kOtherKeys, oid))
        return other;
    if (oid == kIdEcPublicKey) {
        // Empty means the curve is the right one, and OnePublicKeyBlock then asks for the public
        // half instead of naming another kind.
        if (parameters == kPrime256v1)
            return std::string();
        const char* curve = NameOf(kCurves, parameters);
        return std::string("a key on another curve (") + (curve ? curve : "not P-256") + ")";
    }
    return "a key that is not an elliptic-curve key";
}

// Why a SubjectPublicKeyInfo that is not a P-256 point written whole is refused.
std::string NotP256(const std::string& spki, const std::string& path)
{
    std::string oid, parameters;
    if (!AlgorithmOf(spki, oid, parameters))
        return path + " holds no public key that can be read: " + kTakes;
    // The algorithm is judged before the curve, as parameters name a curve only under
    // id-ecPublicKey.
    if (const char* other = NameOf(kOtherKeys, oid))
        return path + " is " + other + ": " + kTakes + " only";
    // The algorithm and curve are right here, but the bytes did not have the shape that
    // ReadPublicKeyFile wants. A compressed point takes 33 bytes instead of 65, so the whole is
    // shorter.
    if (oid == kIdEcPublicKey && parameters == kPrime256v1)
        return path + " holds its point compressed: write it out whole with `openssl ec -pubin -in " + path +
               " -pubout -conv_form uncompressed`";
    if (oid == kIdEcPublicKey) {
        const char* curve = NameOf(kCurves, parameters);
        return path + " is a key on another curve (" + (curve ? curve : "not P-256") + "): " + kTakes + " only";
    }
    return path + " is not an elliptic-curve key: " + kTakes + " only";
}

std::string Lower(std::string text)
{
    // Only ASCII letters change, so the result does not depend on the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The one PEM block of a public key file, or why there is none.
bool OnePublicKeyBlock(const std::string& text, const std::string& path, PemBlock& key, std::string& why)
{
    // A parameters block may stand before a key, as OpenSSL writes it for EC keys; left in, it
    // would count as a second block.
    std::vector<PemBlock> blocks;
    for (const PemBlock& block : PemBlocks(text))
        if (block.label != "EC PARAMETERS")
            blocks.push_back(block);
    if (blocks.empty()) {
        why = path + " is not a PEM file: give the public key that `openssl pkey -in PRIVATE.pem -pubout` writes";
        return false;
    }
    // Looked for before the count, so a file with a private key among several blocks is refused
    // for that key.
    for (const PemBlock& block : blocks)
        if (block.label.find("PRIVATE KEY") != std::string::npos) {
            // Its public half is worth asking for only where it would be taken.
            std::string oid, parameters, kind;
            // kind stays empty both for a P-256 key and for one whose algorithm cannot be read,
            // such as an encrypted key; both get the general private-key reason.
            if (PrivateKeyAlgorithm(block, oid, parameters))
                kind = OtherKind(oid, parameters);
            if (!kind.empty())
                why = path + " is the private half of " + kind + ": " + kTakes + " only";
            else
                why = path + " is a private key, which is never built in: give its public half, `openssl pkey -in " +
                      path + " -pubout -out PUBLIC.pem`";
            return false;
        }
    if (blocks.size() != 1) {
        why = path + " holds " + std::to_string(blocks.size()) + " PEM blocks: give one public key";
        return false;
    }
    key = blocks[0];
    // The label is judged before the base64, so a block of another type is named for what it is
    // even when its body is broken.
    if (key.label == "RSA PUBLIC KEY")
        why = path + " is an RSA key: " + kTakes + " only";
    else if (key.label != "PUBLIC KEY")
        why = path + " holds a " + Lower(key.label) + ", not a public key: " + kTakes;
    else if (!key.readable)
        why = path + " is not valid PEM: its base64 is broken";
    // The result rests on why alone, so why has to be empty when the caller passes it in.
    return why.empty();
}

}  // namespace

bool ReadPublicKeyFile(const char* path, ManifestPublicKey& key, std::string& why)
{
    std::string text;
    // Cleared so that the reason below cannot come from an earlier call's error.
    errno = 0;
    if (!ReadWholeFile(path, text)) {
        why = errno == ENOENT ? std::string(path) + ": no such file"
                              : "cannot read " + std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    PemBlock block;
    if (!OnePublicKeyBlock(text, path, block, why))
        return false;
    const std::string& spki = block.der;
    // A whole P-256 key has one exact shape: the 26 prefix bytes and a 65-byte point, 91 in all.
    // The size is tested first, so the reads further down stay inside the text.
    if (spki.size() != sizeof kP256Prefix + 65 || spki.compare(0, sizeof kP256Prefix,
                                                                reinterpret_cast<const char*>(kP256Prefix),
                                                                sizeof kP256Prefix) != 0) {
        why = NotP256(spki, path);
        return false;
    }
    // 0x04 marks a point written whole, with X and Y after it.
    if (spki[sizeof kP256Prefix] != 0x04) {
        why = std::string(path) + " holds no valid P-256 point";
        return false;
    }
    // key is filled before the curve test, so after a false return its content must not be used.
    std::memcpy(key.xy, spki.data() + sizeof kP256Prefix + 1, sizeof key.xy);
    // A right shape says nothing about the point itself; this also refuses coordinates that are
    // not below p.
    if (!IsOnP256Curve(key.xy)) {
        why = std::string(path) + " holds a point that is not on the P-256 curve";
        return false;
    }
    uint8_t digest[32];
    // The digest covers the whole DER structure, prefix included, not just the point.
    if (!Sha256(spki.data(), spki.size(), digest)) {
        why = std::string(path) + " cannot be hashed by the system's crypto";
        return false;
    }
    // Each call writes two digits and a zero, and the next call overwrites that zero. The last
    // one, at 62, leaves 64 digits with the zero at index 64.
    for (int i = 0; i < 32; ++i)
        std::snprintf(key.fingerprint + 2 * i, 3, "%02x", digest[i]);
    return true;
}
