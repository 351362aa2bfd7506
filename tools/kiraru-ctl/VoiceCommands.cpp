// import-voices, voices, draw-voice: the voice list of the active character.

#include "Args.h"
#include "Context.h"
#include "Json.h"
#include "data/VoiceManager.h"
#include "engine/system/AssetFiles.h"

namespace ctl {

// Imports, lists and draws from the voice list of the active character. VoiceManager does the work
// through static calls that take no store, so each command first makes sure that ctx.store() gives
// one and fails otherwise. Import prints its count before it looks at the list file, so a failed
// import still leaves JSON on stdout, with the message and exit status telling the failure.
int runImportVoices(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("import-voices takes no arguments");
    if (!ctx.store()) return kFailure;
    VoiceManager::csvImport();
    const int count = VoiceManager::getVoiceCount();
    JsonWriter json;
    ctx.print(json.beginObject().field("count", count).endObject());
    // The app carries on with an empty list; a script most likely pointed at
    // the wrong asset tree, so say so and fail.
    const std::string dir = VoiceManager::getCharaDir();
    // Tested first because the path below is built from dir; with an empty one it would point at
    // the root of the asset tree.
    if (dir.empty()) return ctx.failure("the active character has no voice list");
    if (!stage::AssetFiles::exists(dir + "sounds/voice.csv")) {
        return ctx.failure("no voice list at " +
                           stage::AssetFiles::fullPath(dir + "sounds/voice.csv"));
    }
    return kOk;
}

int runVoices(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return ctx.usageError("voices takes no arguments");
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    JsonWriter json;
    json.beginArray();
    const int count = VoiceManager::getVoiceCount();
    // Voice ids run from 1 to count inclusive, so 3 voices give ids 1, 2 and 3. With a count of 0
    // the output is an empty array.
    for (int id = 1; id <= count; ++id) {
        json.beginObject()
            .field("id", id)
            .field("type", s->getInt(VoiceManager::makeVoiceKey(id, "_mst_voice_type"), 0))
            .field("lv", s->getInt(VoiceManager::makeVoiceKey(id, "_mst_voice_lv"), 0))
            .field("status", VoiceManager::getVoiceStatus(id))
            .field("text", VoiceManager::getVoiceTxt(id))
            .field("sound", VoiceManager::makeVoiceFullPath(id))
            .field("motion", VoiceManager::getMotion(id))
            .endObject();
    }
    return ctx.print(json.endArray());
}

int runDrawVoice(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) return ctx.usageError("draw-voice takes one TYPE");
    // Only the number format is checked here; the range is left to the draw itself.
    auto type = parseInt32(args[0]);
    if (!type) return ctx.usageError("TYPE must be an integer voice type (1 to 12)");
    if (!ctx.store()) return kFailure;
    JsonWriter json;
    return ctx.print(
        json.beginObject().field("id", VoiceManager::getVoiceIdTypeRandom(*type)).endObject());
}

}  // namespace ctl
