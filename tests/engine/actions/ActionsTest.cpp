/*
 * Runs actions on a node in a real scene, drawn without a window, and checks on which frame their
 * effects appear. The fixture builds a drawing context, a director and a scene with one sprite,
 * and frames() then moves time forward by drawing. One frame counts as 1/60 second, so a duration
 * times 60 gives the frame on which an action must end. The cases cover single actions, sequences,
 * endless repeats, and nodes that are paused, detached or destroyed while actions run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/image/Image.h"

namespace stage {
namespace {

class ActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        context = gl::HeadlessContext::create(64, 64, &error);
        // A fatal failure in SetUp makes the framework skip the test body, so tests can use the
        // pointers unchecked.
        ASSERT_TRUE(context) << error;
        director = std::make_unique<Director>(*context);
        auto s = Scene::create();
        // The plain pointer is taken before ownership moves to the director. It stays usable as
        // long as the director keeps the scene.
        root = s.get();
        director->runWithScene(std::move(s));
        node = root->addChild(Sprite::create());
    }
    void TearDown() override {
        // The director was built on the context and has to go before it.
        director.reset();
        context.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->drawFrame();
    }

    std::unique_ptr<gl::HeadlessContext> context;
    std::unique_ptr<Director> director;
    Scene* root = nullptr;
    Sprite* node = nullptr;
};

TEST_F(ActionsTest, TimedActionsReachTheirEndOnTheFrameTheirTimeIsUp) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Action>()> make;
        std::function<float(const Node&)> read;
        // The value right after the start, at half the frames, and on the last frame.
        float start, half, end;
    } cases[] = {
        {"fade out", [] { return fadeOut(1); }, [](const Node& n) { return float(n.getOpacity()); },
         255, 128, 0},
        {"fade to 100", [] { return FadeTo::create(0.5f, 100); },
         [](const Node& n) { return float(n.getOpacity()); }, 255, 178, 100},
        {"move to",
         [] {
             return MoveTo::create(1, {100, 40});
         },
         [](const Node& n) { return n.getPositionX(); }, 0, 50, 100},
        {"move by",
         [] {
             return MoveBy::create(2, {0, -60});
         },
         [](const Node& n) { return n.getPositionY(); }, 0, -30, -60},
        {"scale to", [] { return ScaleTo::create(0.25f, 3); },
         [](const Node& n) { return n.getScale(); }, 1, 2, 3},
        {"scale by", [] { return ScaleBy::create(1, 0.5f); },
         [](const Node& n) { return n.getScaleY(); }, 1, 0.75f, 0.5f},
    };
    for (const Case& c : cases) {
        // The cases share one node, so the values changed by the case before are put back first.
        node->setOpacity(255);
        node->setPosition(0, 0);
        node->setScale(1);
        Action* a = runAction(node, c.make());
        // Frames for the whole duration, rounded because it is a float: 0.25 s gives 15.
        const int total =
            static_cast<int>(std::lround(static_cast<FiniteTimeAction*>(a)->getDuration() * 60));
        EXPECT_FLOAT_EQ(c.read(*node), c.start) << c.what;
        frames(total / 2);
        // The tolerance covers whole-number opacity (half of 255 is 127.5) and odd frame counts:
        // for 15 frames, half is 7, where a scale from 1 to 3 has reached about 1.93, not 2.
        EXPECT_NEAR(c.read(*node), c.half, 0.6) << c.what;
        // Stops one frame before the end: with 15 frames, 7 are drawn above, 7 here and 1 below.
        frames(total - total / 2 - 1);
        EXPECT_NE(c.read(*node), c.end) << c.what << ": one frame early";
        EXPECT_EQ(ActionManager::getNumberOfRunningActions(node), 1u) << c.what;
        frames(1);
        EXPECT_FLOAT_EQ(c.read(*node), c.end) << c.what;
        EXPECT_EQ(ActionManager::getNumberOfRunningActions(node), 0u) << c.what;
    }
}

// The steps end at 0.5 s and 0.75 s, which are frames 30 and 45. Steps that take no time run in
// the same frame as the one before them, so the last three calls all fall on frame 45.
TEST_F(ActionsTest, SequencesCallBackOnTimeAndRemoveTheirNode) {
    std::vector<uint64_t> calls;
    auto mark = [&] { calls.push_back(director->getFrameCount()); };
    bool removed = false;
    struct Probe : Node {
        bool* flag;
        explicit Probe(bool* f) : flag(f) {}
        // The flag belongs to the test and outlives the node, so it can still be read after the
        // node is destroyed.
        ~Probe() override { *flag = true; }
    };
    Node* probe = root->addChild(std::make_unique<Probe>(&removed));
    const uint64_t start = director->getFrameCount();
    int opacityAtEnd = -1;
    // Reads the opacity inside the callback, while the node still exists. After that frame the
    // pointer would dangle.
    auto fadeDone = [&] {
        mark();
        opacityAtEnd = probe->getOpacity();
    };
    // The last callback stands after RemoveSelf on purpose: the sequence has to finish although
    // its node has just left the scene.
    runAction(probe, sequence(CallFunc::create(mark), DelayTime::create(0.5f),
                              CallFunc::create(mark), fadeOut(0.25f), CallFunc::create(fadeDone),
                              RemoveSelf::create(), CallFunc::create(mark)));
    // One frame short of the end at 45, so neither the fade callback nor the removal may have
    // happened.
    frames(44);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], start + 1);   // first step, no time needed
    EXPECT_EQ(calls[1], start + 30);  // after 0.5 s exactly
    EXPECT_FALSE(removed);
    frames(1);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2], start + 45);  // 0.75 s: the fade ended, then the node left
    EXPECT_EQ(opacityAtEnd, 0);
    EXPECT_TRUE(removed);  // destroyed at the end of that frame
    frames(5);             // nothing dangles
}

TEST_F(ActionsTest, LoopingSheetAnimationShowsEachFrameForAQuarterSecond) {
    // A 1280 x 320 sheet: four 320 x 320 frames side by side, as the corner figure's.
    const auto dir = std::filesystem::path(KIRARU_BINARY_DIR) / "test-tmp" / "actions";
    std::filesystem::create_directories(dir);
    image::Image sheet{1280, 320, std::vector<uint8_t>(1280 * 320 * 4, 255)};
    ASSERT_TRUE(image::savePng((dir / "boss.png").string(), sheet));
    Animation animation = Animation::fromSheet((dir / "boss.png").string(), 320, 320, 4, 0.25f);
    ASSERT_EQ(animation.frames.size(), 4u);
    EXPECT_FLOAT_EQ(animation.duration(), 1.0f);
    runAction(node, RepeatForever::create(Animate::create(std::move(animation))));
    std::vector<float> shown;
    for (int f = 0; f < 150; ++f) {
        frames(1);
        // f counts from 0, so this samples after frames 15, 30 and so on, ten times in 150 frames.
        // The left edge of the texture rectangle tells which 320-wide frame is shown.
        if (f % 15 == 14) shown.push_back(node->getTextureRect().minX());
    }
    // After 15, 30, ... frames: frames 1, 2, 3, 0, 1, ... exactly on the quarter seconds,
    // with no drift after several rounds.
    EXPECT_EQ(shown, (std::vector<float>{320, 640, 960, 0, 320, 640, 960, 0, 320, 640}));
    EXPECT_EQ(node->getContentSize(), (Size{320, 320}));
    EXPECT_EQ(ActionManager::getNumberOfRunningActions(node), 1u);  // forever
}

// A counter rises each time a delayed callback runs. The delay of 0.1 s is 6 frames, so each wait
// below is at least that long, and an action that ran when it should not have would show in the
// count.
TEST_F(ActionsTest, ActionsStopWithTheirNodeAndWaitWhilePaused) {
    int fired = 0;
    auto later = [&] {
        return sequence(DelayTime::create(0.1f), CallFunc::create([&] { ++fired; }));
    };
    // Paused: no time passes.
    runAction(node, later());
    director->pause();
    frames(30);
    EXPECT_EQ(fired, 0);
    director->resume();
    frames(6);
    EXPECT_EQ(fired, 1);
    // Started before the node is in the scene: waits for it.
    auto waiting = Sprite::create();
    runAction(waiting.get(), later());
    frames(10);
    // addChild takes ownership, so the returned pointer is kept for the later steps.
    Sprite* w = root->addChild(std::move(waiting));
    EXPECT_EQ(fired, 1);
    // The full 6 frames are needed from here: the 10 drawn before the node joined did not count.
    frames(6);
    EXPECT_EQ(fired, 2);
    // Leaving the scene stops them; coming back starts with none.
    runAction(w, later());
    // Holding the returned owner keeps the node alive outside the scene, so the action stops
    // because the node left, not because it was destroyed.
    auto owned = root->detachChild(w);
    frames(10);
    root->addChild(std::move(owned));
    frames(10);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(ActionManager::getNumberOfRunningActions(w), 0u);
    // Stopped by hand, by tag, from a callback that starts a new one.
    Action* a = runAction(node, later());
    a->setTag(7);
    EXPECT_EQ(ActionManager::getActionByTag(node, 7), a);
    ActionManager::stopActionByTag(node, 7);
    // The callback adds an action to the same node while its actions are being stepped, so the
    // list has to cope with growing at that moment. The count rises by one, from the inner action
    // alone, as the tagged one was stopped.
    runAction(node, sequence(CallFunc::create([&] { runAction(node, later()); })));
    frames(12);
    EXPECT_EQ(fired, 3);
    runAction(node, later());
    stopAllActions(node);
    frames(10);
    EXPECT_EQ(fired, 3);
    // Destroyed with actions running: nothing is left behind.
    runAction(w, RepeatForever::create(fadeOut(1)));
    // Destroys the node while an endless action runs on it. The frames after it would touch a dead
    // node if the action were still listed.
    w->removeFromParent();
    frames(2);
}

}  // namespace
}  // namespace stage
