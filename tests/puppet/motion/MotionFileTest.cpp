// Reading motion files: settings, per-line fades, keys and their types, numbers, skipped lines
// and the unreadable file.

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "MotionTestSupport.h"
#include "puppet/core/Puppet.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/util/UtString.h"

namespace puppet::test {
namespace {

using MotionFileTest = MotionTest;

std::vector<float> valuesOf(const Motion& line) {
    return std::vector<float>(line.values.begin(), line.values.end());
}

TEST_F(MotionFileTest, ThreeFrameFileAtThirtyFps) {
    PuppetMotion* m = load("$fadein=0\n$fadeout=0\nPARAM_A=0,10,20\n");
    EXPECT_EQ(m->getSrcFps(), 30.0f);
    EXPECT_EQ(m->getFadeIn(), 0);
    EXPECT_EQ(m->getFadeOut(), 0);
    EXPECT_EQ(m->getMaxLength(), 3);
    EXPECT_EQ(m->getLoopDurationMSec(), 100);
    EXPECT_EQ(m->getDurationMSec(), 100);
    ASSERT_EQ(m->getMotionCount(), 1);
    const Motion& line = *m->getMotion(0);
    EXPECT_STREQ(line.paramName.c_str(), "PARAM_A");
    EXPECT_EQ(line.motionType, Motion::MOTION_TYPE_PARAM);
    EXPECT_EQ(valuesOf(line), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(line.fadeInMsec, -1);
    EXPECT_EQ(line.fadeOutMsec, -1);
    m->setLoop(true);
    EXPECT_EQ(m->getDurationMSec(), -1);  // a loop has no end of its own
}

TEST_F(MotionFileTest, Settings) {
    struct Case {
        const char* text;
        float fps;
        int fadeIn;
        int fadeOut;
        int loopDuration;  // of the line "A=1,2,3"
    };
    const Case cases[] = {
        {"$fps=3", 30, 1000, 1000, 100},  // outside 5 < fps < 121: the default
        {"$fps=60", 60, 1000, 1000, 50},
        {"$fps=5", 30, 1000, 1000, 100},
        {"$fps=5.5", 5.5f, 1000, 1000, 545},
        {"$fps=120", 120, 1000, 1000, 25},
        {"$fps=121", 30, 1000, 1000, 100},
        {"$fps=", 30, 1000, 1000, 100},          // no number reads as -1
        {"$fps = 60", 30, 1000, 1000, 100},      // the name must meet the equals sign
        {"$fps=x 24 , 48", 48, 1000, 1000, 62},  // the last number counts
        {"$FPS=60", 30, 1000, 1000, 100},
        {"$fadein=250.9", 30, 250, 1000, 100},  // truncated
        {"$fadein=-5", 30, 1000, 1000, 100},    // negative: not taken
        {"$fadein=", 30, 1000, 1000, 100},
        {"$fadeout=0", 30, 1000, 0, 100},
        {"$fadein=99999999999999", 30, 2147483647, 1000, 100},  // held inside int
        {"$fadeinx=5", 30, 1000, 1000, 100},
        {"$other=5", 30, 1000, 1000, 100},
        {"$fps", 30, 1000, 1000, 100},
    };
    for (const Case& c : cases) {
        PuppetMotion* m = load(std::string(c.text) + "\nA=1,2,3\n");
        EXPECT_EQ(m->getSrcFps(), c.fps) << c.text;
        EXPECT_EQ(m->getFadeIn(), c.fadeIn) << c.text;
        EXPECT_EQ(m->getFadeOut(), c.fadeOut) << c.text;
        EXPECT_EQ(m->getLoopDurationMSec(), c.loopDuration) << c.text;
        EXPECT_EQ(m->getMotionCount(), 1) << c.text;
    }
}

TEST_F(MotionFileTest, PerLineFades) {
    struct Case {
        const char* text;
        int aIn, aOut, bIn;  // of the first A line and of B
    };
    const Case cases[] = {
        {"$fadein:PARAM_A=500\nPARAM_A=1\nB=1\n", 500, -1, -1},
        {"PARAM_A=1\nB=1\n$fadeout:PARAM_A=300\n", -1, 300, -1},  // applied after the file
        {"PARAM_A=1\nB=1\n$fadein:PARAM_A=\n", -1, -1, -1},       // no number: own fade stays
        {"PARAM_A=1\nB=1\n$fadein:PARAM_A=0\n", 0, -1, -1},
        {"PARAM_A=1\nB=1\n$fadein:PARAM_A=1\n$fadein:PARAM_A=2\n", 2, -1, -1},  // last wins
        {"PARAM_A=1\nB=1\n$fadein:MISSING=5\n", -1, -1, -1},
        {"PARAM_A=1\nB=1\n$fadein :PARAM_A=5\n", -1, -1, -1},  // the name must meet the colon
        {"PARAM_A=1\nB=1\n$fadein:PARAM_A =5\n", -1, -1, -1},  // the key is exact
    };
    for (const Case& c : cases) {
        PuppetMotion* m = load(c.text);
        ASSERT_EQ(m->getMotionCount(), 2) << c.text;
        EXPECT_EQ(m->getParamFadeIn("PARAM_A"), c.aIn) << c.text;
        EXPECT_EQ(m->getParamFadeOut("PARAM_A"), c.aOut) << c.text;
        EXPECT_EQ(m->getParamFadeIn("B"), c.bIn) << c.text;
        EXPECT_EQ(m->getFadeIn(), 1000) << c.text;  // the motion's own is untouched
    }

    // Only the first line with the key gets it.
    PuppetMotion* twice = load("A=1\nA=2\n$fadein:A=700\n");
    EXPECT_EQ(twice->getMotion(0)->fadeInMsec, 700);
    EXPECT_EQ(twice->getMotion(1)->fadeInMsec, -1);

    // The colon that counts is the last one, which in "VISIBLE:P" does not follow the setting
    // name: neither the visibility line nor a line named P gets the fade.
    PuppetMotion* visible = load("VISIBLE:P=1\nP=1\n$fadein:VISIBLE:P=100\n");
    EXPECT_EQ(visible->getMotion(0)->fadeInMsec, -1);
    EXPECT_EQ(visible->getMotion(1)->fadeInMsec, -1);

    // Set by code, by the key as written.
    PuppetMotion* coded = load("LAYOUT:X=1\nX=1\n");
    coded->setParamFadeIn(RtString("X"), 40);
    coded->setParamFadeOut(RtString("LAYOUT:X"), 50);
    EXPECT_EQ(coded->getMotion(1)->fadeInMsec, 40);
    EXPECT_EQ(coded->getMotion(0)->fadeOutMsec, 50);
    EXPECT_EQ(coded->getParamFadeIn("NONE"), -1);
}

TEST_F(MotionFileTest, KeysAndTypes) {
    struct Case {
        const char* line;
        int type;
        const char* name;
    };
    const Case cases[] = {
        {"PARAM_ANGLE_X=1", Motion::MOTION_TYPE_PARAM, "PARAM_ANGLE_X"},
        {"VISIBLE:PARTS_ARM=1", Motion::MOTION_TYPE_PARTS_VISIBLE, "VISIBLE:PARTS_ARM"},
        {"LAYOUT:ANCHOR_X=1", Motion::MOTION_TYPE_LAYOUT_ANCHOR_X, "ANCHOR_X"},
        {"LAYOUT:ANCHOR_Y=1", Motion::MOTION_TYPE_LAYOUT_ANCHOR_Y, "ANCHOR_Y"},
        {"LAYOUT:SCALE_X=1", Motion::MOTION_TYPE_LAYOUT_SCALE_X, "SCALE_X"},
        {"LAYOUT:SCALE_Y=1", Motion::MOTION_TYPE_LAYOUT_SCALE_Y, "SCALE_Y"},
        {"LAYOUT:X=1", Motion::MOTION_TYPE_LAYOUT_X, "X"},
        {"LAYOUT:Y=1", Motion::MOTION_TYPE_LAYOUT_Y, "Y"},
        {"LAYOUT:XYZ=1", Motion::MOTION_TYPE_LAYOUT_X, "XYZ"},  // a match at the start
        {"LAYOUT:WIDTH=1", Motion::MOTION_TYPE_LAYOUT_UNKNOWN, "WIDTH"},
        {"LAYOUT:=1", Motion::MOTION_TYPE_LAYOUT_UNKNOWN, ""},
        {"PARAM:X=1", Motion::MOTION_TYPE_PARAM, "PARAM:X"},
        {"_a b=1", Motion::MOTION_TYPE_PARAM, "_a b"},  // everything before the first '='
        {"A==1", Motion::MOTION_TYPE_PARAM, "A"},
    };
    for (const Case& c : cases) {
        PuppetMotion* m = load(c.line);
        ASSERT_EQ(m->getMotionCount(), 1) << c.line;
        EXPECT_EQ(m->getMotion(0)->motionType, c.type) << c.line;
        EXPECT_STREQ(m->getMotion(0)->paramName.c_str(), c.name) << c.line;
        EXPECT_EQ(m->getMotion(0)->values.size(), 1) << c.line;
    }
    // Layout and visibility lines count for the length.
    EXPECT_EQ(load("A=1\nLAYOUT:X=1,2,3,4,5\n")->getMaxLength(), 5);
    EXPECT_EQ(load("A=1\nVISIBLE:P=1,2,3,4\n")->getMaxLength(), 4);
}

TEST_F(MotionFileTest, NumbersAndSeparators) {
    struct Case {
        const char* line;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"A=1,2 3\t4", {1, 2, 3, 4}},
        {"A=  ,, 1 ,,", {1}},
        {"A=-.5,-,.,1.2.3", {-0.5f, -0.0f, 0, 1.2f, 0.3f}},
        {"A=1e3", {1, 3}},  // no exponent: 'e' is skipped
        {"A=x7y", {7}},
        {"A=--4", {-0.0f, -4}},
        {"A=0.75;12.5", {0.75f, 12.5f}},
        {"A=", {}},  // a key without numbers keeps its line
        {"A=,, \t", {}},
    };
    for (const Case& c : cases) {
        PuppetMotion* m = load(c.line);
        ASSERT_EQ(m->getMotionCount(), 1) << c.line;
        std::vector<float> got = valuesOf(*m->getMotion(0));
        ASSERT_EQ(got.size(), c.values.size()) << c.line;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i], c.values[i]) << c.line << " #" << i;
            EXPECT_EQ(std::signbit(got[i]), std::signbit(c.values[i])) << c.line << " #" << i;
        }
    }
}

