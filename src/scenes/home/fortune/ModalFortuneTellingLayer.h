#pragma once
// The daily fortune: a panel over the home screen with today's animal (picture, name,
// scientific name, taxonomy), three star rows (money, love, work), a lucky place and a lucky
// colour. The home screen builds it, slides it up (PanelSlide) and, when the slide rests, the
// close button works. While it is open it swallows every touch.

#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "scenes/home/fortune/FortuneDraw.h"

namespace stage {
class EventListenerTouchOneByOne;
class LayerColor;
}  // namespace stage

class ModalFortuneTellingLayer : public stage::Layer {
  public:
    static constexpr int kBackdropTag = 999;

    ModalFortuneTellingLayer();
    ~ModalFortuneTellingLayer() override;
    static std::unique_ptr<ModalFortuneTellingLayer> create();

    bool init();
    // The close button: works only once the slide has rested (f_modal_button_enable).
    void menuCloseCallback();

    const kiraru::scenes::Fortune& fortune() const { return fortune_; }
    bool madeNewDraw() const { return newDraw_; }

    void onEnter() override;
    void onExit() override;

  private:
    void fadeBackdrop();
    // One row of five icons of `type` (0 money, 1 love, 2 work), the first `count` filled.
    void createStars(int type, int count, stage::Vec2 position);

    float s_ = 0;  // visible width / 1242
    stage::LayerColor* backdrop_ = nullptr;
    float bw_ = 0, bh_ = 0;
    stage::Vec2 p_;
    kiraru::scenes::Fortune fortune_;
    bool newDraw_ = false;
    std::shared_ptr<stage::EventListenerTouchOneByOne> swallow_;
};
