#pragma once

namespace puppet {

class UtMath {
  public:
    static constexpr float DEG_TO_RAD_F = 3.14159265358979323846f / 180.0f;
    static constexpr double DEG_TO_RAD_D = 3.14159265358979323846 / 180.0;
    static constexpr float RAD_TO_DEG_F = 180.0f / 3.14159265358979323846f;
    static constexpr double RAD_TO_DEG_D = 180.0 / 3.14159265358979323846;
    static constexpr float PI_F = 3.14159265358979323846f;

    // a − b brought into [−π, π].
    static float getAngleDiff(float a, float b);
    // Signed angle from the direction v2 to v1 (each an x, y pair).
    static float getAngleNotAbs(const float* v1, const float* v2);
    static float fsin(float x);
};

}  // namespace puppet
