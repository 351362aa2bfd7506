// One model update of a large generated model — 100 deformers in chains of depth 3 to 4, 200
// meshes with 50 000 points, 30 parameters, every item on 1 to 3 of them — with every
// parameter changing each frame, beside a floor: one pass that blends, for every mesh, the two
// nearest key shapes of its first parameter into its output points (no deformers, no other
// parameters). And the same update with nothing changed, reported per item.
//
// Ratio to report: BM_UpdateChanging / BM_FloorTwoShapeBlend.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../support/LargeModel.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/draw/DDTexture.h"
#include "puppet/core/draw/DDTextureContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/model/PivotManager.h"
#include "puppet/core/util/UtDebug.h"

namespace {

using namespace puppet;

using bench::buildModelText;
using bench::MESHES;
using bench::PARAMS;
using bench::POINTS_PER_MESH;

// One loaded instance of the generated model.
struct Fixture {
    APuppetModel* model = nullptr;
    std::vector<std::string> paramNames;

    Fixture() {
        Puppet::init(nullptr);
        std::string text = buildModelText(0);
        std::string error;
        ModelImpl* impl = ModelText::fromJson(text.data(), int(text.size()), &error);
        if (!impl) {
            std::fprintf(stderr, "model text refused: %s\n", error.c_str());
            std::abort();
        }
        std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
        delete impl;
        model = new APuppetModel();
        if (APuppetModel::loadModel_exe(model, bytes.data(), int(bytes.size())) != 0) {
            std::fprintf(stderr, "generated model does not load\n");
            std::abort();
        }
        for (int i = 0; i < PARAMS; ++i) paramNames.push_back("P" + std::to_string(i));
        model->update();
    }
    // Values that move every frame and avoid the pivots.
    void setFrame(int frame) {
        for (int i = 0; i < PARAMS; ++i) {
            float v = 0.9f * std::sin(0.05f * float(frame) + 0.7f * float(i)) + 0.013f;
            model->setParamFloat(paramNames[size_t(i)].c_str(), v);
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_UpdateChanging(benchmark::State& state) {
    Fixture& f = fixture();
    int frame = 0;
    for (auto _ : state) {
        f.setFrame(++frame);
        f.model->update();
        benchmark::ClobberMemory();
    }
    state.counters["points"] = MESHES * POINTS_PER_MESH;
}
BENCHMARK(BM_UpdateChanging)->Unit(benchmark::kMicrosecond);

// The floor: per mesh, the two key shapes around its first parameter's value blended into the
// output, as a + (b - a)·t per coordinate.
void BM_FloorTwoShapeBlend(benchmark::State& state) {
    Fixture& f = fixture();
    ModelContext& ctx = *f.model->getModelContext();
    struct Job {
        float* const* shapes;
        int numPoints;
        int paramIndex;
        float* out;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < ctx.getMeshCount(); ++i) {
        auto* mesh = static_cast<DDTexture*>(ctx.getDrawData(i));
        auto* c = static_cast<DDTextureContext*>(ctx.getDrawContext(i));
        int param = ctx.getParamIndex((*mesh->pivotManager->pivotsByParam)[0]->paramID);
        jobs.push_back(
            {mesh->pointsPerCombination->getPtr(), mesh->getNumPoints(), param, c->blendedPoints});
    }
    int frame = 0;
    for (auto _ : state) {
        f.setFrame(++frame);
        for (const Job& j : jobs) {
            float v = ctx.getParamFloat(unsigned(j.paramIndex));  // pivots -1, 0, 1
            int lo = v < 0 ? 0 : 1;
            float t = v < 0 ? v + 1 : v;
            const float* __restrict a = j.shapes[lo];
            const float* __restrict b = j.shapes[lo + 1];
            float* __restrict out = j.out;
            for (int k = 0; k < 2 * j.numPoints; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
        }
        benchmark::ClobberMemory();
    }
    state.counters["points"] = MESHES * POINTS_PER_MESH;
}
BENCHMARK(BM_FloorTwoShapeBlend)->Unit(benchmark::kMicrosecond);

// Nothing changed: every item is skipped; the counter is the time per deformer or mesh.
void BM_UpdateUnchanged(benchmark::State& state) {
    Fixture& f = fixture();
    f.setFrame(1);
    f.model->update();
    for (auto _ : state) {
        f.model->update();
        benchmark::ClobberMemory();
    }
    ModelContext& ctx = *f.model->getModelContext();
    double items = ctx.getDeformerCount() + ctx.getMeshCount();
    state.counters["per_item"] =
        benchmark::Counter(items * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
