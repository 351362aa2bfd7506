// The model builder on a small rig: which triangles a layer keeps, where the deformer chain
// puts the points, what the turn and the behaviours do, and the errors of bad sources.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ModelProbe.h"
#include "charagen/AudioDecode.h"
#include "charagen/CharacterFiles.h"
#include "charagen/ModelBuilder.h"
#include "charagen/Motions.h"
#include "charagen/Rig.h"
#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/motion/PuppetMotion.h"

namespace charagen {
namespace {

using test::findMesh;
using test::largestChange;
using test::probe;

// Canvas 200 × 200. "disc" (a round opaque blot) hangs from a turning head, "box" from a
// breathing warp; the root carries a spin like the characters' photo mode.
const char* RIG = R"({
  "name": "t", "canvas": {"width": 200, "height": 200}, "costumes": {"01": {}},
  "mesh": {"cell": 10, "alpha_threshold": 4},
  "parameters": [
    {"id": "PARAM_SPIN", "min": 0, "max": 360, "default": 0},
    {"id": "PARAM_ANGLE_X", "min": -30, "max": 30, "default": 0},
    {"id": "PARAM_ANGLE_Y", "min": -30, "max": 30, "default": 0},
    {"id": "PARAM_ANGLE_Z", "min": -30, "max": 30, "default": 0},
    {"id": "PARAM_BREATH", "min": 0, "max": 1, "default": 0},
    {"id": "PARAM_EYE", "min": 0, "max": 1, "default": 1},
    {"id": "PARAM_B", "min": -1, "max": 1, "default": 0}],
  "groups": [
    {"id": "root", "kind": "rotation", "parent": null, "origin": [100, 100],
     "behaviours": [{"type": "rotate", "param": "PARAM_SPIN", "keys": [[0, 0], [360, 360]]}]},
    {"id": "torso", "kind": "warp", "parent": "root", "bounds": [0, 100, 200, 200], "grid": [2, 2],
     "behaviours": [{"type": "grid", "param": "PARAM_BREATH",
       "keys": [[0, "rest"], [1, [[0,-8],[0,-8],[0,-8],[0,-4],[0,-4],[0,-4],[0,0],[0,0],[0,0]]]]}]},
    {"id": "head", "kind": "rotation", "parent": "torso", "origin": [100, 150],
     "behaviours": [{"type": "rotate", "param": "PARAM_ANGLE_Z", "keys": [[-30, -10], [30, 10]]}],
     "turn": [{"param": "PARAM_ANGLE_X", "keys": [[-30, [-10, 0]], [0, [0, 0]], [30, [10, 0]]]},
              {"param": "PARAM_ANGLE_Y", "keys": [[-30, [0, 10]], [0, [0, 0]], [30, [0, -10]]]}],
     "roundness": 0.5}],
  "layers": [
    {"id": "box", "part": "PARTS_BOX", "parent": "torso", "depth": 0,
     "behaviours": [{"type": "shift", "param": "PARAM_B", "keys": [[-1, [-5, 0]], [1, [5, 0]]]}]},
    {"id": "disc", "part": "PARTS_DISC", "parent": "head", "depth": 1,
     "behaviours": [{"type": "opacity", "param": "PARAM_EYE", "keys": [[0, 0], [1, 1]]}]}],
  "hit_areas": [{"name": "head", "id": "D_HIT_HEAD", "parent": "head", "rect": [60, 60, 140, 140]}]
})";

// Page 64 × 64 at scale 0.5: "disc" is the 50 × 50 texels at (0, 0) showing canvas
// (50, 50)–(150, 150), opaque within 20 texels of its centre; "box" is fully opaque.
const char* MANIFEST =
    R"({"scale": 0.5, "atlases": [{"file": "t_00.png", "width": 64, "height": 64}],
  "layers": [
    {"id": "box", "atlas": 0, "rect": {"x": 50, "y": 0, "w": 10, "h": 10},
     "canvas": {"x": 80, "y": 160, "w": 20, "h": 20}},
    {"id": "disc", "atlas": 0, "rect": {"x": 0, "y": 0, "w": 50, "h": 50},
     "canvas": {"x": 50, "y": 50, "w": 100, "h": 100}}]})";

class BuilderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { puppet::Puppet::init(nullptr); }

    void SetUp() override {
        dir = std::filesystem::path(KIRARU_BINARY_DIR) / "test-charagen" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir);
        std::vector<uint8_t> px(64 * 64 * 4, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool disc = std::hypot(x + 0.5 - 25, y + 0.5 - 25) < 20;
                bool box = x >= 50 && x < 60 && y < 10;
                if (disc || box) std::fill_n(&px[size_t(y * 64 + x) * 4], 4, uint8_t(255));
            }
        ASSERT_TRUE(stage::image::savePng((dir / "t_00.png").string(), 64, 64, px, true));
    }

    BuiltModel build(const std::string& rig = RIG, const std::string& manifestText = MANIFEST) {
        writeFile((dir / "t.json").string(), manifestText);
        Manifest m = loadManifest((dir / "t.json").string());
        return buildModel(parseRig(rig, "rig"), "01", m, loadAlphaPages(m, dir.string()));
    }

    // The mesh `id` of the text form.
    static const JValue& mesh(const JDoc& doc, const char* id) {
        for (const JValue& part : doc["parts"].GetArray())
            for (const JValue& m : part["meshes"].GetArray())
                if (std::string(m["id"].GetString()) == id) return m;
        throw BuildError(std::string("no mesh ") + id);
    }

    std::filesystem::path dir;
};

