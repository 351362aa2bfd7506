// The built characters (the asset tree of this build): every costume's settings name files
// that exist, its model loads and passes the runtime's checks, each parameter moves it, every
// voice line has a motion as long as the voice, and the idle motions play as changing frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ModelProbe.h"
#include "charagen/CharacterFiles.h"
#include "charagen/JsonUtil.h"
#include "charagen/Rig.h"
#include "engine/image/Image.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/motion/PuppetMotion.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace charagen {
namespace {

namespace fs = std::filesystem;

// ASSETS holds the built output under test; SOURCES holds the authored inputs (rig.json,
// voice.csv) that say what the output has to contain.
const fs::path ASSETS = KIRARU_ASSET_DIR;
const fs::path SOURCES = KIRARU_SOURCE_DIR;

// One value of the test parameter. motionDir is relative to the character's folder and names where
// the motions outside the idle group must lie.
struct Costume {
    std::string character, costume, motionDir;
};

// Kiraru's second costume plays her voice motions from ws_motions/.
const Costume COSTUMES[] = {
    {"kiraru", "01", "motions"}, {"kiraru", "02", "ws_motions"}, {"sora", "01", "motions"}};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Costume's namespace;
// without it a failing case prints the struct's raw bytes.
void PrintTo(const Costume& c, std::ostream* os) {
    *os << c.character << "_" << c.costume;
}

std::vector<unsigned char> readBytes(const fs::path& p) {
    std::string s = readFile(p.string());
    return {s.begin(), s.end()};
}

// Duration as sox reads the file's header and frames (another decoder than ours).
double soxSeconds(const fs::path& p) {
    std::string cmd = "soxi -D '" + p.string() + "' 2>/dev/null";
    std::FILE* f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    double s = -1;
    // A missing soxi or an unreadable file prints nothing to stdout, so no number is parsed and -1
    // comes back, which the caller's check for a positive length turns into a failure.
    if (std::fscanf(f, "%lf", &s) != 1) s = -1;
    pclose(f);
    return s;
}

class CharacterAssetsTest : public ::testing::TestWithParam<Costume> {
  protected:
    // Runs once before the suite's first test, so the runtime is initialised before any model or
    // motion is loaded.
    static void SetUpTestSuite() { puppet::Puppet::init(nullptr); }
    fs::path dir() const { return ASSETS / "characters" / GetParam().character; }
    // For Kiraru's second costume this gives characters/kiraru/kiraru_02.model.json under ASSETS.
    fs::path settingsPath() const {
        return dir() / (GetParam().character + "_" + GetParam().costume + ".model.json");
    }
};

TEST_P(CharacterAssetsTest, SettingsNameExistingFilesAndTheModelPassesValidation) {
    ASSERT_TRUE(fs::exists(settingsPath())) << settingsPath() << ": build the content first";
    JDoc s = parseJson(readFile(settingsPath().string()), settingsPath().string());
    // Collects each path the settings mention, relative to dir(), so that one loop further down
    // can check them all and report each missing one.
    std::vector<std::string> files = {s["model"].GetString(), s["physics"].GetString(),
                                      s["pose"].GetString()};
    for (const JValue& t : s["textures"].GetArray()) files.emplace_back(t.GetString());
    for (const JValue& e : s["expressions"].GetArray()) files.emplace_back(e["file"].GetString());
    ASSERT_TRUE(s["motions"].HasMember("idle"));
    EXPECT_GE(s["motions"]["idle"].Size(), 2u);
    const JValue& motions = s["motions"];
    for (auto group = motions.MemberBegin(); group != motions.MemberEnd(); ++group)
        for (const JValue& m : group->value.GetArray()) {
            files.emplace_back(m["file"].GetString());
            if (m.HasMember("sound")) files.emplace_back(m["sound"].GetString());
            // rfind with position 0 matches at the very start or not at all, so it is a prefix
            // test: "ws_motions/a.mtn" does not pass for "motions/". Idle motions may lie in
            // another folder, so they are left out.
            if (std::string(group->name.GetString()) != "idle") {
                EXPECT_EQ(std::string(m["file"].GetString()).rfind(GetParam().motionDir + "/", 0),
                          0u)
                    << m["file"].GetString();
            }
        }
    for (const std::string& f : files) EXPECT_TRUE(fs::exists(dir() / f)) << f;

    // Starts at -1 so that a 0 can come only from the loader. The empty parameter list leaves the
    // model at its defaults.
    int error = -1;
    std::vector<test::MeshState> rest =
        test::probe(readBytes(dir() / s["model"].GetString()), {}, &error);
    ASSERT_EQ(error, 0) << "the runtime refuses " << s["model"].GetString();
    for (const JValue& h : s["hit_areas"].GetArray())
        EXPECT_NE(test::findMesh(rest, h["id"].GetString()), nullptr) << h["id"].GetString();
    // Comparing whole vectors fixes the number and the order of the hit areas as well as their
    // names.
    std::vector<std::string> names;
    for (const JValue& h : s["hit_areas"].GetArray()) names.emplace_back(h["name"].GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"head", "body"}));
}

