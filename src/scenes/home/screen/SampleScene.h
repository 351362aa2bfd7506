#pragma once
// The home screen: Kiraru in front of the savanna, the clock and date, her HP, level and EXP,
// up to ten food buns with their spoil countdowns, and the buttons to the other screens. It
// runs the care rules (CareModel) every frame, turns taps on buns into feedings, shows the
// sparkle, level-up and bonus animations the rules set off, and opens the daily fortune.

#include <array>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"
#include "scenes/home/CareListener.h"
#include "scenes/home/CareModel.h"
#include "scenes/home/screen/BannerAnimation.h"

namespace stage {
class Label;
class Menu;
class MenuItem;
class MenuItemImage;
class Sprite;
}  // namespace stage

class CharaView;

class SampleScene : public stage::Layer, public CareListener {
  public:
    static constexpr int kSlots = CareModel::kSlotCount;
    static constexpr int kBottomButtons = 5;

    // The layout values, computed once from the visible area.
    struct Layout {
        kiraru::scenes::ScreenLayout screen;
        float r = 0, rh = 0;  // w / 1242, h / 2208
        float top = 0;        // h - 120 r
        float xb = 0;         // left base of the food grid: w - 120 r - 900 r
        float bottomY = 0;    // 145 r
        stage::Vec2 clock;    // (0.72 w, 350 r)

        static Layout measure();
        float mkX(int k) const;  // slot k = 1..10
        float mkY(int k) const;
        float bottomX(int i) const;  // button i = 0..4
    };

    SampleScene();
    ~SampleScene() override;
    static std::unique_ptr<stage::Scene> createScene();

    bool init();

    // HP, EXP and level labels and the food slots.
    void reViewScreen();

    // CareListener: what the care rules set off on this screen.
    void refreshLabels() override { reViewScreen(); }
    void playPartC(int strength) override;
    void startLevelUp() override;
    void startBonus() override { bonus_.raise(); }

  private:
    void buildNodes();
    void clockTick();
    void mainLoop();
    void showMokotiNum();
    void updateExpMeter();
    void useMokotiCallback(int slot);
    void itemVisibleCallback();
    void createModalFortuneTellingCallback();
    void leaveTo(stage::MenuItem* button, kiraru::scenes::ScreenId target);
    // The character view (added last, z 0) and what leaving does to it: its touch listener
    // removed, the character manager released.
    void addCharaView();
    void releaseCharaView();

    Layout layout_;
    CareModel care_;
    bool built_ = false;
    bool itemsVisible_ = true;

    stage::Sprite* hunger_ = nullptr;
    stage::Sprite* levelPlate_ = nullptr;
    stage::Sprite* expMeter_ = nullptr;
    stage::Label* hpLabel_ = nullptr;
    stage::Label* levelLabel_ = nullptr;
    stage::Label* expLabel_ = nullptr;
    std::array<stage::Menu*, kSlots> slotMenus_{};
    std::array<stage::MenuItemImage*, kSlots> slotItems_{};
    std::array<stage::Label*, kSlots> countdowns_{};

    stage::Label* date_ = nullptr;
    // Hour tens, hour ones, colon, minute tens, minute ones, small colon, second tens and ones.
    enum ClockPart { kHour10, kHour1, kColon, kMin10, kMin1, kSmallColon, kSec10, kSec1, kParts };
    std::array<stage::Label*, kParts> clock_{};

    stage::Sprite* levelUpBanner_ = nullptr;
    stage::Sprite* bonusBanner_ = nullptr;
    kiraru::scenes::BannerAnimation levelUp_;
    kiraru::scenes::BannerAnimation bonus_;
    int expHold_ = 0;  // meter updates still shown full after a level-up

    stage::MenuItemImage* toggle_ = nullptr;
    std::array<stage::Menu*, kBottomButtons> bottomMenus_{};
    std::array<stage::MenuItemImage*, kBottomButtons> bottomItems_{};

    CharaView* charaView_ = nullptr;
    kiraru::scenes::PanelSlide fortuneSlide_;
};
