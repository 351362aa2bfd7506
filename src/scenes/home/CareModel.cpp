/*
 * Runs the care rules as steps that read and rewrite the saved settings. calcMokotiNum() is the
 * regular pass over the slots: it lets mkBackGroudCalc() make up for a gap, then empties spoiled
 * slots, places new buns and stamps the time that the next catch-up checks. updateHpNow() serves
 * both drain and feeding; a feeding looks up its reward by the HP before it and passes the EXP to
 * addExp(). A listener may run the slot update again from refreshLabels(), so the order of writes
 * around that call matters.
 */
#include "scenes/home/CareModel.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "data/VoiceManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"
#include "engine/system/Random.h"
#include "scenes/home/CareStore.h"

using care_detail::clampToInt;
using care_detail::slotKey;
using care_detail::store;

namespace care_detail {
stage::SettingsStore& store() {
    if (stage::SettingsStore* s = stage::SettingsStore::current()) return *s;
    static std::unique_ptr<stage::SettingsStore> fallback = [] {
        stage::logDebug("care: no saved settings set; using a temporary store");
        return stage::SettingsStore::inMemory();
    }();
    return *fallback;
}
}  // namespace care_detail

namespace {

constexpr std::int64_t kFoodLife = 86400;       // a bun spoils a day after it was given
constexpr std::int64_t kFoodInterval = 7200;    // one regular bun per two hours
constexpr std::int64_t kDrainStep = 600;        // one HP per ten minutes
constexpr std::int64_t kFirstBonusAge = 51840;  // 14.4 hours: the first bonus comes soon

std::int64_t now() {
    return stage::Clock::shared().now();
}

std::string charaKey(const char* text) {
    return VoiceManager::getCharaStatusKey(text);
}

void playEffect(const char* path) {
    if (stage::AudioOutput* audio = stage::AudioOutput::current()) {
        audio->playEffect(path, false, 1.0f, 0.0f, 1.0f);
    }
}

// The EXP reward and sparkle strength by the HP percentage before a feeding. Percentages
// outside 0..100 only come from damaged settings; they take the nearest row.
struct Reward {
    int exp;
    int sparkle;
};
// Upper bounds are inclusive, and the best row is low HP but not the lowest: 15 gives 12 EXP, 16
// to 25 give 96, and 26 gives 48.
Reward rewardFor(int p) {
    if (p <= 0) return {1, 0};
    if (p <= 15) return {12, 0};
    if (p <= 25) return {96, 3};
    if (p <= 40) return {48, 2};
    if (p <= 60) return {24, 1};
    if (p <= 80) return {12, 1};
    return {5, 0};
}

int feedingVoiceType(int p) {
    if (p < 40) return 9;   // hungry
    if (p < 80) return 10;  // normal
    return 11;              // full
}

// Used when no listener is passed, so listener_ is never null and is called without a check.
CareListener g_silentListener;

}  // namespace

CareModel::CareModel(CareListener* listener) : listener_(listener ? listener : &g_silentListener) {}

bool CareModel::isFirstBoot() {
    if (store().getBool("is_first_boot", false)) return false;
    store().setBool("is_first_boot", true);
    return true;
}

void CareModel::initChara() {
    auto& s = store();
    s.setInt(charaKey("exp"), 0);
    s.setInt(charaKey("lv"), 1);
    s.setInt(charaKey("hp_now"), 0);
    s.setInt(charaKey("hp_max"), kInitialHpMax);
}

void CareModel::firstBootSetup() {
    const std::int64_t t = now();
    initChara();
    store().setInt("last_bonus_unix_time", clampToInt(t - kFirstBonusAge));
    for (int slot = 1; slot <= 5; ++slot) insertFood(slot, t);
    VoiceManager::setMkBonusNum(0);
}

void CareModel::startUp() {
    auto& s = store();
    if (s.getInt("hp_update_time", 0) < 1) s.setInt("hp_update_time", clampToInt(now()));
    if (isFirstBoot()) firstBootSetup();
    for (const char* text : {"exp", "lv", "hp_now", "hp_max"}) {
        const std::string key = charaKey(text);
        s.setInt(key, s.getInt(key, 0));
    }
}

void CareModel::reViewScreenSettings() {
    if (store().getInt(charaKey("exp"), 0) < 1) initChara();
    calcMokotiNum();
}

