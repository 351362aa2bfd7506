#pragma once
// The costume screen: the character's costumes as thumbnails on a shop board, a marker on the
// one she wears, and on a tap the detail panel (ModalCostumeLayer) sliding up with the large
// picture and "きがえる！". Every costume is available; there is nothing to buy. The home
// screen has released the character before it opens this screen, so none is drawn here.

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "scenes/common/PanelSlide.h"
#include "scenes/common/ScreenLayout.h"

namespace stage {
class MenuItem;
class MenuItemImage;
}  // namespace stage

class CostumeScene : public stage::Layer {
  public:
    static constexpr int kBackgroundTag = 101;
    static constexpr int kMarkerTag = 9999;
    static constexpr int kSlotCount = 4;  // Kiraru's two costumes and two placeholders

    static std::unique_ptr<stage::Scene> createScene();

    bool init();

  private:
    void createModalCostumeCallback(stage::MenuItem* sender);
    void createModalHelpCallback();
    void pushBack();
    void mainLoop();
    void reViewScreen();

    kiraru::scenes::ScreenLayout layout_;
    float sx_ = 0, sy_ = 0;
    float hb_ = 0;  // the shop background's height x sy
    std::array<stage::MenuItemImage*, kSlotCount> slots_{};
    kiraru::scenes::PanelSlide slide_;
};
