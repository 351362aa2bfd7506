#pragma once
// The photo screen: Kiraru posed over a background — the board, or a picture the user picks
// through the host — that turns in quarter turns. One finger moves her, two fingers scale her,
// the two held turn buttons turn her. The camera button hides the controls, captures the
// screen to "ScreenShot<date digits>.png" in the writable folder, flashes white (8 ticks up,
// 43 down) and opens the share panel (ModalLayer).
//
// The most recently created photo screen is reachable process-wide (sharedScene()), for the
// host's gallery answer and for the share panel. The host answers from a thread of its own:
// addImageSprite only queues the work to the main thread and touches nothing of the scene.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/MenuItem.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class Menu;
class MenuItemImage;
class Sprite;
}  // namespace stage

class PhotoView;

class SecondScene : public stage::Layer {
  public:
    static constexpr int kBackgroundTag = 101;
    static constexpr int kControlZ = 2;
    static constexpr int kPanelZ = 200;
    static constexpr float kTick = 0.01666f;

    static std::unique_ptr<stage::Scene> createScene();
    static SecondScene* sharedScene() { return shared_.load(); }

    SecondScene();
    ~SecondScene() override;
    bool init();

    // Any thread: queues putting the picture at `path` in as the background.
    void addImageSprite(const std::string& path);
    // Turns the background by `delta` degrees (within 0 ... 360) and fits it to the screen
    // height.
    void adjustRotateBackGroundImage(int delta, int = 0);
    // Shows or hides the seven control menus.
    void setView(bool visible);

    void screenShotCallback();
    void flashLoop(float dt);
    void rotateSchadule(float dt);
    void menuGalleryCallback();
    void pushBack();
    void timer(float dt);

    const std::string& getScreenshotPath() const { return screenshotPath; }
    int getFlashUp() const { return flashUp; }
    int getFlashDown() const { return flashDown; }
    stage::Sprite* getBackground() const { return background; }
    stage::Sprite* getFlash() const { return flash; }
    const char* typeName() const override { return "SecondScene"; }

  private:
    // Main thread: the queued half of addImageSprite.
    void showGalleryPicture(const std::string& path);
    static std::unique_ptr<stage::MenuItemImage> control(const std::string& image,
                                                         stage::Vec2 position,
                                                         std::function<void()> action);
    stage::Menu* addControlMenu(int index, std::unique_ptr<stage::MenuItemImage> item);

    static std::atomic<SecondScene*> shared_;

    kiraru::scenes::ScreenLayout layout;
    float s = 0;
    stage::Sprite* background = nullptr;
    PhotoView* photoView = nullptr;
    stage::Sprite* flash = nullptr;
    stage::Menu* menus[7] = {};
    stage::MenuItemImage* turnRight = nullptr;
    stage::MenuItemImage* turnLeft = nullptr;
    std::string screenshotPath;
    int flashUp = 0;
    int flashDown = 0;
};
