/*
 * Builds the share panel and carries its button taps through to a result. init lays out everything
 * at once, with the error text and back button hidden, so a failure only has to switch visibility.
 * The four share buttons funnel into share, which takes the picture's path from the running photo
 * screen and hands it to the host. Success schedules the panel's removal; refusal calls
 * createErrorMessage, and the back button then schedules the same removal.
 */
#include "scenes/photo/ModalLayer.h"

#include "app/bridge/Link.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/system/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/LabelStyle.h"
#include "scenes/photo/SecondScene.h"

using kiraru::scenes::kBrown;
using kiraru::scenes::kWhite;
using kiraru::scenes::makeLabel;

namespace {

// The photo screen the share buttons take their picture from: the running scene's first
// child.
SecondScene* runningPhotoScreen() {
    // Gives null when no scene runs, the scene has no children, or the first child is of another
    // type; share then sends an empty path.
    stage::Scene* scene = stage::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<SecondScene*>(scene->getChildren().front().get());
}

// Removes the shared photo screen's panel at the start of the next frame, outside the touch
// that asked for it.
void removePanelLater() {
    // The lambda captures nothing and looks the screen up again when it runs, so a photo screen
    // destroyed in the meantime just means no work.
    stage::Director::getInstance()->runOnMainThread([] {
        if (SecondScene* scene = SecondScene::sharedScene())
            scene->removeChildByTag(ModalLayer::kTag);
    });
}

}  // namespace

std::unique_ptr<ModalLayer> ModalLayer::create() {
    auto layer = std::make_unique<ModalLayer>();
    layer->init();
    return layer;
}

// The menu owns the button; the returned pointer only borrows it. The callback holds this panel's
// address, so the button must not outlive the panel. Reads s, which init has to set first.
stage::MenuItemImage* ModalLayer::addButton(stage::Menu& menu, const std::string& text,
                                            void (ModalLayer::*action)()) {
    auto button =
        stage::MenuItemImage::create("img/100_button.png", "img/100_button.png",
                                     [this, action](stage::MenuItem*) { (this->*action)(); });
    button->setScale(s);
    auto label =
        makeLabel(text, {.size = 100, .color = kWhite, .outline = {kBrown, 6}, .scale = s});
    const stage::Size size = button->getContentSize();
    label->setPosition(size.width / 2, size.height / 2);
    button->addChild(std::move(label), 5);
    return menu.addChild(std::move(button));
}

bool ModalLayer::init() {
    layout = kiraru::scenes::ScreenLayout::measure();
    const float W = layout.w, H = layout.h;
    // Scale against a 1242-wide design: a 621-wide screen gives 0.5. Set before the first
    // addButton call.
    s = W / 1242;

    // 1. Dimming over the whole screen.
    auto dimming = stage::Sprite::create();
    // The sprite has no image, so this rectangle gives it its size.
    dimming->setTextureRect({0, 0, W, H});
    dimming->setColor({166, 166, 166});
    dimming->setPosition(W / 2, H / 2);
    dimming->setOpacity(70);
    addChild(std::move(dimming));

    // 2. The board.
    auto boardSprite = stage::Sprite::create("img/1001_bg_board.png");
    boardSprite->setPosition(W / 2, H / 2);
    boardSprite->setScale(s);
    boardSprite->setOpacity(220);
    board = addChild(std::move(boardSprite));

    // 3, 4. The four share buttons, stacked 80 apart around the screen's middle.
    auto menu = stage::Menu::create();
    shareButtons[0] = addButton(*menu, "twitterに投稿", &ModalLayer::pushMenu01);
    shareButtons[1] = addButton(*menu, "Facebookに投稿", &ModalLayer::pushMenu02);
    shareButtons[2] = addButton(*menu, "LINEに投稿", &ModalLayer::pushMenu03);
    shareButtons[3] = addButton(*menu, "投稿しない", &ModalLayer::pushMenu04);
    menu->setPosition(W / 2, H / 2);
    menu->alignItemsVerticallyWithPadding(80);
    shareMenu = addChild(std::move(menu), 100);

    // 5. Nothing under the panel reacts while it is open.
    listener = stage::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](stage::Touch*, stage::Event*) { return true; };
    stage::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(
        listener, this);

    // 6. The error text, shown when a hand-over fails.
    auto error = makeLabel(kErrorText, {.size = 27, .color = kWhite, .outline = {kBrown, 2}});
    error->setPosition(W / 2, H / 2);
    error->setVisible(false);
    errorLabel = addChild(std::move(error), 9000);

    // 7. Its back button.
    auto back = stage::Menu::create();
    // The returned pointer is dropped because backMenu is enough to show or hide this lone button.
    addButton(*back, "もどる", &ModalLayer::pushMenu05);
    back->setVisible(false);
    back->setPosition(W / 2, H * 0.25f);
    back->alignItemsVerticallyWithPadding(80);
    backMenu = addChild(std::move(back), 101);
    return true;
}

// The kind string tells the host which button was tapped. The panel stays open on failure, so its
// error text can appear.
void ModalLayer::share(const char* logLine, const char* kind) {
    stage::logDebug("%s", logLine);
    SecondScene* photo = runningPhotoScreen();
    const std::string path = photo ? photo->getScreenshotPath() : std::string();
    stage::logDebug("%s", path.c_str());
    if (Link3Java::post(kShareText, kind, path)) {
        removePanelLater();
    } else {
        createErrorMessage();
    }
}

void ModalLayer::pushMenu01() {
    share("Twitter!", "tw");
}

void ModalLayer::pushMenu02() {
    share("Facebook!", "fb");
}

void ModalLayer::pushMenu03() {
    share("LINE!", "ln");
}

// Declining to post also goes through the host, with kind "no", so a refusal here shows the error
// text too.
void ModalLayer::pushMenu04() {
    share("投稿しない!", "no");
}

// Hides the share buttons one by one while their menu stays visible; the dimming and the touch
// listener stay in place as well.
void ModalLayer::createErrorMessage() {
    stage::logDebug("投稿に失敗");
    board->setVisible(false);
    for (stage::MenuItemImage* button : shareButtons) button->setVisible(false);
    errorLabel->setVisible(true);
    backMenu->setVisible(true);
}

void ModalLayer::pushMenu05() {
    removePanelLater();
}

void ModalLayer::menuCloseCallback() {
    removePanelLater();
}
