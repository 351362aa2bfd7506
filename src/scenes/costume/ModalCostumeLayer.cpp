/*
 * Builds a modal panel for putting on the costume saved under "shop_button_id". init() takes the
 * scale, centre and size from the screen and the panel picture, and the later placements are
 * computed from them, so the panel has to be measured before its parts are placed. The saved id is
 * read once to choose what shows and again on confirmation to dress the character. Confirming
 * leaves for the home screen, while closing only detaches the layer.
 */
#include "scenes/costume/ModalCostumeLayer.h"

#include "app/analytics/Analytics.h"
#include "character/CharaManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"

using kiraru::scenes::makeLabel;
using kiraru::scenes::Shadow;

namespace {

// Name and picture per "shop_button_id".
struct Costume {
    const char* name;
    const char* picture;
};
// Ids start at 1, so id 1 is row 0 and id 2 is row 1. init() takes the count from the array, so an
// appended row gets the next id without another change; a row inserted in the middle would shift
// the ids already saved.
constexpr Costume kCostumes[] = {
    {"キラルいつもの衣装", "img/clothes_kiraru_01.png"},
    {"キラル冬衣装", "img/clothes_kiraru_02.png"},
};

int shopButtonId() {
    auto* s = stage::SettingsStore::current();
    return s ? s->getInt("shop_button_id", 1) : 1;
}

}  // namespace

std::unique_ptr<ModalCostumeLayer> ModalCostumeLayer::create() {
    auto layer = std::make_unique<ModalCostumeLayer>();
    layer->init();
    return layer;
}

bool ModalCostumeLayer::init() {
    reportScreenView("Modal_Costume Layer");
    schedule([this](float) { animationLoop(); }, 0.01666f, "animationLoop");

    const auto layout = kiraru::scenes::ScreenLayout::measure();
    const float W = layout.w, H = layout.h;
    s_ = layout.r;  // W / 1242

    // dimming layer, 3 x 6 so that it covers the screen during the slide
    auto dim = stage::LayerColor::create({0, 0, 0, 0});
    dim->setScale(3, 6);
    dim_ = addChild(std::move(dim), 0, kDimTag);

    // panel
    auto panel = stage::Sprite::create("img/shop_modal_bga.png");
    panel->setPosition(W / 2, H / 2);
    panel->setScale(s_);
    w_ = panel->getContentSize().width * s_;
    // The parts are placed by fractions of this height, so they keep their places on the panel at
    // any scale: with h_ = 1000 the name sits 430 above the centre, the change button 320 below it
    // and the close button 410 below.
    h_ = panel->getContentSize().height * s_;
    px_ = panel->getPositionX();
    py_ = panel->getPositionY();
    addChild(std::move(panel), 0);

    // names and pictures of every costume, hidden; then the chosen one's shown
    const int chosen = shopButtonId();
    auto pictures = stage::Menu::create();
    pictures->setPosition(0, 0);
    // An id that matches no row, such as 3, leaves all names and pictures hidden; the buttons are
    // still built.
    for (int id = 1; id <= static_cast<int>(std::size(kCostumes)); ++id) {
        const Costume& c = kCostumes[id - 1];
        auto name = makeLabel(c.name, {.size = 50, .scale = s_});
        name->setPosition(px_, py_ + 0.43f * h_);
        name->setVisible(id == chosen);
        addChild(std::move(name), 200);
        auto picture = stage::MenuItemImage::create(c.picture, c.picture);
        picture->setPosition(px_, py_ + 0.07f * h_);
        picture->setScale(s_);
        picture->setVisible(id == chosen);
        pictures->addChild(std::move(picture));
    }
    addChild(std::move(pictures), 1);

    // change button and its label
    auto change = stage::MenuItemImage::create("img/101_button.png", "img/101_button.png",
                                               [this](stage::MenuItem*) { setClothesCallback(); });
    change->setPosition(px_, py_ - 0.32f * h_);
    change->setScale(s_ * 0.7f);
    // The next line moves the item into the menu, so the raw pointer has to be taken first. It is
    // good only while the menu keeps the item.
    change_ = change.get();
    auto changeMenu = stage::Menu::createWithItems(std::move(change));
    changeMenu->setPosition(0, 0);
    addChild(std::move(changeMenu), 1);
    auto changeLabel = makeLabel("きがえる！", {.size = 50, .shadow = Shadow{}, .scale = s_});
    changeLabel->setPosition(px_, py_ - 0.32f * h_);
    addChild(std::move(changeLabel), 200);

    // close button; its menu sits where the button shows
    auto close =
        stage::MenuItemImage::create("img/fortune_btn_close.png", "img/fortune_btn_close.png",
                                     [this](stage::MenuItem*) { menuCloseCallback(); });
    close->setScale(s_ * 1.2f);
    close_ = close.get();
    auto closeMenu = stage::Menu::createWithItems(std::move(close));
    closeMenu->setPosition(px_, py_ - 0.41f * h_);
    addChild(std::move(closeMenu), 150);

    // Nothing behind the panel reacts while it is up.
    auto swallow = stage::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](stage::Touch*, stage::Event*) { return true; };
    if (auto* d = stage::Director::getInstance()) {
        d->getEventDispatcher().addEventListenerWithSceneGraphPriority(swallow, this);
    }
    return true;
}

// Steps the opacity 0, 20, 40 and so on to 140: 120 still passes the test and gets the last step.
// The largest possible sum, 125 + 20 = 145, fits a uint8_t. dim_ is used unchecked, so init() must
// have set it before the first tick.
void ModalCostumeLayer::animationLoop() {
    if (dim_->getOpacity() <= 125) dim_->setOpacity(static_cast<uint8_t>(dim_->getOpacity() + 20));
}

void ModalCostumeLayer::setClothesCallback() {
    // Both buttons are disabled first, so a second tap during the cross-fade can neither start
    // another change of screen nor remove the layer.
    change_->setEnabled(false);
    close_->setEnabled(false);
    if (auto* audio = stage::AudioOutput::current()) {
        audio->setEffectsVolume(1.0f);
        audio->playEffect("se/set.mp3");
        audio->stopVoice();
    }
    CharaManager::getInstance()->setClothes(shopButtonId());
    kiraru::scenes::showScreen(kiraru::scenes::ScreenId::Home, kiraru::scenes::kCrossFade);
}

void ModalCostumeLayer::menuCloseCallback() {
    if (!kiraru::scenes::takePanelCloseGate()) return;  // still sliding
    // Removal can end this layer's life, so no member may be touched after it.
    removeFromParent();
}
