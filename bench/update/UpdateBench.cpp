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

constexpr int PARAMS = 30;
constexpr int MESHES = 200;
constexpr int POINTS_PER_MESH = 250;
constexpr int GRID_CELLS = 4;

struct Generator {
    std::mt19937 rng{2026};

    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // 1 to 3 distinct parameters, each with pivots -1, 0, 1.
    std::string pivots(int* combos) {
        int k = integer(1, 3);
        std::vector<int> chosen;
        while (int(chosen.size()) < k) {
            int p = integer(0, PARAMS - 1);
            bool dup = false;
            for (int c : chosen) dup = dup || c == p;
            if (!dup) chosen.push_back(p);
        }
        std::string s = "[";
        for (int i = 0; i < k; ++i) {
            s += (i ? ", " : "") + std::string("{\"param\": \"P") +
                 std::to_string(chosen[size_t(i)]) + "\", \"values\": [-1, 0, 1]}";
        }
        *combos = 1;
        for (int i = 0; i < k; ++i) *combos *= 3;
        return s + "]";
    }

    void num(std::string& out, float v) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.5g", double(v));
        out += text;
    }

    // A grid of (cells+1)² points over [x0, x0 + w] × [y0, y0 + h], jittered.
    std::string grid(float x0, float y0, float w, float h) {
        std::string s = "[";
        for (int j = 0; j <= GRID_CELLS; ++j) {
            for (int i = 0; i <= GRID_CELLS; ++i) {
                if (i || j) s += ", ";
                num(s, x0 + w * float(i) / GRID_CELLS + real(-0.02f, 0.02f) * w);
                s += ", ";
                num(s, y0 + h * float(j) / GRID_CELLS + real(-0.02f, 0.02f) * h);
            }
        }
        return s + "]";
    }
};

struct Deformer {
    std::string id;
    bool warp;
};

std::string buildModelText() {
    Generator g;
    std::string params;
    for (int i = 0; i < PARAMS; ++i) {
        params += (i ? ", " : "") + std::string("{\"id\": \"P") + std::to_string(i) +
                  "\", \"min\": -1, \"max\": 1, \"default\": 0}";
    }
    // 16 chains of four and 12 of three: 100 deformers, warps and rotations alternating.
    std::vector<Deformer> all;
    std::string deformers;
    int chain = 0;
    for (int c = 0; c < 28; ++c, ++chain) {
        int depth = c < 16 ? 4 : 3;
        std::string parent;
        bool warp = c % 2 == 0;
        for (int level = 0; level < depth; ++level, warp = !warp) {
            std::string id = "D" + std::to_string(c) + "_" + std::to_string(level);
            int combos = 0;
            std::string pivots = g.pivots(&combos);
            // Local units of the parent: the canvas, a warp's unit square, a rotation's units.
            bool parentIsWarp = !parent.empty() && all.back().warp;
            bool parentIsRotation = !parent.empty() && !all.back().warp;
            std::string d = "{\"id\": \"" + id +
                            "\", \"parent\": " + (parent.empty() ? "null" : "\"" + parent + "\"");
            if (warp) {
                d += ", \"type\": \"warp\", \"cells\": [" + std::to_string(GRID_CELLS) + ", " +
                     std::to_string(GRID_CELLS) + "], \"pivots\": " + pivots + ", \"grids\": [";
                for (int k = 0; k < combos; ++k) {
                    if (k) d += ", ";
                    if (parentIsWarp) {
                        d += g.grid(0.1f, 0.1f, 0.8f, 0.8f);
                    } else if (parentIsRotation) {
                        d += g.grid(-40, -40, 80, 80);
                    } else {
                        d += g.grid(g.real(0, 400), g.real(0, 400), 300, 300);
                    }
                }
            } else {
                d += ", \"type\": \"rotation\", \"pivots\": " + pivots + ", \"frames\": [";
                for (int k = 0; k < combos; ++k) {
                    if (k) d += ", ";
                    d += "{\"origin\": [";
                    if (parentIsWarp) {
                        g.num(d, g.real(0.3f, 0.7f));
                        d += ", ";
                        g.num(d, g.real(0.3f, 0.7f));
                    } else {
                        g.num(d, g.real(100, 500));
                        d += ", ";
                        g.num(d, g.real(100, 500));
                    }
                    // Under a warp the frame's units are the warp's unit square: a small scale
                    // keeps its children on the warp, as an authored model does.
                    d += parentIsWarp ? "], \"scale\": [0.008, 0.008], \"rotation\": "
                                      : "], \"scale\": [1, 1], \"rotation\": ";
                    g.num(d, g.real(-30, 30));
                    d += "}";
                }
            }
            d += "], \"opacities\": [";
            for (int k = 0; k < combos; ++k) d += k ? ", 1" : "1";
            d += "]}";
            deformers += (deformers.empty() ? "" : ",\n") + d;
            all.push_back({id, warp});
            parent = id;
        }
    }
    std::string meshes;
    std::vector<double> order;
    for (int m = 0; m < MESHES; ++m) {
        // Mostly on the deeper deformers, where the chains end.
        const Deformer& parent = all[size_t(g.integer(0, int(all.size()) - 1))];
        int combos = 0;
        std::string pivots = g.pivots(&combos);
        std::string s = "{\"id\": \"M" + std::to_string(m) + "\", \"parent\": \"" + parent.id +
                        "\", \"pivots\": " + pivots + ", \"orders\": [";
        for (int k = 0; k < combos; ++k) s += (k ? ", " : "") + std::to_string(g.integer(400, 600));
        s += "], \"indices\": [";
        for (int t = 0; t + 2 < POINTS_PER_MESH; ++t) {
            s += (t ? ", " : "") + std::to_string(t) + ", " + std::to_string(t + 1) + ", " +
                 std::to_string(t + 2);
        }
        s += "], \"uvs\": [";
        for (int p = 0; p < POINTS_PER_MESH; ++p) s += p ? ", 0.5, 0.5" : "0.5, 0.5";
        s += "], \"shapes\": [";
        float lo = parent.warp ? 0.05f : -30, hi = parent.warp ? 0.95f : 30;
        for (int k = 0; k < combos; ++k) {
            s += k ? ", [" : "[";
            for (int p = 0; p < 2 * POINTS_PER_MESH; ++p) {
                if (p) s += ", ";
                g.num(s, g.real(lo, hi));
            }
            s += "]";
        }
        s += "]}";
        meshes += (meshes.empty() ? "" : ",\n") + s;
    }
    return "{\"canvas\": [1024, 1024], \"params\": [" + params +
           "], \"parts\": [{\"id\": \"BODY\", \"deformers\": [" + deformers + "], \"meshes\": [" +
           meshes + "]}]}";
}

// One loaded instance of the generated model.
struct Fixture {
    APuppetModel* model = nullptr;
    std::vector<std::string> paramNames;

    Fixture() {
        Puppet::init(nullptr);
        std::string text = buildModelText();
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
