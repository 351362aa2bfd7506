// Parse throughput of the runtime's JSON reader beside RapidJSON's DOM parser on the same
// generated 5 MB document (nested objects, arrays, numbers, strings).

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <random>
#include <string>

#include "puppet/core/Puppet.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/core/util/UtDebug.h"

namespace {

// A deterministic document shaped like model settings, motions and physics files, repeated.
const std::string& document() {
    // Built on first use and shared by both parsers. The fixed seed repeats the same document from
    // run to run, but the standard leaves the distributions' algorithms to the library, so another
    // standard library may produce different text.
    static const std::string doc = [] {
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> real(-1000.0, 1000.0);
        std::uniform_int_distribution<int> small(0, 100000);
        std::string out = "{\"entries\": [\n";
        char number[64];
        // The size is checked before each entry, so the document ends with the first entry that
        // reaches 5 * 1024 * 1024 = 5 242 880 bytes and is slightly larger than that.
        for (int i = 0; out.size() < 5 * 1024 * 1024; ++i) {
            if (i) out += ",\n";
            out += "  {\"id\": " + std::to_string(i) + ", \"name\": \"PARAM_ENTRY_" +
                   std::to_string(small(rng)) + "\", \"file\": \"motions/idle_0" +
                   std::to_string(i % 10) + ".mtn\",\n   \"values\": [";
            for (int k = 0; k < 12; ++k) {
                std::snprintf(number, sizeof(number), "%s%.6g", k ? ", " : "", real(rng));
                out += number;
            }
            // Adds an exponent, a boolean, a null and string escapes, so the parsers also leave
            // their plain number and string paths. The text value decodes to quotes, one backslash
            // and a real tab.
            out +=
                "],\n   \"layout\": {\"center_x\": 0.5, \"y\": -1.25e-2, \"width\": 2.0, "
                "\"visible\": true, \"parent\": null},\n   \"hit\": [{\"name\": \"head\", "
                "\"id\": \"D_REF.HEAD\"}, {\"name\": \"body\", \"id\": \"D_REF.BODY\"}],\n"
                "   \"text\": \"line with \\\"quotes\\\" and \\\\ a tab\\t here\"}";
        }
        out += "\n]}\n";
        return out;
    }();
    return doc;
}

void quiet(const char*, void*) {}

void BM_PuppetJson(benchmark::State& state) {
    // Set before init so that messages from the start-up are dropped too.
    puppet::UtDebug::setSink(quiet, nullptr);
    puppet::Puppet::init(nullptr);
    const std::string& doc = document();
    for (auto _ : state) {
        puppet::Json* json =
            puppet::Json::parseFromBytes(doc.data(), static_cast<int>(doc.size()), 0);
        // A failure can show as a null result or as an object carrying an error message, so both
        // are checked. Deleting null afterwards is harmless.
        if (!json || json->getErrorMessage()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(json);
        // Releasing the tree is timed, as it is for RapidJSON, whose document is destroyed at the
        // end of each iteration.
        delete json;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
    puppet::Puppet::dispose();
}
BENCHMARK(BM_PuppetJson)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // A new document per iteration starts with no memory kept from the last parse, which
        // matches the other reader's fresh tree.
        rapidjson::Document d;
        // This form of Parse leaves its input unmodified, unlike in-situ parsing, so the shared
        // text can be read again by the next iteration.
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);

}  // namespace
