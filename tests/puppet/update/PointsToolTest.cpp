// puppet points end to end: a model file of our writer, parameters and part opacities from the
// command line, and the state it prints.

#include <sys/stat.h>

#include <fstream>

#include "ParsedOutput.h"
#include "UpdateTestSupport.h"
#include "support/ToolRun.h"

namespace puppet::test {
namespace {

using kiraru::test::ToolRun;

// Runs the points command through a shell and judges it by its exit status and the JSON it prints.
// Each test first turns a JSON model text into a file on disk, then hands the path and options to
// run, which puts the tool and its subcommand in front. One test follows a small model through
// blending, deformer placement, opacity and paint order; the other checks which arguments end in
// status 0, 1 or 2. The arguments reach the shell unquoted, so they are split at spaces.
ToolRun run(const std::string& arguments) {
    return kiraru::test::runShell(std::string(PUPPET_TOOL) + " points " + arguments);
}

class PointsToolTest : public ParsesOutput<UpdateTest> {
  protected:
    std::string writeModel(const char* name, const std::string& text) {
        // Fails harmlessly when an earlier test has already made the directory, so the result is
        // not checked.
        mkdir(UPDATE_TEST_TMP_DIR, 0755);
        std::string path = std::string(UPDATE_TEST_TMP_DIR) + "/" + name;
        std::vector<uint8_t> bytes = mocFromText(text);
        // The stream is a temporary that dies at the end of this statement; that flushes and
        // closes the file before the tool opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
};

TEST_F(PointsToolTest, PrintsMeshesDeformersAndPaintingOrder) {
    // ANGLE 0 lies halfway between the pivots -90 and 90, so the two frames blend to rotation 0
    // and the deformer only shifts its mesh by (100, 50).
    std::string rotation = R"({"id": "R", "type": "rotation", "parent": null,
        "pivots": [{"param": "ANGLE", "values": [-90, 90]}],
        "frames": [{"origin": [100, 50], "rotation": -90}, {"origin": [100, 50], "rotation": 90}],
        "opacities": [0.5, 0.5]})";
    // The parent id names no deformer in the model; the entry must still be listed, but as
    // unavailable.
    std::string lost = R"({"id": "LOST", "type": "rotation", "parent": "NOWHERE", "pivots": [],
        "frames": [{"origin": [0, 0]}]})";
    std::string path = writeModel(
        "points.moc",
        modelJson(param("ANGLE", -90, 90) + ", " + param("SIZE", 0, 10),
                  {partJson("BODY", {rotation, lost},
                            {meshJson("ARM", "R", "[]", {{1, 0, 0, 1, 0, 0}}, {520}, {0.8}),
                             meshJson("BIG", nullptr, "[" + pivot("SIZE", {0, 1}) + "]",
                                      {{0, 0, 1, 0, 0, 1}, {0, 0, 2, 0, 0, 2}}, {500, 500})}),
                   partJson("BACK", {},
                            {meshJson("BG", nullptr, "[]", {{0.1, 0.2, 3, 4, 5, 6}}, {400})})}));

    ToolRun r = run(path + " --param ANGLE=0 --param SIZE=5 --part-opacity BODY=0.5");
    ASSERT_EQ(r.status, 0) << r.out;
    Value& root = parse(r.out);
    Value& meshes = root["meshes"];
    ASSERT_EQ(meshes.size(), 3);
    const char* ids[] = {"ARM", "BIG", "BG"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(meshes[i]["id"].c_str(), ids[i]);
    Value& arm = meshes[0];
    EXPECT_TRUE(arm["available"].toBoolean());
    EXPECT_EQ(arm["order"].toInt(), 520);
    // blended 0.8 × part 0.5 × parent 0.5
    EXPECT_FLOAT_EQ(float(arm["opacity"].toDouble()), 0.2f);
    std::vector<double> armPoints;
    for (int i = 0; i < arm["points"].size(); ++i) armPoints.push_back(arm["points"][i].toDouble());
    // The local points (1, 0), (0, 1) and (0, 0), moved by the origin (100, 50) without any turn.
    EXPECT_EQ(armPoints, (std::vector<double>{101, 50, 100, 51, 100, 50}));
    // SIZE 5 lies beyond the last pivot: no opacity, no points.
    EXPECT_TRUE(meshes[1]["outside"].toBoolean());
    EXPECT_TRUE(meshes[1]["opacity"].isNull());
    EXPECT_TRUE(meshes[1]["points"].isNull());
    // Full float precision.
    EXPECT_EQ(float(meshes[2]["points"][0].toDouble()), 0.1f);
    // The comparison as floats would also pass for a printed 0.1, so the raw text is searched for
    // all nine digits.
    EXPECT_NE(r.out.find("0.100000001"), std::string::npos);

    Value& deformers = root["deformers"];
    ASSERT_EQ(deformers.size(), 2);
    EXPECT_STREQ(deformers[0]["id"].c_str(), "R");
    EXPECT_FLOAT_EQ(float(deformers[0]["opacity"].toDouble()), 0.5f);
    EXPECT_FLOAT_EQ(float(deformers[0]["scale"].toDouble()), 1.0f);
    EXPECT_STREQ(deformers[1]["id"].c_str(), "LOST");
    EXPECT_FALSE(deformers[1]["available"].toBoolean());

    Value& paint = root["paint"];
    ASSERT_EQ(paint.size(), 2);
    EXPECT_STREQ(paint[0].c_str(), "BG");
    // Order 400 is painted before 520 although ARM comes first in the model; BIG is left out
    // because it is outside its pivots.
    EXPECT_STREQ(paint[1].c_str(), "ARM");
}

TEST_F(PointsToolTest, RefusesBadArguments) {
    std::string path = writeModel("small.moc", modelJson("", {}));
    // Status 2 stands for a faulty command line and 1 for a model that could not be loaded. A
    // value that is not a finite number counts as a faulty argument.
    struct Case {
        std::string arguments;
        int status;
    } cases[] = {
        {path, 0},
        {"", 2},
        {path + " --param", 2},
        {path + " --param X", 2},
        {path + " --param X=abc", 2},
        {path + " --param =1", 2},
        {path + " --part-opacity P=nan", 2},
        {path + " --bogus", 2},
        {path + " " + path, 2},
        {std::string(UPDATE_TEST_TMP_DIR) + "/missing.moc", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.arguments).status, c.status) << c.arguments;
    ToolRun missing = run(std::string(UPDATE_TEST_TMP_DIR) + "/missing.moc");
    EXPECT_EQ(parse(missing.out)["error"].toInt(), 1001);
}

}  // namespace
}  // namespace puppet::test