void CareModel::insertFood(int slot, std::int64_t t) {
    auto& s = store();
    const int colour = stage::Random::shared().drawMod(8);
    s.setInt(slotKey("food_status_", slot), 1);
    s.setInt(slotKey("food_color_", slot), colour);
    s.setInt(slotKey("food_limit_time_", slot), clampToInt(t + kFoodLife));
    // Bonus buns come through here too, so each of them also restarts the two-hour wait for the
    // next regular bun.
    s.setInt("food_last_give_unixtime", clampToInt(t));
}

void CareModel::reduceHp() {
    const std::int64_t t = now();
    const std::int64_t last = store().getInt("hp_update_time", clampToInt(t));
    // Whole steps only: after 1500 s k is 2 and two HP go. The clock then restarts at t, so the
    // other 300 s are not carried over. A clock set back gives k <= 0 and changes nothing.
    const std::int64_t k = (t - last) / kDrainStep;
    if (k > 0) {
        updateHpNow(clampToInt(-k), 0);
        store().setInt("hp_update_time", clampToInt(t));
    }
}

CareModel::FeedResult CareModel::updateHpNow(int delta, int slot) {
    auto& s = store();
    FeedResult result;
    const std::int64_t before = s.getInt(charaKey("hp_now"), 0);
    const std::int64_t max = s.getInt(charaKey("hp_max"), 0);
    if (delta <= 0) {
        s.setInt(charaKey("hp_now"), clampToInt(std::max<std::int64_t>(before + delta, 0)));
        listener_->refreshLabels();
        return result;
    }
    s.setInt(charaKey("hp_now"), clampToInt(std::min<std::int64_t>(before + delta, max)));
    if (slot < 1 || slot > kSlotCount) return result;

    // A bun in the lucky colour counts fourfold. Feeding at 6 of 30 HP gives p = 20, so 96 EXP, or
    // 384 with the lucky colour.
    const int mult =
        s.getInt(slotKey("food_color_", slot), 0) == s.getInt("lucky_color", 0) ? 4 : 1;
    // Without a maximum (absent or damaged keys) there is no percentage to speak of: count it
    // as 0 rather than divide by zero.
    const int p = max > 0 ? clampToInt(before * 100 / max) : 0;
    const Reward reward = rewardFor(p);
    result.rewarded = true;
    result.percent = p;
    result.gain = reward.exp * mult;
    result.sparkle = reward.sparkle;

    listener_->playPartC(reward.sparkle);
    stage::AudioOutput* audio = stage::AudioOutput::current();
    if (!audio || !audio->isVoicePlaying()) {
        result.voice = VoiceManager::getVoiceIdTypeRandom(feedingVoiceType(p));
        if (result.voice != -1) VoiceManager::playVoiceId(result.voice);
    }
    result.levelUp = addExp(result.gain);
    // Emptied only after addExp(), whose refresh may run calcMokotiNum(): a slot still marked full
    // and not yet spoiled is not refilled there.
    s.setInt(slotKey("food_status_", slot), 0);
    s.setInt(slotKey("food_color_", slot), 0);
    // calcMokotiNum() needs a time later than this, so after a feeding at 100 a regular bun comes
    // at 102 at the earliest.
    s.setInt("food_give_wait_unixtime", clampToInt(now() + 1));
    return result;
}

int CareModel::getLvUpExp(int level) {
    if (level <= 0) return 0;
    // The fraction is cut off: level 1 ends at 1 EXP, level 2 at 7 (from 7.6) and level 3 at 17.
    const double t = static_cast<double>(level) * level * 1.9;
    // Only a damaged level gets this far; keep the conversion defined.
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(t);
}

// At level 2 the range runs from 1 to 7, so 4 EXP gives 0.5. Level 0 has an empty range and counts
// as full, which avoids dividing by zero.
double CareModel::expFraction(int exp, int lv) {
    const double low = lv > 0 ? getLvUpExp(lv - 1) : 0;
    const double span = static_cast<double>(getLvUpExp(lv)) - low;
    if (span <= 0) return 1.0;
    return std::min((exp - low) / span, 1.0);
}

