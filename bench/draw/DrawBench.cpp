// Frame cost of the large model at 1024 × 1024 headless (Mesa llvmpipe): update alone (the
// baseline), update + draw, and update + draw with 10 clip sets (20 clipped meshes). Counters:
// GL calls and state changes per frame. The draw times include llvmpipe's rasterising on the
// CPU; bench/draw/measure.sh counts the instructions of our own code apart from the driver.
//
// Ratios to report: BM_UpdateDraw / BM_Update, BM_UpdateDraw10ClipSets / BM_UpdateDraw.

#include <benchmark/benchmark.h>

#include "GlRecorder.h"
#include "LargeScene.h"

namespace {

using namespace puppet;
using puppet::bench::LargeScene;

struct Runtime {
    Runtime() { Puppet::init(nullptr); }
};

LargeScene& scene(int clipSets) {
    static Runtime runtime;
    static LargeScene plain(0);
    static LargeScene clipped(10);
    return clipSets ? clipped : plain;
}

void countCalls(benchmark::State& state, LargeScene& s, int frame) {
    s.update(frame);
    puppet::test::GlRecorder gl;
    s.draw();
    glFinish();
    state.counters["gl_calls"] = gl.total();
    state.counters["gl_state"] = gl.kind(puppet::test::GlCall::State);
    state.counters["gl_draws"] = gl.count("glDrawElements");
    state.counters["gl_uniforms"] = gl.kind(puppet::test::GlCall::Uniform);
}

void BM_Update(benchmark::State& state) {
    LargeScene& s = scene(0);
    int frame = 0;
    for (auto _ : state) {
        s.update(++frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

void BM_UpdateDraw(benchmark::State& state) {
    LargeScene& s = scene(0);
    int frame = 0;
    for (auto _ : state) {
        s.update(++frame);
        s.draw();
        glFinish();
    }
    countCalls(state, s, ++frame);
}
BENCHMARK(BM_UpdateDraw)->Unit(benchmark::kMillisecond);

void BM_UpdateDraw10ClipSets(benchmark::State& state) {
    LargeScene& s = scene(10);
    int frame = 0;
    for (auto _ : state) {
        s.update(++frame);
        s.draw();
        glFinish();
    }
    countCalls(state, s, ++frame);
}
BENCHMARK(BM_UpdateDraw10ClipSets)->Unit(benchmark::kMillisecond);

}  // namespace
