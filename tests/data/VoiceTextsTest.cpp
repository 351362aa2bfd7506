/*
 * Checks how tab-separated voice texts are read, first from strings handed to the parser and then
 * from files found through the active character. Columns are located by their header name and rows
 * by their id. Whatever cannot be found comes back as an empty string, not as an error.
 */
#include "VoiceFixture.h"
#include "data/VoiceTexts.h"

namespace {

TEST(VoiceTexts, ParsesColumnsByNameAndSkipsBadLines) {
    // Starts with a byte order mark and mixes CR LF with LF. The blank line and the line with id x
    // are dropped, which leaves three rows. Id 3 comes before id 2, so rows cannot be looked up by
    // position.
    const kiraru::VoiceTexts texts = kiraru::VoiceTexts::parse(
        "\xEF\xBB\xBFid\ttext\treading\r\n"
        "1\tおはよう！\tおはよう\r\n"
        "\r\n"
        "x\tno id\n"
        "3\tひと言だけ\n"
        "2\ta,b \"c\"\n");
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.text(1), "おはよう！");
    EXPECT_EQ(texts.field(1, "reading"), "おはよう");
    EXPECT_EQ(texts.text(2), "a,b \"c\"");
    EXPECT_EQ(texts.text(3), "ひと言だけ");
    EXPECT_EQ(texts.field(3, "reading"), "");
    EXPECT_EQ(texts.text(4), "");
    EXPECT_EQ(texts.maxId(), 3);

    // Text column first is fine; no text column at all gives nothing.
    EXPECT_EQ(kiraru::VoiceTexts::parse("text\tid\nhello\t5\n").text(5), "hello");
    EXPECT_EQ(kiraru::VoiceTexts::parse("id\tline\n1\thello\n").size(), 0u);
    EXPECT_EQ(kiraru::VoiceTexts::parse("").size(), 0u);
}

using VoiceTextFiles = VoiceFixture;

TEST_F(VoiceTextFiles, GetVoiceTxtReadsTheActiveCharactersFile) {
    writeAsset("kiraru", "voice_text.tsv", "id\ttext\n1\tきらる\n202\tさいご\n");
    writeAsset("sora", "voice_text.tsv", "id\ttext\n1\tsora_001_txt\n");
    EXPECT_EQ(VoiceManager::getVoiceTxt(1), "きらる");
    EXPECT_EQ(VoiceManager::getVoiceTxt(202), "さいご");
    EXPECT_EQ(VoiceManager::getVoiceTxt(0), "");
    EXPECT_EQ(VoiceManager::getVoiceTxt(-5), "");
    // Switching the character has to switch the file as well: voice 1 now reads differently, and
    // id 202 exists in the first file but not in this one.
    VoiceManager::setCharaId(2);
    EXPECT_EQ(VoiceManager::getVoiceTxt(1), "sora_001_txt");
    EXPECT_EQ(VoiceManager::getVoiceTxt(2), "");
    VoiceManager::setCharaId(3);
    EXPECT_EQ(VoiceManager::getVoiceTxt(1), "");
}

}  // namespace
