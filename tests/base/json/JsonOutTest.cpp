/*
 * Checks JSON output at three levels: strings escaped under three rule sets, single doubles
 * printed at a given digit setting, and one document built through chained calls. The first two
 * tests are tables whose rows hold input, settings and the exact expected text, so a new case is
 * one new row. The last compares a whole document as one string, so a changed space, comma or
 * number format fails it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/JsonOut.h"

namespace {

using kiraru::json::BadUtf8;
using kiraru::json::quoted;
using kiraru::json::StringRules;
using kiraru::json::Writer;

TEST(JsonOut, StringsUnderEachRuleSet) {
    const StringRules standard;
    const StringRules rawReplacement{BadUtf8::Replace, true, true};
    const StringRules byteForByte{BadUtf8::Keep, false, false};
    struct Case {
        const char* what;
        std::string in;
        StringRules rules;
        std::string out;
    };
    // Ill-formed UTF-8 gives one replacement per byte, not per sequence: the 5 overlong bytes
    // become 5. Inputs holding a NUL pass their length, since a plain literal would end there.
    const Case cases[] = {
        {"short escapes", "q\"\\\b\f\n\r\t", standard, "\"q\\\"\\\\\\b\\f\\n\\r\\t\""},
        {"other controls", std::string("\0\x01\x1f\x7f", 4), standard,
         "\"\\u0000\\u0001\\u001f\x7f\""},
        {"DEL escaped", "del\x7f", rawReplacement, "\"del\\u007f\""},
        {"controls raw", std::string("\0\x01\n\x7f", 4), byteForByte,
         std::string("\"\0\x01\\n\x7f\"", 7)},
        {"valid UTF-8", "\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80", standard,
         "\"\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80\""},
        {"stray byte",
         "a\xff"
         "b",
         standard, "\"a\\ufffdb\""},
        {"stray byte, raw U+FFFD",
         "a\xff"
         "b",
         rawReplacement,
         "\"a\xef\xbf\xbd"
         "b\""},
        {"stray byte kept",
         "a\xff"
         "b",
         byteForByte,
         "\"a\xff"
         "b\""},
        {"truncated", "\xe3\x81", standard, "\"\\ufffd\\ufffd\""},
        {"overlong", "\xc0\xaf\xe0\x80\x80", standard, "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"surrogate", "\xed\xa0\x80", standard, "\"\\ufffd\\ufffd\\ufffd\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", standard, "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"largest code point", "\xf4\x8f\xbf\xbf", standard, "\"\xf4\x8f\xbf\xbf\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.in, c.rules), c.out) << c.what;
}

TEST(JsonOut, NumbersAndNonFiniteValues) {
    struct Case {
        double value;
        int digits;
        const char* out;
    };
    // Zero digits asks for the shortest text that reads back as the same double, so a third takes
    // 16 digits. Six digits shortens it but pads nothing: 1.5 stays 1.5.
    const Case cases[] = {
        {0.1, 0, "0.1"},
        {1.0 / 3.0, 0, "0.3333333333333333"},
        {1.0 / 3.0, 6, "0.333333"},
        {1.5, 6, "1.5"},
        {-0.0, 0, "-0"},
        {1e300, 0, "1e+300"},
        {std::nan(""), 0, "null"},
        {std::numeric_limits<double>::infinity(), 6, "null"},
        {-std::numeric_limits<double>::infinity(), 0, "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        Writer::appendNumber(out, c.value, c.digits);
        EXPECT_EQ(out, c.out) << c.value << " with " << c.digits << " digits";
    }
}

TEST(JsonOut, WriterPlacesCommasAndPicksTheValueKind) {
    Writer json({StringRules{}, 6});
    // The extremes must not pass through a double, which would round them. A string literal must
    // not be taken for a bool, to which a pointer converts implicitly.
    json.beginObject()
        .field("int", 7)
        .field("big", 18446744073709551615ull)
        .field("min", -9223372036854775807ll - 1)
        .field("float", 0.25f)
        .field("third", 1.0 / 3.0)
        .field("flag", false)
        .field("name", "a\"b")
        .field("text", std::string("x"))
        .beginArray("list")
        .beginObject()
        .key("none")
        .null()
        .endObject()
        .beginArray()
        .endArray()
        .integer(1)
        .endArray()
        .beginObject("empty")
        .endObject()
        .endObject();
    EXPECT_EQ(json.text(),
              R"({"int":7,"big":18446744073709551615,"min":-9223372036854775808,"float":0.25,)"
              R"("third":0.333333,"flag":false,"name":"a\"b","text":"x",)"
              R"("list":[{"none":null},[],1],"empty":{}})");
}

}  // namespace
