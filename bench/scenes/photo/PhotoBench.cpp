// The photo screen's two costs a person waits for.
//
// A picked 12-megapixel JPEG (4000 x 3000) as the background: decoding alone, then the whole
// load as the texture cache does it (decode, shrink to the GL texture limit, upload), once at
// this context's own limit and once at 2048 (a small GPU's limit, where the decoder's DCT
// scaling does most of the shrinking).
//
// The capture: from the camera button's action to the PNG on disk (the next frame is drawn
// without the controls, read back and written), on the real photo screen with the character;
// beside it an ordinary frame of that screen and the PNG encoding of a picture of about that
// size alone.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "character/CharaManager.h"
#include "engine/core/Director.h"
#include "engine/core/Texture2D.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"
#include "engine/image/JpegFixtures.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "scenes/photo/ModalLayer.h"
#include "scenes/photo/SecondScene.h"

namespace {

namespace fs = std::filesystem;

// A photo-like 4000 x 3000 JPEG (smooth gradients with fine texture, quality 90).
const std::vector<uint8_t>& photo12mp() {
    static const std::vector<uint8_t> bytes = jpegtest::encodeJpeg(
        4000, 3000,
        [](int x, int y) {
            const unsigned noise = (x * 7919u + y * 104729u) % 23;
            return jpegtest::Rgb{static_cast<uint8_t>(x * 255 / 4000),
                                 static_cast<uint8_t>(y * 255 / 3000),
                                 static_cast<uint8_t>(128 + noise)};
        },
        false, {}, 90);
    return bytes;
}

void BM_Jpeg12MPDecodeOnly(benchmark::State& state) {
    const auto& bytes = photo12mp();
    for (auto _ : state) benchmark::DoNotOptimize(stage::image::decodeImage(bytes));
}
BENCHMARK(BM_Jpeg12MPDecodeOnly)->Unit(benchmark::kMillisecond);

// Arg 0: the context's own texture limit.
void BM_Jpeg12MPAsBackground(benchmark::State& state) {
    auto context = stage::gl::HeadlessContext::create(64, 64);
    if (!context) {
        state.SkipWithError("no headless GL");
        return;
    }
    const int limit =
        state.range(0) ? static_cast<int>(state.range(0)) : stage::image::maxTextureSize();
    const auto& bytes = photo12mp();
    for (auto _ : state) {
        auto img = stage::image::decodeImage(bytes, {.maxSide = limit});
        auto texture = stage::Texture2D::create(std::move(img), false);
        benchmark::DoNotOptimize(texture->getName());
    }
    state.SetLabel("limit " + std::to_string(limit));
}
BENCHMARK(BM_Jpeg12MPAsBackground)->Arg(0)->Arg(2048)->Unit(benchmark::kMillisecond);

// The PNG encoding inside a capture, for a picture of about the window's size (the board,
// 621 x 1104, opaque): how much of the capture is the file format.
void BM_CapturePngEncode(benchmark::State& state) {
    const auto board =
        stage::image::loadPng(std::string(KIRARU_ASSET_DIR) + "/img/1001_bg_board.png");
    const std::string out = (fs::temp_directory_path() / "kiraru-bench-board.png").string();
    for (auto _ : state) benchmark::DoNotOptimize(stage::image::savePng(out, board));
    fs::remove(out);
}
BENCHMARK(BM_CapturePngEncode)->Unit(benchmark::kMillisecond);

// The real photo screen with the character, headless at the design size, its capture
// folder a temporary one.
struct PhotoStage {
    fs::path writable = fs::temp_directory_path() / "kiraru-bench-photo";
    std::unique_ptr<stage::SettingsStore> store = stage::SettingsStore::inMemory();
    std::unique_ptr<stage::gl::HeadlessContext> context;
    std::unique_ptr<stage::Director> director;
    SecondScene* screen = nullptr;

    PhotoStage() {
        fs::create_directories(writable);
        stage::SettingsStore::setCurrent(store.get());
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        context = stage::gl::HeadlessContext::create(640, 1136);
        if (!context) return;
        director = std::make_unique<stage::Director>(*context);
        director->getFileUtils().setSearchPaths({std::string(KIRARU_ASSET_DIR) + "/"});
        director->getFileUtils().setWritablePath(writable.string());
        director->setDesignResolutionSize(640, 1136);
        director->runWithScene(SecondScene::createScene());
        for (int i = 0; i < 10; ++i) director->drawFrame();
        screen = SecondScene::sharedScene();
    }
    ~PhotoStage() {
        director.reset();
        CharaManager::releaseInstance();
        stage::SettingsStore::setCurrent(nullptr);
        fs::remove_all(writable);
    }
};

// An ordinary frame of the photo screen, for comparison.
void BM_PhotoFrame(benchmark::State& state) {
    PhotoStage stage;
    if (!stage.screen) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state) stage.director->drawFrame();
}
BENCHMARK(BM_PhotoFrame)->Unit(benchmark::kMillisecond);

void BM_CaptureCameraToFile(benchmark::State& state) {
    PhotoStage stage;
    if (!stage.screen) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state) {
        stage.screen->screenShotCallback();  // what the camera button does
        stage.director->drawFrame();         // drawn without the controls, read back, written
        if (stage.screen->getFlashDown() != 254) state.SkipWithError("no capture");
        state.PauseTiming();
        // The flash runs out and the panel opens; close it for the next round.
        for (int i = 0; i < 53; ++i) stage.director->drawFrame();
        stage.screen->removeChildByTag(ModalLayer::kTag);
        stage.director->drawFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CaptureCameraToFile)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
