/*
 * Reads the saved fortune, swaps in random values once the day number has moved on, and writes
 * values back on request. The date and the six values are saved apart: open() writes only the
 * date, store() the rest. A caller that gets newDraw and skips store() therefore leaves the old
 * values to be read for the rest of that day.
 */
#include "scenes/home/fortune/FortuneDraw.h"

#include "engine/storage/SettingsStore.h"
#include "engine/system/Random.h"

namespace kiraru::scenes {

namespace {
bool inAnimalRange(int index) {
    return index >= 1 && index <= FortuneDraw::kAnimalCount;
}
}  // namespace

// 9 March 2024 becomes 20240309, so comparing two of these integers compares the dates.
int FortuneDraw::dateNumber(const stage::LocalTime& t) {
    return t.year * 10000 + t.month * 100 + t.day;
}

FortuneDraw::Opening FortuneDraw::open(stage::SettingsStore& s, stage::Random& random, int today) {
    Opening o;
    Fortune& f = o.fortune;
    const int stored = s.getInt("fortune_chara_index", 1);
    f.chara = inAnimalRange(stored) ? stored : 1;
    f.money = s.getInt("fortune_money", 1);
    f.love = s.getInt("fortune_love", 1);
    f.work = s.getInt("fortune_work", 1);
    f.place = s.getInt("lucky_place", 0);
    f.color = s.getInt("lucky_color", 1);
    // A clock set back to an earlier day also ends here and keeps the stored draw.
    if (today <= s.getInt("fortune_updated_date", kNeverDrawn)) return o;

    s.setInt("fortune_updated_date", today);
    o.newDraw = true;
    // Never the same animal two days running, unless 100 draws in a row hit it.
    const int previous = f.chara;
    // Starting from the previous animal makes the loop draw at least once.
    int animal = previous;
    for (int n = 0; n < kMaxAnimalDraws && animal == previous; ++n) {
        animal = random.drawMod(kAnimalCount) + 1;
    }
    f.chara = animal;
    f.money = random.drawMod(kStarCount) + 1;
    f.love = random.drawMod(kStarCount) + 1;
    f.work = random.drawMod(kStarCount) + 1;
    f.place = random.drawMod(kPlaceCount) + 1;
    // No + 1 here: colour indexes start at 0, unlike the other values.
    f.color = random.drawMod(kColorCount);
    return o;
}

void FortuneDraw::store(stage::SettingsStore& s, const Fortune& f) {
    s.setInt("fortune_chara_index", f.chara);
    s.setInt("fortune_money", f.money);
    s.setInt("fortune_love", f.love);
    s.setInt("fortune_work", f.work);
    s.setInt("lucky_place", f.place);
    s.setInt("lucky_color", f.color);
}

}  // namespace kiraru::scenes