TEST(KeysTest, LinearBetweenKeysAndHeldOutside) {
    Rig rig = parseRig(RIG, "rig");
    const Keys& k = rig.groups[2].turn[0].keys;  // -30 → -10, 0 → 0, 30 → 10 (x)
    struct Case {
        double at, x;
    } cases[] = {{-60, -10}, {-30, -10}, {-15, -5}, {0, 0}, {12, 4}, {30, 10}, {90, 10}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(k.eval(c.at)[0], c.x) << "at " << c.at;
}

TEST_F(BuilderTest, MeshKeepsOnlyTrianglesOverOpaqueTexels) {
    BuiltModel built = build();
    JDoc doc = parseJson(built.text, "model");
    const JValue& disc = mesh(doc, "D_DISC");
    int triangles = int(disc["indices"].Size() / 3);
    // A 10 × 10 grid has 200 triangles; a disc of radius 20 in 25 loses the corners only.
    EXPECT_LT(triangles, 200);
    EXPECT_GT(triangles, 120);
    const JValue& uv = disc["uvs"];
    for (rapidjson::SizeType i = 0; i < uv.Size(); i += 2) {
        double u = uv[i].GetDouble() * 64, v = uv[i + 1].GetDouble() * 64;
        // Inside the layer's texels, and no point left over from a dropped corner.
        EXPECT_GE(u, 0.5 - 1e-4);
        EXPECT_LE(u, 49.5 + 1e-4);
        EXPECT_GE(v, 0.5 - 1e-4);
        EXPECT_LE(v, 49.5 + 1e-4);
        EXPECT_LT(std::hypot(u - 25, v - 25), 20 + 5 * std::sqrt(2.0) + 1.5) << "point " << i / 2;
    }
    EXPECT_EQ(built.stats.triangles, triangles + 8 /* box: 2 × 2 cells */ + 2 /* hit area */);
}

TEST_F(BuilderTest, RestPointsLandOnTheCanvasThroughTheWholeDeformerChain) {
    BuiltModel built = build();
    std::vector<unsigned char> bytes = writeModelFile(built.text);
    JDoc doc = parseJson(built.text, "model");
    std::vector<test::MeshState> rest = probe(bytes, {});
    ASSERT_FALSE(rest.empty());
    // Each drawn point is where the texture coordinate puts it on the canvas at rest.
    for (const char* id : {"D_DISC", "D_BOX"}) {
        const JValue& uv = mesh(doc, id)["uvs"];
        const test::MeshState* m = findMesh(rest, id);
        ASSERT_NE(m, nullptr);
        double x0 = std::string(id) == "D_DISC" ? 50 : 80,
               y0 = std::string(id) == "D_DISC" ? 50 : 160;
        double tx0 = std::string(id) == "D_DISC" ? 0 : 50;
        for (rapidjson::SizeType i = 0; i < uv.Size(); i += 2) {
            double cx = x0 + (uv[i].GetDouble() * 64 - tx0) / 0.5;
            double cy = y0 + (uv[i + 1].GetDouble() * 64) / 0.5;
            // Edge points sit half a texel (one canvas unit) inside.
            EXPECT_NEAR(m->points[i], cx, 1.01) << id << " point " << i / 2;
            EXPECT_NEAR(m->points[i + 1], cy, 1.01) << id << " point " << i / 2;
        }
    }
    // A half turn of the spin mirrors every point through the canvas centre.
    std::vector<test::MeshState> spun = probe(bytes, {{"PARAM_SPIN", 180}});
    const test::MeshState* a = findMesh(rest, "D_BOX");
    const test::MeshState* b = findMesh(spun, "D_BOX");
    for (size_t i = 0; i < a->points.size(); ++i)
        EXPECT_NEAR(b->points[i], 200 - a->points[i], 0.05);
}

TEST_F(BuilderTest, EveryParameterMovesTheModelAndTurnDependsOnDepthAndRoundness) {
    std::vector<unsigned char> bytes = writeModelFile(build().text);
    std::vector<test::MeshState> rest = probe(bytes, {});
    for (const char* p :
         {"PARAM_SPIN", "PARAM_ANGLE_X", "PARAM_ANGLE_Z", "PARAM_BREATH", "PARAM_EYE", "PARAM_B"}) {
        Rig rig = parseRig(RIG, "rig");
        const Param& param = rig.params[size_t(rig.findParam(p))];
        float most = 0;  // a full turn of the spin is its rest again: try the middle too
        for (double v : {param.min, param.max, (param.min + param.max) / 2})
            most = std::max(most, largestChange(rest, probe(bytes, {{p, float(v)}})));
        EXPECT_GT(most, 0.5f) << p << " does not move anything";
    }
    // Turned fully right, the disc's middle moves by depth × 10 and its edges by half as
    // much (roundness 0.5); x = 60 lies between the warp's nodes at u = -1 (× 0.5) and
    // u = -0.5 (× 0.875). The box (depth 0) stays.
    std::vector<test::MeshState> turned = probe(bytes, {{"PARAM_ANGLE_X", 30}});
    const test::MeshState* r = findMesh(rest, "D_DISC");
    const test::MeshState* t = findMesh(turned, "D_DISC");
    double middle = 0, edge = 0;
    for (size_t i = 0; i < r->points.size(); i += 2) {
        double dx = t->points[i] - r->points[i];
        EXPECT_NEAR(t->points[i + 1], r->points[i + 1], 0.01);
        if (std::abs(r->points[i] - 100) < 0.5) middle = dx;
        if (std::abs(r->points[i] - 60) < 0.5) edge = dx;
    }
    EXPECT_NEAR(middle, 10, 0.05);
    EXPECT_NEAR(edge, 10 * (0.5 + 0.4 * 0.375), 0.05);
    EXPECT_EQ(largestChange({*findMesh(rest, "D_BOX")}, {*findMesh(turned, "D_BOX")}), 0.0f);
    // Looking up, the vertical shift falls off toward the top and bottom edges and not
    // sideways: a row of points moves as one (a mouth is not bent into a frown).
    std::vector<test::MeshState> up = probe(bytes, {{"PARAM_ANGLE_Y", 30}});
    const test::MeshState* u = findMesh(up, "D_DISC");
    for (size_t i = 0; i < r->points.size(); i += 2) {
        double dy = u->points[i + 1] - r->points[i + 1];
        EXPECT_NEAR(u->points[i], r->points[i], 0.01);
        double row = r->points[i + 1];
        double expected = std::abs(row - 100) < 0.5 ? -10 : std::abs(row - 60) < 0.5 ? -6.5 : dy;
        EXPECT_NEAR(dy, expected, 0.05) << "point at " << r->points[i] << ", " << row;
    }
    // Breathing lifts the torso warp's top by 8 and its middle by 4: the box (v = 0.6 of the
    // warp) rises 3.2.
    const test::MeshState* b0 = findMesh(rest, "D_BOX");
    std::vector<test::MeshState> breath = probe(bytes, {{"PARAM_BREATH", 1}});
    const test::MeshState* b1 = findMesh(breath, "D_BOX");
    double rise = b0->points[1] - b1->points[1];
    EXPECT_NEAR(rise, 3.2, 0.01);
    // Opacity keys reach the mesh.
    EXPECT_NEAR(findMesh(probe(bytes, {{"PARAM_EYE", 0}}), "D_DISC")->opacity, 0, 1e-6);
}

TEST_F(BuilderTest, BadSourcesAreRefusedWithTheirPlace) {
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string s = RIG;
        size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    struct Case {
        std::string rig, manifest, message;
    } cases[] = {
        {replaced(R"("parent": "torso", "origin")", R"("parent": "neck", "origin")"), MANIFEST,
         "parent neck is not a group listed before it"},
        {replaced("[[-30, -10], [30, 10]]", "[[30, 10], [-30, -10]]"), MANIFEST, "ascending"},
        {replaced(R"("param": "PARAM_B")", R"("param": "PARAM_NOPE")"), MANIFEST,
         "unknown parameter PARAM_NOPE"},
        {replaced(R"("depth": 1,)", R"("depth": 1, "clip": ["lid"],)"), MANIFEST,
         "clip layer lid does not exist"},
        {replaced(R"("type": "shift")", R"("type": "twist")"), MANIFEST, "unknown behaviour type"},
        {replaced(R"("rect": [60, 60, 140, 140])", R"("rect": [60, 60, 40, 140])"), MANIFEST,
         "rect: empty"},
        {RIG, R"({"scale": 0.5, "atlases": [], "layers": []})",
         "the atlas manifest has no layer box"},
        {RIG, R"({"scale": 0.5, "atlases": [{"file": "t_00.png", "width": 64, "height": 64}],
           "layers": [{"id": "box", "atlas": 0, "rect": {"x": 60, "y": 0, "w": 10, "h": 10},
                       "canvas": {"x": 0, "y": 0, "w": 20, "h": 20}}]})",
         "outside its page"},
        {"{\"name\": ", MANIFEST, "JSON error"},
    };
    for (const Case& c : cases) {
        try {
            build(c.rig, c.manifest);
            ADD_FAILURE() << "accepted; expected: " << c.message;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(BuilderTest, VoiceListNeedsRunningIdsAndATypeColumn) {
    struct Case {
        const char* csv;
        size_t voices;
        const char* error;  // null: accepted
    } cases[] = {
        {"id,type,lv\n1,6,1\n2,5,1\n\n", 2, nullptr},
        {"id,type,lv\r\n1,6,1\r\n2,7,2\r\n", 2, nullptr},
        {"id,type\n1,6\n3,5\n", 0, "ids must run"},
        {"type,id\n6,1\n", 0, "id first"},
        {"id,type\n1,x\n", 0, "not a number"},
    };
    for (const Case& c : cases) {
        writeFile((dir / "voice.csv").string(), c.csv);
        try {
            std::vector<Voice> v = loadVoiceList((dir / "voice.csv").string());
            EXPECT_EQ(c.error, nullptr) << c.csv;
            EXPECT_EQ(v.size(), c.voices) << c.csv;
        } catch (const BuildError& e) {
            ASSERT_NE(c.error, nullptr) << c.csv << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// An MP3 of silence, a tone and silence again (half a second each), made with sox and lame.
TEST_F(BuilderTest, LipSyncOpensTheMouthWhereTheVoiceIsLoudAndLastsAsLong) {
    std::string mp3 = (dir / "tone.mp3").string();
    // Built in three pieces so the level steps sharply at 0.5 s and 1.0 s.
    std::string cmd = "sox -n -r 22050 -c 1 " + (dir / "a.wav").string() + " trim 0 0.5 && " +
                      "sox -n -r 22050 -c 1 " + (dir / "b.wav").string() +
                      " synth 0.5 sine 300 vol 0.5 && " + "sox " + (dir / "a.wav").string() + " " +
                      (dir / "b.wav").string() + " " + (dir / "a.wav").string() + " " + mp3;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Audio audio = decodeMp3(mp3);
    // Without a LAME tag the encoder's padding (a few silent frames) stays in.
    EXPECT_NEAR(audio.seconds(), 1.5, 0.1);
    std::vector<double> mouth = mouthFromLevels(frameLevels(audio, MOTION_FPS));
    EXPECT_NEAR(double(mouth.size()), 45, 4);
    for (size_t f = 0; f < 12; ++f) EXPECT_EQ(mouth[f], 0) << "frame " << f;
    for (size_t f = 18; f < 28; ++f) EXPECT_GT(mouth[f], 0.3) << "frame " << f;
    for (size_t f = 38; f < mouth.size(); ++f) EXPECT_EQ(mouth[f], 0) << "frame " << f;

    // The motion made from it is exactly as long, and its mouth line is the lip sync.
    Rig rig = parseRig(RIG, "rig");
    MotionTargets targets = motionTargets(rig);
    targets.params.push_back("PARAM_MOUTH_OPEN_Y");
    std::string text = voiceMotion(targets, "t", 1, 7, mouth);
    puppet::PuppetMotion* motion = puppet::PuppetMotion::loadMotion(text.data(), int(text.size()));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->getLoopDurationMSec(), int(mouth.size() * 1000 / 30));
    delete motion;
    EXPECT_NE(text.find("\nPARAM_MOUTH_OPEN_Y=0,0,"), std::string::npos);
    EXPECT_EQ(text.find("PARAM_BROW"), std::string::npos) << "a parameter the rig lacks";

    EXPECT_THROW(decodeMp3((dir / "missing.mp3").string()), BuildError);
    writeFile((dir / "junk.mp3").string(), std::string(4000, 'x'));
    EXPECT_THROW(decodeMp3((dir / "junk.mp3").string()), BuildError);
}

}  // namespace
}  // namespace charagen
