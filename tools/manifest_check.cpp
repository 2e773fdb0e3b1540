// Checks an update manifest before it is published: prints what the notifier
// will show, then one line per problem; exit code 1 when there is one.
//   manifest-check FILE [--key PUBLIC.pem] [--preview PICTURE.png]
// It says whether the manifest is signed, and by which key. A build with
// keys checks the signature with its own keys, --key with the key given (a
// second --key for a key being rotated in); the manifest then shows only
// when one of them verifies it.
// It reads the manifest with the notifier's own reader and measures its text
// with the notifier's own font and drawing rules, in this machine's ANSI code
// page. --preview also writes a PNG of the window, drawn by the notifier's
// own window code.
// A command line it cannot follow, a key file the release would refuse (in
// the release's words) or a picture it cannot write is one line on stderr
// and exit code 2.
#include <windows.h>

#include <cstdio>
#include <string>

#include <vector>

#include "ManifestKeys.h"
#include "app/WindowPreview.h"
#include "tools/PngFile.h"
#include "tools/PublicKeyFile.h"
#include "tools/ReadWholeFile.h"
#include "ui/NotifierFace.h"
#include "ui/ShownText.h"
#include "update/Manifest.h"
#include "update/ManifestTrust.h"
#include "update/WebLink.h"

namespace {

// 214 + 20 x 43 = 1074: the highest window whose YES and NO fit a 1080-pixel screen.
const int kMaxSitesOnScreen = 43;
const int kMaxSitesRead = 100;

int CountOf(const std::string& text, const char* what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Non-ASCII text that is valid UTF-8 throughout: the notifier would show its
// bytes as code-page characters.
bool LooksLikeUtf8(const std::string& text)
{
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE)
        return false;  // UTF-16, which the reader converts
    bool multiByte = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (follow < 0 || (follow == 1 && c < 0xC2))
            return false;
        if (i + follow >= text.size() + (follow ? 0 : 1))
            return false;
        for (int k = 1; k <= follow; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        multiByte |= follow > 0;
        i += 1 + follow;
    }
    return multiByte;
}

class TextMeasure {
public:
    TextMeasure() : m_screen(::GetDC(nullptr)), m_dc(::CreateCompatibleDC(m_screen))
    {
        CreateLineFont(m_font, FW_NORMAL);
        m_old = ::SelectObject(m_dc, m_font.GetSafeHandle());
    }
    ~TextMeasure()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
        ::ReleaseDC(nullptr, m_screen);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // As the window draws the text with that format: "&&" counts as one "&",
    // a single "&" not at all.
    int Width(const CString& text, UINT format) const
    {
        RECT bounds = {};
        ::DrawTextA(m_dc, text, text.GetLength(), &bounds, format | DT_CALCRECT);
        return bounds.right - bounds.left;
    }

private:
    HDC m_screen;
    HDC m_dc;
    CFont m_font;
    HGDIOBJ m_old = nullptr;
};

std::string HiddenAmpersand(const std::string& what, const CString& text)
{
    bool hid = false;
    const CString shown = ShownText(text, &hid);
    if (!hid)
        return std::string();
    return what + " \"" + shown.str() +
           "\": a single \"&\" is hidden and underlines the character after it; write \"&&\" for one \"&\"";
}

struct Arguments {
    const char* manifest = nullptr;
    const char* preview = nullptr;
    std::vector<const char*> keys;
};

const char kUsage[] = "usage: manifest-check FILE [--key PUBLIC.pem] [--preview PICTURE.png]\n";

bool ParseArguments(int argc, char** argv, Arguments& args)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--preview") {
            if (i + 1 >= argc || args.preview) {
                std::fprintf(stderr, "manifest-check: --preview takes the name of one PNG file\n");
                return false;
            }
            args.preview = argv[++i];
        } else if (arg == "--key") {
            // The key in use and, while keys rotate, the next one.
            if (i + 1 >= argc || args.keys.size() == 2) {
                std::fprintf(stderr, "manifest-check: --key takes a PEM public key file, at most twice\n");
                return false;
            }
            args.keys.push_back(argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "manifest-check: unknown option %s\n", argv[i]);
            return false;
        } else {
            args.manifest = argv[i];
            ++files;
        }
    }
    if (files != 1) {
        std::fputs(kUsage, stderr);
        return false;
    }
    return true;
}

