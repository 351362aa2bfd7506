#pragma once
// The last single-finger point the home view recorded, in device pixels (Y downward). The view
// reads it one event later: the gaze follows the finger one move behind, and a release taps
// where the finger was last seen.

class TouchManager {
  public:
    void touchesBegan(float x, float y) {
        touchX = x;
        touchY = y;
    }
    void touchesMoved(float x, float y) {
        touchX = x;
        touchY = y;
    }
    float getX() const { return touchX; }
    float getY() const { return touchY; }

  private:
    float touchX = 0;
    float touchY = 0;
};
