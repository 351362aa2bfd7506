#pragma once
// The share panel over the photo screen after a capture: four buttons hand the picture to the
// host (Twitter, Facebook, LINE, or keep it without posting). A hand-over the host refuses
// swaps the buttons for an error text and a back button. The panel swallows every touch while
// it is open; it is removed on the main thread's next frame, never from inside its own button.

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class EventListenerTouchOneByOne;
class Label;
class Menu;
class MenuItemImage;
class Sprite;
}  // namespace stage

class ModalLayer : public stage::Layer {
  public:
    static constexpr int kTag = 200;
    static constexpr const char* kShareText = "キラルといっしょに";
    static constexpr const char* kErrorText =
        "投稿に失敗しました。\nSNSアプリがインストールされているか\n確認してください。";

    static std::unique_ptr<ModalLayer> create();
    bool init();

    void pushMenu01();
    void pushMenu02();
    void pushMenu03();
    void pushMenu04();
    void pushMenu05();
    void createErrorMessage();
    void menuCloseCallback();

    const char* typeName() const override { return "ModalLayer"; }

  private:
    void share(const char* logLine, const char* kind);
    stage::MenuItemImage* addButton(stage::Menu& menu, const std::string& text,
                                    void (ModalLayer::*action)());

    kiraru::scenes::ScreenLayout layout;
    float s = 0;
    stage::Sprite* board = nullptr;
    stage::Menu* shareMenu = nullptr;
    stage::MenuItemImage* shareButtons[4] = {};
    stage::Label* errorLabel = nullptr;
    stage::Menu* backMenu = nullptr;
    std::shared_ptr<stage::EventListenerTouchOneByOne> listener;
};
