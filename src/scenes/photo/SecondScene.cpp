#include "scenes/photo/SecondScene.h"

#include <algorithm>

#include "app/analytics/Analytics.h"
#include "app/bridge/Link.h"
#include "character/CharaManager.h"
#include "character/PhotoView.h"
#include "data/VoiceManager.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/system/Clock.h"
#include "engine/system/Log.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/Navigation.h"
#include "scenes/common/SceneWithLayer.h"
#include "scenes/common/ScreenTimer.h"
#include "scenes/photo/ModalLayer.h"
#include "scenes/photo/ScreenShotName.h"

std::atomic<SecondScene*> SecondScene::shared_{nullptr};

std::unique_ptr<stage::Scene> SecondScene::createScene() {
    return kiraru::scenes::sceneWithLayer<SecondScene>();
}

SecondScene::SecondScene() {
    shared_ = this;
}

SecondScene::~SecondScene() {
    Link2Cpp::setReceiver(nullptr);
    SecondScene* self = this;
    shared_.compare_exchange_strong(self, nullptr);
}

std::unique_ptr<stage::MenuItemImage> SecondScene::control(const std::string& image,
                                                           stage::Vec2 position,
                                                           std::function<void()> action) {
    auto item = stage::MenuItemImage::create(image, image, [action](stage::MenuItem*) {
        if (action) action();
    });
    item->setPosition(position);
    return item;
}

stage::Menu* SecondScene::addControlMenu(int index, std::unique_ptr<stage::MenuItemImage> item) {
    auto menu = stage::Menu::createWithItems(std::move(item));
    menu->setPosition(0, 0);
    return menus[index] = addChild(std::move(menu), kControlZ);
}

bool SecondScene::init() {
    // 1. The screen view.
    reportScreenView("Photo Scene");

    layout = kiraru::scenes::ScreenLayout::measure();
    const float W = layout.w, H = layout.h, ox = layout.ox, oy = layout.oy;
    s = W / 1242;
    const float u = 120 * s;

    // 2. Background: the board, until the user picks a picture of their own.
    auto bg = stage::Sprite::create("img/1001_bg_board.png");
    bg->setPosition(W / 2 + ox, H / 2 + oy);
    bg->setScale(1.0f);
    background = addChild(std::move(bg), 0, kBackgroundTag);

    // 3. The 1-second timer.
    schedule([this](float dt) { timer(dt); }, 1.0f, kiraru::scenes::kScreenTimerKey);

    // 4. The seven controls, each in a menu of its own (u = 120 s).
    addControlMenu(0, control("img/06_back.png", {u, u}, [this] { pushBack(); }));
    addControlMenu(1, control("img/09_file.png", {W - u, u}, [this] { menuGalleryCallback(); }));
    addControlMenu(2, control("img/02_camera.png", {W / 2, u}, [this] { screenShotCallback(); }));
    auto bgRight = control("img/11_rotateBg.png", {W / 2 - 100, u - 5},
                           [this] { adjustRotateBackGroundImage(-90); });
    bgRight->setRotation(-90);
    addControlMenu(3, std::move(bgRight));
    auto bgLeft = control("img/11_rotateBg.png", {W / 2 + 100, u - 5},
                          [this] { adjustRotateBackGroundImage(90); });
    bgLeft->setRotation(90);
    addControlMenu(4, std::move(bgLeft));
    // The turn buttons act while held: rotateSchadule polls them.
    auto right = control("img/10_rotateR.png", {W - u, H - 80}, {});
    right->setScale(s);
    turnRight = right.get();
    addControlMenu(5, std::move(right));
    auto left = control("img/10_rotateL.png", {u, H - 80}, {});
    left->setScale(s);
    turnLeft = left.get();
    addControlMenu(6, std::move(left));

    // 5. The character.
    auto view = PhotoView::createDrawNode();
    view->setAnchorPoint({0.5f, 0.5f});
    photoView = addChild(std::move(view), 1);

    // 6. The flash: white over the whole screen, transparent until a capture.
    auto white = stage::Sprite::create();
    white->setTextureRect({0, 0, W, H});
    white->setColor(stage::Color3B::white());
    white->setPosition(W / 2, H / 2);
    white->setOpacity(0);
    flash = addChild(std::move(white), 0);

    // 7. The held turn buttons, polled every frame.
    schedule([this](float dt) { rotateSchadule(dt); }, kTick, "rotateSchadule");

    // The host's gallery answer reaches the shown photo screen.
    Link2Cpp::setReceiver([](const std::string& path) {
        if (SecondScene* scene = sharedScene()) scene->addImageSprite(path);
    });
    return true;
}

