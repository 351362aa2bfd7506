#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/driver/ScenarioDriver.h"
#include "engine/system/Clock.h"
#include "engine/ui/EditBox.h"

namespace ui_test {
namespace {

class EditBoxTest : public UiTest {
  protected:
    // A 200 x 40 box centred at (160, 240), at most 20 characters, as the schedule message.
    void SetUp() override {
        UiTest::SetUp();
        auto made = EditBox::create({200, 40}, picture("field", 52, 14));
        made->setPosition(160, 240);
        made->setMaxLength(20);
        made->setPlaceHolder("20もじまでにゅうりょくできます。");
        made->setReturnCallback([this](EditBox*) { ++returns; });
        box = root->addChild(std::move(made));
    }
    EditBox* box = nullptr;
    int returns = 0;
};

TEST_F(EditBoxTest, TapFocusesAndATapElsewhereLetsGo) {
    EXPECT_FALSE(box->isFocused());
    tap(100, 250);
    EXPECT_TRUE(box->isFocused());
    EXPECT_EQ(director->getTextInputTarget(), box);
    tap(160, 100);
    EXPECT_FALSE(box->isFocused());
    EXPECT_EQ(director->getTextInputTarget(), nullptr);
    // Leaving the scene lets go too, so typed text never reaches a dead box.
    tap(160, 240);
    box->removeFromParent();
    EXPECT_EQ(director->getTextInputTarget(), nullptr);
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    struct Case {
        const char* what;
        std::string typed, kept;
    } cases[] = {
        {"ascii", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"kana (3 bytes each)", "はいしゃのよやくはらいしゅうのかようびのごごさんじです",
         "はいしゃのよやくはらいしゅうのかようびの"},
        {"emoji (4 bytes each)", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"},
        {"line feed and tab dropped", "a\nb\tc", "abc"},
        {"fits exactly", "12345678901234567890", "12345678901234567890"},
    };
    for (const Case& c : cases) {
        box->setText("");
        box->insertText(c.typed);
        EXPECT_EQ(box->getText(), c.kept) << c.what;
        EXPECT_EQ(EditBox::countCharacters(box->getText()), EditBox::countCharacters(c.kept));
    }
    // Typing on at the limit adds nothing; Backspace removes one whole character.
    box->setText("あいう");
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "あい");
    box->setText("12345678901234567890");
    box->insertText("x");
    EXPECT_EQ(box->getText(), "12345678901234567890");
}

TEST_F(EditBoxTest, InputMethodCompositionIsShownThenCommitted) {
    tap(160, 240);
    box->setComposition("はいしゃ");
    EXPECT_EQ(box->getText(), "");
    EXPECT_EQ(box->getComposition(), "はいしゃ");
    // While composing, Backspace and Return belong to the input method.
    box->deleteBackward();
    box->insertReturn();
    EXPECT_EQ(box->getComposition(), "はいしゃ");
    EXPECT_TRUE(box->isFocused());
    EXPECT_EQ(returns, 0);
    // The commit arrives as text and replaces the composition.
    box->insertText("歯医者");
    EXPECT_EQ(box->getText(), "歯医者");
    EXPECT_EQ(box->getComposition(), "");
    // A commit that would pass the limit is cut to whole characters.
    box->setText("1234567890123456789");
    box->setComposition("きらる");
    box->insertText("キラル");
    EXPECT_EQ(box->getText(), "1234567890123456789キ");
    // Letting go abandons an unfinished composition.
    box->setComposition("あ");
    box->closeKeyboard();
    EXPECT_EQ(box->getComposition(), "");
}

TEST_F(EditBoxTest, ReturnEndsEditingAndTheDriverTypesIntoTheFocusedBox) {
    Clock clock;
    driver::ScenarioDriver driver(*context, *director, clock, nullptr, nullptr);
    EXPECT_EQ(driver.execute("text nobody"), R"({"ok":false,"error":"no focused edit box"})");
    tap(160, 240);
    EXPECT_EQ(driver.execute("text あしたは 7じ"), R"({"ok":true})");
    EXPECT_EQ(driver.execute("key BACKSPACE"), R"({"ok":true})");
    EXPECT_EQ(box->getText(), "あしたは 7");
    const std::string dump = driver::ScenarioDriver::dumpNode(*box);
    EXPECT_NE(dump.find("\"text\":\"あしたは 7\""), std::string::npos) << dump;
    EXPECT_EQ(driver.execute("key RETURN"), R"({"ok":true})");
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(box->isFocused());
    EXPECT_EQ(box->getText(), "あしたは 7");  // the screen reads it on save
}

}  // namespace
}  // namespace ui_test
