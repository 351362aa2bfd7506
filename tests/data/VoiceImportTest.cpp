// The voice list import: what it writes for each shape of file.

#include <map>

#include "VoiceFixture.h"

namespace {

using VoiceImport = VoiceFixture;

// One voice list and what importing it must leave in the store. The count is the number of
// imported lines, not the highest id: the first case has a single line with id 3 and expects 1.
struct ImportCase {
    const char* name;
    const char* file;  // nullptr: no file at all
    int count;
    // Since -1 is the mark for an absent key, a stored value of -1 cannot be expressed here.
    std::map<std::string, int> keys;  // expected integer keys; -1 means "absent"
};

TEST_F(VoiceImport, FileShapes) {
    const ImportCase cases[] = {
        {"one line",
         "id,type,lv\n3,6,2",
         1,
         {{"kiraru_3_mst_voice_type", 6}, {"kiraru_3_mst_voice_lv", 2}}},
        {"trailing newline counts the same",
         "id,type,lv\n1,5,1\n2,6,3\n",
         2,
         {{"kiraru_2_mst_voice_lv", 3}}},
        {"blank and one-field lines are skipped",
         "id,type,lv\n1,5,1\n\n7\n2,6,3\n\n",
         2,
         {{"kiraru_2_mst_voice_type", 6}, {"kiraru_7_mst_voice_type", -1}}},
        {"extra fields without a column are ignored",
         "id,type\n1,5,9,9\n",
         1,
         {{"kiraru_1_mst_voice_type", 5}, {"kiraru_1_mst_voice_", -1}}},
        {"short line writes what it has",
         "id,type,lv\n1,5\n",
         1,
         {{"kiraru_1_mst_voice_type", 5}, {"kiraru_1_mst_voice_lv", -1}}},
        {"non-numeric fields store their leading digits or 0",
         "id,type,lv,note\n1,abc,12abc,hello\n2,-3,+4, 5\n",
         2,
         {{"kiraru_1_mst_voice_type", 0},
          {"kiraru_1_mst_voice_lv", 12},
          {"kiraru_1_mst_voice_note", 0},
          {"kiraru_2_mst_voice_type", -3},
          {"kiraru_2_mst_voice_lv", 4},
          {"kiraru_2_mst_voice_note", 5}}},
        {"huge numbers are clamped",
         "id,type\n1,99999999999\n",
         1,
         {{"kiraru_1_mst_voice_type", 2147483647}}},
        // CR is not removed: the last column's name carries it; the others are fine.
        {"CR LF line ends",
         "id,type,lv\r\n1,5,2\r\n2,7,4\r\n",
         2,
         {{"kiraru_1_mst_voice_type", 5},
          {"kiraru_1_mst_voice_lv\r", 2},
          {"kiraru_1_mst_voice_lv", -1},
          {"kiraru_2_mst_voice_lv\r", 4}}},
        {"CR LF with an unread column last",
         "id,type,lv,note\r\n1,5,2,x\r\n",
         1,
         {{"kiraru_1_mst_voice_lv", 2}, {"kiraru_1_mst_voice_note\r", 0}}},
        {"id column not first keys earlier fields without id",
         "type,id,lv\n5,1,2\n",
         1,
         {{"kiraru__mst_voice_type", 5}, {"kiraru_1_mst_voice_lv", 2}}},
        {"header only", "id,type,lv\n", 0, {}},
        {"empty file", "", 0, {}},
        {"no file", nullptr, 0, {}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty store and folder, so the fixture is taken down and set up again
        // by hand. The calls stay balanced, because the framework's own SetUp came before the loop
        // and its TearDown follows it.
        TearDown();
        SetUp();
        if (c.file != nullptr) writeVoiceList(c.file);
        // Set to false first, so that the true checked below must come from the import, even when
        // there is no file.
        store().setBool("csv_finish", false);
        VoiceManager::csvImport();
        EXPECT_EQ(VoiceManager::getVoiceCount(), c.count);
        // The default of -1 tells a stored count of 0 from a count that was never written.
        EXPECT_EQ(store().getInt("kiraru_last_voice_id", -1), c.count);
        EXPECT_TRUE(store().getBool("csv_finish"));
        for (const auto& [key, value] : c.keys) {
            if (value == -1) {
                // Asks for the key itself, because reading it with a default could not tell a
                // missing key from a stored value equal to that default.
                EXPECT_FALSE(store().has(key)) << key;
            } else {
                EXPECT_EQ(store().getInt(key, -99), value) << key;
            }
        }
        if (c.count == 0) {
            EXPECT_EQ(store().size(), 2u);  // only the count and csv_finish
        }
    }
}

// Master values and user status live under different keys, "_mst_" and "_usr_", so a second import
// replaces the former and leaves the latter. Voice 2 goes from level 9 to 20 and still reports 3,
// although no player level is stored.
TEST_F(VoiceImport, ReimportOverwritesMastersAndKeepsUserStatus) {
    writeVoiceList("id,type,lv\n1,5,1\n2,5,9\n");
    VoiceManager::csvImport();
    VoiceManager::setVoiceStatus(2);
    writeVoiceList("id,type,lv\n1,6,1\n2,5,20\n3,7,1\n");
    VoiceManager::csvImport();
    EXPECT_EQ(VoiceManager::getVoiceCount(), 3);
    EXPECT_EQ(store().getInt("kiraru_1_mst_voice_type"), 6);
    EXPECT_EQ(store().getInt("kiraru_2_mst_voice_lv"), 20);
    EXPECT_EQ(VoiceManager::getVoiceStatus(2), 3);
}

// An import writes under the name of the active character. The second one, run for character 2,
// leaves the count of 2 stored for kiraru as it was.
TEST_F(VoiceImport, EachCharacterHasItsOwnKeys) {
    writeVoiceList("id,type,lv\n1,5,1\n2,5,2\n", "kiraru");
    writeVoiceList("id,type,lv\n1,6,4\n", "sora");
    VoiceManager::csvImport();
    VoiceManager::setCharaId(2);
    VoiceManager::csvImport();
    EXPECT_EQ(VoiceManager::getVoiceCount(), 1);
    EXPECT_EQ(store().getInt("sora_1_mst_voice_lv"), 4);
    EXPECT_EQ(store().getInt("kiraru_last_voice_id"), 2);

    // An unknown character imports nothing, even when a list lies at the root.
    writeVoiceList("id,type,lv\n1,5,1\n", "");
    VoiceManager::setCharaId(9);
    VoiceManager::csvImport();
    EXPECT_EQ(VoiceManager::getVoiceCount(), 0);
    // An unknown character has an empty name, so a stray import would show up under a key that
    // starts with an underscore.
    EXPECT_FALSE(store().has("_1_mst_voice_type"));
}

}  // namespace
