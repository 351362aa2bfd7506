#pragma once

namespace puppet {

// One mass point of the pendulum, with where it was and how fast it went at the last step.
struct PhysicsPoint {
    float mass = 1.0f;
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float ax = 0, ay = 0;
    float fx = 0, fy = 0;
    float lastX = 0, lastY = 0;
    float lastVx = 0, lastVy = 0;

    // Remembers the current position and velocity as the last ones.
    void setupLast() {
        lastX = x;
        lastY = y;
        lastVx = vx;
        lastVy = vy;
    }
};

}  // namespace puppet
