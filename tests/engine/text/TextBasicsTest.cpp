// UTF-8 decoding, line-break rules, the font table and the resolver.

#include <gtest/gtest.h>

#include <filesystem>

#include "TextFixture.h"
#include "engine/text/FontResolver.h"
#include "engine/text/LineBreak.h"
#include "engine/text/Utf8.h"

namespace fs = std::filesystem;

// A malformed run gives one U+FFFD, not one for each byte, and decoding resumes at the next usable
// byte: E3 82 78 becomes U+FFFD followed by x.
TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"abc", U"abc"},
        {"\xe3\x82\xad\xe3\x83\xa9", U"キラ"},
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"\x80x", U"\uFFFDx"},            // stray continuation byte
        {"\xe3\x82", U"\uFFFD"},          // truncated at the end
        {"\xe3\x82x", U"\uFFFDx"},        // truncated before an ASCII byte
        {"\xc0\xaf", U"\uFFFD"},          // overlong '/'
        {"\xed\xa0\x80", U"\uFFFD"},      // surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD"},  // past U+10FFFF
        {"\xff", U"\uFFFD"},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got = stage::decodeUtf8(c.bytes);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected);
    }
}

// A break is allowed after a space but not before it, so the space stays on the line it ends.
// Closing marks, small kana and the long-vowel mark may not start a line, and opening brackets may
// not end one.
TEST(LineBreak, JapaneseBreaksBetweenCharactersWithKinsoku) {
    struct Case {
        char32_t before, after;
        bool breaks;
    } cases[] = {
        {U'a', U'b', false},   {U' ', U'b', true},    {U'a', U' ', false},   {U'あ', U'い', true},
        {U'a', U'あ', true},   {U'あ', U'a', true},   {U'漢', U'字', true},  {U'あ', U'。', false},
        {U'あ', U'、', false}, {U'あ', U'っ', false}, {U'キ', U'ー', false}, {U'「', U'あ', false},
        {U'あ', U'」', false}, {U'あ', U'！', false}, {U'（', U'a', false},  {U'。', U'あ', true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stage::canBreakBetween(c.before, c.after), c.breaks)
            << std::hex << static_cast<uint32_t>(c.before) << " " << static_cast<uint32_t>(c.after);
    }
}

TEST(FontTable, ParsesNamesAndPatterns) {
    // Two of the six lines are entries. The comment, the blank line, the line without a tab and
    // the one with nothing before its tab are skipped, and the carriage return is not kept in the
    // pattern.
    stage::FontTable t = stage::FontTable::parse(
        "# comment\n\nfonts/a.ttf\tFamily A:style=Bold\r\nno tab here\n\tno name\n"
        "fonts/b.otf\tFamily B\n");
    EXPECT_EQ(t.size(), 2u);
    // ASSERT rather than EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(t.patternFor("fonts/a.ttf"), nullptr);
    EXPECT_EQ(*t.patternFor("fonts/a.ttf"), "Family A:style=Bold");
    EXPECT_EQ(*t.patternFor("fonts/b.otf"), "Family B");
    EXPECT_EQ(t.patternFor("fonts/c.ttf"), nullptr);
    // A table file that cannot be opened gives an empty table, not an error.
    EXPECT_EQ(stage::FontTable::load("/nonexistent/fonts.tsv").size(), 0u);
}

TEST(FontResolver, TableNamesResolveToInstalledFonts) {
    // The asset root does not exist, so no shipped file can win and the names must go through the
    // table. The fonts expected below have to be installed on the machine running the test.
    stage::FontResolver resolver("/nonexistent-asset-root", text_test::repositoryTable());
    struct Case {
        const char* name;
        const char* fileContains;
    } cases[] = {
        {"fonts/JKG-M_3.ttf", "Mplus1-Medium"},
        {"fonts/Changa-Medium.ttf", "DejaVuSansCondensed-Bold"},
        {"fonts/MMCedar.ttf", "MTLc3m"},
        {"fonts/hiraginoMaru5ProW4.otf", "MTLmr3m"},
    };
    for (const Case& c : cases) {
        // Matching part of the path keeps the test independent of the directory the fonts are
        // installed in.
        EXPECT_NE(resolver.resolve(c.name).path.find(c.fileContains), std::string::npos)
            << c.name << " -> " << resolver.resolve(c.name).path;
    }
    // Unknown names still get a font.
    EXPECT_FALSE(resolver.resolve("fonts/NotShipped.ttf").path.empty());
    EXPECT_EQ(resolver.resolve("fonts/NotShipped.ttf"), resolver.fallback());
}

// The shipped copy is DejaVu Sans under a name the table maps to another font, so the resolved
// path tells which source won.
TEST(FontResolver, AShippedFilePrecedesTheTable) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("kiraru-fonts-" + std::to_string(getpid()));
    fs::create_directories(root / "fonts");
    const std::string shipped = stage::FontResolver::matchPattern("DejaVu Sans")->path;
    fs::copy_file(shipped, root / "fonts/JKG-M_3.ttf", fs::copy_options::overwrite_existing);
    stage::FontResolver resolver(root.string(), text_test::repositoryTable());
    EXPECT_EQ(resolver.resolve("fonts/JKG-M_3.ttf").path, (root / "fonts/JKG-M_3.ttf").string());
    // A name escaping the asset root is never opened as a file.
    fs::copy_file(shipped, root / "outside.ttf", fs::copy_options::overwrite_existing);
    // The file does exist at that place, so simply joining the name to the root would find it and
    // fail this check.
    EXPECT_EQ(resolver.resolve("fonts/../outside.ttf").path.find("outside"), std::string::npos);
    const std::string absolute = (root / "outside.ttf").string();
    EXPECT_NE(resolver.resolve(absolute).path, absolute);
    fs::remove_all(root);
}
