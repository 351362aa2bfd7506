/*
 * Table tests for the two text filters: one escapes markup characters, the other makes a string
 * valid UTF-8. Input that is already escaped is escaped again, so "&amp;" becomes "&amp;amp;" and
 * is displayed as it was typed.
 */
#include <gtest/gtest.h>

#include "service/PlainText.h"

TEST(PlainText, EscapesEveryMarkupCharacterAndNothingElse) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"おはよう、起きて!", "おはよう、起きて!"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"a & b", "a &amp; b"},
        {"&amp;", "&amp;amp;"},
        {"it's \"now\"", "it&apos;s &quot;now&quot;"},
        {"<a href='x'>", "&lt;a href=&apos;x&apos;&gt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(service::escapeMarkup(c.in), c.out) << c.in;
}

// Control characters such as bell and NUL are dropped, while newline and tab stay. Each invalid
// byte becomes its own U+FFFD: the cut sequence E3 81 gives two, the surrogate ED A0 80 three.
TEST(PlainText, KeepsValidUtf8AndReplacesWhatDBusWouldRefuse) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"会議 10:00", "会議 10:00"},
        {"emoji \xF0\x9F\x98\x80", "emoji \xF0\x9F\x98\x80"},
        {"line\nnext\ttab", "line\nnext\ttab"},
        {"bell\a and nul " + std::string(1, '\0') + "x", "bell and nul x"},
        {"cut \xE3\x81", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(service::sanitizeUtf8(c.in), c.out) << c.in;
}
