/*
 * Angle helpers in radians, with differences wrapped to the shorter way round.
 */
#include "puppet/core/util/UtMath.h"

#include <cmath>

namespace puppet {

// For a = 3 and b = -3 the raw 6 loses one full turn and gives about -0.283.
float UtMath::getAngleDiff(float a, float b) {
    float d = a - b;
    while (d < -PI_F) d += 2 * PI_F;
    while (d > PI_F) d -= 2 * PI_F;
    return d;
}

float UtMath::getAngleNotAbs(const float* v1, const float* v2) {
    return getAngleDiff(std::atan2(v1[1], v1[0]), std::atan2(v2[1], v2[0]));
}

float UtMath::fsin(float x) {
    return std::sin(x);
}

}  // namespace puppet
