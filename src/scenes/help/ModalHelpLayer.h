#pragma once
// The help panel: one help picture chosen by `modal_help_type` on a board, over a layer that
// dims the screen, with a close button.
//
// The opening screen creates it, adds it at z 1100 and slides it in with a PanelSlide
// (scenes/common), which writes `f_modal_button_enable` when the panel comes to rest; the close
// button does nothing until then. While the panel is up it swallows every touch, so nothing
// beneath reacts.
//
//   auto help = ModalHelpLayer::create();
//   slide_.start(addChild(std::move(help), 1100), ox, oy);

#include <memory>

#include "engine/core/Scene.h"

namespace stage {
class LayerColor;
}

class ModalHelpLayer : public stage::Layer {
  public:
    static constexpr int kDimmerTag = 999;
    static constexpr const char* kScreenName = "Help Modal";

    static std::unique_ptr<ModalHelpLayer> create();
    bool init();

    // The picture of a `modal_help_type`: 1 the alarm page's, 2 the schedule page's, 3 the
    // costume screen's, anything else the voice gallery's.
    static const char* helpPicture(int type);

    // The close button: removes the panel once it has come to rest.
    void menuCloseCallback();

  private:
    void dimmingTick();

    stage::LayerColor* dimmer_ = nullptr;
};
