/*
 * Runs the puppet command-line tool as a child process and judges it by exit status, standard
 * output and standard error. The tests expect status 0 for success, 1 for input the tool could not
 * use, and 2 for a wrong command line. Input files go through writeTemp into one folder of the
 * build tree, then runTool passes their paths to the tool. What comes back is parsed by RapidJSON,
 * a second parser, so a mistake in the tool's own JSON code cannot hide itself; sameValues
 * compares the two readings of a document.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using Result = kiraru::test::ToolRun;

// Runs the tool with `args` (no shell).
Result runTool(std::vector<std::string> args) {
    // The program path goes in front, so tests list just the arguments after it.
    args.insert(args.begin(), PUPPET_TOOL);
    return kiraru::test::runTool(std::move(args));
}

// Writes the bytes to a file in the shared folder, replacing one of the same name, and returns its
// path. Names therefore have to differ between cases that must not overwrite each other. Empty
// bytes are used to get a path for output in a folder that already exists.
std::string writeTemp(const std::string& name, const std::string& bytes) {
    fs::path path = fs::path(KIRARU_BINARY_DIR) / "tests-tmp" / "puppet-tool";
    fs::create_directories(path);
    path /= name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Strictly valid JSON (UTF-8 checked).
bool parseStrict(const std::string& text, rapidjson::Document& doc) {
    // Full precision gives correctly rounded doubles, which the exact comparison in sameValues
    // needs. Text after the first document is a parse error here, so output of several JSON lines
    // fails as a whole.
    doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(
        text.data(), text.size());
    return !doc.HasParseError();
}

// Equality where, in `input`, a repeated key replaces the earlier value in the earlier position.
bool sameValues(const rapidjson::Value& output, const rapidjson::Value& input) {
    if (input.IsObject()) {
        if (!output.IsObject()) return false;
        // For {"a":1,"b":2,"a":3} this list becomes a=3, b=2, and the output must hold those
        // members in that order. It points into `input` rather than copying values.
        std::vector<std::pair<std::string, const rapidjson::Value*>> merged;
        for (auto& m : input.GetObject()) {
            // Built from pointer and length, so a key holding a zero byte is kept whole.
            std::string key(m.name.GetString(), m.name.GetStringLength());
            auto it =
                std::find_if(merged.begin(), merged.end(), [&](auto& e) { return e.first == key; });
            if (it != merged.end())
                it->second = &m.value;
            else
                merged.emplace_back(key, &m.value);
        }
        // Equal counts keep merged[i] within range in the loop below.
        if (output.MemberCount() != merged.size()) return false;
        size_t i = 0;
        for (auto& m : output.GetObject()) {
            if (std::string(m.name.GetString(), m.name.GetStringLength()) != merged[i].first ||
                !sameValues(m.value, *merged[i].second)) {
                return false;
            }
            ++i;
        }
        return true;
    }
    if (input.IsArray()) {
        if (!output.IsArray() || output.Size() != input.Size()) return false;
        for (rapidjson::SizeType i = 0; i < input.Size(); ++i) {
            if (!sameValues(output[i], input[i])) return false;
        }
        return true;
    }
    // Compared as doubles because one number may be stored as an integer on one side and as a
    // double on the other, as with 1000 and 1e3.
    if (input.IsNumber()) return output.IsNumber() && output.GetDouble() == input.GetDouble();
    return output == input;  // strings (byte-exact), booleans, null
}

TEST(PuppetTool, HelpUsageErrorsAndExitStatuses) {
    Result help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("json FILE"), std::string::npos);
    // No command, an unknown command, and too few or too many files for json are usage errors.
    EXPECT_EQ(runTool({}).status, 2);
    EXPECT_EQ(runTool({"frobnicate"}).status, 2);
    EXPECT_EQ(runTool({"json"}).status, 2);
    EXPECT_EQ(runTool({"json", "a", "b"}).status, 2);

    Result missing = runTool({"json", "/nonexistent/file.json"});
    EXPECT_EQ(missing.status, 1);
    rapidjson::Document doc;
    // Fatal on failure, because HasMember may be called on an object only.
    ASSERT_TRUE(parseStrict(missing.out, doc)) << missing.out;
    EXPECT_TRUE(doc.HasMember("error"));
}

TEST(PuppetTool, JsonAnswersWithValueErrorAndLineOrNoValue) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, since zero-byte.json passes its length of 7 to
        // keep the zero byte inside the text.
        std::string input;
        int status;
        std::string output;
    } cases[] = {
        {"ok.json", "{\"b\": [1, 2.5, -0, 1e3, true, null], \"a\": \"x\"}", 0,
         "{\"value\":{\"b\":[1,2.5,-0,1000,true,null],\"a\":\"x\"}}\n"},
        {"error.json", "{\n  \"a\": 1,\n  \"b\": [1, 2\n", 1,
         "{\"error\":\"illegal end of parseObject\",\"line\":4}\n"},
        {"unicode.json", "[\"\\u0041\"]", 1,
         "{\"error\":\"parse string/unicode escape not supported\",\"line\":1}\n"},
        {"blank.json", "  \n ", 1, "{\"error\":\"no value\"}\n"},
        {"escapes.json", std::string("[\"q\\\"\\\\\\/\\b\\f\\n\\r\\t\x01\x1f\x7f\"]"), 0,
         "{\"value\":[\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\"]}\n"},
        // Valid UTF-8 passes through; every byte of an invalid sequence becomes U+FFFD.
        {"utf8.json",
         "[\"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80|\xff|\xc0\xaf|\xed\xa0\x80|\xe3\x81\"]", 0,
         "{\"value\":[\"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80|\\ufffd|\\ufffd\\ufffd|"
         "\\ufffd\\ufffd\\ufffd|\\ufffd\\ufffd\"]}\n"},
        {"nonfinite.json", "[1e999, -1e999, -nan]", 0, "{\"value\":[null,null,null]}\n"},
        {"nul.json", std::string("{\"k\\u\": 1}"), 1,
         "{\"error\":\"parse string/unicode escape not supported\",\"line\":1}\n"},
        {"zero-byte.json", std::string("[\"a\0b\"]", 7), 0, "{\"value\":[\"a\\u0000b\"]}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also the file name, so it must be unique in the table.
        Result r = runTool({"json", writeTemp(c.name, c.input)});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.output);
        rapidjson::Document doc;
        // Checks the expected text too: a row that asks for invalid JSON fails here even if the
        // tool agrees with it.
        EXPECT_TRUE(parseStrict(r.out, doc)) << r.out;
    }
}

TEST(PuppetTool, JsonAnswersEveryFileOfThePublicSuite) {
    fs::path dir(JSON_TEST_SUITE_DIR);
    if (!fs::is_directory(dir)) GTEST_SKIP() << "JSON test suite not found at " << dir;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".json") files.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the first failure the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        SCOPED_TRACE(name);
        Result r = runTool({"json", file.string()});
        // Any other status, such as a usage error, ends the test. Which of the two is right is
        // settled further down, for y_ files alone.
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
        rapidjson::Document out;
        ASSERT_TRUE(parseStrict(r.out, out)) << r.out;
        ASSERT_TRUE(out.IsObject());
        if (r.status == 0) {
            ASSERT_TRUE(out.HasMember("value"));
        } else {
            ASSERT_TRUE(out.HasMember("error") && out["error"].IsString());
            // "no value" is the one error that may come without a line, as blank.json shows above.
            if (std::string(out["error"].GetString()) != "no value") {
                ASSERT_TRUE(out.HasMember("line") && out["line"].IsInt());
                EXPECT_GE(out["line"].GetInt(), 1);
            }
        }
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (name.rfind("y_", 0) != 0 || text.find("\\u") != std::string::npos) continue;
        rapidjson::Document ref;
        ref.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        ASSERT_FALSE(ref.HasParseError());
        ASSERT_EQ(r.status, 0);
        EXPECT_TRUE(sameValues(out["value"], ref)) << r.out;
    }
}

// Every subcommand answers --help (even where a file is expected) with its own usage.
TEST(PuppetTool, EverySubcommandPrintsItsUsageOnHelp) {
    Result list = runTool({"--help"});
    std::vector<std::string> names;
    std::istringstream lines(list.out.substr(list.out.find("commands:")));
    for (std::string line; std::getline(lines, line);) {
        // Command lines are indented by two to five spaces; deeper lines continue a description.
        // In "  json FILE" the next space is at 6, so substr(2, 4) gives "json". With no further
        // space the rest of the line is taken.
        if (line.rfind("  ", 0) == 0 && line.rfind("      ", 0) != 0)
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // Without this count, a changed help layout could leave the list empty and the loop would pass
    // without testing a command. Adding a subcommand means raising it.
    ASSERT_EQ(names.size(), 8u) << list.out;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{name, "--help"}, {name, "some-file", "--help"}}) {
            Result r = runTool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            // rfind from position 0 is a prefix test, and the space after the name stops a longer
            // command name from matching.
            EXPECT_EQ(r.out.rfind("usage: puppet " + name + " ", 0), 0u) << r.out;
        }
    }
}

// Models and files the runtime complains about: its messages go to standard error, and
// standard output holds JSON lines only, for every subcommand.
TEST(PuppetTool, RuntimeMessagesNeverReachStandardOutput) {
    // A mesh under a deformer whose parent does not exist ("missing parent" at each update).
    const std::string text = R"({"canvas": [64, 64],
        "params": [{"id": "ANGLE", "min": -30, "max": 30, "default": 0}],
        "parts": [{"id": "BODY",
          "deformers": [{"id": "LOST", "type": "rotation", "parent": "NOWHERE", "pivots": [],
                         "frames": [{"origin": [0, 0]}]}],
          "meshes": [{"id": "QUAD", "parent": "LOST", "pivots": [], "indices": [0, 1, 2],
                      "uvs": [0, 0, 1, 0, 0, 1], "shapes": [[0, 0, 64, 0, 0, 64]]}]}]})";
    const std::string textForm = writeTemp("lost.json", text);
    const std::string model = writeTemp("lost.moc", "");
    // The missing parent must not stop the build, because later cases need this model to make the
    // runtime complain.
    ASSERT_EQ(runTool({"build", textForm, "-o", model}).status, 0);
    std::string truncated;
    {
        std::ifstream in(model, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of a good model, so that loading starts on real data and then runs out.
        truncated = writeTemp("truncated.moc", bytes.substr(0, bytes.size() / 2));
    }
    // Physics sources and targets of unknown kinds.
    writeTemp("odd.physics.json", R"({"physics_hair": [{
        "setup": {"length": 0.2, "regist": 0.5, "mass": 0.2},
        "src": [{"id": "ANGLE", "ptype": "z", "scale": 0.02, "weight": 1}],
        "targets": [{"id": "ANGLE", "ptype": "zz", "scale": 0.04, "weight": 1}]}]})");
    writeTemp("white.png", "");
    const std::string settings = writeTemp("odd.model.json", R"({"name": "odd",
        "model": "lost.moc", "physics": "odd.physics.json", "pose": "missing.pose.json"})");
    const std::string motion =
        writeTemp("odd.mtn", "# a motion\n$fps=30\nANGLE=1,x,3\nVISIBLE:BODY=\nLAYOUT:WHAT=1\n");
    const std::string outDir = fs::path(model).parent_path() / "frames";

    struct Case {
        std::vector<std::string> args;
        const char* complaint;  // a line the runtime must have written to standard error
    } cases[] = {
        {{"json", writeTemp("bad.json", "{\"a\": [1, 2")}, nullptr},
        {{"info", truncated}, "puppet:"},
        {{"dump", truncated}, "puppet:"},
        {{"build", writeTemp("bad-form.json", "{\"canvas\": 3}"), "-o", model + ".x"}, nullptr},
        {{"points", model}, "puppet:"},
        {{"motion", motion, "--at", "100"}, nullptr},
        {{"render", model, "--out", writeTemp("out.png", ""), "--size", "16x16"}, "puppet:"},
        {{"play", settings, "--seconds", "0.1", "--print", "ANGLE"},
         "Invalid parameter:PhysicsHair.Src"},
        {{"play", settings, "--seconds", "0.1", "--out", outDir, "--size", "16x16"},
         "Invalid parameter:PhysicsHair.Target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Result r = runTool(c.args);
        // Whether a complaint is fatal is left open. Status 2 would mean the command line was
        // refused and the case never reached the runtime.
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << "\n" << r.err;
        // Empty output would otherwise pass, since the line loop below would have nothing to
        // check.
        EXPECT_FALSE(r.out.empty());
        // One document (points, dump: over several lines) or one per line (play).
        rapidjson::Document whole;
        if (!parseStrict(r.out, whole)) {
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                rapidjson::Document doc;
                EXPECT_TRUE(parseStrict(line, doc)) << "not JSON: " << line;
            }
        }
        if (c.complaint) {
            EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
        }
    }
}

}  // namespace
