#pragma once
// The daily fortune's draw: at most one per local calendar day, made by the first opening of
// the panel that day and stored in the saved settings; later openings that day read it back.
// Kept apart from the panel so the rules are checked without a screen.

#include <cstdint>

#include "engine/system/Clock.h"

namespace stage {
class Random;
class SettingsStore;
}  // namespace stage

namespace kiraru::scenes {

struct Fortune {
    int chara = 1;  // animal index 1..61 (as shown: an out-of-range stored index shows as 1)
    int money = 1, love = 1, work = 1;  // stars 1..5
    int place = 0;                      // lucky place 1..60
    int color = 1;                      // lucky colour 0..7
};

class FortuneDraw {
  public:
    static constexpr int kAnimalCount = 61;
    static constexpr int kPlaceCount = 60;
    static constexpr int kStarCount = 5;
    static constexpr int kColorCount = 8;
    static constexpr int kMaxAnimalDraws = 100;
    static constexpr int kNeverDrawn = 19700101;

    struct Opening {
        Fortune fortune;
        bool newDraw = false;  // this opening drew; store() must follow
    };

    // YYYYMMDD of a local date.
    static int dateNumber(const stage::LocalTime& t);

    // The fortune the panel shows today. When today is later than `fortune_updated_date` it
    // writes today's date and draws anew (an animal other than the stored one, stars, place,
    // colour, in that order); otherwise it returns the stored draw.
    static Opening open(stage::SettingsStore& settings, stage::Random& random, int today);

    // Writes the six drawn values (the panel does this once it has been built).
    static void store(stage::SettingsStore& settings, const Fortune& fortune);
};

}  // namespace kiraru::scenes