void SecondScene::timer(float) {
    VoiceManager::autoSnoozCanceller();
}

void SecondScene::rotateSchadule(float) {
    if (turnLeft->isSelected()) {
        photoView->updateModelRotate(-1);
    } else if (turnRight->isSelected()) {
        photoView->updateModelRotate(+1);
    }
}

void SecondScene::adjustRotateBackGroundImage(int delta, int) {
    if (delta != 0) {
        int r = static_cast<int>(background->getRotation());
        if (r == 360 && delta > 0) r = 0;
        if (r == 0 && delta < 0) r = 360;
        background->setRotation(static_cast<float>(r + delta));
    }
    const float contentHeight = background->getContentSize().height;
    if (contentHeight > layout.h) background->setScale(layout.h / contentHeight);
}

void SecondScene::setView(bool visible) {
    for (stage::Menu* menu : menus) menu->setVisible(visible);
}

void SecondScene::menuGalleryCallback() {
    Link2Java::C2JavaEvent();
}

void SecondScene::addImageSprite(const std::string& path) {
    stage::logDebug("addImageSprite");
    // Touches nothing of this object: the screen may be leaving while the host calls.
    if (stage::Director* director = stage::Director::getInstance()) {
        director->runOnMainThread([path] {
            if (SecondScene* scene = sharedScene()) scene->showGalleryPicture(path);
        });
    }
}

void SecondScene::showGalleryPicture(const std::string& path) {
    // Only a file the host named by its full path: a relative name would be looked up among
    // the app's own assets.
    if (path.empty() || path.front() != '/') {
        stage::logWarning("photo: not a picture file path: %s", path.c_str());
        return;
    }
    auto& cache = stage::Director::getInstance()->getTextureCache();
    auto texture = cache.addImage(path);
    // Read afresh every time (the file may have changed) and not kept once replaced.
    cache.removeTextureForKey(path);
    if (!texture) return;  // the cache logged why; the background stays as it was
    background->setTexture(std::move(texture));
    adjustRotateBackGroundImage(0);
}

void SecondScene::screenShotCallback() {
    setView(false);
    const std::string name = kiraru::scenes::screenShotFileName(stage::Clock::shared().now());
    stage::Director::getInstance()->captureScreen(
        [this](bool succeeded, const std::string& outputFile) {
            if (!succeeded) {
                setView(true);
                return;
            }
            // A later capture of the same name must be read afresh.
            stage::Director::getInstance()->getTextureCache().removeTextureForKey(outputFile);
            stage::logDebug("%s", outputFile.c_str());
            screenshotPath = outputFile;
            flashUp = 0;
            flashDown = 254;
            schedule([this](float dt) { flashLoop(dt); }, kTick, "flashLoop");
        },
        name);
}

void SecondScene::flashLoop(float dt) {
    stage::logDebug("flashLoop %f", static_cast<double>(dt));
    if (flashUp <= 253) {
        flashUp += 32;
        flash->setOpacity(static_cast<uint8_t>(std::min(flashUp, 255)));
    } else if (flashDown >= 1) {
        flashDown -= 6;
        flash->setOpacity(static_cast<uint8_t>(std::max(flashDown, 0)));
    } else {
        flash->setOpacity(0);
        if (SecondScene* scene = sharedScene())
            scene->addChild(ModalLayer::create(), kPanelZ, ModalLayer::kTag);
        setView(true);
        unschedule("flashLoop");
    }
}

void SecondScene::pushBack() {
    // A build without the home screen keeps the photo screen (and its character) as it is.
    if (!kiraru::scenes::hasScreen(kiraru::scenes::ScreenId::Home)) return;
    photoView->delToucheEvent();
    CharaManager::releaseInstance();
    kiraru::scenes::showScreen(kiraru::scenes::ScreenId::Home, kiraru::scenes::kCrossFade);
}
