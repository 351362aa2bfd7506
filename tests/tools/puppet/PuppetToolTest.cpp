#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ToolRun.h"

namespace {

namespace fs = std::filesystem;

using Result = kiraru::test::ToolRun;

// Runs the tool with `args` (no shell).
Result runTool(std::vector<std::string> args) {
    args.insert(args.begin(), PUPPET_TOOL);
    return kiraru::test::runTool(std::move(args));
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
    fs::path path = fs::path(KIRARU_BINARY_DIR) / "tests-tmp" / "puppet-tool";
    fs::create_directories(path);
    path /= name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

// Strictly valid JSON (UTF-8 checked).
bool parseStrict(const std::string& text, rapidjson::Document& doc) {
    doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag>(
        text.data(), text.size());
    return !doc.HasParseError();
}

// Equality where, in `input`, a repeated key replaces the earlier value in the earlier position.
bool sameValues(const rapidjson::Value& output, const rapidjson::Value& input) {
    if (input.IsObject()) {
        if (!output.IsObject()) return false;
        std::vector<std::pair<std::string, const rapidjson::Value*>> merged;
        for (auto& m : input.GetObject()) {
            std::string key(m.name.GetString(), m.name.GetStringLength());
            auto it =
                std::find_if(merged.begin(), merged.end(), [&](auto& e) { return e.first == key; });
            if (it != merged.end())
                it->second = &m.value;
            else
                merged.emplace_back(key, &m.value);
        }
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
    if (input.IsNumber()) return output.IsNumber() && output.GetDouble() == input.GetDouble();
    return output == input;  // strings (byte-exact), booleans, null
}

TEST(PuppetTool, HelpUsageErrorsAndExitStatuses) {
    Result help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("json FILE"), std::string::npos);
    EXPECT_EQ(runTool({}).status, 2);
    EXPECT_EQ(runTool({"frobnicate"}).status, 2);
    EXPECT_EQ(runTool({"json"}).status, 2);
    EXPECT_EQ(runTool({"json", "a", "b"}).status, 2);

    Result missing = runTool({"json", "/nonexistent/file.json"});
    EXPECT_EQ(missing.status, 1);
    rapidjson::Document doc;
    ASSERT_TRUE(parseStrict(missing.out, doc)) << missing.out;
    EXPECT_TRUE(doc.HasMember("error"));
}

TEST(PuppetTool, JsonAnswersWithValueErrorAndLineOrNoValue) {
    struct Case {
        const char* name;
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
        Result r = runTool({"json", writeTemp(c.name, c.input)});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.output);
        rapidjson::Document doc;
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
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        SCOPED_TRACE(name);
        Result r = runTool({"json", file.string()});
        ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
        rapidjson::Document out;
        ASSERT_TRUE(parseStrict(r.out, out)) << r.out;
        ASSERT_TRUE(out.IsObject());
        if (r.status == 0) {
            ASSERT_TRUE(out.HasMember("value"));
        } else {
            ASSERT_TRUE(out.HasMember("error") && out["error"].IsString());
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

}  // namespace