// The window as a user who has never answered meets it, drawn by the
// notifier's own window code.
bool WritePreview(const char* path, const UpdateInfo& info)
{
    WindowPicture picture;
    std::string why = "the window cannot be drawn";
    if (!DrawNotifierWindow(info, picture) ||
        !WritePngFile(path, picture.width, picture.height, picture.pixels, why)) {
        std::fprintf(stderr, "manifest-check: cannot write %s: %s\n", path, why.c_str());
        return false;
    }
    return true;
}

void PrintNoPreview(const Arguments& args)
{
    if (args.preview)
        std::printf("preview: none written, the notifier shows no window for this\n");
}

// The keys to check with: those given, else the build's own.
bool LoadKeys(const Arguments& args, std::vector<ManifestPublicKey>& keys)
{
    if (args.keys.empty()) {
        keys.assign(kManifestKeys, kManifestKeys + kManifestKeyCount);
        return true;
    }
    for (const char* path : args.keys) {
        ManifestPublicKey key;
        std::string why;
        if (!ReadPublicKeyFile(path, key, why)) {
            std::fprintf(stderr, "manifest-check: %s\n", why.c_str());
            return false;
        }
        keys.push_back(key);
    }
    return true;
}

std::string Fingerprints(const std::vector<ManifestPublicKey>& keys)
{
    std::string list;
    for (const ManifestPublicKey& key : keys)
        list += (list.empty() ? "" : ", ") + std::string(key.fingerprint);
    return list;
}

