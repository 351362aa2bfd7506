// Characters, keys, paths, statuses and playback.

#include <vector>

#include "VoiceFixture.h"

namespace {

using VoiceManagerTest = VoiceFixture;

// Characters 1 and 2 have a name and a folder, and the other ids tried here give empty strings for
// both. The status key is built from the number instead of the name, so it stays distinct for
// unknown characters. Its number is padded to at least three digits and never cut: 42 gives lv_042
// and 1234 gives lv_1234.
TEST_F(VoiceManagerTest, CharacterNamesDirectoriesAndKeys) {
    struct Case {
        int chara;
        const char* name;
        const char* dir;
        const char* lvKey;
        const char* voiceKey;  // makeVoiceKey(12, "_usr_voice_status")
    };
    const Case cases[] = {
        {1, "kiraru", "characters/kiraru/", "lv_001", "kiraru_12_usr_voice_status"},
        {2, "sora", "characters/sora/", "lv_002", "sora_12_usr_voice_status"},
        {0, "", "", "lv_000", "_12_usr_voice_status"},
        {3, "", "", "lv_003", "_12_usr_voice_status"},
        {42, "", "", "lv_042", "_12_usr_voice_status"},
        {1234, "", "", "lv_1234", "_12_usr_voice_status"},
    };
    // Reading falls back to character 1 without storing that choice, as the next check shows.
    EXPECT_EQ(VoiceManager::getCharaId(), 1);  // nothing stored yet
    EXPECT_FALSE(store().has("chara_id"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chara);
        VoiceManager::setCharaId(c.chara);
        EXPECT_EQ(store().getInt("chara_id"), c.chara);
        EXPECT_EQ(VoiceManager::getCharaName(), c.name);
        EXPECT_EQ(VoiceManager::getCharaDir(), c.dir);
        EXPECT_EQ(VoiceManager::getCharaStatusKey("lv"), c.lvKey);
        EXPECT_EQ(VoiceManager::makeVoiceKey(12, "_usr_voice_status"), c.voiceKey);
    }
    // The loop leaves character 1234 active, so the checks below have to switch back first.
    VoiceManager::setCharaId(1);
    EXPECT_EQ(VoiceManager::getCharaStatusKey("hp_max"), "hp_max_001");
    EXPECT_EQ(VoiceManager::makeVoiceKey(7, "_mst_voice_lv"),
              "kiraru_7_mst_voice_lv");  // no padding
}

// Clothes are stored per character, and the folder follows the clothes of the active one. Among
// these cases, character 1 in clothes 2 is the one that leads to /ws_motions/.
TEST_F(VoiceManagerTest, ClothesAndMotionFolder) {
    EXPECT_EQ(VoiceManager::getClothesId(1), 1);
    // Names the character explicitly: character 1 is still active while the clothes of character 2
    // are stored.
    VoiceManager::setClothesId(2, 3);
    EXPECT_EQ(store().getInt("chara2_clothes_id"), 3);

    struct Case {
        int chara, clothes1, clothes2;
        const char* folder;
    };
    const Case cases[] = {
        {1, 1, 1, "/motions/"}, {1, 2, 1, "/ws_motions/"}, {1, 3, 2, "/motions/"},
        {2, 2, 2, "/motions/"}, {2, 1, 2, "/motions/"},    {5, 2, 2, "/motions/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chara) + "/" + std::to_string(c.clothes1));
        VoiceManager::setCharaId(c.chara);
        // Both characters get clothes in each case, so reading the wrong one shows. With 1, 2, 1
        // the clothes of character 2 would give /motions/ instead of /ws_motions/.
        VoiceManager::setClothesId(1, c.clothes1);
        VoiceManager::setClothesId(2, c.clothes2);
        EXPECT_EQ(VoiceManager::getMotionClothType(), c.folder);
    }
}

// File names pad the id to three digits, unlike the store keys: voice 7 is kiraru_007.mp3 here but
// kiraru_7_ in a key. A character without a name gives an empty path and an empty motion, not a
// half-built one.
TEST_F(VoiceManagerTest, SoundAndMotionPaths) {
    struct Case {
        int chara, id;
        const char* sound;
        const char* motion;
    };
    const Case cases[] = {
        {1, 7, "characters/kiraru/sounds/kiraru_007.mp3", "kiraru_007.mtn"},
        {1, 1234, "characters/kiraru/sounds/kiraru_1234.mp3", "kiraru_1234.mtn"},
        {1, 202, "characters/kiraru/sounds/kiraru_202.mp3", "kiraru_202.mtn"},
        {2, 10, "characters/sora/sounds/sora_010.mp3", "sora_010.mtn"},
        {3, 7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        VoiceManager::setCharaId(c.chara);
        EXPECT_EQ(VoiceManager::makeVoiceFullPath(c.id), c.sound);
        EXPECT_EQ(VoiceManager::getMotion(c.id), c.motion);
    }
}

// Types outside 1 to 12, here 0, 13 and -1, fall back to the name that type 5 has.
TEST_F(VoiceManagerTest, VoiceTypeNames) {
    const std::vector<std::pair<int, const char*>> cases = {
        {1, "random_morning"}, {4, "random_night"}, {5, "random"}, {6, "tap_head"}, {7, "alarm"},
        {11, "mk_max"},        {12, "from_anime"},  {0, "random"}, {13, "random"},  {-1, "random"},
    };
    for (auto [type, name] : cases) EXPECT_EQ(VoiceManager::getVoiceTypeTxt(type), name) << type;
}

// A text with n delimiters gives n + 1 pieces, empty ones included, so column positions are kept.
// "1::2::" holds two delimiters and gives "1", "2" and an empty last piece, and an empty text
// gives one empty piece.
TEST_F(VoiceManagerTest, SplitKeepsEmptyPieces) {
    using V = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* delimiter;
        V pieces;
    };
    const Case cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},  {"abc", ",", {"abc"}},  {"", ",", {""}},
        {"a,", ",", {"a", ""}},           {",a", ",", {"", "a"}}, {"a,,b", ",", {"a", "", "b"}},
        {"1::2::", "::", {"1", "2", ""}}, {"a,b", "", {"a,b"}},  // no delimiter to look for: one
                                                                 // piece, no endless loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VoiceManager::split(c.text, c.delimiter), c.pieces);
    }
}

