#pragma once
// One finger. Locations are in the engine's GL coordinates (design points,
// Y upward); locations "in view" are window pixels with Y downward, as the
// platform reported them.

#include "engine/core/Math.h"

namespace stage {

class Touch {
  public:
    int getID() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getLocationInView() const { return view_; }
    Vec2 getPreviousLocationInView() const { return previousView_; }
    Vec2 getDelta() const { return location_ - previous_; }

    // Used by the director when the platform reports the finger.
    void begin(int id, Vec2 view, Vec2 gl) {
        id_ = id;
        view_ = previousView_ = view;
        location_ = previous_ = start_ = gl;
    }
    void moveTo(Vec2 view, Vec2 gl) {
        previousView_ = view_;
        previous_ = location_;
        view_ = view;
        location_ = gl;
    }

  private:
    int id_ = 0;
    Vec2 location_, previous_, start_, view_, previousView_;
};

}  // namespace stage
