// The daily fortune's draw without a screen: once per local day, the stored draw read back the
// same day, a new animal the next day, the defaults and out-of-range values; and its texts.

#include <gtest/gtest.h>

#include <string>

#include "../../SceneTestSupport.h"
#include "engine/system/AssetFiles.h"
#include "scenes/home/fortune/FortuneDraw.h"
#include "scenes/home/fortune/FortuneTables.h"

using kiraru::scenes::Fortune;
using kiraru::scenes::FortuneDraw;

namespace {

// Opens the fortune the way a caller has to: FortuneDraw::open decides whether a draw is due and
// returns it, but the result reaches the settings only through the separate store call. Without
// that call the next opening would still see the old date and draw again.
struct Draw : SceneWorld {
    FortuneDraw::Opening open(int today) {
        auto o = FortuneDraw::open(*store, stage::Random::shared(), today);
        if (o.newDraw) FortuneDraw::store(*store, o.fortune);
        return o;
    }
};

// Compares field by field, so a field added to Fortune has to be added here too, or a difference
// in it goes unnoticed.
bool same(const Fortune& a, const Fortune& b) {
    return a.chara == b.chara && a.money == b.money && a.love == b.love && a.work == b.work &&
           a.place == b.place && a.color == b.color;
}

}  // namespace

TEST(FortuneDraw, DateNumberIsTheLocalDate) {
    // The scope sets the time zone for toLocal. 20:00 UTC plus 5:30 is 01:30 on the 25th, so the
    // number is 2026 * 10000 + 12 * 100 + 25 = 20261225.
    TzScope tz("Asia/Kolkata");
    // 2026-12-24 20:00 UTC is already the 25th in India (+05:30).
    EXPECT_EQ(FortuneDraw::dateNumber(stage::Clock::toLocal(1798142400)), 20261225);
    TzScope utc("UTC");
    EXPECT_EQ(FortuneDraw::dateNumber(stage::Clock::toLocal(1798142400)), 20261224);
}

TEST(FortuneDraw, FirstOpeningEverDrawsAndStoresAllSix) {
    Draw w;
    const auto o = w.open(20261225);
    EXPECT_TRUE(o.newDraw);
    EXPECT_EQ(w.i("fortune_updated_date"), 20261225);
    const Fortune& f = o.fortune;
    EXPECT_NE(f.chara, 1);  // the default index 1 counts as yesterday's animal
    EXPECT_GE(f.chara, 1);
    EXPECT_LE(f.chara, 61);
    for (int stars : {f.money, f.love, f.work}) {
        // One star is the least a draw gives, since each count is a remainder modulo 5 plus 1.
        EXPECT_GE(stars, 1);
        EXPECT_LE(stars, 5);
    }
    EXPECT_GE(f.place, 1);
    EXPECT_LE(f.place, 60);
    EXPECT_GE(f.color, 0);
    EXPECT_LE(f.color, 7);
    // The stored keys are compared with the returned fortune, which would show two keys swapped in
    // store.
    EXPECT_EQ(w.i("fortune_chara_index"), f.chara);
    EXPECT_EQ(w.i("fortune_money"), f.money);
    EXPECT_EQ(w.i("fortune_love"), f.love);
    EXPECT_EQ(w.i("fortune_work"), f.work);
    EXPECT_EQ(w.i("lucky_place"), f.place);
    EXPECT_EQ(w.i("lucky_color"), f.color);
}

TEST(FortuneDraw, SameDayRereadsAndEachNextDayDrawsAnotherAnimal) {
    Draw w;
    Fortune previous = w.open(20261225).fortune;
    EXPECT_TRUE(same(w.open(20261225).fortune, previous));
    // A clock set back shows the stored fortune until its date has passed again.
    const auto back = w.open(20261224);
    // The stored date 20261225 is later than 20261224, so a draw needs a date after the stored
    // one, not merely a different one.
    EXPECT_FALSE(back.newDraw);
    EXPECT_TRUE(same(back.fortune, previous));
    EXPECT_EQ(w.i("fortune_updated_date"), 20261225);
    // Each day is compared with the animal of the day before only; an animal may come back after
    // two days.
    for (int day = 26; day <= 31; ++day) {
        const auto o = w.open(20261200 + day);
        ASSERT_TRUE(o.newDraw);
        EXPECT_NE(o.fortune.chara, previous.chara) << "day " << day;
        previous = o.fortune;
    }
}

