// Motions: reading a 30-second motion file of 40 lines at 30 fps (36 000 values), and one
// queue update with three motions cross-fading (two fading out, one fading in: 120 parameter
// writes), each beside writing the same number of parameter values straight into the model
// context (the floor: clamped stores at known parameter numbers). Reading is also shown beside
// the C library's strtof over the same number texts.
//
// Ratios to report: BM_LoadMotion / BM_WriteValuesDirect/36000 and
// BM_QueueUpdateThreeFading / BM_WriteValuesDirect/120.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/motion/MotionQueueManager.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtSystem.h"

namespace {

using namespace puppet;

constexpr int LINES = 40;
constexpr int FRAMES = 30 * 30;

void quiet(const char*, void*) {}

struct Runtime {
    Runtime() {
        Puppet::init(nullptr);
        UtDebug::setSink(&quiet, nullptr);
    }
    ~Runtime() { Puppet::dispose(); }
};

std::string paramName(int line) {
    return "PARAM_" + std::to_string(line);
}

// A motion file as an editor writes it: a comment, the settings, one line per parameter with
// values to three decimals.
std::string motionText(int seed) {
    std::mt19937 rng{unsigned(seed)};
    std::uniform_real_distribution<float> step(-0.8f, 0.8f);
    std::string text = "# generated\n$fps=30\n$fadein=500\n$fadeout=500\n\n";
    char number[32];
    for (int line = 0; line < LINES; ++line) {
        text += paramName(line) + "=";
        float v = 0;
        for (int f = 0; f < FRAMES; ++f) {
            v += step(rng);
            std::snprintf(number, sizeof(number), f ? ",%.3f" : "%.3f", double(v));
            text += number;
        }
        text += "\n";
    }
    return text;
}

APuppetModel* makeModel() {
    auto* model = new APuppetModel();
    model->getModelImpl();
    model->init();
    for (int line = 0; line < LINES; ++line) {
        model->getModelContext()->addFloatParam(ParamID::getID(paramName(line).c_str()), 0, -30,
                                                30);
    }
    return model;
}

void BM_LoadMotion(benchmark::State& state) {
    Runtime runtime;
    std::string text = motionText(1);
    for (auto _ : state) {
        PuppetMotion* m = PuppetMotion::loadMotion(text.data(), int(text.size()));
        benchmark::DoNotOptimize(m->getMaxLength());
        delete m;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["values"] = LINES * FRAMES;
}
BENCHMARK(BM_LoadMotion)->Unit(benchmark::kMicrosecond);

void BM_StrtofSameNumbers(benchmark::State& state) {
    std::string text = motionText(1);
    std::vector<float> out(size_t(LINES) * FRAMES);
    for (auto _ : state) {
        size_t n = 0;
        const char* p = text.c_str();
        while (*p) {
            if (*p == '=' || *p == ',') {
                char* end = nullptr;
                out[n++ % out.size()] = std::strtof(p + 1, &end);
                p = end;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_StrtofSameNumbers)->Unit(benchmark::kMicrosecond);

void BM_QueueUpdateThreeFading(benchmark::State& state) {
    Runtime runtime;
    APuppetModel* model = makeModel();
    std::vector<PuppetMotion*> motions;
    MotionQueueManager queue;
    // Started 100 ms apart: at 1200 ms the first two are fading out, the third fading in.
    for (int i = 0; i < 3; ++i) {
        std::string text = motionText(10 + i);
        motions.push_back(PuppetMotion::loadMotion(text.data(), int(text.size())));
        UtSystem::setUserTimeMSec(1000 + 100 * i);
        queue.startMotion(motions.back(), false);
        queue.updateParam(model);
    }
    UtSystem::setUserTimeMSec(1250);
    for (auto _ : state) {
        queue.updateParam(model);
        benchmark::ClobberMemory();
    }
    if (queue.getQueueSize() != 3) state.SkipWithError("the queue lost a motion");
    state.counters["writes"] = 3 * LINES;
    queue.stopAllMotions();
    for (PuppetMotion* m : motions) delete m;
    delete model;
    UtSystem::resetUserTimeMSec();
}
BENCHMARK(BM_QueueUpdateThreeFading);

void BM_WriteValuesDirect(benchmark::State& state) {
    Runtime runtime;
    APuppetModel* model = makeModel();
    ModelContext& context = *model->getModelContext();
    int count = int(state.range(0));
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[size_t(i)] = float(i % 50) * 0.5f - 10;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            context.setParamFloat(unsigned(i % LINES), values[size_t(i)]);
        benchmark::ClobberMemory();
    }
    delete model;
}
BENCHMARK(BM_WriteValuesDirect)->Arg(3 * LINES)->Arg(LINES* FRAMES);

}  // namespace

BENCHMARK_MAIN();
