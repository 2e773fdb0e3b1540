// The kit's judge: what the notifier makes of an update manifest, from the
// notifier's own reader, signature check, font and window code, answered to
// the publisher's tools (tools/manifest-check, tools/manifest-sign,
// tools/server-check) as JSON. They read the key files and choose where a
// picture may go; this program takes what they decided.
//   manifest-check FILE [--key POINT:FINGERPRINT]... [--codepage N] [--preview PICTURE.png]
//     {"lines": [...], "problems": [...], "preview": B}: what the notifier
//     will show, then each thing that will go wrong; exit 1 when there is
//     one. Texts are Unicode, converted from the code page the check reads in.
//     --key is a P-256 key as a build compiles it in (ManifestPublicKey.h): its
//     point, X then Y, and its fingerprint, in hex; twice while keys rotate.
//     Without it a build with keys checks with its own.
//     --preview writes the window the notifier shows as a PNG into that file,
//     which must be there (the tool made it); "preview" says whether it did.
//   manifest-check --reading FILE...
//     One JSON line a file: what the reader makes of it (ManifestReading.h).
// It reads and measures as a Windows whose ANSI code page is N (1252 unless
// --codepage says otherwise) does. A command line it cannot follow, a
// manifest it cannot read or a picture it cannot write is one line on stderr
// and exit code 2.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ManifestKeys.h"
#include "app/WindowPreview.h"
#include "tools/JsonText.h"
#include "tools/LinkedFonts.h"
#include "tools/ManifestReading.h"
#include "tools/PngFile.h"
#include "tools/ReadWholeFile.h"
#include "tools/ReadingStop.h"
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
    // A byte-order mark shows nowhere: the reader starts at the first "<".
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (size_t i = start; i < text.size();) {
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
    explicit TextMeasure(UINT codePage)
        : m_codePage(codePage), m_screen(::GetDC(nullptr)), m_dc(::CreateCompatibleDC(m_screen))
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
    // a single "&" not at all. In this Windows' own code page the window's
    // call itself; in another, the characters that code page gives.
    int Width(const CString& text, UINT format) const
    {
        RECT bounds = {};
        if (m_codePage == ::GetACP()) {
            ::DrawTextA(m_dc, text, text.GetLength(), &bounds, format | DT_CALCRECT);
        } else {
            const std::wstring wide = TextInCodePage(text, m_codePage);
            ::DrawTextW(m_dc, wide.c_str(), static_cast<int>(wide.size()), &bounds, format | DT_CALCRECT);
        }
        return bounds.right - bounds.left;
    }

private:
    UINT m_codePage;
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
    std::vector<ManifestPublicKey> keys;
    UINT codePage = 1252;  // the code page the notifier meets most
    LCID locale = 0x0409;  // a locale whose code page it is
    int readingFrom = 0;   // with --reading, the first file's index
    bool help = false;
};

const char kUsage[] =
    "usage: manifest-check FILE [--key POINT:FINGERPRINT]... [--codepage N] [--preview PICTURE.png]\n"
    "       manifest-check --reading FILE...\n";
const char kHelp[] =
    "The judge behind tools/manifest-check, tools/manifest-sign and tools/server-check, which\n"
    "read the key files and choose where a picture goes: run those. It answers in JSON.\n";

// A key as the tools' key reader passes it on: the hex of its point, ":",
// the hex of its fingerprint.
bool ParseKey(const std::string& text, ManifestPublicKey& key)
{
    const char* const hex = "0123456789abcdef";
    const size_t pointDigits = 2 * sizeof key.xy;
    const size_t fingerprintDigits = sizeof key.fingerprint - 1;
    if (text.size() != pointDigits + 1 + fingerprintDigits || text.find_first_not_of(hex) != pointDigits ||
        text[pointDigits] != ':' || text.find_first_not_of(hex, pointDigits + 1) != std::string::npos)
        return false;
    for (size_t i = 0; i < sizeof key.xy; ++i)
        key.xy[i] = static_cast<unsigned char>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    text.copy(key.fingerprint, fingerprintDigits, pointDigits + 1);
    key.fingerprint[fingerprintDigits] = '\0';
    return true;
}

