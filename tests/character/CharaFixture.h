#pragma once
// Kiraru on a small stage: real headless GL, a director at the app's design size, the built
// asset tree, in-memory saved settings with her voice list imported, sound through SDL_mixer's
// dummy driver with every request logged, a pinned clock and random seed, and a scene holding
// a plain background and one character view. Touches go in as window pixels, as the desktop
// reports them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "character/CharaManager.h"
#include "character/CharaModel.h"
#include "character/CharaView.h"
#include "character/PhotoView.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/mixer/AudioEvents.h"
#include "engine/mixer/MixerAudio.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/framework/ModelMatrix.h"

namespace chara_test {

constexpr float kDesignW = 640, kDesignH = 1136;
// A quarter-size window: the same design area letterboxed into it, a quarter of the pixels to
// fill. For tests that read parameters rather than pixels.
constexpr int kSmallW = 160, kSmallH = 284;
// Background of the test scene: a colour the character does not wear.
constexpr stage::Color4B kBackground{20, 200, 40, 255};
// 2026-01-01 12:00 UTC: a daytime hour for the random voices.
constexpr int64_t kNoon = 1767268800;

struct Box {
    float left, bottom, right, top;  // design points, Y up
    stage::Vec2 center() const { return {(left + right) / 2, (bottom + top) / 2}; }
};

class CharaTest : public ::testing::Test {
  protected:
    enum class ViewKind { Home, Photo, None };

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        store = stage::SettingsStore::inMemory();
        stage::SettingsStore::setCurrent(store.get());
        audio = std::make_unique<stage::MixerAudio>(stage::MixerOptions{.headless = true});
        audio->setEventListener(events.listener());
        stage::AudioOutput::setCurrent(audio.get());
        stage::Clock::shared().fix(kNoon);
        stage::Random::shared().seed(7);
        VoiceManager::forgetLoadedTexts();
        VoiceManager::csvImport();
        store->setBool("csv_mood", true);
    }

    void TearDown() override {
        stop();
        stage::AudioOutput::setCurrent(nullptr);
        audio.reset();
        stage::SettingsStore::setCurrent(nullptr);
        store.reset();
        stage::Clock::shared().useReal();
    }

    // The stage at a window of w x h pixels, the design area letterboxed into it.
    // Every start draws the same random numbers, so two runs that differ only in their
    // touches play the same idle motions.
    void start(int w = 640, int h = 1136, ViewKind kind = ViewKind::Home) {
        stop();
        stage::Random::shared().seed(7);
        std::string error;
        context = stage::gl::HeadlessContext::create(w, h, &error);
        ASSERT_TRUE(context) << error;
        director = std::make_unique<stage::Director>(*context);
        director->setDesignResolutionSize(kDesignW, kDesignH);
        director->getFileUtils().setSearchPaths({KIRARU_ASSET_DIR});
        auto scene = stage::Scene::create();
        scene->addChild(stage::LayerColor::create(kBackground));
        if (kind == ViewKind::Home) homeView = scene->addChild(CharaView::createDrawNode());
        if (kind == ViewKind::Photo) photoView = scene->addChild(PhotoView::createDrawNode());
        director->runWithScene(std::move(scene));
        events.takeAll();
    }

    void stop() {
        if (homeView) homeView->delToucheEvent();
        if (photoView) photoView->delToucheEvent();
        homeView = nullptr;
        photoView = nullptr;
        CharaManager::releaseInstance();
        director.reset();
        context.reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawFrame(stage::Director::kFrameInterval);
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

    CharaManager& manager() { return *CharaManager::getInstance(); }
    CharaModel& model() { return *manager().getModel(); }
    float param(const char* id) { return model().getRuntimeModel()->getParamFloat(id); }

    // Design point (Y up) to the window pixel (Y down) the desktop would report for it.
    stage::TouchPoint windowPoint(stage::Vec2 design, int id = 0) const {
        const stage::Rect vp = director->getViewport();
        const float scale = vp.size.width / kDesignW;
        const float frameH = static_cast<float>(context->pixelHeight());
        return {id, vp.origin.x + design.x * scale, frameH - (vp.origin.y + design.y * scale)};
    }
    void down(stage::Vec2 p, int id = 0) { director->touchesBegan({windowPoint(p, id)}); }
    void move(stage::Vec2 p, int id = 0) { director->touchesMoved({windowPoint(p, id)}); }
    void up(stage::Vec2 p, int id = 0) { director->touchesEnded({windowPoint(p, id)}); }
    void tap(stage::Vec2 p) {
        down(p);
        up(p);
    }

    // The hit area's box in design points, from the model's current points.
    Box hitBox(const char* drawId) {
        puppet::APuppetModel* rt = model().getRuntimeModel();
        const int index = rt->getDrawDataIndex(drawId);
        EXPECT_GE(index, 0) << drawId;
        int count = 0;
        const float* pts = rt->getTransformedPoints(index, &count);
        float minX = std::numeric_limits<float>::max(), minY = minX;
        float maxX = -minX, maxY = -minX;
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, pts[2 * i]);
            maxX = std::max(maxX, pts[2 * i]);
            minY = std::min(minY, pts[2 * i + 1]);
            maxY = std::max(maxY, pts[2 * i + 1]);
        }
        const puppet::framework::ModelMatrix& m = *model().getModelMatrix();
        // Canvas -> view (Y up) -> design points: x = (v + 1) W / 2, y = H / 2 + v W / 2.
        auto dx = [](float v) { return (v + 1) * kDesignW / 2; };
        auto dy = [](float v) { return kDesignH / 2 + v * kDesignW / 2; };
        return {dx(m.transformX(minX)), dy(m.transformY(maxY)), dx(m.transformX(maxX)),
                dy(m.transformY(minY))};
    }

    // Pixel of the last frame at a design point.
    stage::Color4B pixelAt(stage::Vec2 design) const {
        const stage::TouchPoint w = windowPoint(design);
        const auto px = context->readPixels();
        const size_t i = (static_cast<size_t>(w.y) * static_cast<size_t>(context->pixelWidth()) +
                          static_cast<size_t>(w.x)) *
                         4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }

    std::vector<stage::AudioEvent> voicePlays() {
        std::vector<stage::AudioEvent> out;
        for (const auto& e : events.takeAll()) {
            if (e.channel == stage::AudioEvent::Channel::Voice &&
                e.action == stage::AudioEvent::Action::Play)
                out.push_back(e);
        }
        return out;
    }

    std::unique_ptr<stage::SettingsStore> store;
    std::unique_ptr<stage::MixerAudio> audio;
    stage::AudioEventLog events;
    std::unique_ptr<stage::gl::HeadlessContext> context;
    std::unique_ptr<stage::Director> director;
    CharaView* homeView = nullptr;
    PhotoView* photoView = nullptr;
};

}  // namespace chara_test
