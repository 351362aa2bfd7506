#include "scenes/common/PanelSlide.h"

#include "engine/core/Node.h"
#include "engine/storage/SettingsStore.h"

namespace kiraru::scenes {

namespace {
constexpr const char* kButtonEnable = "f_modal_button_enable";

void writeGate(bool on) {
    if (auto* s = stage::SettingsStore::current()) s->setBool(kButtonEnable, on);
}
}  // namespace

void PanelSlide::start(stage::Node* panel, float x, float targetY, int speed, int deceleration) {
    panel_ = panel;
    targetY_ = targetY;
    speed_ = speed;
    deceleration_ = deceleration;
    active_ = panel != nullptr;
    if (panel_) panel_->setPosition(x, targetY - kDistance);
    // A gate left open by a panel that never closed (the screen was left, the app quit) must
    // not let this panel close while it is still sliding.
    if (active_) writeGate(false);
}

void PanelSlide::stop() {
    active_ = false;
    writeGate(true);
}

void PanelSlide::tick() {
    if (!active_ || !panel_) return;
    const float y = panel_->getPositionY();
    if (y > targetY_) return stop();
    if (speed_ <= 0) {
        if (y < targetY_) {
            speed_ = 1;
        } else {
            return stop();
        }
    }
    panel_->setPositionY(y + static_cast<float>(speed_));
    speed_ -= deceleration_;
}

bool takePanelCloseGate() {
    auto* s = stage::SettingsStore::current();
    if (!s || !s->getBool(kButtonEnable)) return false;
    s->setBool(kButtonEnable, false);
    return true;
}

}  // namespace kiraru::scenes
