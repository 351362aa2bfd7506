// The editor's "きめた！": from the tap to the spool written (the record's keys, of which the
// minute has changed, the re-posting into the SQLite spool, and the change of screen started),
// beside the re-posting alone on the same records and the record's own commit alone. The daily
// alarm Monday to Friday, 3 x 5 minutes: 7 posts. The screen changed to is an empty stand-in for
// the overview, so building the overview is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "app/bridge/HostActivity.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "host/DesktopHost.h"
#include "scenes/alarm/AlarmRecords.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/common/Navigation.h"

namespace {

using kiraru::scenes::ScreenId;

struct World {
    std::filesystem::path dir;
    std::unique_ptr<stage::SettingsStore> store;
    std::unique_ptr<stage::gl::HeadlessContext> context;
    std::unique_ptr<stage::Director> director;
    std::unique_ptr<host::DesktopHost> host;

    World() {
        dir = std::filesystem::temp_directory_path() /
              ("kiraru-bench-editor-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // On disk, as the app keeps them.
        store = stage::SettingsStore::open((dir / "settings.db").string());
        stage::SettingsStore::setCurrent(store.get());
        stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
        VoiceManager::csvImport();
        stage::Clock::shared().fix(1'798'149'600);  // a Thursday, 22:00 UTC
        store->setInt("page_type", 0);
        store->setInt("alarm_hour", 7);
        store->setInt("alarm_min", 30);
        for (int w = 1; w <= 5; ++w) store->setBool("alarm_is_week" + std::to_string(w), true);
        store->setInt("alarm_snooz_count", 3);
        store->setInt("alarm_snooz_interval", 5);
        store->setInt("alarm_voice", 111);
        // Every key of the record is stored already, as after a first save.
        store->setInt("alarm_voice_idx", 2);
        store->setBool("alarm_is_week0", false);
        store->setBool("alarm_is_week6", false);
        store->setBool("alarm_on", true);
        host = std::make_unique<host::DesktopHost>(dir.string(), stage::Clock::shared());
        setHostActivity(host.get());

        context = stage::gl::HeadlessContext::create(640, 1136);
        director = std::make_unique<stage::Director>(*context);
        director->getFileUtils().setSearchPaths({KIRARU_ASSET_DIR});
        director->setDesignResolutionSize(640, 1136);
        kiraru::scenes::registerScreen(ScreenId::AlarmEditor, &AlarmScene2::createScene);
        kiraru::scenes::registerScreen(ScreenId::AlarmOverview,
                                       [] { return stage::Scene::create(); });
        director->runWithScene(stage::Scene::create());
        director->drawFrame();
    }
    ~World() {
        director.reset();
        setHostActivity(nullptr);
        host.reset();
        stage::SettingsStore::setCurrent(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }

    void openEditor() {
        director->replaceScene(kiraru::scenes::createScreen(ScreenId::AlarmEditor), 0);
        director->drawFrame();
    }
    // Window pixels, y downward; s = 640 / 1242.
    void tap(float x, float y) {
        const stage::TouchPoint p{0, x, 1136 - y};
        director->touchesBegan({p});
        director->touchesEnded({p});
    }
    static constexpr float s = 640.0f / 1242.0f;
    // The minute-up arrow at (W/2 + 170 s, H - 230 s + 130 s): the record changes by a minute.
    void tapMinuteUp() { tap(320 + 170 * s, 1136 - 230 * s + 130 * s); }
    // "きめた！" at (W/2 + 400 s, 120 s).
    void tapSave() { tap(320 + 400 * s, 120 * s); }
};

void BM_EditorSaveTap(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.openEditor();
        w.tapMinuteUp();
        // Only the tap is timed (a wall clock, as a person waits for it).
        const auto start = std::chrono::steady_clock::now();
        w.tapSave();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        w.director->drawFrame(0.25f);  // the cross-fade ends
    }
    state.counters["posts"] = static_cast<double>(w.host->spool()->list().size());
}
BENCHMARK(BM_EditorSaveTap)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RepostingAlone(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AlarmScene2::setAlermSchedule(true);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["posts"] = static_cast<double>(w.host->spool()->list().size());
}
BENCHMARK(BM_RepostingAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The record's own commit: the same record with its minute moved, as the tap writes it.
void BM_RecordCommitAlone(benchmark::State& state) {
    World w;
    AlarmRecord r = readAlarmRecord();
    for (auto _ : state) {
        r.min = (r.min + 1) % 60;
        const auto start = std::chrono::steady_clock::now();
        saveAlarmRecord(r);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_RecordCommitAlone)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
