// The home view: touches in window pixels reach the character mapped into the design area at
// every window size; a drag turns her gaze, a release eases it back and taps.
#include "CharaFixture.h"
#include "puppet/framework/Matrix44.h"

namespace chara_test {
namespace {

using CharaViewTest = CharaTest;

struct Gaze {
    float angleX, angleY, eyeX, eyeY, bodyX;
};

class Dragging : public CharaTest {
  protected:
    Gaze gaze() {
        return {param("PARAM_ANGLE_X"), param("PARAM_ANGLE_Y"), param("PARAM_EYE_BALL_X"),
                param("PARAM_EYE_BALL_Y"), param("PARAM_BODY_ANGLE_X")};
    }
    // The gaze while held at `to` and 3 s after the release; without `touch` the same frames
    // run untouched, which gives what the idle motion and the sway alone do.
    std::pair<Gaze, Gaze> run(stage::Vec2 to, bool touch) {
        start(kSmallW, kSmallH);
        seconds(0.3);
        const stage::Vec2 from{kDesignW / 2, kDesignH / 2};
        if (touch) down(from);
        for (int i = 1; i <= 10; ++i) {
            if (touch) move({from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
            frames(2);
        }
        seconds(1);
        const Gaze held = gaze();
        if (touch) up(to);
        seconds(1.5);
        return {held, gaze()};
    }
};

TEST_F(Dragging, TurnsHeadAndEyesTowardTheFingerAndEasesBackOnRelease) {
    struct Case {
        const char* name;
        stage::Vec2 to;
        float sx, sy;  // direction of the turn
    };
    // Away from her hit areas, so the release taps nothing.
    const Case cases[] = {
        {"right", {620, 568}, 1, 0},
        {"left", {20, 568}, -1, 0},
        {"up", {320, 1120}, 0, 1},
        {"down", {320, 16}, 0, -1},
    };
    // The untouched run is the same for every case.
    const auto [idleHeld, idleAfter] = run({0, 0}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [held, after] = run(c.to, true);
        // The drag adds 30 degrees a view unit to the head, 10 to the body and 1 to the eyes
        // (eyes and head stop at their ranges).
        if (c.sx != 0) {
            EXPECT_GT(c.sx * (held.angleX - idleHeld.angleX), 15);
            EXPECT_GT(c.sx * (held.bodyX - idleHeld.bodyX), 4);
            EXPECT_GT(c.sx * (held.eyeX - idleHeld.eyeX), 0.3);
            EXPECT_NEAR(held.angleY, idleHeld.angleY, 1);
        }
        if (c.sy != 0) {
            EXPECT_GT(c.sy * (held.angleY - idleHeld.angleY), 15);
            EXPECT_GT(c.sy * (held.eyeY - idleHeld.eyeY), 0.3);
            EXPECT_NEAR(held.angleX, idleHeld.angleX, 1);
        }
        // Released, the eased point is back within 0.01 of the front.
        EXPECT_NEAR(after.angleX, idleAfter.angleX, 0.5);
        EXPECT_NEAR(after.angleY, idleAfter.angleY, 0.5);
        EXPECT_NEAR(after.eyeX, idleAfter.eyeX, 0.02);
        EXPECT_NEAR(after.eyeY, idleAfter.eyeY, 0.02);
        EXPECT_NEAR(after.bodyX, idleAfter.bodyX, 0.2);
    }
}

// The gaze follows the finger one move event behind: the first move looks where the finger
// went down, the second where the first went.
TEST_F(Dragging, FollowsOneMoveBehind) {
    auto eyesAfter = [&](int moves) {
        start(kSmallW, kSmallH);
        frames(10);
        down({320, 568});
        for (int i = 0; i < moves; ++i) move({620, 568});
        seconds(0.5);
        return param("PARAM_EYE_BALL_X");
    };
    const float none = eyesAfter(0);
    EXPECT_FLOAT_EQ(eyesAfter(1), none);
    EXPECT_GT(eyesAfter(2) - none, 0.3);
}

// Device points are design points with Y down, so the matrix depends on the design size only.
TEST_F(CharaViewTest, DeviceToScreenUsesTheDesignSize) {
    struct Case {
        int windowW, windowH;
        float designW, designH;
        float dx, dy, sx, sy;
    };
    const Case cases[] = {
        {360, 640, 720, 1280, 360, 640, 0, 0},
        {360, 640, 720, 1280, 0, 0, -1, 1.7777778f},
        {kSmallW, kSmallH, 640, 1136, 320, 568, 0, 0},
        {kSmallW, kSmallH, 640, 1136, 0, 0, -1, 1.775f},
        {1280, 720, 640, 1136, 640, 1136, 1, -1.775f},
        {500, 1200, 640, 1136, 480, 284, 0.5f, 0.8875f},
    };
    for (const Case& c : cases) {
        start(c.windowW, c.windowH);
        director->setDesignResolutionSize(c.designW, c.designH);
        homeView->onExit();  // set up again with this design size
        homeView->onEnter();
        EXPECT_FLOAT_EQ(homeView->transformScreenX(c.dx), c.sx) << c.dx;
        EXPECT_FLOAT_EQ(homeView->transformScreenY(c.dy), c.sy) << c.dy;
        EXPECT_FLOAT_EQ(homeView->transformViewX(c.dx), c.sx);
        EXPECT_FLOAT_EQ(homeView->transformViewY(c.dy), c.sy);
    }
}

// Letterboxed into any window, a tap on her head reaches her head.
TEST_F(CharaViewTest, TapsReachHerHeadAtEveryWindowSize) {
    const int sizes[][2] = {{640, 960}, {1280, 720}, {500, 1200}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        start(size[0], size[1]);
        frames(20);
        tap(hitBox("D_HIT_HEAD").center());
        EXPECT_EQ(voicePlays().size(), 1u);
        EXPECT_EQ(model().getPlayingPriority(), 2);
    }
}

// The listener is at fixed priority 100 from enter until delToucheEvent.
TEST_F(CharaViewTest, TheTouchListenerLivesUntilDelToucheEvent) {
    start(kSmallW, kSmallH);
    const size_t withView = director->getEventDispatcher().listenerCount();
    EXPECT_TRUE(homeView->hasTouchListener());
    homeView->delToucheEvent();
    EXPECT_FALSE(homeView->hasTouchListener());
    EXPECT_EQ(director->getEventDispatcher().listenerCount(), withView - 1);
    frames(10);
    tap(hitBox("D_HIT_HEAD").center());
    EXPECT_TRUE(voicePlays().empty());
}

}  // namespace
}  // namespace chara_test
