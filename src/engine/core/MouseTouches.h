#pragma once
// Turns a desktop mouse into touches.
//
//   - left button: one finger (id 0) that goes down, moves and lifts;
//   - Ctrl + left drag: a two-finger pinch centred where the button went
//     down; dragging right or up spreads the fingers, left or down closes
//     them (the distance changes by the drag's dx - dy, in pixels);
//   - wheel: one short pinch per notch, 20 pixels wider (up) or narrower
//     (down), around the pointer.
// Coordinates are window pixels with Y downward. Output goes to a sink, so
// the logic runs without a window.

#include <functional>
#include <vector>

#include "engine/core/Director.h"

namespace stage {

class MouseTouches {
  public:
    enum class Phase { Began, Moved, Ended };
    using Sink = std::function<void(Phase, const std::vector<TouchPoint>&)>;

    // Half the finger distance when a pinch starts, and per wheel notch step.
    static constexpr float kPinchStartHalf = 60.0f;
    static constexpr float kWheelStep = 20.0f;

    explicit MouseTouches(Sink sink) : sink_(std::move(sink)) {}
    // Sends to the director's touch entry points.
    explicit MouseTouches(Director& director);

    void buttonDown(float x, float y, bool ctrl);
    void motion(float x, float y);
    void buttonUp(float x, float y);
    void wheel(float x, float y, int notches);

    bool pinching() const { return pinch_; }
    bool down() const { return down_; }

  private:
    std::vector<TouchPoint> pinchFingers() const;

    Sink sink_;
    bool down_ = false;
    bool pinch_ = false;
    float startX_ = 0, startY_ = 0;  // pinch centre
    float half_ = kPinchStartHalf;
    float pressX_ = 0, pressY_ = 0;
};

}  // namespace stage
