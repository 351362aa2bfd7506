/*
 * Keeps voice data and character state as keys in the settings store and builds names, paths and
 * draws from them. The active character's name prefixes the voice keys, so changing the character
 * id switches the voice list and statuses seen by later calls. An import fills in types and
 * levels; the unlock rule combines them with the character's level and writes back a status. Draws
 * apply that rule before choosing, and playing a voice marks it as heard.
 */
#include "data/VoiceManager.h"

#include <cstdio>

#include "app/constants/Constants.h"
#include "data/VoiceListImport.h"
#include "data/VoiceTexts.h"
#include "engine/audio/AudioOutput.h"
#include "engine/storage/SettingsStore.h"
#include "engine/system/AssetFiles.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"

namespace {

// Every operation goes straight to the current store. Before the app or a tool
// has set one, reads give defaults and writes land in a throwaway store, so a
// call made too early is quiet rather than a crash.
stage::SettingsStore& store() {
    if (stage::SettingsStore* s = stage::SettingsStore::current()) return *s;
    // Built on the first early call and kept from then on. Values written to it can be read back
    // until a real store is set, but are not copied over.
    static std::unique_ptr<stage::SettingsStore> fallback = [] {
        stage::logDebug("VoiceManager: no saved settings set; using a temporary store");
        return stage::SettingsStore::inMemory();
    }();
    return *fallback;
}

std::string padded3(int id) {
    char buf[16];
    // Pads but never cuts: 7 gives 007 and 1234 stays 1234.
    std::snprintf(buf, sizeof buf, "%03d", id);
    return buf;
}

// Time-of-day voice type for a local hour: morning, lunch, evening, night, or 0.
int timeOfDayType(int hour) {
    if (hour >= 6 && hour <= 9) return kiraru::kVoiceMorning;
    if (hour >= 11 && hour <= 14) return kiraru::kVoiceLunch;
    if (hour == 17) return kiraru::kVoiceEvening;
    // The night range wraps past midnight, hence the "or": it covers 19 to 23 and 0 to 1. Hours
    // outside the four ranges, such as 10 or 18, fall through to 0.
    if (hour >= 19 || hour <= 1) return kiraru::kVoiceNight;
    return 0;
}

}  // namespace

int VoiceManager::getCharaId() {
    return store().getInt("chara_id", 1);
}

void VoiceManager::setCharaId(int id) {
    store().setInt("chara_id", id);
}

std::string VoiceManager::getCharaName() {
    switch (getCharaId()) {
        case 1:
            return std::string(kiraru::kCharaName1);
        case 2:
            return std::string(kiraru::kCharaName2);
        default:
            // An unknown id gives an empty name, which the path builders pass on as an empty path.
            return {};
    }
}

std::string VoiceManager::getCharaDir() {
    std::string name = getCharaName();
    if (name.empty()) return {};
    return "characters/" + name + "/";
}

std::string VoiceManager::getCharaStatusKey(std::string_view text) {
    std::string key(text);
    key += '_';
    key += padded3(getCharaId());
    return key;
}

int VoiceManager::getClothesId(int chara) {
    return store().getInt("chara" + std::to_string(chara) + "_clothes_id", 1);
}

void VoiceManager::setClothesId(int chara, int clothes) {
    store().setInt("chara" + std::to_string(chara) + "_clothes_id", clothes);
}

std::string VoiceManager::getMotionClothType() {
    // Only character 1 has a second motion folder; other characters and clothes share the default
    // one.
    if (getCharaId() == 1 && getClothesId(1) == 2) return std::string(kiraru::kMotionDirWs);
    return std::string(kiraru::kMotionDir);
}

int VoiceManager::getVoiceCount() {
    return store().getInt(getCharaName() + "_last_voice_id", 0);
}

std::string VoiceManager::makeVoiceKey(int id, std::string_view suffix) {
    std::string key = getCharaName();
    key += '_';
    key += std::to_string(id);
    key += suffix;
    return key;
}

std::vector<int> VoiceManager::getTypeIds(int type) {
    std::vector<int> ids;
    const int n = getVoiceCount();
    // Ids start at 1 and the count itself is included, so the list must be numbered without gaps
    // for each voice to be found.
    for (int id = 1; id <= n; ++id) {
        if (store().getInt(makeVoiceKey(id, "_mst_voice_type"), 0) == type) ids.push_back(id);
    }
    return ids;
}

namespace {

// name + "_" + id + suffix, into a reused buffer.
const std::string& voiceKey(std::string& buf, std::string_view name, int id,
                            std::string_view suffix) {
    buf.assign(name).append("_").append(std::to_string(id)).append(suffix);
    return buf;
}

// The unlock rule for one voice of the named character. Draws walk every
// voice, so the name and level are looked up once by the caller.
int voiceStatus(stage::SettingsStore& s, std::string_view name, int level, int id,
                std::string& buf) {
    // Has to be a copy: voiceKey returns a reference to buf, and the next calls overwrite that
    // buffer while this key is still needed for writing.
    const std::string statusKey = voiceKey(buf, name, id, "_usr_voice_status");
    int status = s.getInt(statusKey, 0);
    // Statuses 2 and 3 are final, so a later drop in level does not lock a voice again. 0 and 1
    // are worked out anew on each call.
    if (status == 2 || status == 3) return status;

    // Alarm voices skip the level test and count as heard at once.
    if (s.getInt(voiceKey(buf, name, id, "_mst_voice_type"), 0) == kiraru::kVoiceAlarm) {
        s.setInt(statusKey, 3);
        return 3;
    }
    const int need = s.getInt(voiceKey(buf, name, id, "_mst_voice_lv"), 0);
    // At level 3, a voice needing 3 becomes 2 (unlocked) and one needing 4 becomes 1 (next in
    // line). One needing 5 matches neither test and keeps its stored status. A missing level reads
    // as 0, which unlocks the voice for any level from 0 up.
    if (level >= need) {
        s.setInt(statusKey, 2);
        status = 2;
    }
    if (need == level + 1) {
        s.setInt(statusKey, 1);
        status = 1;
    }
    return status;
}

}  // namespace