// Voices 1..3: need level 1, 3, and an alarm voice needing level 50.
class StatusTest : public VoiceFixture {
  protected:
    // No player level is stored here, so a test that needs one calls setLevel first.
    void SetUp() override {
        VoiceFixture::SetUp();
        writeVoiceList("id,type,lv\n1,5,1\n2,5,3\n3,7,50\n");
        VoiceManager::csvImport();
    }
    // Writes the level of character 1, the default character that these tests start with.
    void setLevel(int lv) { store().setInt("lv_001", lv); }
    // Reads the raw value, with -1 for nothing stored. getVoiceStatus would apply the unlock rule
    // and might write, which would spoil a check of what is stored.
    int stored(int id) {
        return store().getInt(VoiceManager::makeVoiceKey(id, "_usr_voice_status"), -1);
    }
};

// The status compares the player level with the level a voice needs: 0 is locked, 1 is one level
// short, 2 is unlocked and 3 is heard. Asking for it stores a rise but never a drop. Voice 2 needs
// level 3, so levels 1, 2 and 3 give 0, 1 and 2.
TEST_F(StatusTest, UnlockFollowsTheLevelAndOnlyRises) {
    // No level stored: the unlock rule reads level 1.
    EXPECT_EQ(VoiceManager::getVoiceStatus(1), 2);
    EXPECT_EQ(VoiceManager::getVoiceStatus(2), 0);
    EXPECT_EQ(stored(2), -1);                       // nothing written while still locked
    EXPECT_EQ(VoiceManager::getVoiceStatus(3), 3);  // alarm voices are always available

    struct Step {
        int level, status2;
    };
    // The repeated level 2 shows that asking again changes nothing. The last two steps would give
    // 0 if worked out from scratch, but the stored 2 holds.
    const Step steps[] = {{2, 1}, {2, 1}, {3, 2}, {1, 2}, {0, 2}};  // then the level drops: stays
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        setLevel(s.level);
        EXPECT_EQ(VoiceManager::getVoiceStatus(2), s.status2);
        EXPECT_EQ(stored(2), s.status2);
        EXPECT_EQ(VoiceManager::getVoiceStatus(3), 3);
    }
}

