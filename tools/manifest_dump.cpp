// What ParseManifest makes of each file, as one JSON line per file on stdout:
//   manifest-dump FILE...
// {"rooted": true, "result": true, "siteCount": N, "versionNumber": N, "displayVersion": S,
//  "sites": [{"name": S, "link": S}, ...]}
// "rooted" is false for a text the notifier takes for no manifest at all,
// whatever the reader makes of it (no <ORDER>).
// A text the reader refuses adds "refused": where and why it stopped
// ("line 3, at </VERSON>: an end tag that differs from its start tag").
// A file that cannot be read gives the line null, and exit code 1.
// The whole file is the text, zero bytes included. Strings map each byte to
// the code point of the same value, so the bytes survive exactly.
#include <cstdio>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "tools/JsonText.h"
#include "tools/ReadWholeFile.h"
#include "tools/ReadingStop.h"
#include "update/Manifest.h"

namespace {

std::string Json(const CString& text)
{
    return JsonText(text.str());
}

std::string Dump(const std::string& bytes)
{
    UpdateInfo info;
    ManifestReading reading;
    const CString text(bytes.data(), static_cast<int>(bytes.size()));
    bool result = ParseManifest(text, info, reading);
    std::string out = "{\"rooted\": ";
    out += HoldsManifestRoot(text) ? "true" : "false";
    out += ", \"result\": ";
    out += result ? "true" : "false";
    out += ", \"siteCount\": " + std::to_string(info.siteCount);
    out += ", \"versionNumber\": " + std::to_string(info.versionNumber);
    out += ", \"displayVersion\": " + Json(info.displayVersion);
    out += ", \"sites\": [";
    for (int i = 0; i < info.siteCount; ++i) {
        const DownloadSite site = info.sites[i];
        if (i)
            out += ", ";
        out += "{\"name\": " + Json(site.name) + ", \"link\": " + Json(site.link) + "}";
    }
    out += "]";
    if (!result)
        out += ", \"refused\": " + JsonText(DescribeReadingStop(WhereReadingStopped(reading)));
    out += "}\n";
    return out;
}

}  // namespace

const char kUsage[] = "usage: manifest-dump FILE...\n";
const char kHelp[] =
    "Prints what the notifier's reader makes of each manifest file, one JSON line a file;\n"
    "a text it refuses says where reading stopped. Bytes map to the code points of the\n"
    "same value. Exit 1 when a file cannot be read.\n";

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = 0;
    // One process for many files: a table of cases costs one start.
    for (int i = 1; i < argc; ++i) {
        std::string bytes;
        std::string out = "null\n";
        if (ReadWholeFile(argv[i], bytes)) {
            out = Dump(bytes);
        } else {
            std::fprintf(stderr, "manifest-dump: cannot read %s\n", argv[i]);
            status = 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return status;
}
