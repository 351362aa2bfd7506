#include <gtest/gtest.h>

#include "host/jni/Utf16.h"

using host::jni::utf16ToUtf8;
using host::jni::utf8ToUtf16;

TEST(Utf16, JapaneseAndEmojiRoundTrip) {
    const std::string cases[] = {"",       "abc",       "はいしゃ９時",
                                 "ねこ🐱✨", "é\u00a0€𝄞", std::string("a\0b", 3)};
    for (const std::string& s : cases) {
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s) << s;
    }
    // A character outside the BMP is one surrogate pair, not two 3-byte halves.
    EXPECT_EQ(utf8ToUtf16("🐱"), (std::u16string{0xD83D, 0xDC31}));
}

TEST(Utf16, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\x80x", u"\uFFFDx"},              // stray continuation byte
        {"\xE3\x81", u"\uFFFD"},            // truncated at the end
        {"\xE3\x81x", u"\uFFFDx"},          // truncated before an ASCII byte
        {"\xC0\xAF", u"\uFFFD"},            // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD"},        // an encoded surrogate (modified UTF-8's form)
        {"\xF4\x90\x80\x80", u"\uFFFD"},    // above U+10FFFF
        {"\xFF\xFEok", u"\uFFFD\uFFFDok"},  // bytes that never start a sequence
    };
    for (const Case& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xDC31, u'a'}),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D, u'a', 0xD83D, 0xDC31}),
              "\xEF\xBF\xBD"
              "a🐱");
}