TEST_F(MotionFileTest, StrToFloat) {
    struct Case {
        const char* text;
        int length;  // -1: the whole text
        int position;
        float value;
        int end;
    };
    const Case cases[] = {
        {"12.5", -1, 0, 12.5f, 4}, {"x-3.25y", -1, 1, -3.25f, 6},
        {"abc", -1, 0, 0, -1},     {"-", -1, 0, -0.0f, 1},
        {".", -1, 0, 0, 1},        {"123", 2, 0, 12, 2},
        {"7.", -1, 0, 7, 2},       {"1e5", -1, 0, 1, 1},
        {"", -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        int end = 99;
        int length = c.length < 0 ? int(std::strlen(c.text)) : c.length;
        float v = UtString::strToFloat(c.text, length, c.position, &end);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST_F(MotionFileTest, SkippedLinesAndLineEnds) {
    PuppetMotion* m = load(
        "# a comment with A=1\n"
        "\n"
        "1DIGIT=4\n"
        "NOEQUALS 1 2 3\n"
        "=5\n"
        " LEADING=1\n"
        "-A=1\n"
        "\t#B=2\n"
        "FIRST=1\r"
        "SECOND=2\r\n"
        "\r\n\n\r"
        "THIRD=3,4");  // no line end at the end of the file
    ASSERT_EQ(m->getMotionCount(), 3);
    EXPECT_STREQ(m->getMotion(0)->paramName.c_str(), "FIRST");
    EXPECT_STREQ(m->getMotion(1)->paramName.c_str(), "SECOND");
    EXPECT_STREQ(m->getMotion(2)->paramName.c_str(), "THIRD");
    EXPECT_EQ(valuesOf(*m->getMotion(2)), (std::vector<float>{3, 4}));

    // Nothing at all, or only bytes that are no line, is an empty motion.
    for (std::string text : {std::string(), std::string("\0\0\xff", 3), std::string("$\n#\n9")}) {
        PuppetMotion* empty = load(text);
        EXPECT_EQ(empty->getMotionCount(), 0);
        EXPECT_EQ(empty->getMaxLength(), 0);
        EXPECT_EQ(empty->getLoopDurationMSec(), 0);
    }
}

TEST_F(MotionFileTest, FilesAndTheUnreadableOne) {
    mkdir(MOTION_TEST_TMP_DIR, 0755);
    std::string path = std::string(MOTION_TEST_TMP_DIR) + "/read.mtn";
    std::ofstream(path, std::ios::binary) << "$fps=60\nA=1,2\n";
    PuppetMotion* m = PuppetMotion::loadMotion(RtString(path.c_str()));
    ASSERT_NE(m, nullptr);
    motions.push_back(m);
    EXPECT_EQ(m->getSrcFps(), 60.0f);
    EXPECT_EQ(Puppet::getError(), 0u);

    for (const char* bad : {"/nonexistent/dir/none.mtn", MOTION_TEST_TMP_DIR}) {
        EXPECT_EQ(PuppetMotion::loadMotion(RtString(bad)), nullptr) << bad;
        EXPECT_EQ(Puppet::getError(), 1001u) << bad;
    }
}

}  // namespace
}  // namespace puppet::test
