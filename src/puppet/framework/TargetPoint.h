#pragma once

namespace puppet::framework {

// Eases a point toward the target (where the finger is, in view units, 0 at rest): it
// accelerates toward the target at a bounded rate, moves at most 0.13333334 units a frame of
// 1/30 s and slows down as it nears the target, stopping within 0.01 of it. Elapsed time comes
// from the user clock and one last-update time shared by every drag target of the process.
class TargetPoint {
  public:
    static constexpr int FRAME_RATE = 30;
    static constexpr float MAX_V = 0.13333334f;       // 4 units a second at 30 frames
    static constexpr float TIME_TO_MAX_SPEED = 4.5f;  // frames

    void set(float x, float y) {
        targetX = x;
        targetY = y;
    }
    // One step. The very first call of the process only records the time.
    void update();

    float getX() const { return pointX; }
    float getY() const { return pointY; }

    // Back to "never updated" (the next update only records the time again).
    static void resetSharedTime() { lastTimeMSec = 0; }

    float targetX = 0, targetY = 0;
    float pointX = 0, pointY = 0;
    float velocityX = 0, velocityY = 0;

  private:
    static long long lastTimeMSec;
};

}  // namespace puppet::framework