bool CareModel::addExp(int gain) {
    auto& s = store();
    const std::int64_t exp = s.getInt(charaKey("exp"), 0);
    int lv = s.getInt(charaKey("lv"), 0);
    const std::int64_t total = exp + gain;
    bool levelUp = false;
    // One gain can cross several levels: from 0 EXP at level 1, a gain of 12 passes 1 and 7 but
    // not 17, so the level becomes 3 with a single banner. At kMaxLevel the level stops while EXP
    // keeps adding up.
    while (getLvUpExp(lv) <= total && lv < kMaxLevel) {
        ++lv;
        levelUp = true;
    }
    if (levelUp) {
        listener_->startLevelUp();
        playEffect("se/lvup1.mp3");
    }
    // Stored before refreshLabels(): the home screen answers that call by resetting a character
    // whose EXP is below 1, so with the old value still saved, a first feeding would lose its HP.
    s.setInt(charaKey("exp"), clampToInt(total));
    s.setInt(charaKey("lv"), lv);
    listener_->refreshLabels();
    return levelUp;
}

void CareModel::mkBackGroudCalc() {
    auto& s = store();
    const std::int64_t t = now();
    // calcMokotiNum() stamps its time on each run, so while it runs every frame the catch-up stops
    // here; only a gap of two seconds or more gets past.
    if (t < static_cast<std::int64_t>(s.getInt("food_last_calc_unixtime", 0)) + 2) return;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (s.getInt(slotKey("food_status_", slot), 0) == 1 &&
            s.getInt(slotKey("food_limit_time_", slot), 0) <= t) {
            s.setInt(slotKey("food_status_", slot), 0);
            s.setInt(slotKey("food_color_", slot), 0);
        }
    }
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (s.getInt(slotKey("food_status_", slot), 0) == 1) continue;
        std::int64_t g = s.getInt("food_last_give_unixtime", 0);
        if (g < 1) continue;
        // After a long absence, filling starts a day back. With all slots empty, the first bun is
        // dated 22 hours ago and has 2 hours left, and the tenth is dated 4 hours ago.
        if (g < t - kFoodLife) g = t - kFoodLife;
        const std::int64_t next = g + kFoodInterval;
        // next would be the same for the remaining slots, so none of them is due either. If the
        // last bun was given 5 hours ago, two are placed, dated 3 hours and 1 hour ago.
        if (t < next) return;
        insertFood(slot, next);  // also records next as the newest give time
    }
}

void CareModel::bonusBunPlaced(std::int64_t t) {
    auto& s = store();
    // Bonus buns placed within 5 seconds of the last sound stay silent, so several in one pass
    // share one sound and one banner.
    if (static_cast<std::int64_t>(s.getInt("last_play_bonus_mk_sound", 0)) + 5 < t) {
        playEffect("se/pow.mp3");
        playEffect("se/giveBonus.mp3");
        s.setInt("last_play_bonus_mk_sound", clampToInt(t));
        listener_->startBonus();
    }
}

void CareModel::calcMokotiNum() {
    auto& s = store();
    mkBackGroudCalc();
    const std::int64_t t = now();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const std::string statusKey = slotKey("food_status_", slot);
        const int status = s.getInt(statusKey, 0);
        const bool wasEmpty = status != 1;
        if (status == 1 && s.getInt(slotKey("food_limit_time_", slot), 0) <= t) {
            // Spoiled: emptied now, refilled at the earliest on the next update.
            s.setInt(statusKey, 0);
            s.setInt(slotKey("food_color_", slot), 0);
        }
        int bonus = VoiceManager::getMkBonusNum();
        if (wasEmpty) {
            if (t >= static_cast<std::int64_t>(s.getInt("food_last_give_unixtime", 0)) +
                         kFoodInterval &&
                static_cast<std::int64_t>(s.getInt("food_give_wait_unixtime", 0)) < t) {
                // This moves the last give time to t, so no later slot passes the two-hour test:
                // at most one regular bun per pass, tried ahead of a bonus bun.
                insertFood(slot, t);
                continue;
            }
            if (bonus > 0) {
                insertFood(slot, t);
                --bonus;
                bonusBunPlaced(t);
            }
        }
        // When slot 10 gets here, the remaining bonus is dropped: with 3 to place, only slots 4
        // and 7 empty and no regular bun due, two are placed and the third is lost.
        VoiceManager::setMkBonusNum(slot == kSlotCount ? 0 : bonus);
    }
    s.setInt("food_last_calc_unixtime", clampToInt(t));
}
