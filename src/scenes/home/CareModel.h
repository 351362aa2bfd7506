#pragma once

#include <cstdint>

#include "scenes/home/CareListener.h"

// The care rules: HP that drains, ten food slots that fill over time and spoil, feeding with its
// EXP reward, levels, and the bonus buns granted after the daily alarm. All state lives in the
// saved settings (stage::SettingsStore::current()); time comes from stage::Clock::shared(), buns'
// colours from stage::Random::shared(), sounds go to stage::AudioOutput::current(). The object
// itself only holds the listener, so a home screen may make one per screen.
//
// The bonus-bun operations that other screens reach without a home screen are static members of
// VoiceManager (getMkBonusNum, setMkBonusNum, mkNotiBunusCalc, searchMkBonusAlarm), defined with
// this module.
class CareModel {
  public:
    static constexpr int kSlotCount = 10;
    static constexpr int kMaxLevel = 999;
    static constexpr int kInitialHpMax = 30;

    // What one call of updateHpNow did, for callers that report it (the tool, tests).
    struct FeedResult {
        bool rewarded = false;  // a feeding of slot 1..10 (false for drain or other slots)
        int percent = 0;        // HP percentage before the feeding
        int gain = 0;           // EXP gained
        int sparkle = 0;        // sparkle strength 0..3
        int voice = -1;         // voice drawn and played, -1 when none (or one was playing)
        bool levelUp = false;
    };

    explicit CareModel(CareListener* listener = nullptr);

    // True once: the first call on a fresh install writes is_first_boot = true and says so.
    static bool isFirstBoot();
    // The very first home screen: level 1, 0 of 30 HP, five buns, a bonus clock 14.4 hours old.
    void firstBootSetup();
    // The care part of building the home screen: hp_update_time set when below 1, first-boot
    // set-up when due, then the active character's exp, lv, hp_now and hp_max read and written
    // back (storing defaults for a character seen for the first time).
    void startUp();
    // exp 0, lv 1, hp_now 0, hp_max 30 for the active character.
    static void initChara();
    // The saved-settings work of reViewScreen(): initChara() when exp < 1, then calcMokotiNum().
    void reViewScreenSettings();

    // A bun with give time t in the slot (colour drawn, spoils a day later).
    static void insertFood(int slot, std::int64_t t);
    // HP drain: one point per whole ten minutes since hp_update_time.
    void reduceHp();
    // Slot update with catch-up, every frame.
    void calcMokotiNum();
    // Catch-up after absence: one bun per two hours, at most a day back.
    void mkBackGroudCalc();
    // HP change; for slot 1..10 a feeding with its reward.
    FeedResult updateHpNow(int delta, int slot);
    // Adds EXP and raises the level; true on a level-up.
    bool addExp(int gain);
    // T(L): cumulative EXP at which level L is left; 0 for L <= 0.
    static int getLvUpExp(int level);
    // The EXP meter's fill for exp at level lv, 0..1 (the hold after a level-up is the screen's).
    static double expFraction(int exp, int lv);

  private:
    void bonusBunPlaced(std::int64_t now);

    CareListener* listener_;
};
