// The home screen's frame and the fortune panel's opening, headless at 640 x 1136 on Mesa.
//
//   HomeFrame        the home screen with the character, ten buns and the running clock
//   CharacterAlone   the character view by itself on an empty scene (the baseline)
//   FortuneOpen      the tap on the fortune button to the first frame with the panel
//
// Each iteration is one whole drawFrame (schedules, scene walk, the character's update and
// draw, GL through llvmpipe), timed as CPU of the whole process (llvmpipe's threads included).
// The screen's own share is HomeFrame minus CharacterAlone; the panel's opening costs
// FortuneOpen minus HomeFrame. Instructions of our code per frame: measure.sh (callgrind).

#include <benchmark/benchmark.h>

#include "HomeWorld.h"

namespace {

using home_bench::World;

void BM_HomeFrame(benchmark::State& state) {
    World w;
    if (!w.ok()) return state.SkipWithError("no headless GL");
    w.startHome();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CharacterAlone(benchmark::State& state) {
    World w;
    if (!w.ok()) return state.SkipWithError("no headless GL");
    w.startCharacterAlone();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_CharacterAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FortuneOpen(benchmark::State& state) {
    World w;
    if (!w.ok()) return state.SkipWithError("no headless GL");
    w.startHome();
    for (auto _ : state) {
        w.openFortune();
        state.PauseTiming();
        w.dropFortune();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FortuneOpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