int VoiceManager::getVoiceStatus(int id) {
    std::string buf;
    return voiceStatus(store(), getCharaName(), store().getInt(getCharaStatusKey("lv"), 1), id,
                       buf);
}

void VoiceManager::setVoiceStatus(int id) {
    // Writes without looking at the old status, so a voice still locked becomes heard as well.
    store().setInt(makeVoiceKey(id, "_usr_voice_status"), 3);
}

bool VoiceManager::setStatusMotionPlayed(int id) {
    const std::string key = makeVoiceKey(id, "_usr_voice_status");
    // Reads the stored status without applying the unlock rule. Only 2 is promoted to 3; 0 and 1
    // return false and stay unchanged.
    const int status = store().getInt(key, 0);
    if (status == 3) return true;
    if (status == 2) {
        store().setInt(key, 3);
        return true;
    }
    return false;
}

int VoiceManager::getVoiceIdTypeRandom(int type) {
    stage::SettingsStore& s = store();
    const std::string name = getCharaName();
    const int n = getVoiceCount();
    const int level = s.getInt(getCharaStatusKey("lv"), 1);
    // A random draw also admits voices of the current time of day: at 12 o'clock the lunch voices
    // join the random ones.
    const int t =
        type == kiraru::kVoiceRandom ? timeOfDayType(stage::Clock::shared().local().hour) : 0;
    std::vector<int> candidates;
    std::string buf;
    for (int id = 1; id <= n; ++id) {
        const int voiceType = s.getInt(voiceKey(buf, name, id, "_mst_voice_type"), 0);
        // Runs before the type is compared, so a draw refreshes the stored status of voices of
        // other kinds too. voiceType is already a plain number, so reusing buf here does no harm.
        const int status = voiceStatus(s, name, level, id, buf);
        if ((status == 2 || status == 3) && (voiceType == type || voiceType == t)) {
            candidates.push_back(id);
        }
    }
    // Must precede the draw, which needs a candidate count above zero.
    if (candidates.empty()) return -1;
    const int pick = stage::Random::shared().drawMod(static_cast<int>(candidates.size()));
    return candidates[static_cast<size_t>(pick)];
}

std::string VoiceManager::makeVoiceFullPath(int id) {
    const std::string name = getCharaName();
    if (name.empty()) return {};
    return "characters/" + name + "/sounds/" + name + "_" + padded3(id) + ".mp3";
}

std::string VoiceManager::getMotion(int id) {
    const std::string name = getCharaName();
    if (name.empty()) return {};
    return name + "_" + padded3(id) + ".mtn";
}

void VoiceManager::playVoiceId(int id) {
    // -1 ("no voice qualifies") and other non-ids play nothing and mark nothing.
    const std::string path = makeVoiceFullPath(id);
    if (id < 1 || path.empty()) return;
    if (stage::AudioOutput* audio = stage::AudioOutput::current()) {
        audio->setVoiceVolume(1.0f);
        audio->playVoice(path, false);
    }
    // Marked as heard even when there is no audio output.
    setVoiceStatus(id);
}

std::string VoiceManager::getVoiceTxt(int id) {
    return kiraru::VoiceTexts::forCharacter(getCharaDir()).text(id);
}

void VoiceManager::forgetLoadedTexts() {
    kiraru::VoiceTexts::forgetLoaded();
}

std::string VoiceManager::getVoiceTypeTxt(int type) {
    // Types start at 1 and the name table at 0, hence the minus 1. A type out of range gets the
    // name of the random kind instead of reading past the table.
    if (type >= 1 && type <= kiraru::kVoiceTypeCount && type != kiraru::kVoiceRandom) {
        return std::string(kiraru::kVoiceTypeNames[static_cast<size_t>(type - 1)]);
    }
    return std::string(kiraru::kVoiceTypeNames[kiraru::kVoiceRandom - 1]);
}

std::vector<std::string> VoiceManager::split(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {  // nothing to split on: the whole text is one piece
        pieces.emplace_back(text);
        return pieces;
    }
    size_t pos = 0;
    // Each delimiter ends a piece, and empty pieces are kept so that columns stay aligned: "a,,b"
    // gives "a", "" and "b", and "a," gives "a" and "".
    for (size_t found; (found = text.find(delimiter, pos)) != std::string_view::npos;
         pos = found + delimiter.size()) {
        pieces.emplace_back(text.substr(pos, found - pos));
    }
    pieces.emplace_back(text.substr(pos));
    return pieces;
}

void VoiceManager::csvImport() {
    const std::string name = getCharaName();
    std::string file;
    if (!name.empty()) {
        // An unreadable file counts as empty text. The import still runs then, storing a voice
        // count of 0 and setting csv_finish.
        file = stage::AssetFiles::read(getCharaDir() + "sounds/voice.csv").value_or(std::string());
    }
    kiraru::importVoiceList(store(), name, file);
}
