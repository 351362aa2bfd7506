#pragma once
// What the home benchmarks and the callgrind frame driver share: a headless director at the
// app's design size over an in-memory store, the voice list imported, a pinned clock that
// moves a second every 60 frames, and the home screen with ten buns.

#include <memory>
#include <string>

#include "character/CharaManager.h"
#include "character/CharaView.h"
#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scene.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"
#include "scenes/home/screen/SampleScene.h"

namespace home_bench {

constexpr int64_t kStart = 1798185600;  // 2026-12-25 08:00:00 UTC

struct World {
    std::unique_ptr<stage::gl::HeadlessContext> context;
    std::unique_ptr<stage::Director> director;
    std::unique_ptr<stage::SettingsStore> store = stage::SettingsStore::inMemory();
    stage::AudioRecorder audio;
    int64_t frames = 0;

    World() {
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        stage::SettingsStore::setCurrent(store.get());
        stage::AudioOutput::setCurrent(&audio);
        stage::Random::shared().seed(7);
        stage::Clock::shared().fix(kStart);
        VoiceManager::csvImport();
        context = stage::gl::HeadlessContext::create(640, 1136);
        if (!context) return;
        director = std::make_unique<stage::Director>(*context);
        director->getFileUtils().setSearchPaths({KIRARU_ASSET_DIR});
        director->setDesignResolutionSize(640, 1136, stage::ResolutionPolicy::ShowAll);
    }
    ~World() {
        director.reset();
        CharaManager::releaseInstance();
        context.reset();
        stage::SettingsStore::setCurrent(nullptr);
        stage::AudioOutput::setCurrent(nullptr);
        stage::Clock::shared().useReal();
    }
    bool ok() const { return director != nullptr; }

    // Ten buns, one spoiling in an hour; the rest in up to a day.
    void tenBuns() {
        store->setBool("is_first_boot", true);
        store->setInt("food_last_give_unixtime", static_cast<int32_t>(kStart));
        store->setInt("food_last_calc_unixtime", static_cast<int32_t>(kStart));
        store->setInt("hp_update_time", static_cast<int32_t>(kStart));
        store->setInt("exp_001", 40);
        store->setInt("lv_001", 5);
        store->setInt("hp_now_001", 20);
        store->setInt("hp_max_001", 30);
        for (int k = 1; k <= 10; ++k) {
            const std::string n = std::to_string(k);
            store->setInt("food_status_" + n, 1);
            store->setInt("food_color_" + n, k % 8);
            store->setInt("food_limit_time_" + n, static_cast<int32_t>(kStart + 3600 * k));
        }
    }

    // One frame; the clock moves a second every 60 of them, as in the app.
    __attribute__((noinline)) void frame() {
        ++frames;
        stage::Clock::shared().fix(kStart + frames / 60);
        director->drawFrame(stage::Director::kFrameInterval);
    }

    void warmUp() {
        for (int i = 0; i < 30; ++i) frame();
    }

    void startHome() {
        tenBuns();
        director->runWithScene(SampleScene::createScene());
        warmUp();
    }
    void startCharacterAlone() {
        auto scene = stage::Scene::create();
        scene->addChild(CharaView::createDrawNode());
        director->runWithScene(std::move(scene));
        warmUp();
    }

    // The tap on the fortune button (bottom button 0 at (140 r, 145 r), r = 640 / 1242; the
    // window's y points down), then the frame that shows the panel.
    void openFortune() {
        const float r = 640.0f / 1242;
        const stage::TouchPoint p{0, 140 * r, 1136 - 145 * r};
        director->touchesBegan({p});
        director->touchesEnded({p});
        frame();
    }
    // Takes the panel away (its close button works only once the slide has rested).
    void dropFortune() {
        stage::Node* home = director->getRunningScene()->getChildren().front().get();
        for (const auto& child : home->getChildren()) {
            if (child->getLocalZOrder() == 500) {
                child->removeFromParent();
                break;
            }
        }
        frame();
    }
};

}  // namespace home_bench
