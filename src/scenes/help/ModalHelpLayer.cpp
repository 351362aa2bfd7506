#include "scenes/help/ModalHelpLayer.h"

#include "app/analytics/Analytics.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"

using kiraru::scenes::kWhite;
using kiraru::scenes::makeLabel;

std::unique_ptr<ModalHelpLayer> ModalHelpLayer::create() {
    auto layer = std::make_unique<ModalHelpLayer>();
    layer->init();
    return layer;
}

const char* ModalHelpLayer::helpPicture(int type) {
    switch (type) {
        case 1:
            return "img/help_img_alarm2_alarm.png";
        case 2:
            return "img/help_img_alarm2_schedule.png";
        case 3:
            return "img/help_img_shop1.png";
        default:
            return "img/help_img_voice_white.png";
    }
}

bool ModalHelpLayer::init() {
    // A name of its own: reporting the fortune panel's would count help as fortune views.
    reportScreenView(kScreenName);
    auto* settings = stage::SettingsStore::current();
    // A new panel is not at rest yet: a gate left open by a panel that was still up when its
    // screen was left must not let this one close during its slide.
    if (settings) settings->setBool("f_modal_button_enable", false);

    const auto layout = kiraru::scenes::ScreenLayout::measure();
    const float w = layout.w, h = layout.h;

    // 1/60 s dimming fade.
    schedule([this](float) { dimmingTick(); }, 1.0f / 60.0f, "dimming");

    // Scaled 3 wide and 6 high: it covers the screen all through the slide.
    auto dimmer = stage::LayerColor::create({0, 0, 0, 0});
    dimmer->setScale(3, 6);
    dimmer_ = addChild(std::move(dimmer), 0, kDimmerTag);

    auto board = stage::Sprite::create("img/help_modal.png");
    board->setPosition(w / 2, h / 2);
    board->setScale(0.51f);
    const stage::Vec2 boardAt = board->getPosition();
    addChild(std::move(board), 0);

    auto title = makeLabel(
        "せつめい",
        {.font = "fonts/hiraginoMaru5ProW4.otf", .size = 60, .color = kWhite, .scale = 0.51f});
    title->setPosition(boardAt.x, boardAt.y + 445);
    addChild(std::move(title), 200);

    const int type = settings ? settings->getInt("modal_help_type", 0) : 0;
    auto picture = stage::Sprite::create(helpPicture(type));
    picture->setPosition(w / 2 + 2, h / 2 - 10);
    picture->setScale(0.51f);
    addChild(std::move(picture), 100);

    auto close =
        stage::MenuItemImage::create("img/fortune_btn_close.png", "img/fortune_btn_close.png",
                                     [this](stage::MenuItem*) { menuCloseCallback(); });
    close->setScale(0.612f);
    auto menu = stage::Menu::createWithItems(std::move(close));
    menu->setPosition(boardAt.x, boardAt.y - 430);
    addChild(std::move(menu), 150);

    // Every touch stops here while the panel is up (the close button's menu, in front, sees
    // its touches first).
    auto swallow = stage::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](stage::Touch*, stage::Event*) { return true; };
    stage::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
        swallow, this);
    return true;
}

void ModalHelpLayer::dimmingTick() {
    const int opacity = dimmer_->getOpacity();
    if (opacity > 125) return;
    dimmer_->setOpacity(static_cast<uint8_t>((opacity + 20) % 256));
}

void ModalHelpLayer::menuCloseCallback() {
    if (!kiraru::scenes::takePanelCloseGate()) return;
    removeFromParent();
}
