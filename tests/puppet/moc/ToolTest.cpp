// The puppet tool's model commands end to end: build a text form, inspect it with info, dump
// it and build the dump again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MocTestSupport.h"
#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "support/ToolRun.h"

namespace puppet::test {
namespace {

using kiraru::test::ToolRun;

// The arguments reach the shell unquoted, so paths passed in must not contain spaces or shell
// characters.
ToolRun run(const std::string& arguments) {
    return kiraru::test::runShell(std::string(PUPPET_TOOL) + " " + arguments);
}

std::string tmp(const char* name) {
    // The result is ignored because the directory usually exists already. Just the last level is
    // created, so its parent must be there.
    mkdir(MOC_TEST_TMP_DIR, 0755);
    return std::string(MOC_TEST_TMP_DIR) + "/" + name;
}

void writeFile(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the tool opens it. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
}

class ToolTest : public RuntimeTest {
  protected:
    // Parses the tool's output; the reader lives until the test ends.
    Value& parse(const std::string& text) {
        Json* json = Json::parseFromBytes(text.data(), int(text.size()));
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
        // null value returned below lets the test go on without a crash.
        EXPECT_NE(json, nullptr);
        if (!json) return *Value::NULL_VALUE;
        EXPECT_EQ(json->getErrorMessage(), nullptr) << text;
        // The returned value belongs to this reader, so it is kept and deleted in TearDown.
        parsed.push_back(json);
        return json->getRoot();
    }
    void TearDown() override {
        for (Json* json : parsed) delete json;
        RuntimeTest::TearDown();
    }
    std::vector<Json*> parsed;
};

TEST_F(ToolTest, BuildInfoDumpBuild) {
    std::string source = tmp("sample.json"), model = tmp("sample.moc");
    writeFile(source, sampleModelJson());
    ToolRun built = run("build " + source + " -o " + model);
    ASSERT_EQ(built.status, 0) << built.out;

    ToolRun info = run("info " + model);
    ASSERT_EQ(info.status, 0) << info.out;
    Value& root = parse(info.out);
    EXPECT_EQ(root["version"].toInt(), 11);
    EXPECT_EQ(root["canvas"][1].toInt(), 480);
    EXPECT_EQ(root["params"][1]["default"].toDouble(), 0.25);
    EXPECT_TRUE(root["parts"][0]["deformers"][1].equals("WARP"));
    // The fallback is the opposite of the expected answer, so a missing key fails the check
    // instead of passing it.
    EXPECT_FALSE(root["parts"][1]["visible"].toBoolean(true));
    EXPECT_TRUE(root["deformers"][0]["parent"].isNull());
    EXPECT_TRUE(root["deformers"][1]["type"].equals("warp"));
    EXPECT_EQ(root["deformers"][1]["pivots"][1]["values"][1].toDouble(), 1.0);
    Value& face = root["meshes"][0];
    EXPECT_TRUE(face["parent"].equals("WARP"));
    EXPECT_EQ(face["texture"].toInt(), 1);
    // The eight texture coordinates of MESH_FACE make four points, and its six indices make two
    // triangles.
    EXPECT_EQ(face["points"].toInt(), 4);
    EXPECT_EQ(face["triangles"].toInt(), 2);
    EXPECT_TRUE(face["clip"][1].equals("MESH_HAIR"));
    EXPECT_EQ(face["composition"].toInt(), 3);
    EXPECT_FALSE(face["culling"].toBoolean(true));
    EXPECT_TRUE(root["meshes"][1]["parent"].isNull());  // "DST_BASE"
    EXPECT_TRUE(root["meshes"][1]["clip"].isNull());

    ToolRun dump = run("dump " + model);
    ASSERT_EQ(dump.status, 0);
    std::string dumped = tmp("dumped.json"), rebuilt = tmp("rebuilt.moc");
    writeFile(dumped, dump.out);
    ASSERT_EQ(run("build " + dumped + " -o " + rebuilt).status, 0);
    // Compared with the first dump, since the hand-written source may be laid out differently.
    EXPECT_EQ(run("dump " + rebuilt).out, dump.out);

    ASSERT_EQ(run("build " + source + " -o " + rebuilt + " --version 7").status, 0);
    Value& old = parse(run("info " + rebuilt).out);
    EXPECT_EQ(old["version"].toInt(), 7);
    EXPECT_TRUE(old["meshes"][0]["clip"].isNull());
    // Options start at version 8, so the rebuilt file has lost them and culling is back on, though
    // the source turns it off.
    EXPECT_TRUE(old["meshes"][0]["culling"].toBoolean(false));
}

TEST_F(ToolTest, FailuresReportThemselves) {
    std::string damaged = tmp("damaged.moc");
    // A valid header for version 11 and two bytes of body, too little to be a model.
    writeFile(damaged, std::string("moc\x0b\x81\x05", 6));
    ToolRun info = run("info " + damaged);
    EXPECT_EQ(info.status, 1);
    Value& root = parse(info.out);
    // The exit status is 1, but the output is still JSON and carries the loader's code and
    // messages.
    EXPECT_EQ(root["error"].toInt(), 2001);
    ASSERT_GE(root["messages"].size(), 1);
    EXPECT_NE(std::string(root["messages"][0].c_str()).find("Damaged model data"),
              std::string::npos);

    EXPECT_EQ(run("dump " + tmp("missing.moc")).status, 1);

    std::string bad = tmp("bad.json");
    writeFile(bad, "{\"canvas\": [1, 2], \"parts\": 3}");
    ToolRun build = run("build " + bad + " -o " + tmp("bad.moc"));
    EXPECT_EQ(build.status, 1);
    EXPECT_NE(build.out.find("parts: an array"), std::string::npos) << build.out;

    // No output path is given. Status 2 marks a wrong command line and 1 a failed job; this input
    // is also invalid, so 2 shows the arguments are judged first.
    EXPECT_EQ(run("build " + bad).status, 2);
    EXPECT_EQ(run("build " + bad + " -o x.moc --version 12").status, 2);
}

}  // namespace
}  // namespace puppet::test
