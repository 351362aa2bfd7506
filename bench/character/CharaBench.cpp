// The character's cost per frame at 640 x 1136 headless: engine frames with the home view
// (update and draw through CharaManager: idle motion, gaze, sway, physics, pose, runtime
// update and draw), beside frames where the same runtime model updates and draws by itself,
// and empty frames (the engine's own clear and present). With E, R and C those three:
// the character costs C - E, the runtime R - E, and the framework + character share of the
// character's frame is (C - R) / (C - E). Read the CPU column: rasterising runs on the
// benchmark's thread (LP_NUM_THREADS=0 unless set), so it holds the whole frame.

#include <benchmark/benchmark.h>

#include "CharaStage.h"

namespace {

using chara_bench::CharaStage;

void run(benchmark::State& state, CharaStage::Scene kind) {
    CharaStage stage(kind);
    if (!stage.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (auto _ : state) stage.frame();
}

void BM_EmptyFrame(benchmark::State& state) {
    run(state, CharaStage::Scene::Empty);
}
void BM_RuntimeModelFrame(benchmark::State& state) {
    run(state, CharaStage::Scene::RuntimeOnly);
}
void BM_CharaManagerFrame(benchmark::State& state) {
    run(state, CharaStage::Scene::Home);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuntimeModelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharaManagerFrame)->Unit(benchmark::kMillisecond);

}  // namespace
