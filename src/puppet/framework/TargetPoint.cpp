/*
 * Moves a point toward its target by turning elapsed time into a limit on the velocity change,
 * then capping the speed by the distance left.
 */
#include "puppet/framework/TargetPoint.h"

#include <cmath>

#include "puppet/core/util/UtSystem.h"

namespace puppet::framework {

long long TargetPoint::lastTimeMSec = 0;

void TargetPoint::update() {
    long long now = UtSystem::getUserTimeMSec();
    if (lastTimeMSec == 0) {
        lastTimeMSec = now;
        return;
    }
    float w = float(now - lastTimeMSec) * FRAME_RATE / 1000.0f;  // elapsed frames
    lastTimeMSec = now;

    float maxA = w * MAX_V / TIME_TO_MAX_SPEED;
    float dx = targetX - pointX;
    float dy = targetY - pointY;
    // Also keeps d above 0 for the divisions below. The time is already stamped, so a rest does
    // not add up into one long step.
    if (std::fabs(dx) <= 0.01f && std::fabs(dy) <= 0.01f) return;

    float d = std::sqrt(dx * dx + dy * dy);
    float ax = MAX_V * dx / d - velocityX;
    float ay = MAX_V * dy / d - velocityY;
    float a = std::sqrt(ax * ax + ay * ay);
    if (a > maxA) {
        ax *= maxA / a;
        ay *= maxA / a;
    }
    velocityX += ax;
    velocityY += ay;

    // The speed from which the point can still stop at the target with this deceleration.
    double ma = maxA;
    // The root reduces to ma² + 8·ma·d: with ma 0.03 and d 0.1 the cap is about 0.064.
    float maxV = float(0.5 * (std::sqrt(ma * ma + 16.0 * ma * d - 8.0 * ma * d) - ma));
    float v = std::sqrt(velocityX * velocityX + velocityY * velocityY);
    if (v > maxV) {
        velocityX *= maxV / v;
        velocityY *= maxV / v;
    }
    pointX += velocityX;
    pointY += velocityY;
}

}  // namespace puppet::framework
