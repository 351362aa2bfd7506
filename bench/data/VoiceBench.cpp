// The voice list import of the shipped 202-voice list and a random draw over it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "data/VoiceManager.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Random.h"

namespace {

std::filesystem::path tmpDir() {
    auto dir = std::filesystem::path(BENCH_TMP_DIR) / "data";
    std::filesystem::create_directories(dir);
    return dir;
}

// A first import: every key is new and the batch commits once to disk.
void BM_CsvImport_FirstLaunch(benchmark::State& state) {
    stage::AssetFiles::setRoot(KIRARU_SOURCE_DIR "/content");
    const auto path = tmpDir() / "first.db";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        std::filesystem::remove(path.string() + "-wal");
        auto store = stage::SettingsStore::open(path.string());
        stage::SettingsStore::setCurrent(store.get());
        state.ResumeTiming();
        VoiceManager::csvImport();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(tmpDir());
}
BENCHMARK(BM_CsvImport_FirstLaunch)->Unit(benchmark::kMillisecond);

// Every later launch: the list is unchanged, so no key is written.
void BM_CsvImport_Unchanged(benchmark::State& state) {
    stage::AssetFiles::setRoot(KIRARU_SOURCE_DIR "/content");
    auto store = stage::SettingsStore::open((tmpDir() / "again.db").string());
    stage::SettingsStore::setCurrent(store.get());
    VoiceManager::csvImport();
    for (auto _ : state) VoiceManager::csvImport();
    store.reset();
    std::filesystem::remove_all(tmpDir());
}
BENCHMARK(BM_CsvImport_Unchanged)->Unit(benchmark::kMicrosecond);

void BM_GetVoiceIdTypeRandom(benchmark::State& state) {
    stage::AssetFiles::setRoot(KIRARU_SOURCE_DIR "/content");
    auto store = stage::SettingsStore::inMemory();
    stage::SettingsStore::setCurrent(store.get());
    store->setInt("lv_001", 15);
    VoiceManager::csvImport();
    VoiceManager::getVoiceIdTypeRandom(static_cast<int>(state.range(0)));  // statuses settle
    stage::Random::shared().seed(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            VoiceManager::getVoiceIdTypeRandom(static_cast<int>(state.range(0))));
    }
    stage::SettingsStore::setCurrent(nullptr);
}
BENCHMARK(BM_GetVoiceIdTypeRandom)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace
