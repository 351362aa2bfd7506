// The shipped voice lists and texts, through the same code the app uses.

#include <map>
#include <set>

#include "VoiceFixture.h"
#include "data/VoiceTexts.h"
#include "engine/system/AssetFiles.h"

namespace {

class ShippedContent : public VoiceFixture {
  protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        // The base SetUp has already pointed the asset root at a temporary folder, so this call
        // has to come after it to take effect. The base TearDown puts the earlier root back.
        stage::AssetFiles::setRoot(KIRARU_SOURCE_DIR "/content");
    }
};

TEST_F(ShippedContent, KiraruVoiceListCoversEveryTypeAndLevel) {
    VoiceManager::csvImport();
    // Fatal, because the loop below relies on ids 1 to 202 being there.
    ASSERT_EQ(VoiceManager::getVoiceCount(), 202);

    std::map<int, int> perType, levelOnePerType;
    std::set<int> levels;
    for (int id = 1; id <= 202; ++id) {
        // A missing key reads 0, which the lower bounds of 1 below turn into a failure.
        const int type = store().getInt(VoiceManager::makeVoiceKey(id, "_mst_voice_type"), 0);
        const int lv = store().getInt(VoiceManager::makeVoiceKey(id, "_mst_voice_lv"), 0);
        ASSERT_GE(type, 1) << id;
        ASSERT_LE(type, 12) << id;
        ASSERT_GE(lv, 1) << id;
        ++perType[type];
        if (lv == 1) ++levelOnePerType[type];
        levels.insert(lv);
        EXPECT_FALSE(VoiceManager::getVoiceTxt(id).empty()) << "no text for voice " << id;
    }
    EXPECT_EQ(perType.size(), 12u);
    // Type 12 is left out: the size check above requires it to occur, but it needs no voice at
    // level 1. A type that was not counted reads 0 here and fails.
    for (int type = 1; type <= 11; ++type) EXPECT_GE(levelOnePerType[type], 1) << "type " << type;
    EXPECT_GE(perType[7], 10);
    // The set is sorted, so its last element is the highest level a voice needs.
    EXPECT_EQ(*levels.rbegin(), 30);
    EXPECT_EQ(VoiceManager::getVoiceTxt(203), "");

    // Every requested type can be drawn on a fresh install (level 1).
    for (int type = 1; type <= 11; ++type) EXPECT_NE(VoiceManager::getVoiceIdTypeRandom(type), -1);
}

TEST_F(ShippedContent, KiraruTextsAreDistinctSingleLines) {
    const kiraru::VoiceTexts& texts = kiraru::VoiceTexts::forCharacter("characters/kiraru/");
    ASSERT_EQ(texts.size(), 202u);
    ASSERT_EQ(texts.maxId(), 202);
    std::set<std::string> seen;
    for (int id = 1; id <= 202; ++id) {
        const std::string t = texts.text(id);
        EXPECT_EQ(t.find_first_of("\r\n\t"), std::string::npos) << id;
        // size() counts bytes, and kana and common kanji take three each in UTF-8, so the limit of
        // 120 bytes is 40 such characters.
        EXPECT_LE(t.size(), 3u * 40) << "voice " << id << " is long for one spoken line";
        EXPECT_TRUE(seen.insert(t).second) << "duplicate text " << t;
    }
}

TEST_F(ShippedContent, SoraHasTenVoicesWithPlaceholderTexts) {
    VoiceManager::setCharaId(2);
    VoiceManager::csvImport();
    EXPECT_EQ(VoiceManager::getVoiceCount(), 10);
    char key[32];
    for (int id = 1; id <= 10; ++id) {
        // The number is padded to three digits: voice 7 is expected to read sora_007_txt.
        std::snprintf(key, sizeof key, "sora_%03d_txt", id);
        EXPECT_EQ(VoiceManager::getVoiceTxt(id), key);
    }
    EXPECT_EQ(VoiceManager::getVoiceTxt(11), "");
}

}  // namespace
