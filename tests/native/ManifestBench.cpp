// ParseManifest against a bare pugixml load of the same bytes: the reader's
// own work (copies, the cursor, the data slicing) should stay a small share.
#include <benchmark/benchmark.h>

#include <string>

#include <pugixml.hpp>

#include "update/Manifest.h"

namespace {

// Builds a manifest in one of two shapes. Up to 100 entries are indented, with a name and a link
// holding &amp; entities; beyond that each is compact, such as <URL><NAME/>7</URL>, so the large
// text weighs many small elements rather than long strings.
std::string Manifest(int urls)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\r\n<ORDER>\r\n"
                       "  <VERSION>\r\n    <INT>1210</INT>\r\n    <DISPLAY>Codec Pack 12.1</DISPLAY>\r\n  </VERSION>\r\n"
                       "  <SITE>\r\n";
    for (int i = 0; i < urls; ++i) {
        if (urls <= 100) {
            text += "    <URL>\r\n      <NAME>Download mirror number " + std::to_string(i) +
                    " (Europe, fast)</NAME>\r\n      <LINK>http://mirror" + std::to_string(i) +
                    ".zelmocodec.example/get.php?file=codec&amp;ver=12.1&amp;lang=en</LINK>\r\n    </URL>\r\n";
        } else {
            text += "<URL><NAME/>" + std::to_string(i) + "</URL>";
        }
    }
    text += "  </SITE>\r\n</ORDER>\r\n";
    return text;
}

const std::string& Small()
{
    // Built on the first call and kept, so both small benchmarks read the same bytes.
    static const std::string text = Manifest(100);
    return text;
}

const std::string& Large()
{
    static const std::string text = Manifest(100000);
    return text;
}

void ParseWithReader(benchmark::State& state, const std::string& bytes)
{
    // Made before the loop, so copying the bytes into the CString is not timed.
    CString text(bytes.data(), static_cast<int>(bytes.size()));
    for (auto _ : state) {
        // A fresh result each round, so no round starts from the sites of the one before; its
        // construction and destruction are part of the measured time.
        UpdateInfo info;
        bool result = ParseManifest(text, info);
        // Keeps the compiler from dropping a parse whose result nobody reads.
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(info.siteCount);
    }
    // Widened before multiplying, so the total over all iterations is computed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void ParseWithPugixml(benchmark::State& state, const std::string& bytes)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a private copy, so the shared text stays intact for the next round.
        // The encoding is given outright because the text declares euc-kr, and parse_minimal
        // leaves out optional work such as expanding entities.
        pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// A registered benchmark takes only the state, so each wrapper fixes one parser and one text.
void BM_Small_ParseManifest(benchmark::State& state) { ParseWithReader(state, Small()); }
void BM_Small_PugixmlLoad(benchmark::State& state) { ParseWithPugixml(state, Small()); }
void BM_Large_ParseManifest(benchmark::State& state) { ParseWithReader(state, Large()); }
void BM_Large_PugixmlLoad(benchmark::State& state) { ParseWithPugixml(state, Large()); }

}  // namespace

BENCHMARK(BM_Small_ParseManifest);
BENCHMARK(BM_Small_PugixmlLoad);
// Shown in milliseconds, since one round goes through 100,000 entries.
BENCHMARK(BM_Large_ParseManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_PugixmlLoad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