TEST_P(CharacterAssetsTest, EveryParameterMovesTheMeshesAtItsEnds) {
    // The parameter list comes from the rig source while the meshes come from the built .moc, so a
    // parameter lost or left without effect in the build shows up here.
    Rig rig = loadRig((SOURCES / "content/models" / GetParam().character / "rig.json").string());
    std::vector<unsigned char> model =
        readBytes(dir() / (GetParam().character + "_" + GetParam().costume + ".moc"));
    std::vector<test::MeshState> rest = test::probe(model, {});
    ASSERT_FALSE(rest.empty());
    for (const Param& p : rig.params) {
        // Largest effect over the probed values. Each probe loads a fresh model and sets one
        // parameter, so effects do not add up. For a range of -30 to 30 with default 0, the ends
        // are probed and the middle is skipped as the default; for 0 to 360 with default 0, 360
        // and 180 are probed.
        float change = 0;
        // The middle too: a full turn of the spin is its rest again.
        for (double v : {p.min, p.max, (p.min + p.max) / 2})
            if (v != p.def)
                change = std::max(
                    change, test::largestChange(rest, test::probe(model, {{p.id, float(v)}})));
        // Passing takes a point coordinate that moves by more than 1 unit or an opacity step above
        // 0.01, which largestChange scales by 100. A mesh that appears or vanishes counts as 1e9.
        EXPECT_GT(change, 1.0f) << p.id << " leaves " << GetParam().character << " "
                                << GetParam().costume << " unchanged";
    }
}

TEST_P(CharacterAssetsTest, VoiceMotionsLastAsLongAsTheirVoices) {
    const std::string& name = GetParam().character;
    std::vector<Voice> voices =
        loadVoiceList((SOURCES / "content/characters" / name / "sounds/voice.csv").string());
    ASSERT_FALSE(voices.empty());
    for (const Voice& v : voices) {
        // The motion and the voice share this stem and differ in folder and extension, which is
        // how a pair is matched.
        std::string stem = voiceStem(name, v.id);
        fs::path motion = dir() / GetParam().motionDir / (stem + ".mtn");
        fs::path voice = dir() / "sounds" / (stem + ".mp3");
        ASSERT_TRUE(fs::exists(motion)) << motion;
        std::string text = readFile(motion.string());
        puppet::PuppetMotion* m = puppet::PuppetMotion::loadMotion(text.data(), int(text.size()));
        ASSERT_NE(m, nullptr) << motion;
        double motionSeconds = m->getLoopDurationMSec() / 1000.0;
        // The motion belongs to the test, so it is freed before the next assertion can leave the
        // function.
        delete m;
        // The two lengths may differ by 1/30 + 0.06, about 0.093 seconds.
        double voiceSeconds = soxSeconds(voice);
        ASSERT_GT(voiceSeconds, 0) << voice;
        // One frame, plus the encoder's padding that sox counts and a gapless decoder drops.
        EXPECT_NEAR(motionSeconds, voiceSeconds, 1.0 / 30 + 0.06) << stem;
        EXPECT_NE(text.find("PARAM_MOUTH_OPEN_Y="), std::string::npos) << stem;
    }
}

