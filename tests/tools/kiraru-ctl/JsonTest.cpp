/*
 * Checks that text of any bytes becomes a valid JSON string and that the chained writer sets
 * commas correctly.
 */
#include <gtest/gtest.h>

#include "Json.h"

namespace {

TEST(Json, StringsAreAlwaysValidJson) {
    struct Case {
        std::string in, out;
    };
    // The explicit length 9 keeps the zero byte, where a plain literal would end at "nul". Each
    // byte that is not part of valid UTF-8 becomes one replacement character, so the three-byte
    // surrogate gives three. The literal after \xFF is split because the b would otherwise be read
    // as a hex digit.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"quote \" and \\ backslash", "\"quote \\\" and \\\\ backslash\""},
        {"line\nfeed\r\ttab", "\"line\\nfeed\\r\\ttab\""},
        {std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
        {"del\x7f", "\"del\\u007f\""},
        {"おはよう！", "\"おはよう！\""},
        {"emoji \xF0\x9F\x8C\x9F", "\"emoji \xF0\x9F\x8C\x9F\""},
        // Not UTF-8: stray byte, truncated sequence, overlong form, surrogate.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"cut \xE3\x81", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ctl::jsonString(c.in), c.out) << c.in;
}

TEST(Json, WriterPlacesCommasInNestedContainers) {
    // Covers a comma after a closed container, none after a key or an opening bracket, and an
    // empty array.
    ctl::JsonWriter json;
    json.beginObject()
        .field("count", 2)
        .key("voices")
        .beginArray()
        .beginObject()
        .field("id", 1)
        .field("ok", true)
        .endObject()
        .beginObject()
        .field("id", -1)
        .key("none")
        .null()
        .endObject()
        .endArray()
        .key("empty")
        .beginArray()
        .endArray()
        .field("text", "a\"b")
        .endObject();
    EXPECT_EQ(
        json.str(),
        R"({"count":2,"voices":[{"id":1,"ok":true},{"id":-1,"none":null}],"empty":[],"text":"a\"b"})");

    ctl::JsonWriter scalar;
    EXPECT_EQ(scalar.value(int64_t{-2147483648LL}).str(), "-2147483648");
}

}  // namespace
