// Label rendering and particle updates, each beside a baseline measured in the same run:
//   label: copying the finished bitmap once (the least any redraw costs);
//   particles: bare position integration of the same number of particles.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Renderer.h"
#include "engine/particles/ParticleQuads.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/text/TextRenderer.h"

namespace {

// 40 Japanese characters.
const std::string kText =
    "キラルのめざまし時計へようこそ。きょうもいっしょにがんばろうね、おやすみなさい！";

// One renderer serves every label benchmark and stays alive until the process ends. Its glyph
// cache therefore carries over from one benchmark to the next, so each benchmark has to put the
// cache into the state it wants to measure.
stage::TextRenderer& renderer() {
    static auto* r = new stage::TextRenderer(stage::FontResolver(
        KIRARU_ASSET_DIR,
        stage::FontTable::load(std::string(KIRARU_SOURCE_DIR) + "/content/fonts/fonts.tsv")));
    return *r;
}

// The label benchmarks and the copy baseline share this style. A changed size, outline or shadow
// alters the bitmap for all of them, so their times stay comparable with each other but not with
// earlier results.
stage::TextStyle labelStyle() {
    stage::TextStyle s;
    s.font = "fonts/JKG-M_3.ttf";
    s.size = 50;
    s.outlineWidth = 6;
    s.outlineColor = {89, 42, 30, 255};
    s.shadow = true;
    s.shadowColor = {0, 0, 0, 50};
    s.shadowOffsetX = 4;
    s.shadowOffsetY = -4;
    s.letterSpacing = 3;
    return s;
}

// The cold case. Clearing the cache happens inside the timed loop, so its cost is counted together
// with the rendering.
void BM_Label40_FirstRender(benchmark::State& state) {
    const stage::TextStyle style = labelStyle();
    for (auto _ : state) {
        renderer().clearGlyphCache();  // every glyph and outline rasterised anew
        stage::TextBitmap b = renderer().render(kText, style);
        benchmark::DoNotOptimize(b.pixels.data());
    }
}
BENCHMARK(BM_Label40_FirstRender)->Unit(benchmark::kMicrosecond);

void BM_Label40_NewTextCachedGlyphs(benchmark::State& state) {
    const stage::TextStyle style = labelStyle();
    // An untimed render fills the glyph cache first. Without it the first iteration would pay for
    // rasterising whenever this benchmark runs alone through a filter.
    renderer().render(kText, style);
    for (auto _ : state) {
        stage::TextBitmap b = renderer().render(kText, style);  // layout + compositing only
        benchmark::DoNotOptimize(b.pixels.data());
    }
}
BENCHMARK(BM_Label40_NewTextCachedGlyphs)->Unit(benchmark::kMicrosecond);

void BM_Label40_Unchanged(benchmark::State& state) {
    const stage::TextStyle style = labelStyle();
    stage::CachedText label;
    // The first update has to draw, so it is done before timing starts. The loop then repeats it
    // with the same text and style.
    label.update(renderer(), kText, style);
    for (auto _ : state) {
        // Starts as true so that an update which fails to report back counts as a redraw and
        // raises the error below, instead of passing unnoticed.
        bool drawn = true;
        const stage::TextBitmap& b = label.update(renderer(), kText, style, &drawn);
        benchmark::DoNotOptimize(&b);
        if (drawn) state.SkipWithError("re-rendered an unchanged label");
    }
}
BENCHMARK(BM_Label40_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_Baseline_CopyLabelBitmap(benchmark::State& state) {
    stage::TextBitmap b = renderer().render(kText, labelStyle());
    // Sized from the bitmap itself, which keeps the memcpy within both buffers. Allocating here
    // also leaves the allocation out of the timing.
    std::vector<uint8_t> copy(b.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), b.pixels.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        // Together with DoNotOptimize on the pointer, this makes the compiler treat the copied
        // bytes as read, so it cannot drop the memcpy as having no effect.
        benchmark::ClobberMemory();
    }
    state.counters["bitmap_px"] = b.width * b.height;
}
BENCHMARK(BM_Baseline_CopyLabelBitmap)->Unit(benchmark::kMicrosecond);

// Emission and lifetime are matched to the cap: 200 particles per second living 1 second on
// average gives about 200 alive, which equals maxParticles. Ten such systems come to about 2000,
// the size of the Euler baseline. Change one of these values and the two stop being comparable.
stage::ParticleConfig sparkle() {
    stage::ParticleConfig c;
    c.maxParticles = 200;
    c.particleLifespan = 1.0f;
    c.particleLifespanVariance = 0.3f;
    c.emissionRate = 200.0f;
    c.duration = -1;
    c.angle = 90;
    c.angleVariance = 180;
    c.speed = 120;
    c.speedVariance = 40;
    c.gravityY = -60;
    c.radialAcceleration = -20;
    c.tangentialAcceleration = 30;
    c.startColor = {1, 0.9f, 0.4f, 1};
    c.finishColor = {1, 1, 1, 0};
    c.startParticleSize = 24;
    c.finishParticleSize = 4;
    return c;
}

void BM_Particles10x200_Frame(benchmark::State& state) {
    std::vector<stage::ParticleSystem> systems;
    for (uint32_t i = 0; i < 10; ++i) systems.emplace_back(sparkle(), i + 1);
    // Runs 120 steps of 1/60, or 2 seconds, before timing. That is longer than the longest
    // lifetime of 1.3 seconds, so the particle count has levelled off and the empty start is not
    // measured.
    for (int f = 0; f < 120; ++f) {
        for (auto& s : systems) s.update(1.0f / 60);
    }
    int live = 0;
    for (auto _ : state) {
        // Reset in every iteration, so the counter reports the particles of the last frame and not
        // a sum over all frames. It shows how near the load came to 2000.
        live = 0;
        for (auto& s : systems) {
            s.update(1.0f / 60);
            live += s.count();
        }
        benchmark::DoNotOptimize(live);
    }
    state.counters["particles"] = live;
}
BENCHMARK(BM_Particles10x200_Frame)->Unit(benchmark::kMicrosecond);

// The same frame plus building every quad and submitting it, as the particle node does before
// drawing: straight into the renderer's vertex buffer (no GL context is needed to submit).
void BM_Particles10x200_FrameAndQuads(benchmark::State& state) {
    std::vector<stage::ParticleSystem> systems;
    for (uint32_t i = 0; i < 10; ++i) systems.emplace_back(sparkle(), i + 1);
    for (int f = 0; f < 120; ++f) {
        for (auto& s : systems) s.update(1.0f / 60);
    }
    stage::Renderer renderer;
    const stage::Affine2D transform{1.7f, 0, 0, 1.7f, 320, 480};
    size_t vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (auto& s : systems) {
            s.update(1.0f / 60);
            // Space is reserved after the update, since the update can change the count and
            // writeParticleQuads fills quads for the system as it now stands. The pointer is used
            // before the next appendQuads, so nothing relies on it staying valid across that call.
            stage::QuadVertex* quads = renderer.appendQuads(1, static_cast<size_t>(s.count()), 0);
            // The cast treats the renderer's vertices as particle vertices, so both types must
            // keep the same size and field layout. A field added to just one of them would corrupt
            // the quads.
            stage::writeParticleQuads(s, transform,
                                      reinterpret_cast<stage::ParticleVertex*>(quads));
            // Four vertices per quad: a system with 200 live particles adds 800, and ten full ones
            // give 8000 per frame.
            vertices += 4 * static_cast<size_t>(s.count());
            benchmark::DoNotOptimize(quads);
        }
        benchmark::ClobberMemory();
        renderer.discard();  // what the frame's flush leaves behind
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_Particles10x200_FrameAndQuads)->Unit(benchmark::kMicrosecond);

// The particle count matches ten systems of 200. Velocity is stepped before position, and vy falls
// by 60 * 1/60 = 1 per pass, from 2 to 1 in the first, so y then moves by 1/60. There is no
// emission, lifetime or colour work here, which is what the particle benchmarks add on top.
void BM_Baseline_Euler2000(benchmark::State& state) {
    std::vector<float> x(2000), y(2000), vx(2000, 1.0f), vy(2000, 2.0f);
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (size_t i = 0; i < x.size(); ++i) {
            vy[i] -= 60 * dt;
            x[i] += vx[i] * dt;
            y[i] += vy[i] * dt;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Baseline_Euler2000)->Unit(benchmark::kMicrosecond);

}  // namespace
