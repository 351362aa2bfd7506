/*
 * Translates mouse button, motion and wheel input into touch phases and passes them to a sink. A
 * press fixes the mode, one finger or pinch, until the release, and pinchFingers builds both
 * fingers from a fixed centre and the changing half_.
 */
#include "engine/core/MouseTouches.h"

#include <algorithm>

namespace stage {

// The director is captured by reference and has to outlive this object.
MouseTouches::MouseTouches(Director& director)
    : sink_([&director](Phase phase, const std::vector<TouchPoint>& points) {
          switch (phase) {
              case Phase::Began:
                  director.touchesBegan(points);
                  break;
              case Phase::Moved:
                  director.touchesMoved(points);
                  break;
              case Phase::Ended:
                  director.touchesEnded(points);
                  break;
          }
      }) {}

std::vector<TouchPoint> MouseTouches::pinchFingers() const {
    return {{0, startX_ - half_, startY_}, {1, startX_ + half_, startY_}};
}

void MouseTouches::buttonDown(float x, float y, bool ctrl) {
    if (down_) return;
    down_ = true;
    pinch_ = ctrl;
    if (pinch_) {
        startX_ = pressX_ = x;
        startY_ = pressY_ = y;
        half_ = kPinchStartHalf;
        sink_(Phase::Began, pinchFingers());
    } else {
        sink_(Phase::Began, {{0, x, y}});
    }
}

void MouseTouches::motion(float x, float y) {
    if (!down_) return;
    if (pinch_) {
        // Right/up (y falls) opens, left/down closes; never closer than 1 px.
        half_ = std::max(1.0f, kPinchStartHalf + ((x - pressX_) - (y - pressY_)) / 2);
        sink_(Phase::Moved, pinchFingers());
    } else {
        sink_(Phase::Moved, {{0, x, y}});
    }
}

void MouseTouches::buttonUp(float x, float y) {
    if (!down_) return;
    down_ = false;
    if (pinch_) {
        // Fingers lift where the last motion left them; the release position is not used.
        sink_(Phase::Ended, pinchFingers());
        pinch_ = false;
    } else {
        sink_(Phase::Ended, {{0, x, y}});
    }
}

void MouseTouches::wheel(float x, float y, int notches) {
    // Ignored during a drag, whose finger ids the wheel pinch would reuse.
    if (down_ || notches == 0) return;
    startX_ = x;
    startY_ = y;
    for (int i = 0; i < std::abs(notches); ++i) {
        half_ = kPinchStartHalf;
        sink_(Phase::Began, pinchFingers());
        // Half the step per finger: one notch up takes half_ from 60 to 70, the distance from 120
        // to 140.
        half_ += (notches > 0 ? kWheelStep : -kWheelStep) / 2;
        sink_(Phase::Moved, pinchFingers());
        sink_(Phase::Ended, pinchFingers());
    }
    half_ = kPinchStartHalf;
}

}  // namespace stage