TEST_F(StatusTest, StatusAtEachLevelFromScratch) {
    // need 3 seen for the first time at each level.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {30, 2}};
    for (auto [level, expected] : cases) {
        SCOPED_TRACE(level);
        // Forgets what the previous level stored, so that each status is worked out anew instead
        // of carried over.
        store().remove("kiraru_2_usr_voice_status");
        setLevel(level);
        EXPECT_EQ(VoiceManager::getVoiceStatus(2), expected);
    }
}

// setStatusMotionPlayed looks at the stored status alone: from 2 upwards it stores 3 and returns
// true, below that it returns false and leaves the store as it is. A voice therefore has to pass
// through getVoiceStatus first.
TEST_F(StatusTest, MotionPlayedMarksUnlockedVoicesHeardOnly) {
    // Reads the stored status without the unlock rule.
    EXPECT_FALSE(VoiceManager::setStatusMotionPlayed(1));  // unlocked by level, but never queried
    EXPECT_EQ(stored(1), -1);
    // This query stores 2, which is what lets the next call succeed.
    EXPECT_EQ(VoiceManager::getVoiceStatus(1), 2);
    EXPECT_TRUE(VoiceManager::setStatusMotionPlayed(1));
    EXPECT_EQ(stored(1), 3);
    EXPECT_TRUE(VoiceManager::setStatusMotionPlayed(1));

    setLevel(2);
    EXPECT_EQ(VoiceManager::getVoiceStatus(2), 1);
    EXPECT_FALSE(VoiceManager::setStatusMotionPlayed(2));
    EXPECT_EQ(stored(2), 1);
}

TEST_F(StatusTest, PlayVoiceUsesTheVoiceChannelAtFullVolumeAndMarksItHeard) {
    // A volume other than 1 is set beforehand, so that the full volume checked below must come
    // from playVoiceId.
    audio().setVoiceVolume(0.25f);
    VoiceManager::playVoiceId(1);
    VoiceManager::playVoiceId(2);  // stops the first
    // Fatal, because the first entry is read right after it.
    ASSERT_EQ(audio().played().size(), 2u);
    const auto& first = audio().played()[0];
    EXPECT_EQ(first.channel, stage::AudioRecorder::Channel::Voice);
    EXPECT_EQ(first.path, "characters/kiraru/sounds/kiraru_001.mp3");
    EXPECT_FALSE(first.loop);
    EXPECT_FLOAT_EQ(first.volume, 1.0f);
    EXPECT_EQ(audio().voiceStops(), 1);
    EXPECT_EQ(stored(1), 3);
    EXPECT_EQ(stored(2), 3);  // playing marks heard, whatever the level

    // "No voice" plays nothing and writes nothing.
    const size_t keys = store().size();
    VoiceManager::playVoiceId(-1);
    EXPECT_EQ(audio().played().size(), 2u);
    EXPECT_EQ(store().size(), keys);

    // Without an audio output the voice is still marked heard.
    stage::AudioOutput::setCurrent(nullptr);
    // Another character, so that the key checked below cannot be left over from the plays above.
    VoiceManager::setCharaId(2);
    VoiceManager::playVoiceId(4);
    EXPECT_EQ(store().getInt("sora_4_usr_voice_status"), 3);
}

TEST_F(StatusTest, TypeIdsInAscendingOrder) {
    // Replaces the list from SetUp: voice 2 changes from type 5 to 7 and voice 3 from 7 to 5, so
    // types remembered from the first import would give wrong ids.
    writeVoiceList("id,type,lv\n1,5,1\n2,7,1\n3,5,2\n4,6,1\n5,5,9\n");
    VoiceManager::csvImport();
    EXPECT_EQ(VoiceManager::getTypeIds(5), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(VoiceManager::getTypeIds(7), (std::vector<int>{2}));
    EXPECT_TRUE(VoiceManager::getTypeIds(12).empty());
}

// A plain TEST, because the fixture would install a store. Without one, the character falls back
// to 1, a draw finds no candidate and returns -1, and a status write has to return without
// touching the missing store.
TEST(VoiceManagerNoStore, CallsBeforeAStoreIsSetAreQuiet) {
    stage::SettingsStore::setCurrent(nullptr);
    EXPECT_EQ(VoiceManager::getCharaId(), 1);
    EXPECT_EQ(VoiceManager::getVoiceIdTypeRandom(5), -1);
    VoiceManager::setVoiceStatus(3);
}

}  // namespace
