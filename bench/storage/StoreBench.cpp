// Saved-settings costs beside a plain hash-map lookup in the same run:
// a cached read, an unchanged write (the home screen's per-frame writes), a
// changed write (one durable SQLite commit), and the check for other
// processes' writes that a frame pays once when nothing changed outside.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/storage/SettingsStore.h"

namespace {

constexpr int kKeys = 1000;  // about what a long-used install holds

std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("kiraru_" + std::to_string(i) + "_usr_voice_status");
    keys.push_back("hp_now_001");
    return keys;
}

struct Fixture {
    std::filesystem::path dir;
    std::unique_ptr<stage::SettingsStore> store;
    std::vector<std::string> keys = makeKeys();

    Fixture() {
        dir = std::filesystem::path(BENCH_TMP_DIR) / "storage";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = stage::SettingsStore::open((dir / "settings.db").string());
        stage::SettingsStore::Batch batch(*store);
        for (size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int32_t>(i));
    }
    ~Fixture() {
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_Baseline_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    const std::vector<std::string> keys = makeKeys();
    for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = static_cast<int>(i);
    const std::string& key = keys.back();
    for (auto _ : state) {
        auto it = map.find(key);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    }
}
BENCHMARK(BM_Baseline_UnorderedMapLookup);

void BM_Store_CachedRead(benchmark::State& state) {
    Fixture f;
    const std::string& key = f.keys.back();
    for (auto _ : state) benchmark::DoNotOptimize(f.store->getInt(key, 0));
}
BENCHMARK(BM_Store_CachedRead);

void BM_Store_UnchangedWrite(benchmark::State& state) {
    Fixture f;
    const std::string& key = f.keys.back();
    const int32_t value = f.store->getInt(key);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->setInt(key, value));
}
BENCHMARK(BM_Store_UnchangedWrite);

void BM_Store_ChangedWrite(benchmark::State& state) {
    Fixture f;
    const std::string& key = f.keys.back();
    int32_t value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.store->setInt(key, ++value));
}
BENCHMARK(BM_Store_ChangedWrite)->Unit(benchmark::kMicrosecond);

// The once-a-frame check (stat of the path, PRAGMA data_version) with no outside change.
void BM_Store_OutsideChangeCheck(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(f.store->refresh());
}
BENCHMARK(BM_Store_OutsideChangeCheck);

// A frame's worth of reads (a busy screen: 50), each paying the interval test.
void BM_Store_FrameOf50Reads(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(f.store->getInt(f.keys[i], 0));
    }
}
BENCHMARK(BM_Store_FrameOf50Reads);

}  // namespace