// The ANSI code pages of Windows, each with a locale that has it, so that the
// reader, which reads in the thread's code page, reads in it.
struct AnsiCodePage {
    UINT codePage;
    LCID locale;
};
const AnsiCodePage kAnsiCodePages[] = {
    {874, 0x041E},  {932, 0x0411},  {936, 0x0804},  {949, 0x0412},  {950, 0x0404},
    {1250, 0x0415}, {1251, 0x0419}, {1252, 0x0409}, {1253, 0x0408}, {1254, 0x041F},
    {1255, 0x040D}, {1256, 0x0401}, {1257, 0x0426}, {1258, 0x042A},
};

const AnsiCodePage* FindAnsiCodePage(const std::string& number)
{
    for (const AnsiCodePage& page : kAnsiCodePages) {
        if (number == std::to_string(page.codePage))
            return ::IsValidCodePage(page.codePage) ? &page : nullptr;
    }
    return nullptr;
}

bool ParseArguments(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            args.help = true;
            return true;
        }
    }
    if (argc >= 3 && std::string(argv[1]) == "--reading") {
        args.readingFrom = 2;
        return true;
    }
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
            ManifestPublicKey key = {};
            if (i + 1 >= argc || args.keys.size() == 2 || !ParseKey(argv[i + 1], key)) {
                std::fprintf(stderr, "manifest-check: --key takes a key's point and fingerprint in hex, at most "
                                     "twice; tools/manifest-check --key reads a key file\n");
                return false;
            }
            args.keys.push_back(key);
            ++i;
        } else if (arg == "--codepage") {
            const AnsiCodePage* page = i + 1 < argc ? FindAnsiCodePage(argv[i + 1]) : nullptr;
            if (!page) {
                std::fprintf(stderr, "manifest-check: --codepage takes a Windows ANSI code page that this Windows "
                                     "has: 874, 932, 936, 949, 950 or 1250 to 1258\n");
                return false;
            }
            args.codePage = page->codePage;
            args.locale = page->locale;
            ++i;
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

bool IsFolder(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The window as a user who has never answered meets it, drawn by the
// notifier's own window code.
bool WritePreview(const char* path, const UpdateInfo& info, UINT codePage)
{
    WindowPicture picture;
    std::string why = "the window cannot be drawn";
    if (!DrawNotifierWindow(info, picture, codePage) ||
        !WritePngFile(path, picture.width, picture.height, picture.pixels, why)) {
        std::fprintf(stderr, "manifest-check: cannot write the preview: %s\n", why.c_str());
        return false;
    }
    return true;
}

// What a run says: the report's lines, then a line for each problem, as one
// JSON object whose texts are Unicode, converted from the code page the
// check reads in, so that another program shows them in its own encoding.
class Report {
public:
    explicit Report(UINT codePage) : m_codePage(codePage) {}

    void Line(const std::string& text) { m_lines.push_back(text); }
    void Problem(const std::string& text) { m_problems.push_back(text); }

    // The exit code: 1 when there is a problem.
    int Print(bool previewWritten) const
    {
        std::printf("{\"lines\": %s, \"problems\": %s, \"preview\": %s}\n", List(m_lines).c_str(),
                    List(m_problems).c_str(), previewWritten ? "true" : "false");
        return m_problems.empty() ? 0 : 1;
    }

private:
    std::string List(const std::vector<std::string>& texts) const
    {
        std::string list = "[";
        for (const std::string& text : texts) {
            if (list.size() > 1)
                list += ", ";
            list += JsonText(TextInCodePage(CString(text.data(), static_cast<int>(text.size())), m_codePage));
        }
        return list + "]";
    }

    UINT m_codePage;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_problems;
};

// A text as the window shows it: "&&" as one "&", a single "&" hidden; where
// that differs from what the manifest wrote, the written form after it.
std::string AsShown(const CString& text)
{
    const CString shown = ShownText(text);
    if (shown.str() == text.str())
        return text.str();
    return shown.str() + " (written \"" + text.str() + "\")";
}

// The keys to check with: those given, else the build's own.
std::vector<ManifestPublicKey> KeysToCheckWith(const Arguments& args)
{
    if (!args.keys.empty())
        return args.keys;
    return std::vector<ManifestPublicKey>(kManifestKeys, kManifestKeys + kManifestKeyCount);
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

// Whether the INT's data is a whole decimal number as written, and whether
// the reader can hold it. White space around it and a sign are left alone:
// they give the same number.
struct VersionDigits {
    bool whole = true;
    bool beyond = false;
    std::string digits;
};

VersionDigits ReadVersionDigits(const std::string& data)
{
    // The white space that the reader's rules skip before the number.
    const char* const blank = " \t\r\n\v\f";
    VersionDigits read;
    const size_t begin = data.find_first_not_of(blank);
    if (begin == std::string::npos)
        return read;  // empty: the version-number line says what that gives
    size_t at = begin;
    const bool negative = data[at] == '-';
    if (data[at] == '+' || data[at] == '-')
        ++at;
    const size_t first = at;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9')
        ++at;
    read.digits = data.substr(first, at - first);
    read.whole = !read.digits.empty() && data.find_last_not_of(blank) < at;
    const std::string significant = read.digits.substr(std::min(read.digits.find_first_not_of('0'), read.digits.size()));
    const std::string limit = negative ? "2147483648" : "2147483647";
    read.beyond = significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit);
    return read;
}

// A shown text whose bytes are not all ASCII: what it shows depends on the
// user's code page.
bool HoldsNonAscii(const CString& text)
{
    for (char c : text.str())
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::string CodePageProblem(const std::string& what, UINT codePage)
{
    return what + " holds bytes outside ASCII, which the notifier shows in each user's own ANSI code page: as "
                  "printed here in code page " + std::to_string(codePage) +
           ", as other characters in another (check each with --codepage N)";
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!ParseArguments(argc, argv, args))
        return 2;
    if (args.help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.readingFrom)
        return PrintManifestReadings("manifest-check", argc - args.readingFrom, argv + args.readingFrom);
    // Drawn with the fonts such a Windows links, in a run that has them.
    int linkedRun = 0;
    if (args.preview && RanWithLinkedFonts(args.codePage, linkedRun))
        return linkedRun;
    // Read as the notifier reads on a Windows with that code page: its reader
    // takes lead bytes and converts UTF-16 in the thread's code page.
    ::SetThreadLocale(args.locale);
    const std::vector<ManifestPublicKey> keys = KeysToCheckWith(args);
    std::string bytes;
    errno = 0;
    if (IsFolder(args.manifest)) {
        std::fprintf(stderr, "manifest-check: cannot read %s: it is a folder, not a manifest\n", args.manifest);
        return 2;
    }
    if (!ReadWholeFile(args.manifest, bytes)) {
        std::fprintf(stderr, "manifest-check: cannot read %s: %s\n", args.manifest,
                     errno ? std::strerror(errno) : "a read failed");
        return 2;
    }
    const ManifestTrust trust = CheckManifestSignature(bytes, keys.data(), static_cast<int>(keys.size()));
    std::string refusal;
    const std::string signatureLine = SignatureLine(trust, keys, refusal);
    // With keys the notifier reads only the part they signed.
    if (!keys.empty())
        bytes.resize(refusal.empty() ? trust.signedLength : 0);
    const CString text(bytes.data(), static_cast<int>(bytes.size()));
    UpdateInfo info;
    ManifestReading reading;
    // The notifier takes a text without the root, or one its reader refuses,
    // for no answer.
    const bool rooted = HoldsManifestRoot(text);
    const bool read = rooted && ParseManifest(text, info, reading);
    // Written before the report, so that a picture it cannot write ends the
    // run with nothing but that line.
    const bool previewWritten = args.preview && read;
    if (previewWritten && !WritePreview(args.preview, info, args.codePage))
        return 2;

    Report report(args.codePage);
    report.Line(signatureLine);
    if (!refusal.empty()) {
        report.Line("shows: nothing");
        report.Problem(refusal);
        return report.Print(previewWritten);
    }

    const CString line1 = CString("Zelmo RezuvIrad ") + info.displayVersion + " is released.";
    const TextMeasure measure(args.codePage);
    const int lineWidth = kLine1Rect.right - kLine1Rect.left;
    // The caption starts after the round box and its gap.
    const int captionWidth = kFirstSiteRect.right - kFirstSiteRect.left - ::GetSystemMetrics(SM_CXMENUCHECK) - 4;

    if (!read) {
        report.Line("shows: nothing");
        if (!rooted)
            report.Problem("no <ORDER>: the notifier takes this for no answer and shows nothing");
        else
            report.Problem("the notifier's reader refuses this text (" +
                           DescribeReadingStop(WhereReadingStopped(reading)) +
                           "): the notifier takes it for no answer and shows nothing");
        return report.Print(previewWritten);
    }
    report.Line("version: " + std::to_string(info.versionNumber));
    report.Line("line 1: " + AsShown(line1));
    report.Line("line 2: Would you like to download?");
    // Each link as the browser will get it; one it refuses as it stands.
    for (int i = 0; i < info.siteCount; ++i) {
        const CString opened = WebLinkToOpen(info.sites.links[i]);
        report.Line("site " + std::to_string(i + 1) + ": " + AsShown(info.sites.names[i]) + " -> " +
                    (!reading.linkFound[i] ? std::string("(no <LINK>)")
                                           : (opened.IsEmpty() ? info.sites.links[i] : opened).str()));
    }
    report.Line("window: " + std::to_string(kNotifierWidth) + " x " +
                std::to_string(kNotifierBaseHeight + kSiteRowHeight * info.siteCount));

    auto problem = [&report](const std::string& what) { report.Problem(what); };
    const VersionDigits digits = ReadVersionDigits(reading.intData.str());
    if (reading.intFound && !digits.whole)
        problem("the version number \"" + reading.intData.str() + "\" is not a whole decimal number: the notifier "
                "reads it as " + std::to_string(info.versionNumber) + " (the digits before the first other character)");
    if (reading.intFound && digits.beyond)
        problem("the version number " + digits.digits + " is beyond what the notifier holds: it reads " +
                std::to_string(info.versionNumber) + ", and a user who answers it is never offered a later version");
    if (info.versionNumber <= 0)
        problem("the version number is " + std::to_string(info.versionNumber) +
                " (no INT, or not above 0): every user who answered once is never asked again");
    if (info.siteCount == 0)
        problem(std::string(reading.siteFound ? "no <URL> in <SITE>" : "no <SITE> after <VERSION>") +
                ": the window lists no download site, and YES opens nothing");
    const bool utf8 = LooksLikeUtf8(bytes);
    for (int i = 0; i < info.siteCount; ++i) {
        const std::string site = "site " + std::to_string(i + 1);
        if (!reading.nameFound[i])
            problem(site + " has no <NAME>: its radio button shows no name");
        if (!reading.linkFound[i])
            problem(site + " has no <LINK> after its <NAME>: YES takes the name for the link");
        else if (WebLinkToOpen(info.sites.links[i]).IsEmpty())
            problem(site + ": the link is not an http:// or https:// link (or holds a control character); YES opens nothing");
        const std::string hidden = HiddenAmpersand(site + ": the name shows as", info.sites.names[i]);
        if (!hidden.empty())
            problem(hidden);
        const int width = measure.Width(info.sites.names[i], kSiteCaptionFormat);
        if (width > captionWidth)
            problem(site + ": the name is " + std::to_string(width) + " pixels wide; its radio button shows " +
                    std::to_string(captionWidth));
        if (!utf8 && HoldsNonAscii(info.sites.names[i]))
            problem(CodePageProblem(site + ": the name", args.codePage));
    }
    const std::string hidden = HiddenAmpersand("line 1 shows as", line1);
    if (!hidden.empty())
        problem(hidden);
    const int width = measure.Width(line1, kLineTextFormat);
    if (width > lineWidth)
        problem("line 1 is " + std::to_string(width) + " pixels wide; its place holds " + std::to_string(lineWidth));
    if (!utf8 && HoldsNonAscii(line1))
        problem(CodePageProblem("line 1", args.codePage));
    if (info.siteCount > kMaxSitesOnScreen)
        problem(std::to_string(info.siteCount) + " sites make the window " +
                std::to_string(kNotifierBaseHeight + kSiteRowHeight * info.siteCount) +
                " pixels high: YES and NO fall off a 1080-pixel screen (43 sites at most)");
    if (CountOf(bytes, "<URL>") > kMaxSitesRead)
        problem(std::to_string(CountOf(bytes, "<URL>")) + " sites: the notifier shows the first 100 and drops the rest");
    if (utf8)
        problem("the text is UTF-8; the notifier shows it in code page " + std::to_string(args.codePage) +
                ", so its non-ASCII characters come out wrong");
    return report.Print(previewWritten);
}