TEST_P(CharacterAssetsTest, IdleMotionsLoopFiveToTenSecondsAndBlink) {
    JDoc s = parseJson(readFile(settingsPath().string()), settingsPath().string());
    for (const JValue& e : s["motions"]["idle"].GetArray()) {
        std::string text = readFile((dir() / e["file"].GetString()).string());
        puppet::PuppetMotion* m = puppet::PuppetMotion::loadMotion(text.data(), int(text.size()));
        ASSERT_NE(m, nullptr) << e["file"].GetString();
        EXPECT_GE(m->getLoopDurationMSec(), 5000);
        EXPECT_LE(m->getLoopDurationMSec(), 10000);
        delete m;
        size_t eye = text.find("PARAM_EYE_L_OPEN=");
        ASSERT_NE(eye, std::string::npos);
        // Looks at this parameter's line alone. If the line ends the file without a newline, the
        // length becomes huge and substr stops at the end of the text. ",0," needs a whole value
        // of 0 between commas, so "1,0.5,0,0.5" passes and "1,0.5,1" does not.
        EXPECT_NE(text.substr(eye, text.find('\n', eye) - eye).find(",0,"), std::string::npos)
            << "no closed frame in " << e["file"].GetString();
    }
}

// The built `puppet` plays each idle motion headless and draws what it plays: the first frame
// shows the character and a later one differs from it.
TEST_P(CharacterAssetsTest, IdleMotionsPlayAsFramesThatDiffer) {
    JDoc s = parseJson(readFile(settingsPath().string()), settingsPath().string());
    for (const JValue& e : s["motions"]["idle"].GetArray()) {
        const std::string motion = e["file"].GetString();
        SCOPED_TRACE(motion);
        // A new folder for each motion, so frames of the previous one cannot stand in for frames
        // that were not written.
        kiraru::test::TempDir out("idle-frames");
        // 1.5 seconds at 4 frames a second make the 6 frames read below, frame_0001.png to
        // frame_0006.png.
        const kiraru::test::ToolRun run = kiraru::test::runTool(
            {PUPPET_TOOL, "play", settingsPath().string(), "--motion", (dir() / motion).string(),
             "--size", "128x160", "--seconds", "1.5", "--fps", "4", "--out", out.str()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::vector<stage::image::Image> frames;
        for (int k = 1; k <= 6; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04d.png", k);
            std::string error;
            frames.push_back(stage::image::loadPng(out / name, &error));
            ASSERT_EQ(frames.back().width, 128) << name << ": " << error;
            ASSERT_EQ(frames.back().height, 160) << name;
        }
        const std::vector<uint8_t>& first = frames[0].pixels;
        size_t drawn = 0;
        // Counts pixels whose fourth byte, the alpha, is above 0. At 128x160 there are 20480
        // pixels, so more than 2048 must be drawn.
        for (size_t i = 3; i < first.size(); i += 4) drawn += first[i] > 0;
        EXPECT_GT(drawn, first.size() / 4 / 10) << "the character hardly shows";
        // One later frame that differs from the first is enough; neighbouring frames may be equal.
        EXPECT_TRUE(std::any_of(frames.begin() + 1, frames.end(),
                                [&](const stage::image::Image& f) { return f.pixels != first; }))
            << "every frame is the same picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Costumes, CharacterAssetsTest, ::testing::ValuesIn(COSTUMES),
                         [](const auto& param) {
                             // Becomes the end of the test's name, such as kiraru_02. GoogleTest
                             // needs these to be unique and made of letters, digits and
                             // underscores.
                             return param.param.character + "_" + param.param.costume;
                         });

}  // namespace
}  // namespace charagen
