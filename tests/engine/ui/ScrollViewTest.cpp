#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Renderer.h"
#include "engine/core/Sprite.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"

namespace ui_test {
namespace {

class ScrollViewTest : public UiTest {
  protected:
    // A 200 x 200 view at (60, 140) onto a 200 x 800 red list, shown from its top, with a
    // green button that is first scrolled just below the view (on screen, clipped away).
    void SetUp() override {
        UiTest::SetUp();
        root->addChild(LayerColor::create({0, 0, 0, 255}), -1);
        auto view = ScrollView::create({200, 200});
        view->setPosition(60, 140);
        view->setContentSize({200, 800});
        auto rows = Sprite::create();
        rows->setTextureRect({0, 0, 200, 800});
        rows->setColor({255, 0, 0});
        rows->setAnchorPoint({0, 0});
        view->getContainer()->addChild(std::move(rows));
        auto menu = Menu::create();
        menu->setPosition(0, 0);
        auto made = MenuItemImage::create(picture("green", 100, 50, {0, 255, 0, 255}),
                                          picture("green2", 100, 50, {0, 128, 0, 255}),
                                          [this](MenuItem*) { ++taps; });
        made->setPosition(100, 520);
        button = menu->addChild(std::move(made));
        view->getContainer()->addChild(std::move(menu), 1);
        view->setContentOffset({0, -600});
        list = root->addChild(std::move(view));
    }

    // Drags from (160, fromY) to (160, toY) in `steps` moves, one frame apart, and lets go
    // after `hold` more frames (a finger that rests before letting go flings nothing).
    void drag(float fromY, float toY, int steps, int hold = 0) {
        down(160, fromY);
        for (int i = 1; i <= steps; ++i) {
            move(160, fromY + (toY - fromY) * static_cast<float>(i) / steps);
            frames(1);
        }
        frames(hold);
        up(160, toY);
    }

