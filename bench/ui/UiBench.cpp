// Widget costs: a 40-character Japanese label with outline and shadow (first rendering with
// cold glyphs, again unchanged, and as a node whose text changes, texture upload included),
// a frame with 10 particle systems of 200 particles, and a frame of 500 sprites and 50 labels.
//
// Frames are measured twice: "cpu" is our code only (schedules, particle simulation, the scene
// walk and quad building; the renderer's queue is dropped instead of handed to GL), "gl" is a
// whole drawFrame through Mesa's llvmpipe (software GL, so mostly the driver's rasterising).
// Baselines in the same run: laying the label out with warm glyphs, and an empty scene's frame.
//
// For instruction counts of our code per frame:
//   valgrind --tool=callgrind --toggle-collect='*cpuFrame*' bench_ui --benchmark_filter=Cpu

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/system/AssetFiles.h"
#include "engine/ui/Label.h"
#include "engine/ui/ParticleSystemNode.h"
#include "engine/ui/TextService.h"

namespace {

using namespace stage;

// 40 characters: kana, kanji and punctuation, as a voice line in the gallery.
const std::string kLine =
    "きょうもいちにちおつかれさま！あしたもいっしょにがんばろうね。おやすみなさい、また";
const std::string kLine2 =
    "おはよう！けさはすこしさむいね。あたたかくしてでかけようね。いってらっしゃい、また";

TextStyle lineStyle() {
    TextStyle s;
    s.font = "fonts/hiraginoMaru5ProW4.otf";
    s.size = 35;
    s.color = {255, 255, 255, 255};
    s.outlineWidth = 4;
    s.outlineColor = {89, 42, 30, 255};
    s.shadow = true;
    s.shadowColor = {0, 0, 0, 50};
    s.shadowOffsetX = 4;
    s.shadowOffsetY = -4;
    s.letterSpacing = 8;
    return s;
}

void useRepositoryFonts() {
    TextService::setRenderer(std::make_unique<TextRenderer>(FontResolver(
        "/nonexistent-asset-root",
        FontTable::load(std::string(KIRARU_SOURCE_DIR) + "/content/fonts/fonts.tsv"))));
}

// A headless director at the app's design size.
struct Stage {
    std::unique_ptr<gl::HeadlessContext> context;
    std::unique_ptr<Director> director;
    Scene* scene = nullptr;
    Stage() {
        useRepositoryFonts();
        context = gl::HeadlessContext::create(640, 1136);
        if (!context) return;
        director = std::make_unique<Director>(*context);
        auto s = Scene::create();
        scene = s.get();
        director->runWithScene(std::move(s));
    }
    ~Stage() {
        director.reset();
        context.reset();
        TextService::setRenderer(nullptr);
    }
    bool ok() const { return director != nullptr; }
};

// Our side of one frame: what drawFrame does before handing the queue to GL.
__attribute__((noinline)) void cpuFrame(Director& d) {
    d.getScheduler().update(Director::kFrameInterval);
    Renderer& r = d.getRenderer();
    d.getRunningScene()->visit(r, Mat4{}, 255, Color3B::white());
    benchmark::DoNotOptimize(r);
    r.discard();
}

// ---- labels ----

void BM_LabelLayoutWarm(benchmark::State& state) {
    useRepositoryFonts();
    TextRenderer& tr = TextService::renderer();
    const TextStyle style = lineStyle();
    tr.layout(kLine, style);
    for (auto _ : state) benchmark::DoNotOptimize(tr.layout(kLine, style));
    TextService::setRenderer(nullptr);
}
BENCHMARK(BM_LabelLayoutWarm)->Unit(benchmark::kMicrosecond);

void BM_LabelFirstRender(benchmark::State& state) {
    useRepositoryFonts();
    TextRenderer& tr = TextService::renderer();
    const TextStyle style = lineStyle();
    tr.render(kLine, style);  // fonts opened; only the glyphs are cold below
    for (auto _ : state) {
        tr.clearGlyphCache();
        benchmark::DoNotOptimize(tr.render(kLine, style));
    }
    TextService::setRenderer(nullptr);
}
BENCHMARK(BM_LabelFirstRender)->Unit(benchmark::kMicrosecond);

void BM_LabelRenderWarmGlyphs(benchmark::State& state) {
    useRepositoryFonts();
    TextRenderer& tr = TextService::renderer();
    const TextStyle style = lineStyle();
    tr.render(kLine, style);
    for (auto _ : state) benchmark::DoNotOptimize(tr.render(kLine, style));
    TextService::setRenderer(nullptr);
}
BENCHMARK(BM_LabelRenderWarmGlyphs)->Unit(benchmark::kMicrosecond);

void BM_LabelNodeUnchanged(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    Label* l = st.scene->addChild(Label::createWithTTF(kLine, "fonts/hiraginoMaru5ProW4.otf", 35));
    l->enableOutline({89, 42, 30, 255}, 4);
    l->enableShadow({0, 0, 0, 50}, {4, -4});
    l->updateTexture();
    for (auto _ : state) {
        l->setString(kLine);
        benchmark::DoNotOptimize(l->updateTexture());
    }
    state.counters["renders"] = l->renderCount();
}
BENCHMARK(BM_LabelNodeUnchanged)->Unit(benchmark::kMicrosecond);

void BM_LabelNodeChangedWithUpload(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    Label* l = st.scene->addChild(Label::createWithTTF(kLine, "fonts/hiraginoMaru5ProW4.otf", 35));
    l->enableOutline({89, 42, 30, 255}, 4);
    l->enableShadow({0, 0, 0, 50}, {4, -4});
    l->updateTexture();
    l->setString(kLine2);
    l->updateTexture();
    bool flip = false;
    for (auto _ : state) {
        l->setString(flip ? kLine : kLine2);
        flip = !flip;
        benchmark::DoNotOptimize(l->updateTexture());
    }
}
BENCHMARK(BM_LabelNodeChangedWithUpload)->Unit(benchmark::kMicrosecond);

// ---- frames ----

ParticleConfig sparkle() {
    ParticleConfig c;
    c.duration = -1;
    c.maxParticles = 200;
    c.emissionRate = 200;
    c.angle = 90;
    c.angleVariance = 180;
    c.speed = 80;
    c.speedVariance = 30;
    c.particleLifespan = 1.5f;
    c.particleLifespanVariance = 0.3f;
    c.startColor = {1, 0.9f, 0.4f, 1};
    c.finishColor = {1, 0.3f, 0.6f, 0};
    c.startParticleSize = 20;
    c.finishParticleSize = 4;
    c.rotationEnd = 180;
    c.gravityY = -40;
    c.radialAcceleration = 10;
    c.tangentialAcceleration = 15;
    return c;
}

void particles(Stage& st) {
    for (int i = 0; i < 10; ++i) {
        auto p = ParticleSystemNode::create(sparkle(), static_cast<uint32_t>(i + 1));
        p->setPosition(64.0f + 56 * i, 568);
        p->setScale(1.2f);
        st.scene->addChild(std::move(p), 300);
    }
    for (int f = 0; f < 180; ++f) st.director->drawFrame();  // full of particles
}

void spritesAndLabels(Stage& st) {
    for (int i = 0; i < 500; ++i) {
        auto s = Sprite::create();
        s->setTextureRect({0, 0, 24, 24});
        s->setColor({static_cast<uint8_t>(i * 7), 120, static_cast<uint8_t>(255 - i)});
        s->setPosition(20.0f + (i % 25) * 24, 40.0f + (i / 25) * 50);
        s->setRotation(static_cast<float>(i % 4) * 10);
        st.scene->addChild(std::move(s), i % 3);
    }
    for (int i = 0; i < 50; ++i) {
        auto l = Label::createWithTTF("らべる " + std::to_string(i), "fonts/JKG-M_3.ttf", 28);
        l->enableOutline({89, 42, 30, 255}, 4);
        l->enableShadow({0, 0, 0, 50}, {4, -4});
        l->setPosition(80.0f + (i % 5) * 120, 80.0f + (i / 5) * 100);
        st.scene->addChild(std::move(l), 5);
    }
    for (int f = 0; f < 3; ++f) st.director->drawFrame();
}

template <void (*Build)(Stage&), bool Gl>
void BM_Frame(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    Build(st);
    for (auto _ : state) {
        if (Gl) {
            st.director->drawFrame();
        } else {
            cpuFrame(*st.director);
        }
    }
}

void empty(Stage&) {}

BENCHMARK(BM_Frame<empty, false>)->Name("BM_FrameCpu/empty")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<particles, false>)
    ->Name("BM_FrameCpu/10_particle_systems_x200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<spritesAndLabels, false>)
    ->Name("BM_FrameCpu/500_sprites_50_labels")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<empty, true>)->Name("BM_FrameGl/empty")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<particles, true>)
    ->Name("BM_FrameGl/10_particle_systems_x200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame<spritesAndLabels, true>)
    ->Name("BM_FrameGl/500_sprites_50_labels")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
