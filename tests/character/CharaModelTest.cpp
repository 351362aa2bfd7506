// Taps on her head and body: which voice and motion play, the previous-voice preference, what
// a tap during a tap motion does, the settings-file motions when the voice list is off; and
// the photo mode's base parameters with their limits.
#include <cstdio>
#include <set>

#include "CharaFixture.h"

namespace chara_test {
namespace {

class Tapping : public CharaTest {
  protected:
    void SetUp() override {
        CharaTest::SetUp();
        start(kSmallW, kSmallH);
        seconds(0.5);
    }
    void tapHead() { tap(hitBox("D_HIT_HEAD").center()); }
    void tapBody() { tap(hitBox("D_HIT_BODY").center()); }
    // Frames until the tap motion has ended (at most 20 s).
    void waitForTapMotionToEnd() {
        for (int i = 0; i < 40 && model().getPlayingPriority() == 2; ++i) seconds(0.5);
        ASSERT_NE(model().getPlayingPriority(), 2);
    }
    // The voice id in "characters/kiraru/sounds/kiraru_012.mp3" or ".../motions/kiraru_012.mtn".
    static int idIn(const std::string& path) {
        const size_t us = path.rfind('_');
        return us == std::string::npos ? -1 : std::atoi(path.c_str() + us + 1);
    }
    static std::string motionOf(int id) {
        char name[64];
        std::snprintf(name, sizeof name, "characters/kiraru/motions/kiraru_%03d.mtn", id);
        return name;
    }
};

TEST_F(Tapping, HeadTapPlaysAHeadVoiceWithItsOwnMotion) {
    // A re-posting is due in 5 s: the voice puts it off by ten seconds.
    store->setInt("auto_snooz_cancel_time", static_cast<int>(kNoon - 25));
    tapHead();
    EXPECT_EQ(store->getInt("auto_snooz_cancel_time", 0), static_cast<int>(kNoon - 15));
    const auto voices = voicePlays();
    ASSERT_EQ(voices.size(), 1u);
    const int id = idIn(voices[0].file);
    // Kiraru's head-tap voices open at level 1.
    EXPECT_TRUE(id >= 89 && id <= 92) << voices[0].file;
    EXPECT_EQ(model().getPlayingMotion(), motionOf(id));
    EXPECT_EQ(model().getPlayingPriority(), 2);
    EXPECT_EQ(store->getInt("pre_motion_id", 0), id);
    EXPECT_EQ(VoiceManager::getVoiceStatus(id), 3);  // heard
    // The motion plays: her mouth follows the voice.
    float mouth = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        mouth = std::max(mouth, param("PARAM_MOUTH_OPEN_Y"));
    }
    EXPECT_GT(mouth, 0.2);
}

TEST_F(Tapping, BodyTapPlaysARandomKindVoiceWithItsMotion) {
    tapBody();
    const auto voices = voicePlays();
    ASSERT_EQ(voices.size(), 1u);
    const int id = idIn(voices[0].file);
    EXPECT_EQ(model().getPlayingMotion(), motionOf(id));
    const int type = store->getInt("kiraru_" + std::to_string(id) + "_mst_voice_type", 0);
    EXPECT_TRUE(type == 5 || (type >= 1 && type <= 4)) << type;  // random, or this hour's kind
    EXPECT_EQ(store->getInt("pre_motion_id", 0), id);
}

TEST_F(Tapping, ATapDuringATapMotionIsRefusedAndTheNextOnePrefersAnotherVoice) {
    tapHead();
    const auto first = voicePlays();
    ASSERT_EQ(first.size(), 1u);
    const int firstId = idIn(first[0].file);
    seconds(0.2);

    tapHead();  // the first tap's motion still plays
    EXPECT_TRUE(voicePlays().empty());
    EXPECT_EQ(model().getPlayingMotion(), motionOf(firstId));
    EXPECT_EQ(store->getInt("pre_motion_id", 0), firstId);

    waitForTapMotionToEnd();
    EXPECT_EQ(model().getPlayingPriority(), 1);  // idle again
    events.takeAll();
    tapHead();
    const auto second = voicePlays();
    ASSERT_EQ(second.size(), 1u);
    const int secondId = idIn(second[0].file);
    EXPECT_NE(secondId, firstId);  // four qualify: five draws avoid the last one
    EXPECT_EQ(model().getPlayingMotion(), motionOf(secondId));
    EXPECT_EQ(store->getInt("pre_motion_id", 0), secondId);
}

// With the last voice the only one that qualifies, five draws give it every time and it plays
// again.
TEST_F(Tapping, TheOnlyQualifyingVoicePlaysAgainAfterFiveDraws) {
    store->setInt("kiraru_last_voice_id", 89);  // the list ends at the first head-tap voice
    store->setInt("pre_motion_id", 89);
    stage::Random expected = stage::Random::shared();
    for (int i = 0; i < 5; ++i) expected.drawMod(1);
    tapHead();
    const auto voices = voicePlays();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(idIn(voices[0].file), 89);
    EXPECT_EQ(model().getPlayingMotion(), motionOf(89));
    EXPECT_EQ(stage::Random::shared().state(), expected.state());
}

TEST_F(Tapping, WithoutTheVoiceListATapPlaysASettingsFileMotionAndItsSound) {
    store->setBool("csv_mood", false);
    tapHead();
    EXPECT_EQ(model().getPlayingPriority(), 2);
    const std::string motion = model().getPlayingMotion();
    const int id = idIn(motion);
    // The settings file's "tap_head" group: kiraru_089 ... kiraru_108.
    EXPECT_TRUE(id >= 89 && id <= 108) << motion;
    EXPECT_EQ(motion, motionOf(id));
    int effects = 0, voices = 0;
    for (const auto& e : events.takeAll()) {
        if (e.action != stage::AudioEvent::Action::Play) continue;
        if (e.channel == stage::AudioEvent::Channel::Voice) ++voices;
        if (e.channel == stage::AudioEvent::Channel::Effect) {
            ++effects;
            EXPECT_EQ(idIn(e.file), id) << e.file;
        }
    }
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(voices, 0);
    EXPECT_EQ(store->getInt("pre_motion_id", CharaModel::kNoPreviousVoice),
              CharaModel::kNoPreviousVoice);
}

TEST_F(Tapping, NoQualifyingVoiceStartsNothingAndLaterTapsStillWork) {
    const int count = store->getInt("kiraru_last_voice_id", 0);
    store->setInt("kiraru_last_voice_id", 0);  // an empty voice list
    tapHead();
    EXPECT_TRUE(voicePlays().empty());
    EXPECT_EQ(store->getInt("pre_motion_id", 0), -1);
    seconds(0.5);
    EXPECT_EQ(model().getPlayingPriority(), 1);  // the idle motion goes on
    store->setInt("kiraru_last_voice_id", count);
    tapHead();
    EXPECT_EQ(voicePlays().size(), 1u);
    EXPECT_EQ(model().getPlayingPriority(), 2);
}

TEST_F(Tapping, OutsideHerAndWhileSheIsTranslucentNothingHappens) {
    tap({10, 10});
    EXPECT_TRUE(voicePlays().empty());
    model().setAlpha(0.99f);
    tapHead();
    EXPECT_TRUE(voicePlays().empty());
    EXPECT_EQ(model().getPlayingPriority(), 1);
}

class BaseParams : public CharaTest {
  protected:
    void SetUp() override {
        CharaTest::SetUp();
        start(kSmallW, kSmallH, ViewKind::Photo);
        frames(2);
    }
};

TEST_F(BaseParams, StayWithinTheirLimits) {
    for (int i = 0; i < 51; ++i) {
        manager().addScaleParam(0.2f);
        frames(1);
    }
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), 10);
    EXPECT_FLOAT_EQ(model().getBaseScale(), 10);
    for (int i = 0; i < 101; ++i) {
        manager().addScaleParam(-0.2f);
        frames(1);
    }
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), -10);
    for (int i = 0; i < 80; ++i) {
        manager().addMoveParam(0.4f, -0.4f);
        frames(1);
    }
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 30);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), -30);
    // They stay put over the frames that follow.
    seconds(0.5);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), -10);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 30);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), -30);
    manager().resetModel();
    frames(1);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), 0);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0);
}

