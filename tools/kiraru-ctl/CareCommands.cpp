// care open|frame|feed N|status: the home screen's care work against the saved settings.

#include "Args.h"
#include "Context.h"
#include "Json.h"
#include "data/VoiceManager.h"
#include "scenes/home/CareModel.h"

namespace ctl {
namespace {

// Stands in for the home screen: its label refresh does the saved-settings part of
// reViewScreen() (a character without EXP initialised, then the slot update), so the tool leaves
// the settings exactly as the app would.
struct ToolCareListener : CareListener {
    // Set after construction, because the model takes the listener in its constructor and the
    // listener needs the model. It must be set before the model can call refreshLabels(), which
    // does not check for null.
    CareModel* model = nullptr;
    void refreshLabels() override { model->reViewScreenSettings(); }
};

int printStatus(Context& ctx, stage::SettingsStore& s) {
    // The character values are stored under keys that getCharaStatusKey() derives, while the food
    // slots below use plain numbered keys.
    auto key = [](const char* text) { return VoiceManager::getCharaStatusKey(text); };
    JsonWriter json;
    json.beginObject()
        .field("lv", s.getInt(key("lv"), 0))
        .field("exp", s.getInt(key("exp"), 0))
        .field("hp_now", s.getInt(key("hp_now"), 0))
        .field("hp_max", s.getInt(key("hp_max"), 0))
        .field("bonus", VoiceManager::getMkBonusNum())
        .key("slots")
        .beginArray();
    // Slots count from 1 to match the key suffixes, such as food_status_1. "full" is true only for
    // status 1, the same test that feed applies before it accepts a slot.
    for (int slot = 1; slot <= CareModel::kSlotCount; ++slot) {
        const std::string n = std::to_string(slot);
        json.beginObject()
            .field("slot", slot)
            .field("full", s.getInt("food_status_" + n, 0) == 1)
            .field("color", s.getInt("food_color_" + n, 0))
            .field("limit", s.getInt("food_limit_time_" + n, 0))
            .endObject();
    }
    return ctx.print(json.endArray().endObject());
}

}  // namespace

int runCare(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return ctx.usageError("care needs open, frame, feed N or status");
    const std::string& sub = args[0];
    // The count is checked before the name, so an unknown word with extra arguments is told that
    // it takes none; alone, it reaches the last line of this function.
    const std::size_t expected = sub == "feed" ? 2 : 1;
    if (args.size() != expected) {
        return ctx.usageError(sub == "feed" ? "care feed takes one slot number"
                                            : "care " + sub + " takes no arguments");
    }
    stage::SettingsStore* s = ctx.store();
    if (!s) return kFailure;
    // Declared before the model, so it is destroyed after it and the pointer the model was given
    // stays valid throughout.
    ToolCareListener listener;
    CareModel model(&listener);
    listener.model = &model;

    if (sub == "open") {
        // Both mood settings are written before startUp(), so they are already in place when it
        // runs.
        s->setBool("debug_mood", false);
        s->setBool("csv_mood", true);
        model.startUp();
        if (s->getInt("android_noti_flg", 0) != 0) s->setInt("android_noti_flg", 0);
        // Checked after startUp(): a character whose EXP is missing or below 1 is initialised
        // before the status is printed.
        if (s->getInt(VoiceManager::getCharaStatusKey("exp"), 0) < 1) CareModel::initChara();
        return printStatus(ctx, *s);
    }
    if (sub == "frame") {
        // One frame's work: the HP step first, then the bun count, and then the resulting settings
        // are printed.
        model.reduceHp();
        model.calcMokotiNum();
        return printStatus(ctx, *s);
    }
    // Prints the settings as they stand; no method of the model has been called on this path.
    if (sub == "status") return printStatus(ctx, *s);
    if (sub == "feed") {
        auto slot = parseInt32(args[1]);
        if (!slot || *slot < 1 || *slot > CareModel::kSlotCount) {
            return ctx.usageError("the slot must be a number from 1 to 10, not '" + args[1] + "'");
        }
        // An empty slot is a failure, not a usage error, since the number itself is valid. The
        // check comes before updateHpNow(), so nothing is fed in that case.
        if (s->getInt("food_status_" + std::to_string(*slot), 0) != 1) {
            return ctx.failure("slot " + std::to_string(*slot) + " holds no bun");
        }
        // A bun is worth a third of the maximum HP in integer division: with hp_max 100,
        // updateHpNow() receives 33.
        const int hpMax = s->getInt(VoiceManager::getCharaStatusKey("hp_max"), 0);
        const CareModel::FeedResult r = model.updateHpNow(hpMax / 3, *slot);
        model.calcMokotiNum();
        JsonWriter json;
        return ctx.print(json.beginObject()
                             .field("gain", r.gain)
                             .field("sparkle", r.sparkle)
                             .field("voice", r.voice)
                             .field("level_up", r.levelUp)
                             .endObject());
    }
    return ctx.usageError("unknown care command '" + sub + "'");
}

}  // namespace ctl
