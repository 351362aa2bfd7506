// The voice gallery with Kiraru's 202 lines: building the screen (wall and CPU time), a frame
// while the list scrolls beside a frame of the idle screen, and one scroll through the whole
// list on a fresh screen (every row's text rendered once on the way); beside them the idle
// frame with the rows on a plain node, drawn whether on screen or not.
//
// Frames are measured twice: "Cpu" is our code only (schedules, the scene walk and quad
// building; the renderer's queue is dropped instead of handed to GL), "Gl" is a whole drawFrame
// through Mesa's llvmpipe (software GL, so mostly the driver's rasterising). The saved settings
// are a real SQLite file with the voice list imported at level 30 (every row unlocked).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextService.h"
#include "scenes/voice/VoiceScene.h"

namespace {

using namespace stage;

// A headless director at the design size over the built asset tree, a settings file with the
// voice list imported.
struct Stage {
    std::filesystem::path dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<gl::HeadlessContext> context;
    std::unique_ptr<Director> director;

    Stage() {
        dir = std::filesystem::temp_directory_path() /
              ("kiraru-voice-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        settings = SettingsStore::open((dir / "settings.db").string());
        SettingsStore::setCurrent(settings.get());
        AssetFiles::setRoot(KIRARU_ASSET_DIR);
        TextService::setRenderer(nullptr);  // fonts from the asset tree's table
        VoiceManager::forgetLoadedTexts();
        VoiceManager::csvImport();
        settings->setInt("lv_001", 30);
        context = gl::HeadlessContext::create(640, 1136);
        if (!context) return;
        director = std::make_unique<Director>(*context);
        director->getFileUtils().setSearchPaths({KIRARU_ASSET_DIR});
        director->setDesignResolutionSize(640, 1136, ResolutionPolicy::ShowAll);
    }
    ~Stage() {
        director.reset();
        context.reset();
        TextService::setRenderer(nullptr);
        SettingsStore::setCurrent(nullptr);
        settings.reset();
        std::filesystem::remove_all(dir);
    }
    bool ok() const { return director != nullptr; }

    // Runs a fresh gallery and draws its first frame; its list.
    ScrollView* showGallery() {
        director->runWithScene(VoiceScene::createScene());
        director->drawFrame();
        auto* layer = static_cast<VoiceScene*>(director->getRunningScene()->getChildren()[0].get());
        return layer->list();
    }
};

// Our side of one frame: what drawFrame does before handing the queue to GL.
__attribute__((noinline)) void cpuFrame(Director& d) {
    d.getScheduler().update(Director::kFrameInterval);
    Renderer& r = d.getRenderer();
    d.getRunningScene()->visit(r, Mat4{}, 255, Color3B::white());
    benchmark::DoNotOptimize(r);
    r.discard();
}

// Moves the list `step` points a frame, turning at its ends.
struct Scroller {
    ScrollView* list;
    float step = 40;  // a brisk fling: 2400 points per second
    void next() {
        const float lo = list->minContainerOffset().y;
        float y = list->getContentOffset().y + step;
        if (y > 0 || y < lo) {
            step = -step;
            y = list->getContentOffset().y + step;
        }
        list->setContentOffset({0, y});
    }
};

int renderedRows(ScrollView* list) {
    int n = 0;
    for (const auto& c : list->getContainer()->getChildren()) {
        if (auto* l = dynamic_cast<Label*>(c.get())) n += l->renderCount();
    }
    return n;
}

void BM_GalleryBuild(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    st.showGallery();  // fonts opened, statuses written, glyphs warm
    for (auto _ : state) benchmark::DoNotOptimize(VoiceScene::createScene());
    state.counters["rows"] = VoiceManager::getVoiceCount();
}
BENCHMARK(BM_GalleryBuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_GalleryFrameCpu_Idle(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    ScrollView* list = st.showGallery();
    for (auto _ : state) cpuFrame(*st.director);
    state.counters["rows_rendered"] = renderedRows(list);
}
BENCHMARK(BM_GalleryFrameCpu_Idle)->Unit(benchmark::kMicrosecond);

void BM_GalleryFrameCpu_Scrolling(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    Scroller scroll{st.showGallery()};
    for (auto _ : state) {
        scroll.next();
        cpuFrame(*st.director);
    }
    // Each row's text is rendered once, when it first scrolls into view.
    state.counters["rows_rendered"] = renderedRows(scroll.list);
}
BENCHMARK(BM_GalleryFrameCpu_Scrolling)->Unit(benchmark::kMicrosecond);

// The same rows moved out of the scroll view onto a plain node (nothing culls them): what
// the idle frame would cost if every row were drawn.
void BM_GalleryFrameCpu_IdleUnculled(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    ScrollView* list = st.showGallery();
    Node* layer = list->getParent();
    const Vec2 at = list->getPosition() + list->getContentOffset();
    auto rows = list->detachChild(list->getContainer());
    rows->setPosition(at);
    Node* plain = layer->addChild(std::move(rows), 1000);
    cpuFrame(*st.director);  // every row's text rendered once
    for (auto _ : state) cpuFrame(*st.director);
    int rendered = 0;
    for (const auto& c : plain->getChildren()) {
        if (auto* l = dynamic_cast<Label*>(c.get())) rendered += l->renderCount();
    }
    state.counters["rows_rendered"] = rendered;
}
BENCHMARK(BM_GalleryFrameCpu_IdleUnculled)->Unit(benchmark::kMicrosecond);

void BM_GalleryFrameGl_Idle(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    st.showGallery();
    for (auto _ : state) st.director->drawFrame();
}
BENCHMARK(BM_GalleryFrameGl_Idle)->Unit(benchmark::kMillisecond);

void BM_GalleryFrameGl_Scrolling(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    Scroller scroll{st.showGallery()};
    for (auto _ : state) {
        scroll.next();
        st.director->drawFrame();
    }
}
BENCHMARK(BM_GalleryFrameGl_Scrolling)->Unit(benchmark::kMillisecond);

// A fresh screen scrolled from the first row to the last at 40 points a frame: the first
// sight of every row, text rendering included; per frame.
void BM_GalleryFirstScrollThroughCpu(benchmark::State& state) {
    Stage st;
    if (!st.ok()) return state.SkipWithError("no headless GL");
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scroller scroll{st.showGallery()};
        state.ResumeTiming();
        while (scroll.list->getContentOffset().y + scroll.step <= 0) {
            scroll.next();
            cpuFrame(*st.director);
            ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    // Seconds per frame, as a rate inverted.
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GalleryFirstScrollThroughCpu)->Unit(benchmark::kMillisecond);

}  // namespace
