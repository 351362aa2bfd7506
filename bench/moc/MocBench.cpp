// Loading a large model file (200 meshes, 50 000 points, 100 deformers) beside the floor: a
// plain copy of the same bytes in memory. The ratio shows what the reader costs beyond touching
// every byte once.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "puppet/core/Puppet.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/ModelLoader.h"
#include "puppet/core/util/UtDebug.h"

namespace {

constexpr int kMeshes = 200;
constexpr int kPointsPerMesh = 250;  // 50 000 points
constexpr int kRotations = 50;
// Must not exceed kRotations, because warp number w names rotation number w as its parent.
constexpr int kWarps = 50;
// Items pick their parameter by index modulo this value, so each parameter drives 20 meshes, 5
// rotations and 5 warps.
constexpr int kParams = 10;

// A log sink that discards its messages, which keeps runtime output out of the benchmark report.
void quiet(const char*, void*) {}

// Appends a JSON array of n numbers that repeat after 97 entries. With scale 0.01 and offset 1 it
// starts 1.000000, 1.010000, 1.020000. An n of zero gives an empty array.
void numbers(std::string& out, int n, float scale, float offset) {
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += std::to_string(offset + scale * float(i % 97));
    }
    out += ']';
}

// The text form of the large model: every item depends on one parameter with three pivots.
std::string largeModel() {
    std::string t = "{\"canvas\": [2048, 2048], \"params\": [";
    for (int p = 0; p < kParams; ++p) {
        // One operand has to be a std::string, since adding two plain character pointers does not
        // compile. The same pattern separates the items in the loops below.
        t += (p ? "," : "") + std::string("{\"id\": \"P") + std::to_string(p) +
             "\", \"min\": -30, \"max\": 30, \"default\": 0}";
    }
    t += "], \"parts\": [{\"id\": \"PART\", \"deformers\": [";
    // Item 13 gets parameter P3 with the pivots -30, 0 and 30. Three pivots mean three entries in
    // everything keyed to them: frames, grids, shapes, orders and opacities. Adding a pivot means
    // extending all of those too.
    auto pivots = [](int i) {
        return "\"pivots\": [{\"param\": \"P" + std::to_string(i % kParams) +
               "\", \"values\": [-30, 0, 30]}]";
    };
    // The rotations form one chain: R0 has no parent, R1 hangs from R0, and so on to R49. The
    // model is therefore deep as well as large.
    for (int r = 0; r < kRotations; ++r) {
        t += (r ? "," : "") + std::string("{\"id\": \"R") + std::to_string(r) +
             "\", \"type\": \"rotation\", \"parent\": " +
             (r ? "\"R" + std::to_string(r - 1) + "\"" : std::string("null")) + ", " + pivots(r) +
             ", \"frames\": [";
        for (int f = 0; f < 3; ++f) {
            t += (f ? "," : "") + std::string("{\"origin\": [10, 20], \"rotation\": ") +
                 std::to_string(f * 5) + "}";
        }
        t += "], \"opacities\": [1, 1, 1]}";
    }
    for (int w = 0; w < kWarps; ++w) {
        // The comma is unconditional because the warps continue the array that the rotations
        // began, so at least one rotation must exist.
        t += ",{\"id\": \"W" + std::to_string(w) + "\", \"type\": \"warp\", \"parent\": \"R" +
             std::to_string(w) + "\", \"cells\": [4, 4], " + pivots(w) + ", \"grids\": [";
        for (int g = 0; g < 3; ++g) {
            if (g) t += ',';
            // A grid of 4 by 4 cells has 5 * 5 = 25 points, hence 50 coordinates. Changing the
            // cells means changing this number.
            numbers(t, 50, 0.01f, float(g));
        }
        t += "], \"opacities\": [1, 1, 1]}";
    }
    t += "], \"meshes\": [";
    for (int m = 0; m < kMeshes; ++m) {
        t += (m ? "," : "") + std::string("{\"id\": \"M") + std::to_string(m) +
             "\", \"parent\": \"W" + std::to_string(m % kWarps) + "\", " + pivots(m) +
             ", \"texture\": 0, \"orders\": [" + std::to_string(400 + m) +
             ", 500, 600], \"opacities\": [1, 1, 1], \"indices\": [";
        // Each triangle joins three consecutive points: 0,1,2, then 1,2,3, up to 247,248,249. With
        // 250 points that makes 248 triangles, or 744 indices, none beyond the last point.
        for (int i = 0; i + 2 < kPointsPerMesh; ++i) {
            t += (i ? "," : "") + std::to_string(i) + "," + std::to_string(i + 1) + "," +
                 std::to_string(i + 2);
        }
        t += "], \"uvs\": ";
        numbers(t, 2 * kPointsPerMesh, 0.001f, 0);
        t += ", \"shapes\": [";
        for (int s = 0; s < 3; ++s) {
            if (s) t += ',';
            numbers(t, 2 * kPointsPerMesh, 0.01f, float(s));
        }
        t += "]}";
    }
    t += "]}]}";
    return t;
}

// Builds the file once by turning the text into a model and writing that model to bytes. The model
// is deleted afterwards, so just the bytes remain.
struct LargeFile {
    std::vector<uint8_t> bytes;
    LargeFile() {
        puppet::Puppet::init(nullptr);
        puppet::UtDebug::setSink(&quiet, nullptr);
        std::string text = largeModel();
        std::string error;
        puppet::ModelImpl* model =
            puppet::ModelText::fromJson(text.data(), int(text.size()), &error);
        // Without a model there are no bytes to measure, so the run stops here with the reader's
        // message.
        if (!model) {
            std::fprintf(stderr, "bench model refused: %s\n", error.c_str());
            std::abort();
        }
        bytes = puppet::ModelWriter::write(*model, 11);
        delete model;
    }
};

// Built on the first call and shared, so both benchmarks work on identical bytes. Each calls it
// before its loop, which keeps the building out of the timing.
const LargeFile& largeFile() {
    static LargeFile file;
    return file;
}

void BM_LoadLargeModel(benchmark::State& state) {
    const auto& bytes = largeFile().bytes;
    for (auto _ : state) {
        // Starts as null so that the delete below does nothing if a failed load leaves it unset.
        puppet::ModelImpl* model = nullptr;
        int code = puppet::ModelLoader::loadModel_exe(bytes.data(), int(bytes.size()), &model);
        if (code != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model);
        // Freeing the model is inside the timed loop, so the result covers loading and releasing
        // together.
        delete model;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadLargeModel)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes copied once in a tight loop.
void BM_CopyFileBytes(benchmark::State& state) {
    const auto& bytes = largeFile().bytes;
    // Allocated and zero-filled before timing, so the loop measures the copy and not the first
    // touch of new memory.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CopyFileBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
