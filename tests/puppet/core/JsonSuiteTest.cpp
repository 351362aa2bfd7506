// Runs the public JSONTestSuite parsing files through the reader: every file must get an answer
// without a crash, a hang or a sanitizer report, and every y_ file without a \u escape must give
// the values a strict parser (RapidJSON, full precision) gives. The suite lives outside the
// repository; without it the test is skipped.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "JsonTestSupport.h"
#include "RuntimeFixture.h"
#include "puppet/core/json/Value.h"

namespace puppet {
namespace {

namespace fs = std::filesystem;

// Binary mode hands the parsers exactly the bytes on disk.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns "" when `ours` holds the same values as `ref`, else where they differ. Objects compare
// with a repeated key replacing the earlier value in the earlier position, as the reader does.
std::string compare(Value& ours, const rapidjson::Value& ref, const std::string& path) {
    // Puts the place in front of the message, so a difference in a nested value reads like
    // "$.a[2]: number differs".
    auto differs = [&](const char* what) { return path + ": " + what; };
    switch (ref.GetType()) {
        case rapidjson::kNullType:
            return ours.isNull() ? "" : differs("expected null");
        case rapidjson::kTrueType:
        case rapidjson::kFalseType:
            // toBoolean() is passed the opposite of the expected value as its default, so a reader
            // that only falls back to the default fails.
            return ours.isBool() && ours.toBoolean(!ref.GetBool()) == ref.GetBool()
                       ? ""
                       : differs("expected a boolean");
        case rapidjson::kNumberType:
            if (!ours.isDouble()) return differs("expected a number");
            // Compared exactly, without a tolerance: the reference is parsed at full precision, so
            // even a difference in the last bit counts.
            return ours.toDouble() == ref.GetDouble() ? "" : differs("number differs");
        case rapidjson::kStringType: {
            if (!ours.isString()) return differs("expected a string");
            const RtString& s = static_cast<String&>(ours).getString();
            // Length and bytes are compared because a JSON string may contain a zero, where strcmp
            // would stop.
            bool same = s.length() == static_cast<int>(ref.GetStringLength()) &&
                        std::memcmp(s.c_str(), ref.GetString(), ref.GetStringLength()) == 0;
            return same ? "" : differs("string differs");
        }
        case rapidjson::kArrayType: {
            if (!ours.isArray()) return differs("expected an array");
            if (ours.size() != static_cast<int>(ref.Size())) return differs("array size differs");
            for (rapidjson::SizeType i = 0; i < ref.Size(); ++i) {
                // Goes down into the element with its index added to the path; the first
                // difference found ends the comparison.
                std::string d = compare(ours[static_cast<int>(i)], ref[i],
                                        path + "[" + std::to_string(i) + "]");
                if (!d.empty()) return d;
            }
            return "";
        }
        case rapidjson::kObjectType: {
            if (!ours.isMap()) return differs("expected an object");
            // A vector and not a map, because the order of the keys is compared too.
            std::vector<std::pair<std::string, const rapidjson::Value*>> expected;
            for (auto& member : ref.GetObject()) {
                std::string key(member.name.GetString(), member.name.GetStringLength());
                // A repeated key keeps its first place and takes the last value:
                // {"a":1,"b":2,"a":3} becomes a = 3, b = 2.
                auto it = std::find_if(expected.begin(), expected.end(),
                                       [&](auto& e) { return e.first == key; });
                if (it != expected.end())
                    it->second = &member.value;
                else
                    expected.emplace_back(key, &member.value);
            }
            RtMap<RtString, Value*>* map = ours.getMap(nullptr);
            // The sizes must match before the loop, which uses one index for both lists.
            if (map->size() != static_cast<int>(expected.size()))
                return differs("key count differs");
            for (int i = 0; i < map->size(); ++i) {
                const RtString& key = map->at(i).first;
                // The key is built with its length, so bytes after a zero count here as well.
                if (std::string(key.c_str(), key.length()) != expected[i].first) {
                    return differs("key order differs");
                }
                std::string d = compare(*map->at(i).second, *expected[i].second,
                                        path + "." + expected[i].first);
                if (!d.empty()) return d;
            }
            return "";
        }
    }
    return differs("unknown kind");
}

using JsonSuiteTest = test::RuntimeTest;

TEST_F(JsonSuiteTest, EveryFileGetsAnAnswerAndValidFilesGiveStrictValues) {
    fs::path dir(JSON_TEST_SUITE_DIR);
    // A missing suite skips the test, while a folder without any .json file fails it further down.
    if (!fs::is_directory(dir)) GTEST_SKIP() << "JSON test suite not found at " << dir;
    std::vector<fs::path> files;
    for (auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the files run in the same order each time.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int compared = 0;
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        SCOPED_TRACE(name);
        std::string text = readFile(file);
        auto json = test::parseText(text);
        // After a parse error there may still be a value, and then its root has to be a string. No
        // value at all is also accepted at this point.
        if (json && json->getErrorMessage()) {
            EXPECT_TRUE(json->getRoot().isString());
        }
        bool strictValid = name.rfind("y_", 0) == 0;
        if (!strictValid || text.find("\\u") != std::string::npos) continue;
        // From here on the file is known to be valid, so a missing value or an error message is a
        // failure.
        ASSERT_TRUE(json) << "no value";
        ASSERT_EQ(json->getErrorMessage(), nullptr) << json->getErrorMessage();
        rapidjson::Document ref;
        // The size is passed so that the reference parser covers the same bytes and does not
        // depend on a terminating zero.
        ref.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        ASSERT_FALSE(ref.HasParseError()) << "reference parser rejects the file";
        EXPECT_EQ(compare(json->getRoot(), ref, "$"), "");
        ++compared;
    }
    // Guards against a pass in which no file reached the comparison, for instance when no name
    // starts with y_.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace puppet
