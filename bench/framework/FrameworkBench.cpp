// One frame of the framework's work on a character — drag target, loadParam, a playing motion
// of 40 lines through the motion manager, saveParam, the (empty) expression queue, 3 pendulums,
// 4 pose groups and the runtime update — beside the runtime update alone with the same 40
// parameters changed, so the difference is what the framework adds to a frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "puppet/core/Puppet.h"
#include "puppet/core/context/ModelContext.h"
#include "puppet/core/facade/APuppetModel.h"
#include "puppet/core/id/ParamID.h"
#include "puppet/core/io/ModelText.h"
#include "puppet/core/io/ModelWriter.h"
#include "puppet/core/model/ModelImpl.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/desktop/PlatformManager.h"
#include "puppet/desktop/PreviewModel.h"
#include "puppet/framework/Framework.h"

namespace {

using namespace puppet;

// Generates a synthetic character as text (model, motion, physics and pose), writes it to the
// bench directory and loads it through the preview model, so no shipped assets are needed. The
// generators depend on each other through ids: PARAM_, HAIR_ and PART_ names must match between
// the model and the files that drive it. One benchmark advances a simulated clock and updates the
// whole preview model; the other writes parameters straight into the runtime and updates only
// that. Both build their own Character outside the timed loop, and its constructor and destructor
// set and undo global runtime state.
constexpr int PARAMS = 40;
constexpr int GROUPS = 4;

// Six significant digits without trailing zeros, so 100 prints as "100" and 1/3 as "0.333333";
// such output fits well inside 32 bytes.
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", v);
    return text;
}

// 8 parts (4 pose groups of 2), each with a rotation deformer over one parameter and two meshes
// of 16 points blending over another; 40 parameters plus 3 the pendulums write.
std::string modelText() {
    std::string s = "{\"canvas\": [1024, 1024], \"params\": [";
    for (int i = 0; i < PARAMS; ++i) {
        // The trailing comma is valid JSON here only because the HAIR entries follow.
        s += "{\"id\": \"PARAM_" + std::to_string(i) +
             "\", \"min\": -30, \"max\": 30, \"default\": 0}, ";
    }
    s += "{\"id\": \"HAIR_0\", \"min\": -30, \"max\": 30, \"default\": 0}, "
         "{\"id\": \"HAIR_1\", \"min\": -30, \"max\": 30, \"default\": 0}, "
         "{\"id\": \"HAIR_2\", \"min\": -30, \"max\": 30, \"default\": 0}], \"parts\": [";
    for (int p = 0; p < 2 * GROUPS; ++p) {
        std::string id = std::to_string(p);
        std::string frames;
        // One frame per pivot value, in the same order: parameter values -30, 0 and 30 turn the
        // part by -10, 0 and 10. The number of frames must stay equal to the number of pivots.
        for (int k = 0; k < 3; ++k) {
            frames += std::string(k ? ", " : "") + "{\"origin\": [" + num(100 + 100 * p) +
                      ", 500], \"scale\": [1, 1], \"rotation\": " + num(-10 + 10 * k) +
                      ", \"reflect\": [false, false]}";
        }
        s += std::string(p ? ", " : "") + "{\"id\": \"PART_" + id +
             "\", \"visible\": true, \"flag\": false, \"deformers\": [{\"id\": \"ROT_" + id +
             "\", \"type\": \"rotation\", \"parent\": null, \"pivots\": [{\"param\": \"PARAM_" +
             std::to_string(p) + "\", \"values\": [-30, 0, 30]}], \"frames\": [" + frames +
             "]}], \"meshes\": [";
        for (int m = 0; m < 2; ++m) {
            std::string shapes;
            for (int k = 0; k < 2; ++k) {
                shapes += k ? ", [" : "[";
                // Points form a 4 x 4 grid with 20 units between neighbours. The second shape is
                // shifted 5 units right, and the second mesh sits 40 units further along y: i = 5,
                // k = 1, m = 1 gives (25, 60).
                for (int i = 0; i < 16; ++i) {
                    shapes += std::string(i ? ", " : "") + num((i % 4) * 20 + k * 5) + ", " +
                              num((i / 4) * 20 + m * 40);
                }
                shapes += "]";
            }
            std::string uvs, indices;
            for (int i = 0; i < 16; ++i) {
                uvs += std::string(i ? ", " : "") + num((i % 4) / 3.0) + ", " + num((i / 4) / 3.0);
            }
            // Splits the 3 x 3 grid cells into two triangles each, 54 indices in total. For r = 1,
            // c = 2 the corner a is 6, giving 6, 7, 10 and 7, 11, 10.
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    int a = r * 4 + c;
                    indices += std::string(indices.empty() ? "" : ", ") + std::to_string(a) + ", " +
                               std::to_string(a + 1) + ", " + std::to_string(a + 4) + ", " +
                               std::to_string(a + 1) + ", " + std::to_string(a + 5) + ", " +
                               std::to_string(a + 4);
                }
            }
            // Parameters 0 to 7 turn the deformers, so meshes start at 8: p = 0, m = 0 uses
            // PARAM_8 and p = 7, m = 1 uses PARAM_23. The remaining ones up to PARAM_39 move by
            // motion but shape no geometry.
            s += std::string(m ? ", " : "") + "{\"id\": \"MESH_" + id + "_" + std::to_string(m) +
                 "\", \"parent\": \"ROT_" + id + "\", \"pivots\": [{\"param\": \"PARAM_" +
                 std::to_string(8 + (p * 2 + m) % 32) + "\", \"values\": [-30, 30]}], " +
                 "\"texture\": 0, \"orders\": [500, 500], \"opacities\": [1, 1], \"clip\": null, " +
                 "\"options\": 0, \"extra\": 0, \"indices\": [" + indices + "], \"uvs\": [" + uvs +
                 "], \"shapes\": [" + shapes + "]}";
        }
        s += "]}";
    }
    return s + "]}";
}

