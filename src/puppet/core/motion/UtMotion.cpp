#include "puppet/core/motion/UtMotion.h"

#include <cmath>

namespace puppet {

float UtMotion::getEasingSine(float x) {
    if (x < 0) return 0;
    if (x > 1) return 1;
    float angle = x * 3.1415f;  // formed in float, the rest in double
    return float(0.5 - 0.5 * std::cos(double(angle)));
}

}  // namespace puppet
