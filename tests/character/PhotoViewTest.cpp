// The photo view: one finger moves her by the sign of the move, two fingers scale her by the
// change of their distance rounded down to tens of points.
#include "CharaFixture.h"

namespace chara_test {
namespace {

class PhotoViewTest : public CharaTest {
  protected:
    void SetUp() override {
        CharaTest::SetUp();
        start(kSmallW, kSmallH, ViewKind::Photo);
        frames(2);
    }
    // Two fingers `from` apart on a horizontal line, then the second moved to `to` apart.
    void pinch(float from, float to) {
        const stage::Vec2 c{320, 568};
        down({c.x - from / 2, c.y}, 0);
        down({c.x + from / 2, c.y}, 1);
        move({c.x - from / 2 + to, c.y}, 1);
        frames(1);
    }
};

TEST(PhotoViewDistance, RoundsToTheNearestPointThenDownToTens) {
    EXPECT_EQ(PhotoView::roundedDistance({0, 0}, {180, 0}), 180);
    EXPECT_EQ(PhotoView::roundedDistance({0, 0}, {189.4f, 0}), 180);
    EXPECT_EQ(PhotoView::roundedDistance({0, 0}, {189.5f, 0}), 190);
    EXPECT_EQ(PhotoView::roundedDistance({0, 0}, {30, 40}), 50);
}

TEST_F(PhotoViewTest, APinchAcrossATenSendsOneStep) {
    pinch(180, 190);
    EXPECT_TRUE(photoView->isPinching());
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), 0.2f);
    frames(2);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), 0.2f);  // once
}

TEST_F(PhotoViewTest, APinchWithinATenSendsNothing) {
    pinch(184, 186);
    EXPECT_TRUE(photoView->isPinching());
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), 0);
}

TEST_F(PhotoViewTest, ClosingFingersShrinkHer) {
    pinch(200, 150);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), -0.2f);
}

TEST_F(PhotoViewTest, OnlyTheSignOfAOneFingerMoveCounts) {
    // A tenth of a window pixel to the right (and none up or down) still moves her by 0.4.
    const stage::TouchPoint p = windowPoint({300, 500});
    director->touchesBegan({p});
    director->touchesMoved({{0, p.x + 0.1f, p.y}});
    frames(1);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0.4f);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), 0);
    // Up the screen (window Y down) is up for her: +0.4.
    director->touchesMoved({{0, p.x + 0.1f, p.y - 30}});
    frames(1);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0.4f);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), 0.4f);
    EXPECT_FALSE(photoView->isPinching());
}

TEST_F(PhotoViewTest, AfterAPinchOneFingerMovesNothingUntilTheNextTouch) {
    pinch(180, 200);
    const float size = param("PARAM_SIZE");
    up({320 - 90 + 200, 568}, 1);
    move({100, 100}, 0);
    frames(1);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0);
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_Y"), 0);
    up({100, 100}, 0);
    down({100, 100});
    move({150, 100});
    frames(1);
    EXPECT_FALSE(photoView->isPinching());
    EXPECT_FLOAT_EQ(param("PARAM_MOVE_X"), 0.4f);
    EXPECT_FLOAT_EQ(param("PARAM_SIZE"), size);
}

}  // namespace
}  // namespace chara_test