// One line of 90 samples per parameter. The amplitude of 25 stays inside the model's -30 to 30
// range, and adding i shifts the phase so the parameters do not move in step. The HAIR parameters
// are left out because the pendulums write them.
std::string motionText() {
    std::string s = "$fadein=0\n$fadeout=0\n";
    for (int i = 0; i < PARAMS; ++i) {
        s += "PARAM_" + std::to_string(i) + "=";
        for (int f = 0; f < 90; ++f) {
            s += std::string(f ? "," : "") + num(25 * std::sin(f * 0.07 + i));
        }
        s += "\n";
    }
    return s;
}

// Pendulum i mixes two sources at half weight and writes one target: i = 2 reads PARAM_2 and
// PARAM_5 and drives HAIR_2.
std::string physicsText() {
    std::string s = "{\"physics_hair\": [";
    for (int i = 0; i < 3; ++i) {
        s += std::string(i ? ", " : "") +
             "{\"setup\": {\"length\": 0.3, \"regist\": 0.5, \"mass\": 0.1}, \"src\": ["
             "{\"id\": \"PARAM_" +
             std::to_string(i) +
             "\", \"ptype\": \"x\", \"scale\": 0.01, \"weight\": 0.5},"
             "{\"id\": \"PARAM_" +
             std::to_string(i + 3) +
             "\", \"ptype\": \"angle\", \"scale\": 1, \"weight\": 0.5}],"
             "\"targets\": [{\"id\": \"HAIR_" +
             std::to_string(i) + "\", \"ptype\": \"angle\", \"scale\": 1, \"weight\": 1}]}";
    }
    return s + "]}";
}

// Pairs neighbouring parts, so g = 3 groups PART_6 with PART_7; the ids must exist in modelText().
std::string poseText() {
    std::string s = "{\"parts_visible\": [";
    for (int g = 0; g < GROUPS; ++g) {
        s += std::string(g ? ", " : "") + "{\"group\": [{\"id\": \"PART_" + std::to_string(2 * g) +
             "\"}, {\"id\": \"PART_" + std::to_string(2 * g + 1) + "\"}]}";
    }
    return s + "]}";
}