// The signature line; for a check with keys, why the notifier shows nothing
// (left empty when it shows the manifest).
std::string SignatureLine(const ManifestTrust& trust, const std::vector<ManifestPublicKey>& keys, std::string& refusal)
{
    const bool checking = !keys.empty();
    switch (trust.check) {
    case SignatureCheck::Verified:
        return "signature: verified with key " + std::string(keys[trust.key].fingerprint);
    case SignatureCheck::Failed:
        if (!checking)
            return "signature: ecdsa-p256-sha256, not checked: this build carries no key (give --key PUBLIC.pem)";
        refusal = "the signature does not verify with the key: the notifier shows nothing (sign the file as it is "
                  "served, with tools/manifest-sign)";
        return "signature: does not verify with key " + Fingerprints(keys);
    case SignatureCheck::None:
        break;
    }
    if (checking)
        refusal = "no signature (a last comment <!-- signature: ecdsa-p256-sha256 ... -->): a build with keys "
                  "shows nothing; sign it with tools/manifest-sign";
    return "signature: none";
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!ParseArguments(argc, argv, args))
        return 2;
    std::vector<ManifestPublicKey> keys;
    if (!LoadKeys(args, keys))
        return 2;
    std::string bytes;
    if (!ReadWholeFile(args.manifest, bytes)) {
        std::printf("problem: %s cannot be read\n", args.manifest);
        PrintNoPreview(args);
        return 1;
    }
    const ManifestTrust trust = CheckManifestSignature(bytes, keys.data(), static_cast<int>(keys.size()));
    std::string refusal;
    const std::string signatureLine = SignatureLine(trust, keys, refusal);
    // With keys the notifier reads only the part they signed.
    if (!keys.empty())
        bytes.resize(refusal.empty() ? trust.signedLength : 0);
    const CString text(bytes.data(), static_cast<int>(bytes.size()));
    UpdateInfo info;
    // The notifier takes a text without the root, or one its reader refuses,
    // for no answer.
    const bool rooted = text.Find("<ORDER>") >= 0;
    const bool read = rooted && ParseManifest(text, info);
    // Written before the report, so that a picture it cannot write ends the
    // run with nothing but that line.
    if (args.preview && read && !WritePreview(args.preview, info))
        return 2;

    std::printf("%s\n", signatureLine.c_str());
    if (!refusal.empty()) {
        std::printf("shows: nothing\n");
        PrintNoPreview(args);
        std::printf("problem: %s\n", refusal.c_str());
        return 1;
    }

    const CString line1 = CString("Zelmo RezuvIrad ") + info.displayVersion + " is released.";
    const TextMeasure measure;
    const int lineWidth = kLine1Rect.right - kLine1Rect.left;
    // The caption starts after the round box and its gap.
    const int captionWidth = kFirstSiteRect.right - kFirstSiteRect.left - ::GetSystemMetrics(SM_CXMENUCHECK) - 4;

    if (!read) {
        std::printf("shows: nothing\n");
        PrintNoPreview(args);
        std::printf("problem: %s\n", !rooted ? "no <ORDER>: the notifier takes this for no answer and shows nothing"
                                             : "the notifier's reader refuses this text (cut short, or a tag or "
                                               "comment not closed): the notifier takes it for no answer and "
                                               "shows nothing");
        return 1;
    }
    std::printf("version: %d\n", static_cast<int>(info.versionNumber));
    std::printf("line 1: %s\n", line1.GetString());
    std::printf("line 2: Would you like to download?\n");
    // Each link as the browser will get it; one it refuses as it stands.
    for (int i = 0; i < info.siteCount; ++i) {
        const CString opened = WebLinkToOpen(info.sites.links[i]);
        std::printf("site %d: %s -> %s\n", i + 1, info.sites.names[i].GetString(),
                    (opened.IsEmpty() ? info.sites.links[i] : opened).GetString());
    }
    std::printf("window: %d x %d\n", kNotifierWidth, kNotifierBaseHeight + kSiteRowHeight * info.siteCount);
    if (args.preview)
        std::printf("preview: %s\n", args.preview);

    int problems = 0;
    auto problem = [&problems](const std::string& what) {
        std::printf("problem: %s\n", what.c_str());
        ++problems;
    };
    if (info.versionNumber <= 0)
        problem("the version number is " + std::to_string(info.versionNumber) +
                " (no INT, or not above 0): every user who answered once is never asked again");
    for (int i = 0; i < info.siteCount; ++i) {
        if (WebLinkToOpen(info.sites.links[i]).IsEmpty())
            problem("site " + std::to_string(i + 1) +
                    ": the link is not an http:// or https:// link (or holds a control character); YES opens nothing");
        const std::string hidden = HiddenAmpersand("site " + std::to_string(i + 1) + ": the name shows as",
                                                   info.sites.names[i]);
        if (!hidden.empty())
            problem(hidden);
        const int width = measure.Width(info.sites.names[i], kSiteCaptionFormat);
        if (width > captionWidth)
            problem("site " + std::to_string(i + 1) + ": the name is " + std::to_string(width) +
                    " pixels wide; its radio button shows " + std::to_string(captionWidth));
    }
    const std::string hidden = HiddenAmpersand("line 1 shows as", line1);
    if (!hidden.empty())
        problem(hidden);
    const int width = measure.Width(line1, kLineTextFormat);
    if (width > lineWidth)
        problem("line 1 is " + std::to_string(width) + " pixels wide; its place holds " + std::to_string(lineWidth));
    if (info.siteCount > kMaxSitesOnScreen)
        problem(std::to_string(info.siteCount) + " sites make the window " +
                std::to_string(kNotifierBaseHeight + kSiteRowHeight * info.siteCount) +
                " pixels high: YES and NO fall off a 1080-pixel screen (43 sites at most)");
    if (CountOf(bytes, "<URL>") > kMaxSitesRead)
        problem(std::to_string(CountOf(bytes, "<URL>")) + " sites: the notifier shows the first 100 and drops the rest");
    if (LooksLikeUtf8(bytes))
        problem("the text is UTF-8; the notifier shows it in code page " + std::to_string(::GetACP()) +
                ", so its non-ASCII characters come out wrong");
    return problems ? 1 : 0;
}
