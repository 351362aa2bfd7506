#pragma once
// Everything the program knows about the character's voices and the
// per-character state the screens share: the active character, clothes, the
// voice list imported from the character's voice.csv, each voice's unlock
// status, random draws by kind, file paths, and playback.
//
// A static class with no state of its own: every operation reads the active
// character from the saved settings (SettingsStore::current()) on each call
// and reads or writes keys there at once. Randomness comes from
// stage::Random::shared(), the hour from stage::Clock::shared(), files from
// stage::AssetFiles, sound through stage::AudioOutput::current().

#include <string>
#include <string_view>
#include <vector>

class VoiceManager {
  public:
    VoiceManager() = delete;

    // --- characters ---
    static int getCharaId();            // chara_id, default 1
    static void setCharaId(int id);     // writes chara_id
    static std::string getCharaName();  // "kiraru", "sora" or ""
    static std::string getCharaDir();   // "characters/kiraru/", "characters/sora/" or ""
    static std::string getCharaStatusKey(std::string_view text);  // text + "_" + %03d id
    static int getClothesId(int chara);  // "chara<N>_clothes_id", default 1
    static void setClothesId(int chara, int clothes);
    static std::string getMotionClothType();  // "/ws_motions/" for chara 1 in clothes 2

    // --- voice list ---
    static int getVoiceCount();  // name + "_last_voice_id", default 0
    static std::string makeVoiceKey(int id, std::string_view suffix);  // name_<id><suffix>
    static std::vector<int> getTypeIds(int type);
    static int getVoiceStatus(int id);   // 0..3, applying the unlock rule first
    static void setVoiceStatus(int id);  // writes 3 (heard)
    static bool setStatusMotionPlayed(int id);
    static int getVoiceIdTypeRandom(int type);     // a voice id, or -1
    static std::string makeVoiceFullPath(int id);  // characters/<name>/sounds/<name>_007.mp3
    static std::string getMotion(int id);          // <name>_007.mtn
    static void playVoiceId(int id);
    static std::string getVoiceTxt(int id);
    static std::string getVoiceTypeTxt(int type);
    static std::vector<std::string> split(std::string_view text, std::string_view delimiter);
    static void csvImport();

    // --- care model: bonus buns (defined with the care model, scenes/home) ---
    static int getMkBonusNum();
    static void setMkBonusNum(int n);
    static void mkNotiBunusCalc();
    static void searchMkBonusAlarm();

    // --- alarm scheduling (defined with the alarm scheduling, scenes/alarm) ---
    static void autoSnoozCanceller();
    static void delaySnoozCanceller();

    // Voice texts are content: one file per character next to its voice list,
    // read on first use and kept. Call after changing the asset root.
    static void forgetLoadedTexts();
};
