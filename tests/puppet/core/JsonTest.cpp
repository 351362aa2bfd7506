/*
 * Each test parses a short text with parseText and compares the resulting Value tree, error
 * message and error line with what the reader promises. The fixture starts the runtime before each
 * test and disposes of it afterwards. The readers are locals of the test body, so they release
 * their trees while the runtime is still up. A reference taken from getRoot() belongs to its
 * reader and has to be used while that reader lives and before it parses again.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "JsonTestSupport.h"
#include "RuntimeFixture.h"
#include "puppet/core/json/Value.h"

namespace puppet {
namespace {

using test::parseText;
using JsonTest = test::RuntimeTest;

TEST_F(JsonTest, ObjectKeepsKeysInOrderWithNestedValues) {
    // The C++ literal holds a backslash and a t, so it is the reader that turns the escape into a
    // tab.
    auto json = parseText("{\"a\": 1.5, \"b\": [true, false, null], \"c\": \"x\\ty\"}");
    ASSERT_TRUE(json);
    Value& root = json->getRoot();
    ASSERT_TRUE(root.isMap());
    RtVector<RtString>& keys = root.getKeys();
    ASSERT_EQ(keys.size(), 3);
    EXPECT_STREQ(keys[0].c_str(), "a");
    EXPECT_STREQ(keys[1].c_str(), "b");
    EXPECT_STREQ(keys[2].c_str(), "c");
    EXPECT_DOUBLE_EQ(root["a"].toDouble(), 1.5);
    // A whole number is cut from 1.5, while c_str() prints any number with six decimals.
    EXPECT_EQ(root["a"].toInt(), 1);
    EXPECT_STREQ(root["a"].c_str(), "1.500000");
    Value& b = root["b"];
    ASSERT_EQ(b.size(), 3);
    // The default passed to toBoolean is the opposite of the stored value, here and two lines
    // below, so falling back to the default would fail the test.
    EXPECT_TRUE(b[0].toBoolean(false));
    EXPECT_TRUE(b[1].isBool());
    EXPECT_FALSE(b[1].toBoolean(true));
    EXPECT_TRUE(b[2].isNull());
    EXPECT_STREQ(root["c"].c_str(), "x\ty");
    EXPECT_TRUE(root["c"].equals("x\ty"));
    EXPECT_EQ(json->getErrorMessage(), nullptr);
}

// None of these texts may set an error message. In {,"k" = : 1} the leading comma and the '=' are
// passed over and k still reads 1. In [1 2] the 2 is lost, because after a value the reader looks
// only for ',' or ']'.
TEST_F(JsonTest, ForgivingSyntax) {
    struct Case {
        const char* text;
        const char* dump;  // toString() of the root
    } cases[] = {
        {"[1, 2, ]", "[\n\t1.000000\n\t2.000000\n]\n"},  // trailing comma
        {"[]", "[\n]\n"},
        {"[1 2]", "[\n\t1.000000\n]\n"},  // anything up to ',' or ']' is skipped
        {"{,\"k\" = : 1}", "{\n\tk : 1.000000\n}\n"},
        {"{\"k\": txyz, \"n\": nope}",
         "{\n\tk : true\n\tn : NullValue\n}\n"},  // only the first letter counts
        {"{\"a\":1,\"b\":2,\"a\":3}",
         "{\n\ta : 3.000000\n\tb : 2.000000\n}\n"},  // replaced in place
        {"{\"k\": ]}", "{\n\tk : NullValue\n}\n"},   // a missing value reads as null
        {"  1e3 trailing", "1000.000000"},
        {"\"a\\q\\/\\\\\\\"\"", "a/\\\""},  // unknown escapes are dropped
        {"[{\"a\":[{}]}]",
         "[\n\t\t{\n\t\ta : \t\t[\n\t\t\t\t\t\t{\n\t\t\t}\n\n\t\t]\n\n\t}\n\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto json = parseText(c.text);
        ASSERT_TRUE(json);
        EXPECT_EQ(json->getErrorMessage(), nullptr);
        // The dump puts each element on its own line, but a root that is a plain string or number
        // gives its bare text without a line break.
        EXPECT_STREQ(json->getRoot().c_str(), c.dump);
    }
}

TEST_F(JsonTest, LargeObjectsKeepFirstSeenOrderAndRepeatedKeysReplaceInPlace) {
    // Enough keys to go past the small-object search; every key appears twice, the second
    // time with the value that must win, in reverse order.
    const int n = 3000;
    std::string text = "{";
    // The first pass fixes the key order k0, k1, ... with the value 0; the second pass runs
    // backwards, so a key moved to its latest position would break the order check below.
    for (int i = 0; i < n; ++i) text += "\"k" + std::to_string(i) + "\": 0, ";
    for (int i = n - 1; i >= 0; --i)
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // The key k is a prefix of every other key, so a lookup that compared only the start of a key
    // would find the wrong entry.
    text += "\"k\": -1}";
    auto json = parseText(text);
    ASSERT_TRUE(json);
    Value& root = json->getRoot();
    // The 6001 pairs written leave 3001 entries: n distinct numbered keys and k.
    ASSERT_EQ(root.size(), n + 1);
    RtVector<RtString>& keys = root.getKeys();
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(std::string(keys[i].c_str()), "k" + std::to_string(i));
        // The default of -5 is not a stored value, so a failed lookup cannot pass for a hit.
        ASSERT_EQ(root[keys[i]].toInt(-5), i);
    }
    EXPECT_EQ(root["k"].toInt(), -1);
}

TEST_F(JsonTest, NumbersAreReadLikeTheSystemConversion) {
    // Each text is read as strtod reads it, and parsing goes on where strtod stopped.
    const char* texts[] = {"0",
                           "-0",
                           "1e3",
                           "1E+2",
                           "-12.5e-3",
                           ".5",
                           "1.",
                           "0123",
                           "1e",
                           "1e+",
                           "-",
                           ".",
                           "-.e",
                           "1e999",
                           "-1e999",
                           "1e-400",
                           "4.9e-324",
                           "0x1A",
                           "-0x1p3",
                           "-inf",
                           "-infinity",
                           "123456789012345678901234567890",
                           "2.2250738585072011e-308",
                           "0.1000000000000000055511151231257827021181583404541015625"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The closing bracket shows that parsing resumes correctly: for 1e, strtod takes the 1 and
        // stops at the e, and the rest up to ']' is skipped.
        auto json = parseText(std::string("[") + text + "]");
        ASSERT_TRUE(json);
        Value& root = json->getRoot();
        ASSERT_EQ(root.size(), 1);
        double expected = std::strtod(text, nullptr);
        double got = root[0].toDouble(-99);
        EXPECT_TRUE(root[0].isDouble());
        // The sign is compared on its own because -0 == 0 is true. The text -0 must keep its sign,
        // while a lone - converts to nothing and gives a positive zero.
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(got, expected);
    }
    // NaN is unequal even to itself, so it cannot go through the table. The minus sign is needed
    // as well, since a value that begins with n is read as null.
    auto nan = parseText("[-nan]");
    EXPECT_TRUE(std::isnan(nan->getRoot()[0].toDouble()));
}

// Converting a double outside the int range is undefined in C++, so toInt() has to clamp first:
// 3e9 becomes INT_MAX and -3e9 becomes INT_MIN. NaN has no nearest int and gives 0.
TEST_F(JsonTest, ToIntTruncatesAndClampsToTheIntRange) {
    auto json = parseText("[2.9, -2.9, 1e999, -1e999, -nan, 3e9, -3e9, 2147483647, -2147483648]");
    ASSERT_TRUE(json);
    const int expected[] = {2, -2, INT_MAX, INT_MIN, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    Value& root = json->getRoot();
    ASSERT_EQ(root.size(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(root[i].toInt(), expected[i]) << i;
}

TEST_F(JsonTest, ErrorsReportTheFirstMessageAndItsLine) {
    struct Case {
        const char* text;
        const char* message;
        int line;
    } cases[] = {
        {",", "illegal ',' position", 1},
        {"[1,\n,2]", "illegal ',' position", 2},
        {"{\"a\": 1", "illegal end of parseObject", 1},
        {"{\n\"a\": 1,\n", "illegal end of parseObject", 3},
        {"[1", "illegal end of parseObject", 1},
        {"{", "key not found", 1},
        {"{\"a\"", "':' not found", 1},
        {"{\"a\" }", "illegal '}' position", 1},
        {"{ : 1}", "illegal ':' position", 1},
        {"{\"a\":", "illegal end of value", 1},
        {"[\n\n}", "illegal end of value", 3},
        {"\"abc", "parse string/illegal end", 1},
        {"\"ab\\", "parse string/escape error", 1},
        {"[\"\\u0041\", \"\\", "parse string/unicode escape not supported", 1},
        {"[tru", "parse true", 1},
        {"fals", "parse false", 1},
        {"[nul", "parse null", 1},
        {"{\"k\\\"\n\":1,", "illegal end of parseObject", 1},  // no line counted inside a string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto json = parseText(c.text);
        ASSERT_TRUE(json);  // malformed text still gives a reader
        ASSERT_NE(json->getErrorMessage(), nullptr);
        EXPECT_STREQ(json->getErrorMessage(), c.message);
        EXPECT_EQ(json->getErrorLine(), c.line);
        // After a failure the root is a string holding the error text instead of a partial tree.
        // Code that looks up a key without checking for errors then gets the error value, and its
        // conversions return their defaults.
        Value& root = json->getRoot();
        EXPECT_TRUE(root.isString());
        EXPECT_EQ(std::string(root.c_str()),
                  "Json parse error : @line " + std::to_string(c.line) + "\n");
        EXPECT_TRUE(root["model"].isError());
        EXPECT_STREQ(root["model"].c_str(), "Error:type mismatch");
        EXPECT_EQ(root["model"].toInt(7), 7);
    }
    EXPECT_TRUE(log.contains("Json parse error : @line 2"));
}

TEST_F(JsonTest, DeepNestingIsRejectedInsteadOfExhaustingTheStack) {
    // Exactly MAX_DEPTH open arrays must still parse, which pins the accepted side of the limit.
    auto ok = parseText(std::string(Json::MAX_DEPTH, '[') + std::string(Json::MAX_DEPTH, ']'));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->getErrorMessage(), nullptr);
    auto deep = parseText(std::string(200000, '['));
    ASSERT_TRUE(deep);
    EXPECT_STREQ(deep->getErrorMessage(), "nesting too deep");
    // A second '{' stands where a key is expected, so this text fails at the first level and never
    // gets near the depth limit.
    auto objects = parseText(std::string(100000, '{'));
    ASSERT_TRUE(objects);
    EXPECT_STREQ(objects->getErrorMessage(), "key not found");
    std::string nested;
    // With a key before each brace the objects really nest. Without the limit, the cut-off text
    // would be reported as an illegal end.
    for (int i = 0; i < 5000; ++i) nested += "{\"a\":";
    EXPECT_STREQ(parseText(nested)->getErrorMessage(), "nesting too deep");
}

TEST_F(JsonTest, TextWithoutAnyValueGivesNoReader) {
    // A stray ']' counts as no value at all and gives no reader, unlike a stray ',', which gives a
    // reader with an error.
    for (const char* text : {"", "   \n\t ", "]", "  ]  "}) {
        EXPECT_FALSE(parseText(text)) << '"' << text << '"';
    }
    EXPECT_EQ(Json::parseFromFile("/nonexistent/puppet.json"), nullptr);
    // The static call can only return null for a missing file; parsing through an existing reader
    // also leaves a message to read.
    Json reader;
    EXPECT_FALSE(reader.parseFile("/nonexistent/puppet.json"));
    EXPECT_STREQ(reader.getErrorMessage(), "file not found error");
}

TEST_F(JsonTest, LookupsNeverFail) {
    auto json = parseText("{\"list\": [1, null], \"name\": \"kiraru\", \"n\": 2}");
    ASSERT_TRUE(json);
    Value& root = json->getRoot();
    // A missing key reads as null and is added to the map.
    EXPECT_EQ(root.getKeys().size(), 3);
    EXPECT_TRUE(root["z"].isNull());
    // The address is compared because a missing key yields the shared null value, not a new one.
    // The key z is looked up twice but added once, so the size goes from 3 to 4.
    EXPECT_EQ(&root["z"], Value::NULL_VALUE);
    EXPECT_EQ(root.size(), 4);
    EXPECT_EQ(root.getKeys().size(), 4);
    EXPECT_STREQ(root.getKeys()[3].c_str(), "z");

    Value& list = root["list"];
    EXPECT_TRUE(list[1].isNull());
    EXPECT_TRUE(list[2].isError());
    EXPECT_STREQ(list[2].c_str(), "Error:index out of bounds");
    EXPECT_STREQ(list[-1].c_str(), "Error:index out of bounds");
    EXPECT_STREQ(list["x"].c_str(), "Error:type mismatch");
    EXPECT_STREQ(root[0].c_str(), "Error:type mismatch");
    // Indexing an error value gives an error value again, so a long chain of lookups needs just
    // one check at its end.
    EXPECT_TRUE(root["n"]["deeper"][3].isError());
    EXPECT_EQ(&root["n"][0], Value::ERROR_VALUE);
    EXPECT_TRUE(Value::ERROR_VALUE->isStatic());

    // Conversions keep their defaults where the kind does not fit.
    EXPECT_EQ(root["name"].toInt(5), 5);  // strings are not parsed as numbers
    EXPECT_DOUBLE_EQ(root["name"].toDouble(2.5), 2.5);
    EXPECT_FALSE(root["n"].toBoolean(false));
    EXPECT_EQ(root["n"].getVector(nullptr), nullptr);
    EXPECT_NE(list.getVector(nullptr), nullptr);
    EXPECT_NE(root.getMap(nullptr), nullptr);
    // A value that is not a map still returns a key list, an empty one, so callers can loop over
    // it without checking the kind.
    EXPECT_EQ(root["n"].getKeys().size(), 0);
    EXPECT_TRUE(root["n"].equals(2.0));
    // The argument type picks the overload: the double 2.0 matches the stored number, the int 2
    // does not.
    EXPECT_FALSE(root["n"].equals(2));
    EXPECT_TRUE(root["name"].equals(RtString("kiraru")));
    EXPECT_STREQ(root["missing"].c_str(), "NullValue");
}

TEST_F(JsonTest, ReparsingReplacesTheTree) {
    const char first[] = "{\"a\": 1}";
    const char second[] = "[\"b\"]";
    // The size leaves out the terminating zero of the array, which is not part of the text.
    Json reader(first, sizeof(first) - 1, 0);
    EXPECT_TRUE(reader.getRoot().isMap());
    EXPECT_TRUE(reader.parseBytes(second, sizeof(second) - 1));
    EXPECT_TRUE(reader.getRoot().isArray());
    EXPECT_STREQ(reader.getRoot()[0].c_str(), "b");
    // A failed parse returns false and sets the message; the next successful one must clear it, so
    // that a reader can be used again after an error.
    EXPECT_FALSE(reader.parseBytes("[", 1));
    EXPECT_STREQ(reader.getErrorMessage(), "illegal end of value");
    EXPECT_TRUE(reader.parseBytes("7", 1));
    EXPECT_EQ(reader.getErrorMessage(), nullptr);
    EXPECT_EQ(reader.getRoot().toInt(), 7);
}

TEST_F(JsonTest, BytesArePassedThroughUnchanged) {
    // The length is given because the text contains a zero byte, where a conversion from a plain C
    // string would stop. The 11 bytes are two brackets, two quotes and seven bytes of content.
    auto json = parseText(std::string("[\"\xe3\x81\x82\xff\x01\0x\"]", 11));
    ASSERT_TRUE(json);
    // c_str() alone cannot tell where a string with an inner zero byte ends, so the test goes to
    // the String for its length. The cast is unchecked and relies on the element being a string.
    auto& s = static_cast<String&>(json->getRoot()[0]);
    EXPECT_EQ(std::string(s.getString().c_str(), s.getString().length()),
              std::string("\xe3\x81\x82\xff\x01\0x", 7));
}

}  // namespace
}  // namespace puppet
