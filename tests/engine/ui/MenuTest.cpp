/*
 * Sends synthetic touches through the director to a Menu with one MenuItemImage and checks the tap
 * count, the shown picture and the drawn pixels. The menu sees a touch first and runs the item's
 * callback when the finger lifts on the item; a touch it does not claim goes on to a listener
 * behind it. Pixel checks need a frame drawn after a change, since they read the last one.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"

namespace ui_test {
namespace {

class MenuTest : public UiTest {
  protected:
    // A 100 x 50 item centred at (160, 240) in a menu at (0, 0); a listener behind the menu
    // counts the touches that get through.
    void SetUp() override {
        UiTest::SetUp();
        normal = picture("normal", 100, 50, {0, 200, 0, 255});
        pressed = picture("pressed", 100, 50, {0, 80, 0, 255});
        auto owned = Menu::create();
        owned->setPosition(0, 0);
        auto made = MenuItemImage::create(normal, pressed, [this](MenuItem*) { ++taps; });
        made->setPosition(160, 240);
        item = owned->addChild(std::move(made));
        // The scene takes ownership here; menu and item are plain pointers into its tree and stay
        // valid as long as the nodes are in it.
        menu = root->addChild(std::move(owned), 1);
        auto behind = EventListenerTouchOneByOne::create();
        behind->onTouchBegan = [this](Touch*, Event*) {
            ++throughs;
            // Declining the touch means that its moves and its end do not come here, so a tap that
            // gets through counts once.
            return false;
        };
        director->getEventDispatcher().addEventListenerWithFixedPriority(behind, 10);
    }

    std::string normal, pressed;
    Menu* menu = nullptr;
    MenuItemImage* item = nullptr;
    int taps = 0, throughs = 0;
};

TEST_F(MenuTest, TapsActivateOnlyVisibleEnabledItems) {
    // The item covers x 110 to 210 and y 215 to 265, so (209, 264) is one point inside its corner
    // and (215, 240) is five points outside.
    struct Case {
        const char* what;
        bool enabled, visible, menuEnabled;
        float x, y;
        int taps, throughs;
    } cases[] = {
        {"tap on the item", true, true, true, 160, 240, 1, 0},
        {"tap on its edge", true, true, true, 209, 264, 1, 0},
        {"tap beside it", true, true, true, 215, 240, 0, 1},
        {"disabled item", false, true, true, 160, 240, 0, 1},
        {"hidden item", true, false, true, 160, 240, 0, 1},
        {"disabled menu", true, true, false, 160, 240, 0, 1},
    };
    for (const Case& c : cases) {
        taps = throughs = 0;
        // All three switches are set in each round because the same item and menu serve every
        // case.
        item->setEnabled(c.enabled);
        item->setVisible(c.visible);
        menu->setEnabled(c.menuEnabled);
        tap(c.x, c.y);
        EXPECT_EQ(taps, c.taps) << c.what;
        EXPECT_EQ(throughs, c.throughs) << c.what;
    }
}

TEST_F(MenuTest, HeldStateFollowsTheFingerAndReleaseOffTheItemCancels) {
    down(160, 240);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->getShownImage(), pressed);
    frames(3);
    EXPECT_TRUE(item->isSelected());  // held across frames, as the photo screen polls it
    move(300, 240);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getShownImage(), normal);
    move(170, 245);
    EXPECT_TRUE(item->isSelected());
    up(170, 245);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(taps, 1);

    down(160, 240);
    move(300, 400);
    up(300, 400);
    EXPECT_EQ(taps, 1);  // lifted elsewhere: no tap
    // Disabled while held: letting go does nothing.
    down(160, 240);
    item->setEnabled(false);
    EXPECT_FALSE(item->isSelected());
    up(160, 240);
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuTest, ImagesSwapAtRunTimeAndShowInTheDump) {
    const std::string big = picture("big", 200, 80, {200, 0, 0, 255});
    const std::string grey = picture("grey", 100, 50, {90, 90, 90, 255});
    item->setNormalImage(big);
    item->setSelectedImage(big);
    EXPECT_EQ(item->getContentSize(), (Size{200, 80}));
    item->setDisabledImage(grey);
    item->setEnabled(false);
    EXPECT_EQ(item->getShownImage(), grey);
    const std::string dump = driver::ScenarioDriver::dumpNode(*item);
    EXPECT_NE(dump.find("\"type\":\"MenuItemImage\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"image\":\"" + grey + "\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"enabled\":false"), std::string::npos) << dump;

    item->setEnabled(true);
    frames(1);
    EXPECT_EQ(pixels().at(160, 240), (Color4B{200, 0, 0, 255}));
    item->setColor({127, 255, 0});  // a tint reaches the picture
    frames(1);
    const Color4B tinted = pixels().at(160, 240);
    // Each channel is multiplied by the tint over 255: 200 * 127 / 255 is 99 in integers, and the
    // tolerance of 1 allows for rounding.
    EXPECT_NEAR(tinted.r, 200 * 127 / 255, 1);
    EXPECT_EQ(tinted.g, 0);
    // The bigger picture is hit over its whole size.
    tap(255, 275);
    // At 200 x 80 the item spans x 60 to 260 and y 200 to 280, so (255, 275) hits it but would
    // have missed the old 100 x 50 box.
    EXPECT_EQ(taps, 1);
}

TEST_F(MenuTest, AlignsItemsVerticallyWithPadding) {
    auto column = Menu::create();
    for (int i = 0; i < 3; ++i) column->addChild(MenuItemImage::create(normal, normal));
    // The column is 3 * 50 + 2 * 80 = 310 high, so its top is at 155 and the first centre at 155 -
    // 25 = 130.
    column->alignItemsVerticallyWithPadding(80);
    std::vector<float> ys;
    for (const auto& child : column->getChildren()) ys.push_back(child->getPositionY());
    // Three 50-high items, 80 apart: centres 130 apart around the origin, top first.
    EXPECT_EQ(ys, (std::vector<float>{130, 0, -130}));
}

}  // namespace
}  // namespace ui_test
