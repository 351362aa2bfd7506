#pragma once
// The panel slide every screen uses for its panels (fortune, help, costume detail): the panel
// starts 1755 points below its resting y and the opening screen ticks the slide every 1/60 s.
// Each tick: if the panel is above the target, stop; otherwise, if the speed has fallen to 0
// or below, creep at 1 while still below the target, else stop; then move up by the speed and
// take the deceleration off it. 255 + 235 + ... + 15 = 1755: the panel arrives after 13 ticks
// and stops on the 14th. Stopping writes `f_modal_button_enable` = true, which the panel's
// close button requires (closing writes it back to false: closePanelButton below).
//
// The slide does not own the panel; a panel removed while sliding must be forgotten with
// cancel() (the screens remove their panels only through the close button, after the slide).

namespace stage {
class Node;
}

namespace kiraru::scenes {

class PanelSlide {
  public:
    static constexpr float kDistance = 1755;
    static constexpr int kSpeed = 255;
    static constexpr int kDeceleration = 20;

    // Places `panel` at (x, targetY - 1755), closes the gate and starts sliding it up to
    // targetY.
    void start(stage::Node* panel, float x, float targetY, int speed = kSpeed,
               int deceleration = kDeceleration);
    // One 1/60 s tick; does nothing when not sliding.
    void tick();
    void cancel() { active_ = false, panel_ = nullptr; }
    bool isActive() const { return active_; }
    stage::Node* panel() const { return panel_; }

  private:
    void stop();

    stage::Node* panel_ = nullptr;
    bool active_ = false;
    float targetY_ = 0;
    int speed_ = 0, deceleration_ = 0;
};

// The close buttons' gate: true when `f_modal_button_enable` is set; then clears it.
// A panel's close button calls this and removes itself only when it returns true.
bool takePanelCloseGate();

}  // namespace kiraru::scenes
