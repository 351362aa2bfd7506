#pragma once
// The costume detail panel over the costume screen: a dimming layer that fades in, the panel
// with the chosen costume's name and large picture ("shop_button_id"), "きがえる！", which
// dresses the character in it and returns home, and a close button that works once the panel
// has come to rest. It swallows every touch, so nothing behind it reacts.

#include <memory>

#include "engine/core/Scene.h"

namespace stage {
class LayerColor;
class MenuItem;
}  // namespace stage

class ModalCostumeLayer : public stage::Layer {
  public:
    static constexpr int kDimTag = 999;

    static std::unique_ptr<ModalCostumeLayer> create();

    bool init();
    const char* typeName() const override { return "ModalCostumeLayer"; }

  private:
    void setClothesCallback();
    void menuCloseCallback();
    void animationLoop();

    float s_ = 0;
    float w_ = 0, h_ = 0;    // the panel's scaled size
    float px_ = 0, py_ = 0;  // its centre
    stage::LayerColor* dim_ = nullptr;
    stage::MenuItem* change_ = nullptr;
    stage::MenuItem* close_ = nullptr;
};
