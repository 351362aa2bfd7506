#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Label.h"

namespace ui_test {
namespace {

using LabelTest = UiTest;

constexpr const char* kFont = "fonts/JKG-M_3.ttf";

TEST_F(LabelTest, SizeFollowsLinesWrappingSpacingAndOutline) {
    auto one = Label::createWithTTF("Kiraru", kFont, 40);
    auto two = Label::createWithTTF("Kiraru\nKiraru", kFont, 40);
    const Size s1 = one->getContentSize(), s2 = two->getContentSize();
    EXPECT_GT(s1.width, 60);
    EXPECT_NEAR(s2.width, s1.width, 0.5);
    EXPECT_NEAR(s2.height, 2 * s1.height, 1);

    // Letter spacing widens by one gap between each pair of neighbouring characters.
    one->setAdditionalKerning(10);
    EXPECT_NEAR(one->getContentSize().width, s1.width + 5 * 10, 0.5);
    // The outline pads the box on every side.
    one->setAdditionalKerning(0);
    one->enableOutline({89, 42, 30, 255}, 6);
    EXPECT_NEAR(one->getContentSize().width, s1.width + 12, 0.5);
    EXPECT_NEAR(one->getContentSize().height, s1.height + 12, 0.5);

    // Japanese wraps between characters at the maximum width; lines never pass it.
    const std::string text = "ながいぶんしょうは さいだいのはばでおりかえします";
    auto single = Label::createWithTTF(text, kFont, 30);
    auto wrapped = Label::createWithTTF(text, kFont, 30, 200);
    EXPECT_GT(single->getContentSize().width, 400);
    EXPECT_LE(wrapped->getContentSize().width, 200.5);
    EXPECT_GE(wrapped->getContentSize().height, 3 * single->getContentSize().height - 1);
    EXPECT_EQ(wrapped->getString(), text);
}

TEST_F(LabelTest, AnchorPlacesTheTextBox) {
    auto label = Label::createWithTTF("あいう", kFont, 30);
    label->setPosition(100, 200);
    label->setAnchorPoint({0, 0.5f});  // middle-left, as list rows use
    const Rect box = label->getBoundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 100);
    EXPECT_NEAR(box.minY() + box.size.height / 2, 200, 0.01);
    label->setAnchorPoint({1, 0.5f});  // middle-right
    EXPECT_NEAR(label->getBoundingBox().maxX(), 100, 0.01);
}

TEST_F(LabelTest, DrawsTextOutlineAndShadowInTheirColours) {
    root->addChild(LayerColor::create({0, 0, 0, 255}), -1);
    auto label = Label::createWithTTF("たっぷ", kFont, 60);
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({255, 0, 0, 255}, 6);
    label->enableShadow({0, 0, 255, 255}, {8, -8});
    label->setPosition(160, 240);
    Label* l = root->addChild(std::move(label));
    frames(1);
    const Rect box = l->getBoundingBox();
    const Pixels px = pixels();
    const int x0 = static_cast<int>(box.minX()), x1 = static_cast<int>(box.maxX());
    const int y0 = static_cast<int>(box.minY()), y1 = static_cast<int>(box.maxY());
    EXPECT_GT(px.count(x0, y0, x1, y1, {255, 255, 255, 255}), 200);
    EXPECT_GT(px.count(x0, y0, x1, y1, {255, 0, 0, 255}), 200);
    // The shadow reaches out right of and below the text box, and nowhere left of or above it.
    EXPECT_GT(px.count(x0, y0 - 8, x1 + 8, y1, {0, 0, 255, 255}), 200);
    EXPECT_EQ(px.count(0, y1 + 1, 320, 480, {0, 0, 255, 255}), 0);
    EXPECT_EQ(px.count(0, 0, x0 - 1, 480, {0, 0, 255, 255}), 0);
    // setColor tints the whole label: white text drawn through a green tint turns green.
    l->setColor({0, 255, 0});
    frames(1);
    EXPECT_EQ(pixels().count(x0, y0, x1, y1, {255, 255, 255, 255}), 0);
    EXPECT_GT(pixels().count(x0, y0, x1, y1, {0, 255, 0, 255}), 200);
}

TEST_F(LabelTest, JapaneseDrawsInEveryScreenFontWithoutMissingGlyphs) {
    const std::string text = "たっぷすたーと！バージョン漢字「」〜１２";
    for (const char* font : {"fonts/JKG-M_3.ttf", "fonts/Changa-Medium.ttf", "fonts/MMCedar.ttf",
                             "fonts/hiraginoMaru5ProW4.otf", "fonts/not-shipped.ttf"}) {
        auto label = Label::createWithTTF(text, font, 30);
        EXPECT_EQ(label->getMissingGlyphCount(), 0) << font;
        EXPECT_GT(label->getContentSize().width, 300) << font;
    }
    // The count does catch characters no font has (a private-use code point).
    auto odd = Label::createWithTTF("あ\xf4\x8f\xbf\xbd", kFont, 30);
    EXPECT_EQ(odd->getMissingGlyphCount(), 1);
}

TEST_F(LabelTest, RendersOnlyOnChangeAndSurvivesAContextLoss) {
    root->addChild(LayerColor::create({0, 0, 0, 255}), -1);
    Label* l = root->addChild(Label::createWithTTF("12:34", kFont, 60));
    l->setPosition(160, 240);
    l->enableOutline({255, 255, 255, 255}, 4);
    frames(3);
    EXPECT_EQ(l->renderCount(), 1);
    l->setString("12:34");       // same text, as a clock tick re-sets it
    l->setAdditionalKerning(0);  // same style
    frames(2);
    EXPECT_EQ(l->renderCount(), 1);
    l->setString("12:35");
    frames(1);
    EXPECT_EQ(l->renderCount(), 2);
    l->setTextColor({255, 60, 65, 255});  // colour changes no size but needs a new bitmap
    frames(1);
    EXPECT_EQ(l->renderCount(), 3);

    const Rect box = l->getBoundingBox();
    auto lit = [&] {
        return pixels().count(static_cast<int>(box.minX()), static_cast<int>(box.minY()),
                              static_cast<int>(box.maxX()), static_cast<int>(box.maxY()),
                              {255, 60, 65, 255});
    };
    const int before = lit();
    ASSERT_GT(before, 100);
    bool heard = false;
    director->getEventDispatcher().addCustomEventListener(Director::kEventRendererRecreated,
                                                          [&](EventCustom*) { heard = true; });
    ASSERT_TRUE(director->recreateRenderer());
    EXPECT_TRUE(heard);
    frames(1);
    EXPECT_EQ(lit(), before);        // the texture came back with its pixels
    EXPECT_EQ(l->renderCount(), 3);  // without rendering the text again
}

}  // namespace
}  // namespace ui_test