    ScrollView* list = nullptr;
    MenuItem* button = nullptr;
    int taps = 0;
};

TEST_F(ScrollViewTest, OffsetIsSetReadAndKeptWithinTheList) {
    EXPECT_EQ(list->getContentOffset(), (Vec2{0, -600}));
    EXPECT_EQ(list->minContainerOffset(), (Vec2{0, -600}));
    // A slow drag (no fling) moves the list with the finger, threshold included.
    drag(240, 340, 20, 10);
    frames(30);
    EXPECT_NEAR(list->getContentOffset().y, -500, 0.01);
    // Pulled past the top end it stretches at half speed, then springs back once let go.
    list->setContentOffset({0, -600});
    drag(240, 140, 20, 10);
    EXPECT_NEAR(list->getContentOffset().y, -650, 0.01);
    frames(120);
    EXPECT_NEAR(list->getContentOffset().y, -600, 0.01);
    // A list shorter than its view rests at its top.
    list->setContentSize({200, 100});
    EXPECT_EQ(list->minContainerOffset(), (Vec2{0, 100}));
    drag(240, 200, 10);
    frames(120);
    EXPECT_NEAR(list->getContentOffset().y, 100, 0.01);
}

TEST_F(ScrollViewTest, AFlingKeepsGoingThenStopsAtTheEnd) {
    // Fast: 100 points in 4 frames (1500 points per second) upwards.
    drag(200, 300, 4);
    const float released = list->getContentOffset().y;
    frames(1);
    EXPECT_GT(list->getContentOffset().y, released);
    EXPECT_TRUE(list->isMoving());
    frames(150);
    EXPECT_FALSE(list->isMoving());
    EXPECT_GT(list->getContentOffset().y, released + 100);
    EXPECT_LE(list->getContentOffset().y, 0.01);
}

TEST_F(ScrollViewTest, ClipsDrawingAndTouchesToTheView) {
    frames(1);
    const Pixels px = pixels();
    EXPECT_EQ(px.count(60, 140, 260, 340, {255, 0, 0, 255}, 2), 200 * 200);  // all list
    EXPECT_EQ(px.count(0, 0, 320, 139, {255, 0, 0, 255}, 60), 0);  // nothing below the view
    EXPECT_EQ(px.count(0, 0, 320, 480, {0, 255, 0, 255}, 60), 0);  // button out of sight
    // The button lies below the view, at (160, 60): a tap there does nothing.
    tap(160, 60);
    EXPECT_EQ(taps, 0);

    // Scrolled into the view it shows and works; a drag that starts on it scrolls instead.
    list->setContentOffset({0, -450});
    frames(1);
    EXPECT_GT(pixels().count(110, 185, 210, 235, {0, 255, 0, 255}, 2), 4500);
    tap(160, 210);
    EXPECT_EQ(taps, 1);
    down(160, 210);
    EXPECT_TRUE(button->isSelected());
    move(160, 195);
    move(160, 165);
    EXPECT_FALSE(button->isSelected());
    up(160, 165);
    EXPECT_EQ(taps, 1);
    EXPECT_NEAR(list->getContentOffset().y, -495, 0.01);
}

// A long list of labels: only the rows inside the view are drawn, and each row renders its
// text once, when it first comes into view.
TEST_F(UiTest, RowsOutsideAScrollViewAreNeitherDrawnNorRendered) {
    constexpr int kRows = 100;
    auto view = ScrollView::create({200, 200});
    view->setPosition(60, 140);
    view->setContentSize({200, 40.0f * kRows});
    std::vector<Label*> rows;
    for (int i = 0; i < kRows; ++i) {
        auto l = Label::createWithTTF("ぼいす " + std::to_string(i + 1), "fonts/JKG-M_3.ttf", 20);
        l->enableShadow({0, 0, 0, 255}, {2, -2});
        l->setPosition(100, 40.0f * kRows - 20 - 40.0f * i);
        rows.push_back(view->getContainer()->addChild(std::move(l)));
    }
    view->setContentOffset({0, 200 - 40.0f * kRows});
    ScrollView* list = root->addChild(std::move(view));

    // Rows 0-4 fill the view.
    auto inView = [&](const Label* l) {
        const Rect box = l->getWorldBoundingBox();
        return box.maxY() >= 140 && box.minY() <= 340;
    };
    auto check = [&](const char* when) {
        int drawn = 0;
        for (int i = 0; i < kRows; ++i) {
            EXPECT_EQ(rows[i]->renderCount(), inView(rows[i]) ? 1 : 0) << when << ", row " << i;
            drawn += inView(rows[i]) ? 1 : 0;
        }
        // One quad per row in view, nothing for the others.
        EXPECT_EQ(director->getRenderer().lastFrameStats().quads, drawn) << when;
        EXPECT_LE(drawn, 7) << when;
    };
    frames(1);
    check("at the top");
    frames(30);
    check("30 frames later");  // unchanged rows render nothing again
    std::vector<bool> seenAtTop;
    for (const Label* l : rows) seenAtTop.push_back(inView(l));
    EXPECT_TRUE(seenAtTop[0] && seenAtTop[4] && !seenAtTop[6]);

    // Scrolled to rows 50-54: those render once, the first ones keep their one rendering.
    list->setContentOffset({0, 200 - 40.0f * kRows + 40 * 50});
    frames(2);
    for (int i = 0; i < kRows; ++i) {
        const bool seen = seenAtTop[i] || inView(rows[i]);
        EXPECT_EQ(rows[i]->renderCount(), seen ? 1 : 0) << "row " << i;
    }
    EXPECT_TRUE(inView(rows[52]));
    const Pixels px = pixels();
    EXPECT_GT(px.count(60, 140, 260, 340, {255, 255, 255, 255}, 40), 100);  // text shows
    EXPECT_EQ(px.count(0, 341, 320, 480, {255, 255, 255, 255}, 40), 0);     // clipped
}

}  // namespace
}  // namespace ui_test