// Binary mode keeps the model bytes unchanged, and the temporary stream closes at the end of the
// statement, so the file is flushed before anything loads it.
void write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The character's files on disk, loaded into a preview model that plays its motion.
struct Character {
    Character() {
        Puppet::init(nullptr);
        // A sink that does nothing keeps the runtime's log output out of the benchmark report.
        UtDebug::setSink([](const char*, void*) {}, nullptr);
        framework::Framework::setPlatformManager(&platform);
        std::filesystem::path dir(BENCH_TMP_DIR);
        std::filesystem::create_directories(dir);
        std::string error;
        ModelImpl* impl = ModelText::fromJson(modelText().c_str(), int(modelText().size()), &error);
        // The parsed model is needed only until it is serialised, and the caller has to delete it.
        std::vector<uint8_t> bytes = ModelWriter::write(*impl, 11);
        delete impl;
        write(dir / "bench.moc", std::string(bytes.begin(), bytes.end()));
        write(dir / "bench.mtn", motionText());
        write(dir / "bench.physics.json", physicsText());
        write(dir / "bench.pose.json", poseText());
        write(dir / "bench.model.json",
              R"({"model": "bench.moc", "physics": "bench.physics.json", "pose": "bench.pose.json",
                  "motions": {"idle": [{"file": "bench.mtn"}]}})");
        model = new desktop::PreviewModel();
        // The motion can start only after a successful load; the short circuit skips it otherwise.
        if (!model->load((dir / "bench.model.json").string()) ||
            !model->playGroupMotion("idle", 0)) {
            std::fprintf(stderr, "bench character failed to load: %s\n", error.c_str());
            std::abort();
        }
        clock = 100000;
    }
    // The model goes first, while the platform manager and the runtime it was created under are
    // still in place; the global hooks are then cleared before the runtime is disposed.
    ~Character() {
        delete model;
        framework::Framework::setPlatformManager(nullptr);
        UtSystem::resetUserTimeMSec();
        UtDebug::setSink(nullptr, nullptr);
        Puppet::dispose();
    }
    // Simulated time moves 33 ms per call whatever the machine's speed, so the first frame runs at
    // 100033. Call it before the model update, which is given the same clock value.
    void nextFrame() {
        clock += 33;
        UtSystem::setUserTimeMSec(clock);
    }

    desktop::PlatformManager platform;
    desktop::PreviewModel* model;
    long long clock;
};

void BM_FrameworkFrame(benchmark::State& state) {
    Character c;
    for (auto _ : state) {
        c.nextFrame();
        c.model->update(c.clock);
    }
}
BENCHMARK(BM_FrameworkFrame);

// Baseline: the runtime's update alone, with the motion's 40 parameters changed to the values
// of a frame (the least any frame writes before the runtime can recompute).
void BM_RuntimeUpdateAlone(benchmark::State& state) {
    Character c;
    // Going straight to the runtime model bypasses the preview model's update, so the motion
    // loaded by Character is not advanced in this loop.
    APuppetModel* rt = c.model->getRuntimeModel();
    ModelContext& context = *rt->getModelContext();
    std::vector<unsigned> indices;
    // The name lookups happen once, outside the timed loop.
    for (int i = 0; i < PARAMS; ++i) {
        indices.push_back(unsigned(
            context.getParamIndex(ParamID::getID(("PARAM_" + std::to_string(i)).c_str()))));
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // By index, as a motion does once it has cached its parameter numbers.
        for (int i = 0; i < PARAMS; ++i) {
            // Same wave as motionText(), with frame in place of the sample number, so the values
            // change on each pass; computing the sines counts towards the baseline.
            context.setParamFloat(indices[size_t(i)], float(25 * std::sin(frame * 0.07 + i)));
        }
        rt->update();
    }
}
BENCHMARK(BM_RuntimeUpdateAlone);

}  // namespace
