/*
 * Starts the command-line tool in a child process and judges it from outside, by its exit status,
 * its printed lines and the PNG frames it leaves behind. The fixture first writes a whole small
 * character to disk, and the path of its settings file then heads most command lines. Printed
 * lines are JSON, from which single parameter values are read back, while drawn frames are checked
 * by counting pixels of one colour inside a rectangle. Motion, physics, pose switching, dragging
 * and the error statuses are thus tested through the same route a user takes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "TestCharacter.h"
#include "engine/image/Image.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"

namespace puppet::test {
namespace {

struct ToolRun {
    int status;
    std::vector<std::string> lines;
};

// The shell splits the command at spaces, so a path inside the arguments must hold neither spaces
// nor shell characters. Standard error is dropped, which means an expected message has to arrive
// on standard output.
ToolRun play(const std::string& arguments) {
    std::string command = std::string(PUPPET_TOOL) + " play " + arguments + " 2>/dev/null";
    ToolRun run{-1, {}};
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return run;
    std::string line;
    // The int keeps EOF apart from a 0xFF byte. Only text closed by a newline becomes a line.
    for (int c; (c = std::fgetc(p)) != EOF;) {
        if (c == '\n') {
            run.lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    int raw = pclose(p);
    // pclose returns a wait status, whose exit code is meaningful only after a normal exit. A tool
    // killed by a signal gives -1, which no test expects, so a crash fails the test.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class PlayToolTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        writeModel("test.moc", testCharacterText());
        write("idle.mtn", testCharacterMotion());
        // This motion keys PARAM_HAIR alone, so in the drag test PARAM_ANGLE_X is free to follow
        // the gaze.
        write("still.mtn", "$fadein=0\n$fadeout=0\nPARAM_HAIR=0\n");
        write("test.physics.json", testCharacterPhysics());
        write("test.pose.json", testCharacterPose());
        settings = write("test.model.json", testCharacterSettings());
        // The texture: red left half, blue top right, green bottom right (straight alpha).
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Rows of four-byte pixels: x = 32, y = 1 starts at byte 4 · (64 + 32) = 384.
                uint8_t* p = &pixels[size_t(4 * (y * 64 + x))];
                p[0] = x < 32 ? 220 : 0;
                p[1] = x >= 32 && y >= 32 ? 200 : 0;
                p[2] = x >= 32 && y < 32 ? 220 : 0;
                p[3] = 255;
            }
        }
        ASSERT_TRUE(stage::image::savePng(path("test.png"), 64, 64, pixels, false));
    }

    // Parameter `id` of one printed line.
    float param(const std::string& line, const char* id) {
        Json* json = Json::parseFromBytes(line.data(), int(line.size()));
        EXPECT_NE(json, nullptr) << line;
        if (!json) return NAN;
        // A missing parameter yields NAN, which fails the comparisons below. In the hair loop fmax
        // ignores it, so the peak stays 0 and fails there instead.
        float v = float(json->getRoot()["params"][id].toDouble(NAN));
        delete json;
        return v;
    }
    // Straight-colour count of pixels whose channel `c` stands out in a frame.
    static int pixelsOf(const stage::image::Image& img, int c, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &img.pixels[size_t(4 * (y * img.width + x))];
                // The modulo picks the other two colours: for blue (2) they are 0 and 1. The right
                // and bottom edges of the rectangle are excluded.
                n += p[c] > 120 && p[(c + 1) % 3] < 80 && p[(c + 2) % 3] < 80;
            }
        }
        return n;
    }

    std::string settings;
};

TEST_F(PlayToolTest, WritesFramesOfACharacterThatMovesSwingsAndSwitchesPose) {
    std::string out = path("frames");
    ToolRun run =
        play(settings + " --out " + out + " --size 128x128 --print PARAM_ANGLE_X,PARAM_HAIR");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 60u);  // 2 s at 30 fps
    EXPECT_EQ(run.lines[0].rfind("{\"frame\":1,\"time_ms\":0,\"file\":", 0), 0u) << run.lines[0];
    float peakHair = 0;
    for (const std::string& line : run.lines) {
        peakHair = std::fmax(peakHair, std::fabs(param(line, "PARAM_HAIR")));
    }
    EXPECT_NEAR(param(run.lines[15], "PARAM_ANGLE_X"), 30, 1);  // the motion plays
    EXPECT_GT(peakHair, 3);                                     // and the hair swings
    EXPECT_TRUE(std::filesystem::exists(out + "/frame_0060.png"));
    EXPECT_FALSE(std::filesystem::exists(out + "/frame_0061.png"));

    stage::image::Image first = stage::image::loadPng(out + "/frame_0001.png");
    stage::image::Image turned = stage::image::loadPng(out + "/frame_0016.png");
    stage::image::Image last = stage::image::loadPng(out + "/frame_0060.png");
    ASSERT_EQ(first.width, 128);
    ASSERT_EQ(first.height, 128);
    // pixelsOf needs straight colours: a half-transparent red of 220 is stored premultiplied as
    // about 110 and would miss its threshold of 120.
    stage::image::unpremultiply(first.pixels);
    stage::image::unpremultiply(turned.pixels);
    stage::image::unpremultiply(last.pixels);
    // Body red beside the hair at rest; the picture changes as it turns.
    EXPECT_GT(pixelsOf(first, 0, 52, 60, 58, 100), 200);
    EXPECT_NE(first.pixels, turned.pixels);
    EXPECT_GT(pixelsOf(first, 2, 0, 0, 128, 128), 20);  // the hair is drawn
    // The arms (green) sit high in the first frame and low in the last: the pose switched.
    int upFirst = pixelsOf(first, 1, 64, 20, 128, 50), upLast = pixelsOf(last, 1, 64, 20, 128, 50);
    EXPECT_GT(upFirst, 20);
    // Integer division: an upFirst of 21 allows at most 4 green pixels here.
    EXPECT_LT(upLast, upFirst / 4);
    EXPECT_GT(pixelsOf(last, 1, 64, 55, 128, 110), 20);
}

TEST_F(PlayToolTest, DragMotionFileAndTimingWithoutDrawing) {
    ToolRun run = play(settings + " --motion " + path("still.mtn") +
                       " --seconds 1 --fps 10 --drag 1,0 --print PARAM_ANGLE_X");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 10u);
    // Without --out the line has no file field. Frame 10 is stamped (10 − 1) · 100 = 900 ms.
    EXPECT_EQ(run.lines[9].rfind("{\"frame\":10,\"time_ms\":900,\"params\":{\"PARAM_ANGLE_X\":", 0),
              0u)
        << run.lines[9];
    // The first frame only starts the drag clock; then the gaze eases toward x = 1.
    EXPECT_FLOAT_EQ(param(run.lines[0], "PARAM_ANGLE_X"), 0);
    float a1 = param(run.lines[1], "PARAM_ANGLE_X"), a9 = param(run.lines[9], "PARAM_ANGLE_X");
    EXPECT_GT(a1, 0);
    EXPECT_GT(a9, a1);
    EXPECT_LE(a9, 30);
}

TEST_F(PlayToolTest, FailuresAndUsage) {
    struct Case {
        std::string arguments;
        int status;
    };
    // This file parses, but the model it names is never written.
    write("broken.model.json", R"({"model": "nothing.moc"})");
    for (const Case& c : {
             Case{path("none.model.json"), 1},
             Case{path("broken.model.json"), 1},
             Case{settings + " --group tap_head", 1},
             Case{settings + " --motion " + path("none.mtn"), 1},
             Case{"", 2},
             Case{settings + " --fps 0", 2},
             Case{settings + " --size 10", 2},
             Case{settings + " --drag 1", 2},
             Case{settings + " --group idle --motion " + path("still.mtn"), 2},
             Case{settings + " --bogus", 2},
         }) {
        ToolRun run = play(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // Status 1 means the run itself failed and reports one JSON error line; status 2 means the
        // arguments were refused, and its output is left unchecked.
        if (c.status == 1) {
            ASSERT_EQ(run.lines.size(), 1u) << c.arguments;
            EXPECT_EQ(run.lines[0].rfind("{\"error\":", 0), 0u) << run.lines[0];
        }
    }
    // A settings file without the default group still plays (standing still).
    write("noidle.model.json", R"({"model": "test.moc"})");
    EXPECT_EQ(play(path("noidle.model.json") + " --seconds 0.1").status, 0);
}

}  // namespace
}  // namespace puppet::test
