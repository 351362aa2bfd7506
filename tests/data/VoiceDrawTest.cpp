// Random draws by type and by the local hour.

#include <cstdlib>
#include <ctime>
#include <set>

#include "VoiceFixture.h"
#include "engine/system/Clock.h"
#include "engine/system/Random.h"

namespace {

class VoiceDraw : public VoiceFixture {
  protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        if (const char* tz = std::getenv("TZ")) oldTz_ = tz, hadTz_ = true;
        // One unlocked voice of each type 1..12 (id = type), a locked type-5 voice
        // (13), a heard type-6 voice (14) and an alarm voice needing level 99 (15).
        std::string list = "id,type,lv\n";
        for (int t = 1; t <= 12; ++t) list += std::to_string(t) + "," + std::to_string(t) + ",1\n";
        list += "13,5,20\n14,6,1\n15,7,99\n";
        writeVoiceList(list);
        VoiceManager::csvImport();
        VoiceManager::setVoiceStatus(14);
    }
    void TearDown() override {
        stage::Clock::shared().useReal();
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        VoiceFixture::TearDown();
    }

    // Every id a draw can return, found by drawing with many seeds.
    std::set<int> drawable(int type) {
        std::set<int> ids;
        for (int seed = 0; seed < 300; ++seed) {
            stage::Random::shared().seed(seed);
            ids.insert(VoiceManager::getVoiceIdTypeRandom(type));
        }
        return ids;
    }

  private:
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(VoiceDraw, RandomTypeAddsTheTimeOfDayVoices) {
    struct Case {
        int hour;
        std::set<int> ids;
    };
    const Case cases[] = {
        {5, {5}},     {6, {1, 5}},  {9, {1, 5}}, {10, {5}},    {11, {2, 5}},
        {14, {2, 5}}, {15, {5}},    {16, {5}},   {17, {3, 5}}, {18, {5}},
        {19, {4, 5}}, {23, {4, 5}}, {0, {4, 5}}, {1, {4, 5}},  {2, {5}},
    };
    // The hour is the local one: the same cases in zones on both sides of UTC.
    for (const char* tz : {"UTC", "Asia/Tokyo", "America/New_York", "Asia/Kolkata"}) {
        setenv("TZ", tz, 1);
        tzset();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(c.hour) + ":30");
            stage::Clock::shared().fix(stage::Clock::fromLocal(2026, 3, 4, c.hour, 30, 0));
            ASSERT_EQ(stage::Clock::shared().local().hour, c.hour);
            EXPECT_EQ(drawable(5), c.ids);
        }
    }
}

TEST_F(VoiceDraw, OtherTypesIgnoreTheHour) {
    setenv("TZ", "UTC", 1);
    tzset();
    stage::Clock::shared().fix(stage::Clock::fromLocal(2026, 3, 4, 7, 0, 0));
    EXPECT_EQ(drawable(6), (std::set<int>{6, 14}));  // heard voices count too
    EXPECT_EQ(drawable(7), (std::set<int>{7, 15}));  // alarm voices whatever their level
    EXPECT_EQ(drawable(1), (std::set<int>{1}));      // a time-of-day type asked for itself
    EXPECT_EQ(drawable(12), (std::set<int>{12}));
    EXPECT_EQ(drawable(13), (std::set<int>{-1}));

    // The locked voice joins once the level reaches it.
    store().setInt("lv_001", 20);
    stage::Clock::shared().fix(stage::Clock::fromLocal(2026, 3, 4, 18, 0, 0));
    EXPECT_EQ(drawable(5), (std::set<int>{5, 13}));
}

TEST_F(VoiceDraw, PickIsTheDrawModuloTheCandidateCount) {
    setenv("TZ", "UTC", 1);
    tzset();
    stage::Clock::shared().fix(stage::Clock::fromLocal(2026, 3, 4, 7, 0, 0));
    const int candidates[] = {1, 5};  // ascending id order
    for (int seed : {1, 2, 3, 99, 12345}) {
        stage::Random reference(static_cast<uint32_t>(seed));
        stage::Random::shared().seed(seed);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(VoiceManager::getVoiceIdTypeRandom(5), candidates[reference.lrand48() % 2]);
        }
    }
}

TEST_F(VoiceDraw, VoicesWithoutATypeCountWhenNoTimeOfDayApplies) {
    VoiceManager::setCharaId(2);
    writeVoiceList("id,lv\n1,1\n2,1\n", "sora");  // no "type" column: every type reads 0
    VoiceManager::csvImport();
    setenv("TZ", "UTC", 1);
    tzset();
    stage::Clock::shared().fix(stage::Clock::fromLocal(2026, 3, 4, 7, 0, 0));
    EXPECT_EQ(drawable(6), (std::set<int>{1, 2}));
    EXPECT_EQ(drawable(5), (std::set<int>{-1}));  // hour 7: t is morning, not 0

    writeVoiceList("", "sora");
    VoiceManager::csvImport();
    EXPECT_EQ(drawable(6), (std::set<int>{-1}));
}

}  // namespace
