#pragma once
// The title screen: imports the voice list in its first 0.1 s tick while the prompt pulses,
// then lets a tap on the picture start the home screen.

#include <memory>

#include "engine/core/Scene.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class Label;
class MenuItemImage;
}  // namespace stage

class SplashScene : public stage::Layer {
  public:
    static std::unique_ptr<stage::Scene> createScene();

    // The three rights-notice lines under the title (the first has tag 1, the second tag 2).
    static constexpr const char* kNotice[3] = {
        "© 2026 Kiraru Alarm developers",
        "Art, voices, sounds: CC BY 4.0",
        "Fonts: M+, Motoya L, Noto CJK (free licences)",
    };

    bool init();

  private:
    void importTick();
    void promptTick();
    void startCallback();
    void playTitleCall();

    kiraru::scenes::ScreenLayout layout_;
    stage::MenuItemImage* startButton_ = nullptr;
    stage::Label* prompt_ = nullptr;
    int opacity_ = 255;
    int opacityStep_ = 5;
    bool fadingIn_ = false;
    bool ready_ = false;
    bool importStarted_ = false;
};
