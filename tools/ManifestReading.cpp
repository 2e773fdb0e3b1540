/*
 * Turns a manifest's bytes into one line of JSON showing how the parser read them, and prints such
 * a line for each file in a list. UpdateInfo supplies the reported fields, ManifestReading the
 * reason when parsing fails. Manifest text goes through JsonText, which escapes line breaks, so an
 * object never spans two lines.
 */
#include "tools/ManifestReading.h"

#include <cstdio>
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

}  // namespace

std::string ManifestReadingJson(const std::string& bytes)
{
    UpdateInfo info;
    ManifestReading reading;
    const CString text(bytes.data(), static_cast<int>(bytes.size()));
    const bool result = ParseManifest(text, info, reading);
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
    // Present only when result is false; the fields above are written either way.
    if (!result)
        out += ", \"refused\": " + JsonText(DescribeReadingStop(WhereReadingStopped(reading)));
    return out + "}";
}

int PrintManifestReadings(const char* tool, int count, char* const* files)
{
#ifdef _WIN32
    // In text mode Windows would write each line feed as a carriage return and a line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status = 0;
    // One process for many files: a table of cases costs one start.
    for (int i = 0; i < count; ++i) {
        std::string bytes;
        // An unreadable file still prints null, so the nth output line belongs to the nth file.
        std::string out = "null";
        if (ReadWholeFile(files[i], bytes)) {
            out = ManifestReadingJson(bytes);
        } else {
            std::fprintf(stderr, "%s: cannot read %s\n", tool, files[i]);
            status = 1;
        }
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return status;
}