TEST_F(BaseParams, SpinWrapsAroundTheCircle) {
    struct Step {
        float delta, expect;
    };
    // 358 + 5 passes 360 and lands on 1 (not 3); 2 - 5 goes below 0 and lands on 359.
    const Step steps[] = {{358, 358}, {5, 1}, {1, 2}, {-5, 359}, {1, 360}, {1, 1}};
    for (const Step& s : steps) {
        manager().addRotateParam(s.delta);
        frames(1);
        EXPECT_FLOAT_EQ(model().getBaseRotate(), s.expect) << s.delta;
        EXPECT_FLOAT_EQ(param("PARAM_SPIN"), s.expect) << s.delta;
    }
}

TEST_F(BaseParams, TheLastRequestOfAFrameWins) {
    manager().addScaleParam(0.2f);
    manager().addScaleParam(-0.6f);
    manager().addMoveParam(1, 1);
    manager().addMoveParam(0, 2);
    frames(1);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), -0.6f);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), 2);
    frames(1);  // applied once only
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), -0.6f);
}

// A gesture every frame leaves the other parameters to the motion and the sway: the tail,
// which nothing but the sway moves, stays within the sway's reach.
TEST_F(BaseParams, GesturesDoNotPileUpTheSway) {
    float most = 0;
    for (int i = 0; i < 240; ++i) {
        manager().addMoveParam(i % 2 ? 0.4f : -0.4f, 0);
        frames(1);
        most = std::max(most, std::abs(param("PARAM_TAIL_ANGLE")));
    }
    EXPECT_LT(most, 0.2f);
}

}  // namespace
}  // namespace chara_test
