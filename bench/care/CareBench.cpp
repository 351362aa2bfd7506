// The care work of one home-screen frame: reduceHp() then calcMokotiNum(), on the saved settings
// backed by SQLite. Baseline: the same number of plain store reads, so the ratio is what the rules
// cost on top of reading their keys.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/SettingsStore.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"
#include "scenes/home/CareModel.h"

namespace {

struct World {
    std::filesystem::path dir;
    std::unique_ptr<stage::SettingsStore> store;
    CareModel model;
    World() {
        dir = std::filesystem::temp_directory_path() /
              ("kiraru-bench-care-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = stage::SettingsStore::open((dir / "settings.db").string());
        stage::SettingsStore::setCurrent(store.get());
        stage::Clock::shared().fix(1'790'000'000);
        stage::Random::shared().seed(1);
        model.startUp();  // first boot: five buns
        model.reViewScreenSettings();
    }
    ~World() {
        stage::SettingsStore::setCurrent(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

// Within one second nothing changes, so every write is of the value already stored.
void BM_CareFrame(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        w.model.reduceHp();
        w.model.calcMokotiNum();
    }
}
BENCHMARK(BM_CareFrame);

// The first frame of each new second: food_last_calc_unixtime changes and is committed.
void BM_CareFrameNewSecond(benchmark::State& state) {
    World w;
    for (auto _ : state) {
        stage::Clock::shared().advance(1);
        w.model.reduceHp();
        w.model.calcMokotiNum();
    }
}
BENCHMARK(BM_CareFrameNewSecond);

// Baseline: the reads one frame makes (drain 1, catch-up test 1, per slot about 5).
void BM_Baseline_FrameReads(benchmark::State& state) {
    World w;
    const std::string keys[] = {"food_status_1", "food_limit_time_1", "mk_bonus_num",
                                "food_last_give_unixtime", "food_give_wait_unixtime"};
    for (auto _ : state) {
        int sum =
            w.store->getInt("hp_update_time", 0) + w.store->getInt("food_last_calc_unixtime", 0);
        for (int slot = 0; slot < 10; ++slot) {
            for (const std::string& k : keys) sum += w.store->getInt(k, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Baseline_FrameReads);

}  // namespace