TEST(FortuneDraw, DrawsInTheFixedOrderFromTheSharedGenerator) {
    Draw w;
    w.set("fortune_chara_index", 7);
    // Seeding comes after the world is set up and again just before open, so both sequences start
    // from the same state.
    stage::Random::shared().seed(99);
    auto& r = stage::Random::shared();
    // The same generator drawn by hand: animal (again while equal to 7), stars, place, colour.
    int animal = 7;
    // The retry consumes numbers from the generator, so a repeated animal shifts all later values.
    // The limit of 100 only keeps the loop finite.
    for (int n = 0; n < 100 && animal == 7; ++n) animal = r.drawMod(61) + 1;
    // The declarators run from left to right, which fixes the order money, love, work. Reordering
    // them would hand each value to another field.
    const int money = r.drawMod(5) + 1, love = r.drawMod(5) + 1, work = r.drawMod(5) + 1;
    // Place gets the plus 1 and runs from 1 to 60, while colour starts at 0 and ends at 7.
    const int place = r.drawMod(60) + 1, color = r.drawMod(8);
    stage::Random::shared().seed(99);
    const Fortune f = w.open(20270101).fortune;
    EXPECT_TRUE(same(f, Fortune{animal, money, love, work, place, color}));
}

TEST(FortuneDraw, StoredValuesOutOfRangeAndDefaults) {
    struct Case {
        int stored, shown;
    };
    // Both neighbours of the valid range 1 to 61 and a negative index show animal 1; the upper end
    // 61 and a value inside the range are shown as stored.
    for (const Case c : {Case{0, 1}, Case{62, 1}, Case{-5, 1}, Case{61, 61}, Case{19, 19}}) {
        Draw w;
        w.set("fortune_updated_date", 20261225);
        w.set("fortune_chara_index", c.stored);
        const auto o = w.open(20261225);
        EXPECT_FALSE(o.newDraw);
        EXPECT_EQ(o.fortune.chara, c.shown) << c.stored;
        // Never drawn, nothing is rewritten.
        EXPECT_EQ(w.i("fortune_chara_index"), c.stored);
    }
    Draw w;
    w.set("fortune_updated_date", 20261225);
    // With only today's date stored, open finds no draw due and the other six values come from the
    // defaults: one star each, place 0, which has no name, and colour 1.
    const Fortune f = w.open(20261225).fortune;
    EXPECT_TRUE(same(f, Fortune{1, 1, 1, 1, 0, 1}));
    // After an out-of-range index the next day's animal differs from the index shown (1).
    Draw next;
    next.set("fortune_chara_index", 62);
    // Every opening stores its draw, so date and index are put back each round; otherwise the
    // second round would count as the same day and only reread. The generator runs on, giving 20
    // different chances to hit animal 1.
    for (int i = 0; i < 20; ++i) {
        next.set("fortune_updated_date", 20261225);
        next.set("fortune_chara_index", 62);
        EXPECT_NE(next.open(20261226).fortune.chara, 1);
    }
}

TEST(FortuneTables, AnimalRowsPlacesAndPictures) {
    stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
    EXPECT_EQ(kiraru::scenes::getCharaDetail(19),
              "カバ,Hippopotamus amphibius,哺乳綱 クジラ偶蹄目 カバ科,カバ属カバ");
    // These rows have a name, but all three facts after it are question marks.
    for (int legendary : {23, 39, 45}) {
        const std::string row = kiraru::scenes::getCharaDetail(legendary);
        EXPECT_NE(row.find(",？？？,？？？,？？？"), std::string::npos) << row;
    }
    for (int i = 1; i <= 61; ++i) EXPECT_FALSE(kiraru::scenes::getCharaDetail(i).empty()) << i;
    // Rows count from 1, so 0 and 62 lie just outside the table and give an empty string instead
    // of a neighbouring row.
    EXPECT_EQ(kiraru::scenes::getCharaDetail(0), "");
    EXPECT_EQ(kiraru::scenes::getCharaDetail(62), "");

    EXPECT_EQ(kiraru::scenes::getLuckPlace(1), "市場");
    EXPECT_EQ(kiraru::scenes::getLuckPlace(14), "公園");
    EXPECT_EQ(kiraru::scenes::getLuckPlace(60), "ログハウス");
    EXPECT_EQ(kiraru::scenes::getLuckPlace(0), "");
    EXPECT_EQ(kiraru::scenes::getLuckPlace(61), "");
    EXPECT_EQ(kiraru::scenes::charaPicture(19), "chara/chara_019.png");
}

TEST(FortuneTables, MissingContentGivesEmptyRows) {
    stage::AssetFiles::setRoot("/nonexistent-assets");
    // Row 19 must be empty even if an earlier test in this process has already read it from the
    // real root.
    EXPECT_EQ(kiraru::scenes::getCharaDetail(19), "");
    // The root outlives the test, so it is put back for whichever test runs next.
    stage::AssetFiles::setRoot(KIRARU_ASSET_DIR);
}
