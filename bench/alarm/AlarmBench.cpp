// One re-posting with the daily alarm on every day (15 snoozes) and ten schedules: 45 posts.
// Baseline: computing the same notifications without posting them, so the ratios show what the
// host adds (a recorder in memory, and the SQLite spool with its synced commit).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/bridge/HostActivity.h"
#include "app/bridge/RecordingHost.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "host/DesktopHost.h"
#include "scenes/alarm/AlarmScene2.h"
#include "scenes/alarm/NotificationPlan.h"

namespace {

// Times one re-posting of the alarm notifications in three ways: planning only, a host that
// records in memory, and a desktop host working in a temporary directory. A World installs the
// settings store, fixes the clock and saves the alarm keys; the two posting runs then register
// their host before the timed loop. Store, clock and host are reached through global setters, so
// these runs must not overlap. World is declared before the host, so its directory outlives a host
// that uses it.
struct World {
    std::filesystem::path dir;
    std::unique_ptr<stage::SettingsStore> store;
    World() {
        dir = std::filesystem::temp_directory_path() /
              ("kiraru-bench-alarm-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = stage::SettingsStore::inMemory();
        stage::SettingsStore::setCurrent(store.get());
        const std::int64_t now = 1'790'000'000;
        stage::Clock::shared().fix(now);
        store->setBool("alarm_on", true);
        store->setInt("alarm_hour", 7);
        store->setInt("alarm_min", 0);
        for (int w = 0; w < 7; ++w) store->setBool("alarm_is_week" + std::to_string(w), true);
        store->setInt("alarm_snooz_count", 15);
        store->setInt("alarm_snooz_interval", 10);
        store->setInt("alarm_voice", 3);
        for (int n = 1; n <= 10; ++n) {
            const std::string s = std::to_string(n);
            // Times lie 8 hours apart, 17 seconds off: n = 1 gives now + 28817 and n = 10 gives
            // now + 288017, which still fits an int.
            store->setInt("schedule_time_" + s, static_cast<int>(now + n * 86400 / 3 + 17));
            store->setInt("schedule_snooz_count_" + s, 15);
            store->setInt("schedule_snooz_interval_" + s, 1);
            store->setString("schedule_txt_" + s, "よていのめっせーじ");
        }
    }
    ~World() {
        setHostActivity(nullptr);
        stage::SettingsStore::setCurrent(nullptr);
        std::filesystem::remove_all(dir);
    }
};

void BM_Baseline_PlanOnly(benchmark::State& state) {
    World w;
    for (auto _ : state) benchmark::DoNotOptimize(planNotifications(true));
}
BENCHMARK(BM_Baseline_PlanOnly);

void BM_Reposting_RecordingHost(benchmark::State& state) {
    World w;
    RecordingHost host;
    setHostActivity(&host);
    for (auto _ : state) {
        // Emptied on each pass so the log does not grow with the iteration count; the clearing is
        // part of the measured time.
        host.calls.clear();
        AlarmScene2::setAlermSchedule(true);
    }
    state.counters["posts"] = static_cast<double>(host.posted.size());
}
BENCHMARK(BM_Reposting_RecordingHost);

void BM_Reposting_SqliteSpool(benchmark::State& state) {
    World w;
    host::DesktopHost host(w.dir.string(), stage::Clock::shared());
    setHostActivity(&host);
    for (auto _ : state) AlarmScene2::setAlermSchedule(true);
    state.counters["posts"] = static_cast<double>(host.spool()->list().size());
}
BENCHMARK(BM_Reposting_SqliteSpool)->Unit(benchmark::kMicrosecond);

}  // namespace
