/*
 * Runs the bun feeding and levelling rules against saved settings and a clock the tests move by
 * hand. A test writes settings directly, calls one CareModel method, then reads back the settings,
 * the recorded listener events and the sounds played. The model reports through the listener, and
 * the recorder answers a label refresh by calling back into the model, so some results need both
 * halves. Time moves only when a test moves it, which lets the limits be checked to the second.
 * Most update tests set the time stamps first, because stamps decide which of the bun rules
 * applies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../SceneTestSupport.h"
#include "data/VoiceManager.h"
#include "scenes/home/CareModel.h"

namespace {

// Records what the care rules set off, and does the saved-settings work of the home screen's
// label refresh the way the screen does.
struct Recorder : CareListener {
    // May stay null, in which case a label refresh is recorded and nothing more happens.
    CareModel* model = nullptr;
    std::vector<std::string> events;
    // The event is noted before the model is called, so the log keeps the order in which the rules
    // fired. The model changes settings inside this call, so what a test reads afterwards includes
    // that work.
    void refreshLabels() override {
        events.push_back("labels");
        if (model) model->reViewScreenSettings();
    }
    void playPartC(int n) override { events.push_back("sparkle" + std::to_string(n)); }
    void startLevelUp() override { events.push_back("levelup"); }
    void startBonus() override { events.push_back("bonus"); }
    int count(const std::string& e) const {
        int n = 0;
        for (const auto& x : events) n += x == e;
        return n;
    }
};

// The recorder and the model hold each other's address. The recorder is declared first so that it
// exists when the model is built, and the way back is filled in by the constructor body. A copied
// Care would still point into the old one.
struct Care : SceneWorld {
    Recorder rec;
    CareModel model{&rec};
    Care() { rec.model = &model; }
    // Builds the key for whichever character is current at the moment of the call: "exp" gives
    // exp_001 for the first character. After a change of character the same call reads other
    // settings, so keys must not be kept across it.
    std::string k(const char* text) { return VoiceManager::getCharaStatusKey(text); }
    int hp() { return i(k("hp_now")); }
    int exp() { return i(k("exp")); }
    int lv() { return i(k("lv")); }
    int status(int slot) { return i("food_status_" + std::to_string(slot)); }
    // Counts a slot only when its status is exactly 1, over slots 1 to 10; there is no slot 0.
    int fullSlots() {
        int n = 0;
        for (int s = 1; s <= 10; ++s) n += status(s) == 1;
        return n;
    }
    void emptyAllSlots() {
        for (int s = 1; s <= 10; ++s) set("food_status_" + std::to_string(s), 0);
    }
    // Places a bun behind the model's back: the limit is the absolute second at which it spoils,
    // and the stamp of the last bun given is left alone, so a test has to set that itself.
    void bun(int slot, int colour, std::int64_t limit) {
        set("food_status_" + std::to_string(slot), 1);
        set("food_color_" + std::to_string(slot), colour);
        set("food_limit_time_" + std::to_string(slot), static_cast<int>(limit));
    }
    // Searches everything played since the world was made, so a true answer tells that the effect
    // was played at some point, not that the last call played it. The same file on another channel
    // does not count.
    bool effectPlayed(const std::string& path) {
        for (const auto& p : audio.played())
            if (p.channel == stage::AudioRecorder::Channel::Effect && p.path == path) return true;
        return false;
    }
};

TEST(CareThresholds, LevelExitExpAndMeter) {
    // The expected totals follow 1.9 times the level squared, rounded down: level 5 gives 47.5, so
    // 47. Levels below zero give 0 rather than a squared value, and a huge level stops at the
    // largest int.
    const std::pair<int, int> table[] = {
        {-1, 0},  {0, 0},    {1, 1},       {2, 7},         {3, 17},
        {4, 30},  {5, 47},   {6, 68},      {7, 93},        {8, 121},
        {9, 153}, {10, 190}, {100, 19000}, {999, 1896201}, {2000000000, 2147483647}};
    for (auto [level, t] : table) EXPECT_EQ(CareModel::getLvUpExp(level), t) << level;

    struct Meter {
        int exp, lv;
        double f;
    };
    // The meter runs from the previous level's exit to this one's: 4 EXP at level 2 is (4 - 1) /
    // (7 - 1) = 0.5. Level 0 has an empty span, which counts as full instead of dividing by zero,
    // and EXP past the exit stays at 1.0.
    const Meter meters[] = {{0, 1, 0.0}, {4, 2, 0.5}, {7, 2, 1.0}, {500, 2, 1.0}, {0, 0, 1.0}};
    for (const Meter& m : meters)
        EXPECT_DOUBLE_EQ(CareModel::expFraction(m.exp, m.lv), m.f) << m.exp << "@" << m.lv;
}

TEST(CareFirstRun, SetsUpOnceAndTheFirstFeedingReachesLevelTwo) {
    Care w;
    w.set("lucky_color", 7);
    w.model.startUp();
    // The flag reads true once the set-up has run, and the second start-up below relies on that to
    // leave the settings alone.
    EXPECT_TRUE(w.b("is_first_boot"));
    EXPECT_EQ(w.hp(), 0);
    EXPECT_EQ(w.i(w.k("hp_max")), 30);
    EXPECT_EQ(w.lv(), 1);
    EXPECT_EQ(w.exp(), 0);
    EXPECT_EQ(w.i("hp_update_time"), w.now());
    EXPECT_EQ(w.i("last_bonus_unix_time"), w.now() - 51840);
    for (int s = 1; s <= 10; ++s) {
        EXPECT_EQ(w.status(s), s <= 5 ? 1 : 0) << s;
        if (s <= 5) {
            EXPECT_EQ(w.i("food_limit_time_" + std::to_string(s)), w.now() + 86400);
        }
    }
    EXPECT_EQ(w.i("food_last_give_unixtime"), w.now());

    // A second start-up changes nothing: not the first boot any more.
    w.set("food_status_1", 1);
    // Colour 3 is not the lucky 7, so the feeding below earns the plain 1 EXP and not four times
    // as much.
    w.set("food_color_1", 3);
    w.clock().advance(60);
    w.model.startUp();
    // The clock has moved on by 60 seconds, so taking them off again shows that the stamp is still
    // the one from the first start-up.
    EXPECT_EQ(w.i("last_bonus_unix_time"), w.now() - 60 - 51840);

    // A third of the maximum of 30 HP, fed from slot 1. At 0 HP the reward is 1 EXP, which is just
    // what level 1 needs (1), so this one bun reaches level 2.
    auto r = w.model.updateHpNow(30 / 3, 1);
    EXPECT_EQ(w.hp(), 10);
    EXPECT_EQ(r.gain, 1);
    EXPECT_TRUE(r.levelUp);
    EXPECT_EQ(w.lv(), 2);
    EXPECT_EQ(w.exp(), 1);
    EXPECT_EQ(w.status(1), 0);
    EXPECT_EQ(w.i("food_color_1"), 0);
    EXPECT_EQ(w.i("food_give_wait_unixtime"), w.now() + 1);
    EXPECT_EQ(w.rec.count("sparkle0"), 1);
    EXPECT_EQ(w.rec.count("levelup"), 1);
    EXPECT_TRUE(w.effectPlayed("se/lvup1.mp3"));
}

TEST(CareFeeding, RewardByHpAndLuckyColour) {
    struct Case {
        int hpBefore, hpMax;
        bool lucky;
        int gain, sparkle, voiceType, hpAfter;
    };
    // The row is chosen by HP before the feeding, as a whole percentage rounded down: 5 of 30 is
    // 16, which earns 96, while 4 of 30 is 13 and earns 12. A lucky bun multiplies by four, so 7
    // of 30 (23 %) gives 384. The voice has its own borders at 40 and 80, which is why 12 of 30
    // keeps the 48 of the row below but changes voice.
    const Case cases[] = {
        {0, 30, false, 1, 0, 9, 10},
        {0, 30, true, 4, 0, 9, 10},
        {1, 30, false, 12, 0, 9, 11},
        {4, 30, true, 48, 0, 9, 14},  // p 13
        {5, 30, false, 96, 3, 9, 15},
        {7, 30, true, 384, 3, 9, 17},  // p 16, 23
        {8, 30, false, 48, 2, 9, 18},
        {11, 30, false, 48, 2, 9, 21},   // p 26, 36
        {12, 30, false, 48, 2, 10, 22},  // p 40: still 48, but the normal voice
        {13, 30, false, 24, 1, 10, 23},
        {18, 30, true, 96, 1, 10, 28},  // p 43, 60
        {19, 30, false, 12, 1, 10, 29},
        {23, 30, false, 12, 1, 10, 30},  // p 63, 76
        {24, 30, false, 12, 1, 11, 30},  // p 80
        {25, 30, false, 5, 0, 11, 30},
        {30, 30, true, 20, 0, 11, 30},  // p 83, 100
        // Every row boundary, on a maximum of 100.
        {0, 100, false, 1, 0, 9, 10},
        {1, 100, false, 12, 0, 9, 11},
        {15, 100, false, 12, 0, 9, 25},
        {16, 100, false, 96, 3, 9, 26},
        {25, 100, false, 96, 3, 9, 35},
        {26, 100, false, 48, 2, 9, 36},
        {39, 100, false, 48, 2, 9, 49},
        {40, 100, false, 48, 2, 10, 50},
        {41, 100, false, 24, 1, 10, 51},
        {60, 100, false, 24, 1, 10, 70},
        {61, 100, false, 12, 1, 10, 71},
        {79, 100, false, 12, 1, 10, 89},
        {80, 100, false, 12, 1, 11, 90},
        {81, 100, false, 5, 0, 11, 91},
        {100, 100, false, 5, 0, 11, 100},
        // Damaged maximum: no division by zero, counted as 0 %; HP stays within the maximum.
        {12, 0, false, 1, 0, 9, 0},
        {5, -30, false, 1, 0, 9, -30},
        // HP above the maximum (damaged) takes the top row.
        {60, 30, false, 5, 0, 11, 30},
    };
    for (const Case& c : cases) {
        Care w;
        w.voices({9, 10, 11});  // voice id = type - 8
        w.model.startUp();
        w.set(w.k("hp_now"), c.hpBefore);
        w.set(w.k("hp_max"), c.hpMax);
        // Level 300 ends at roughly 171000 EXP, so even the largest gain here, 384, cannot raise
        // the level and disturb the checks.
        w.set(w.k("exp"), 100000);  // far from the next level
        w.set(w.k("lv"), 300);
        w.set("lucky_color", 5);
        // Slot 2 gets a known colour after the start-up has filled the first slots, so the lucky
        // match depends on the case alone.
        w.bun(2, c.lucky ? 5 : 4, w.now() + 1000);
        auto r = w.model.updateHpNow(10, 2);
        const std::string what =
            std::to_string(c.hpBefore) + "/" + std::to_string(c.hpMax) + (c.lucky ? " lucky" : "");
        EXPECT_EQ(r.gain, c.gain) << what;
        EXPECT_EQ(w.exp(), 100000 + c.gain) << what;
        EXPECT_EQ(r.sparkle, c.sparkle) << what;
        EXPECT_EQ(w.rec.count("sparkle" + std::to_string(c.sparkle)), 1) << what;
        EXPECT_EQ(r.voice, c.voiceType - 8) << what;
        EXPECT_EQ(w.hp(), c.hpAfter) << what;
        EXPECT_FALSE(r.levelUp) << what;
    }
}

TEST(CareFeeding, NoVoiceWhilePlayingOrNoneUnlocked) {
    Care w;
    w.voices({9});
    w.model.startUp();
    w.audio.playVoice("characters/kiraru/sounds/kiraru_001.mp3", false);
    // The voice still playing blocks a new one, though the HP is low and the matching voice is
    // unlocked.
    EXPECT_EQ(w.model.updateHpNow(10, 1).voice, -1);
    w.audio.finishVoice();
    w.set(w.k("hp_now"), 0);
    EXPECT_EQ(w.model.updateHpNow(10, 2).voice, 1);
    EXPECT_EQ(w.i("kiraru_1_usr_voice_status"), 3);  // played, so heard
    w.set(w.k("hp_now"), 29);
    // Without this the -1 below could come from the voice still playing instead of from the
    // missing type.
    w.audio.finishVoice();
    EXPECT_EQ(w.model.updateHpNow(10, 3).voice, -1);  // no "full" voice exists
}

TEST(CareFeeding, OtherSlotsOnlyChangeHp) {
    Care w;
    w.model.startUp();
    // Just outside 1 to 10 on both sides. Each call still adds its 10 HP, so three of them reach
    // 30, but no bun is used up and no EXP, sparkle or label refresh follows.
    for (int slot : {0, 11, -1}) {
        auto r = w.model.updateHpNow(10, slot);
        EXPECT_FALSE(r.rewarded);
    }
    EXPECT_EQ(w.hp(), 30);
    EXPECT_EQ(w.exp(), 0);
    EXPECT_TRUE(w.rec.events.empty());
}

TEST(CareLevels, SeveralLevelsAtOnceAndTheCap) {
    struct Case {
        int exp, lv, gain, lvAfter;
        bool up;
    };
    // A level is left once the EXP reaches its exit value: 6 + 1 = 7 leaves level 2, 5 + 1 = 6
    // does not. From level 1, 96 EXP passes the exit of level 7 (93) but not of level 8 (121), so
    // it lands on 8. At 999 the level stays put however much EXP comes in.
    const Case cases[] = {
        {0, 1, 96, 8, true},
        {0, 1, 0, 1, false},
        {6, 2, 1, 3, true},
        {5, 2, 1, 2, false},
        {0, 0, 0, 1, true},  // level absent: lifted to 1
        {1896000, 998, 5000, 999, true},
        {2000000, 999, 5000, 999, false},
        {2147483000, 999, 5000, 999, false},  // EXP saturates instead of wrapping
    };
    for (const Case& c : cases) {
        Care w;
        w.set(w.k("exp"), c.exp);
        w.set(w.k("lv"), c.lv);
        EXPECT_EQ(w.model.addExp(c.gain), c.up) << c.exp << "+" << c.gain;
        EXPECT_EQ(w.lv(), c.lvAfter) << c.exp << "+" << c.gain;
        // The sum is made in 64 bits so that the expectation itself cannot overflow: 2147483000 +
        // 5000 is past the int range and has to come out as 2147483647.
        EXPECT_EQ(w.exp(), std::min<std::int64_t>(std::int64_t{c.exp} + c.gain, 2147483647));
        // Seven levels gained at once still start a single level-up, and the labels are refreshed
        // once even when nothing was gained.
        EXPECT_EQ(w.rec.count("levelup"), c.up ? 1 : 0);
        EXPECT_EQ(w.rec.count("labels"), 1);
    }
}

TEST(CareDrain, WholeTenMinutesAndTheRemainderDropped) {
    struct Case {
        std::int64_t elapsed;
        int hpBefore, hpAfter;
        bool stamped;  // hp_update_time moved to now
    };
    // One HP goes for each full 600 seconds: 25 minutes take 2, and three hours would take 18 but
    // stop at 0. Below 600 seconds, or with a negative span, the stamp stays as it was, so short
    // waits can still add up to a full step.
    const Case cases[] = {
        {25 * 60, 20, 18, true},  {599, 20, 20, false},   {600, 20, 19, true},
        {3 * 3600, 5, 0, true},   {-5000, 20, 20, false},  // clock set back: nothing happens
        {86400 * 3, 30, 0, true},
    };
    for (const Case& c : cases) {
        Care w;
        w.model.startUp();
        w.set(w.k("exp"), 10);
        w.set(w.k("hp_now"), c.hpBefore);
        const std::int64_t start = w.now();
        w.set("hp_update_time", static_cast<int>(start));
        w.at(start + c.elapsed);
        w.model.reduceHp();
        EXPECT_EQ(w.hp(), c.hpAfter) << c.elapsed;
        EXPECT_EQ(w.i("hp_update_time"), c.stamped ? w.now() : start) << c.elapsed;
        EXPECT_EQ(w.rec.count("labels"), c.stamped ? 1 : 0) << c.elapsed;
    }
    // The five minutes left over from 25 are not carried: 5 more minutes drain nothing.
    Care w;
    w.model.startUp();
    w.set(w.k("hp_now"), 20);
    w.set(w.k("exp"), 10);
    w.set("hp_update_time", static_cast<int>(w.now()));
    w.clock().advance(25 * 60);
    w.model.reduceHp();
    w.clock().advance(5 * 60);
    w.model.reduceHp();
    // Carrying the leftover would make this 30 minutes in all, three steps, and the result 17.
    EXPECT_EQ(w.hp(), 18);
    // The call before drained nothing and so did not move the stamp. These five minutes join the
    // previous five to make the 600 seconds for one more HP.
    w.clock().advance(5 * 60);
    w.model.reduceHp();
    EXPECT_EQ(w.hp(), 17);
}

TEST(CareSlots, SpoilingEmptiesTheSlotAndItRefillsOnlyNextUpdate) {
    Care w;
    const std::int64_t ten = w.now();
    w.set("food_last_give_unixtime", static_cast<int>(ten - 5 * 3600));
    // One second before the first update and equal to its gap from the second, so the catch-up
    // rule stays out and only spoiling and the regular bun are seen.
    w.set("food_last_calc_unixtime", static_cast<int>(ten + 86400 - 1));
    w.bun(1, 3, ten + 86400);
    // The other slots are full and keep well past the test, so slot 1 is the only one that can
    // change.
    for (int s = 2; s <= 10; ++s) w.bun(s, 1, ten + 200000);
    w.at(ten + 86400 - 1);
    w.model.calcMokotiNum();
    EXPECT_EQ(w.status(1), 1);
    // The limit second itself already counts as spoiled; one second earlier the bun was still
    // there.
    w.at(ten + 86400);
    w.model.calcMokotiNum();  // catch-up not due (1 s since the last update)
    EXPECT_EQ(w.status(1), 0);
    EXPECT_EQ(w.i("food_color_1"), 0);
    w.model.calcMokotiNum();  // a regular bun is due (last one 29 h ago)
    EXPECT_EQ(w.status(1), 1);
    EXPECT_EQ(w.i("food_limit_time_1"), w.now() + 86400);
}

TEST(CareSlots, RegularBunEveryTwoHoursAfterTheFeedingWait) {
    Care w;
    const std::int64_t t0 = w.now();
    w.set("food_last_calc_unixtime", static_cast<int>(t0));  // no catch-up in this test
    // Exactly two hours ago, so a regular bun is due at once and only the feeding wait can hold it
    // back.
    w.set("food_last_give_unixtime", static_cast<int>(t0 - 7200));
    // The wait ends strictly after this second: at t0 it still blocks, at t0 + 1 it does not.
    w.set("food_give_wait_unixtime", static_cast<int>(t0));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 0) << "the feeding wait has not passed";
    w.at(t0 + 1);
    w.set("food_last_calc_unixtime", static_cast<int>(t0 + 1));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 1);
    EXPECT_EQ(w.status(1), 1);
    EXPECT_EQ(w.i("food_last_give_unixtime"), t0 + 1);
    // The two hours now run from t0 + 1, so this is 7199 seconds and too early. One second later
    // it is 7200, which is enough.
    w.at(t0 + 7200);
    w.set("food_last_calc_unixtime", static_cast<int>(t0 + 7200));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 1);
    w.at(t0 + 7201);
    w.set("food_last_calc_unixtime", static_cast<int>(t0 + 7201));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 2);
    EXPECT_EQ(w.status(2), 1);
}

TEST(CareSlots, CatchUpAfterAbsence) {
    struct Case {
        std::int64_t newestAgo;             // the newest bun was placed this long ago
        std::vector<std::int64_t> giveAgo;  // give times of the buns catch-up places
        bool regularFollows;                // a regular bun in the same update
    };
    // Missed buns are laid every two hours from the newest one, each dated back to when it was
    // due: after 5 hours they are 3 hours and 1 hour old. The longest absence counts from 24 hours
    // back, so its first bun is 22 hours old. No row expects a regular bun as well, since the
    // newest one is then under two hours old or the slots are full.
    const Case cases[] = {
        {5 * 3600, {3 * 3600, 3600}, false},
        {2 * 3600, {0}, false},  // one due right now; the two hours restart
        {7199, {}, false},
        {3 * 86400,  // counts back one day only, and stops at the tenth slot
         {79200, 72000, 64800, 57600, 50400, 43200, 36000, 28800, 21600, 14400},
         false},
    };
    for (const Case& c : cases) {
        Care w;
        const std::int64_t t = w.now();
        w.set("food_last_give_unixtime", static_cast<int>(t - c.newestAgo));
        // Two seconds is the shortest gap that lets the catch-up run; the case after the loop uses
        // one second and gets none.
        w.set("food_last_calc_unixtime", static_cast<int>(t - 2));
        w.model.calcMokotiNum();
        const std::string what = std::to_string(c.newestAgo);
        ASSERT_EQ(w.fullSlots(), static_cast<int>(c.giveAgo.size()) + (c.regularFollows ? 1 : 0))
            << what;
        for (std::size_t n = 0; n < c.giveAgo.size(); ++n) {
            const std::string slot = std::to_string(n + 1);
            // The day of freshness counts from the back-dated give time, so a bun laid 3 hours
            // late has only 21 hours left.
            EXPECT_EQ(w.i("food_limit_time_" + slot), t - c.giveAgo[n] + 86400)
                << what << " #" << slot;
        }
        if (!c.giveAgo.empty()) {
            EXPECT_EQ(w.i("food_last_give_unixtime"), t - c.giveAgo.back()) << what;
        }
        EXPECT_EQ(w.i("food_last_calc_unixtime"), t);
    }
    // Less than two seconds since the last update: no catch-up at all (the regular rule alone
    // places one bun).
    Care w;
    w.set("food_last_give_unixtime", static_cast<int>(w.now() - 5 * 3600));
    w.set("food_last_calc_unixtime", static_cast<int>(w.now() - 1));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 1);
    // A full day from now marks this as the regular bun; catch-up would have laid two, dated 3
    // hours and 1 hour back.
    EXPECT_EQ(w.i("food_limit_time_1"), w.now() + 86400);
}

TEST(CareSlots, BonusBunsFillEmptySlotsAtOnceAndTheRestIsLost) {
    Care w;
    const std::int64_t t = w.now();
    w.set("food_last_give_unixtime", static_cast<int>(t - 60));  // no regular bun due
    w.set("food_last_calc_unixtime", static_cast<int>(t));
    // Only slots 3 and 10 are left empty, so two of the five bonus buns find a place.
    for (int s : {1, 2, 4, 5, 6, 7, 8, 9}) w.bun(s, 0, t + 5000);
    w.set("mk_bonus_num", 5);
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 10);
    EXPECT_EQ(w.i("mk_bonus_num"), 0) << "three bonus buns found no slot";
    EXPECT_EQ(w.rec.count("bonus"), 1);
    EXPECT_TRUE(w.effectPlayed("se/pow.mp3"));
    EXPECT_TRUE(w.effectPlayed("se/giveBonus.mp3"));
    EXPECT_EQ(w.i("last_play_bonus_mk_sound"), t);

    // Two more within five seconds: placed silently.
    w.set("food_status_3", 0);
    w.set("food_status_10", 0);
    w.set("mk_bonus_num", 2);
    // Five seconds after the stamp still counts as too soon for the sounds and the bonus event, so
    // the event count stays at 1.
    w.at(t + 5);
    w.set("food_last_calc_unixtime", static_cast<int>(t + 5));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.fullSlots(), 10);
    EXPECT_EQ(w.rec.count("bonus"), 1);
    // A regular bun takes the slot before a bonus bun does, and the bonus left is lost at slot 10.
    w.set("food_status_3", 0);
    w.set("mk_bonus_num", 1);
    // With the clock at t + 5 the last bun is 7205 seconds old, so a regular one is due again.
    w.set("food_last_give_unixtime", static_cast<int>(t - 7200));
    w.set("food_last_calc_unixtime", static_cast<int>(t + 5));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.status(3), 1);
    EXPECT_EQ(w.i("mk_bonus_num"), 0) << "slot 10 writes 0";
    // ...but when slot 10 itself takes the regular bun, the count is not written at all.
    w.set("food_status_10", 0);
    w.set("mk_bonus_num", 3);
    // The update before placed a regular bun and stamped its time, so the stamp has to go back for
    // another to be due.
    w.set("food_last_give_unixtime", static_cast<int>(t - 7200));
    w.model.calcMokotiNum();
    EXPECT_EQ(w.status(10), 1);
    // The three buns are kept for a later update, unlike above, where the leftover was lost.
    EXPECT_EQ(w.i("mk_bonus_num"), 3);
}

TEST(CareCharacters, SecondCharacterStartsAtLevelOneWithoutTouchingTheFirst) {
    Care w;
    w.model.startUp();
    w.set(w.k("exp"), 50);
    w.set(w.k("lv"), 5);
    VoiceManager::setCharaId(2);
    w.model.startUp();
    EXPECT_TRUE(w.store->has("exp_002"));
    // The start-up creates the second character's settings but leaves the maximum at 0; the screen
    // settings pass below lifts it to 30 and the level to 1.
    EXPECT_EQ(w.i("hp_max_002"), 0);
    w.model.reViewScreenSettings();
    EXPECT_EQ(w.i("lv_002"), 1);
    EXPECT_EQ(w.i("hp_max_002"), 30);
    // The keys are written out in full because the helper now gives those of the second character.
    EXPECT_EQ(w.i("exp_001"), 50);
    EXPECT_EQ(w.i("lv_001"), 5);
}

}  // namespace
