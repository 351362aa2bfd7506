// puppet motion end to end: what it prints of a file, the parameters after playing it, and
// its errors.

#include <sys/stat.h>

#include <fstream>

#include "MotionTestSupport.h"
#include "ParsedOutput.h"
#include "support/ToolRun.h"

namespace puppet::test {
namespace {

using kiraru::test::ToolRun;

// The arguments go through a shell as one string, so spaces in it separate them.
ToolRun run(const std::string& arguments) {
    return kiraru::test::runShell(std::string(PUPPET_TOOL) + " motion " + arguments);
}

class MotionToolTest : public ParsesOutput<MotionTest> {
  protected:
    // Returns the path to hand to the tool. The result of mkdir is ignored because the directory
    // is usually there from an earlier call.
    std::string write(const char* name, const std::string& text) {
        mkdir(MOTION_TEST_TMP_DIR, 0755);
        std::string path = std::string(MOTION_TEST_TMP_DIR) + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the tool runs. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(MotionToolTest, PrintsSettingsAndLinesAsWritten) {
    std::string path = write("lines.mtn",
                             "$fps=60\n$fadein=250\n$fadein:PARAM_A=500\n"
                             "PARAM_A=0,0.5,-1\nVISIBLE:ARM=1,0\nLAYOUT:ANCHOR_Y=0.25\n"
                             "LAYOUT:WIDTH=2\nEMPTY=\n");
    ToolRun r = run(path);
    ASSERT_EQ(r.status, 0) << r.out;
    Value& root = parse(r.out);
    EXPECT_EQ(root["fps"].toDouble(), 60);
    EXPECT_EQ(root["fade_in"].toInt(0), 250);
    EXPECT_EQ(root["fade_out"].toInt(0), 1000);
    EXPECT_EQ(root["max_length"].toInt(0), 3);
    // Three frames at 60 fps: 3 * 1000 / 60 = 50.
    EXPECT_EQ(root["loop_duration"].toInt(0), 50);
    EXPECT_FALSE(root["params"].isMap());  // only with --at
    Value& lines = root["lines"];
    ASSERT_EQ(lines.size(), 5);
    struct Line {
        const char* key;
        int type;
        int fadeIn;
        std::vector<double> values;
    };
    // Keys come out with their LAYOUT: prefix, although Motion itself keeps only the part behind
    // it. A fade of -1 means the line has none of its own, and the setting lines do not appear as
    // lines.
    const Line expected[] = {
        {"PARAM_A", 0, 500, {0, 0.5, -1}},
        {"VISIBLE:ARM", 1, -1, {1, 0}},
        {"LAYOUT:ANCHOR_Y", 103, -1, {0.25}},
        {"LAYOUT:WIDTH", -1, -1, {2}},
        {"EMPTY", 0, -1, {}},
    };
    for (int i = 0; i < 5; ++i) {
        Value& line = lines[i];
        EXPECT_STREQ(line["key"].c_str(), expected[i].key);
        EXPECT_EQ(line["type"].toInt(99), expected[i].type) << expected[i].key;
        EXPECT_EQ(line["fade_in"].toInt(99), expected[i].fadeIn) << expected[i].key;
        EXPECT_EQ(line["fade_out"].toInt(99), -1) << expected[i].key;
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(line["values"].size(), int(expected[i].values.size())) << expected[i].key;
        for (size_t k = 0; k < expected[i].values.size(); ++k) {
            EXPECT_EQ(line["values"][int(k)].toDouble(), expected[i].values[k]);
        }
    }
}

TEST_F(MotionToolTest, PlaysTheMotionOnAModelOfItsParameters) {
    std::string path =
        write("play.mtn", "$fadein=0\n$fadeout=0\nPARAM_A=0,10,20\nVISIBLE:P=1\nLAYOUT:X=3\n");
    struct Case {
        const char* ranges;
        double a;
        double b;  // B only has a range: it starts at 0 clamped into it
    };
    // At 50 ms and the default 30 fps the play is at frame 1.5, between 10 and 20. A range of 100
    // allows in-between values for jumps up to 40, so the result is 15; a range of 20 allows only
    // 8, so the jump of 10 is a step and the frame's own 10 stays.
    const Case cases[] = {
        {"--range PARAM_A=0:100 --range B=2:5", 15, 2},
        {"--range PARAM_A=0:20 --range B=-5:-1", 10, -1},
        {"--range B=0:1", 15, 0},  // PARAM_A at ±1000000
    };
    for (const Case& c : cases) {
        ToolRun r = run(path + " --at 50 " + c.ranges);
        ASSERT_EQ(r.status, 0) << r.out;
        Value& params = parse(r.out)["params"];
        ASSERT_TRUE(params.isMap()) << r.out;
        EXPECT_EQ(params["PARAM_A"].toDouble(), c.a) << c.ranges;
        EXPECT_EQ(params["B"].toDouble(), c.b) << c.ranges;
        EXPECT_EQ(params["VISIBLE:P"].toDouble(), 1) << c.ranges;
        // The three are PARAM_A, B and VISIBLE:P; B is listed although the motion has no line for
        // it.
        EXPECT_EQ(params.getKeys().size(), 3) << r.out;  // nothing for the layout line
    }

    // Before any time has passed the fade-in of a default motion holds everything at 0.
    std::string faded = write("faded.mtn", "PARAM_A=10,10,10\n");
    ToolRun r = run(faded + " --at 0");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(parse(r.out)["params"]["PARAM_A"].toDouble(), 0);
}

TEST_F(MotionToolTest, Errors) {
    ToolRun missing = run(std::string(MOTION_TEST_TMP_DIR) + "/none.mtn");
    EXPECT_EQ(missing.status, 1);
    // An unreadable file still gives JSON, with the error number that Puppet::getError reports for
    // a failed load, and status 1. Wrong arguments give status 2.
    EXPECT_EQ(missing.out, "{\"error\": 1001}\n");

    // The file itself is readable, so status 2 below can only come from the arguments.
    std::string path = write("ok.mtn", "A=1\n");
    for (const char* bad : {"", "--at", "--at -5", "--at x", "--range A=1", "--range A=3:1",
                            "--range =0:1", "--frobnicate", "two.mtn"}) {
        // Two entries are special: "two.mtn" stands for passing the good path twice, and the empty
        // one for passing no arguments at all, not even the path.
        std::string args = std::string(bad) == "two.mtn" ? path + " " + path : path + " " + bad;
        if (!*bad) args = "";
        EXPECT_EQ(run(args).status, 2) << bad;
    }
}

}  // namespace
}  // namespace puppet::test
