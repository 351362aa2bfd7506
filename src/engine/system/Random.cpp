/*
 * Advances a 48-bit state by one multiply and add per draw, then cuts the result to the requested
 * range.
 */
#include "engine/system/Random.h"

#include <ctime>

namespace stage {

void Random::seed(int64_t seedValue) {
    const uint64_t high = static_cast<uint64_t>(seedValue) & 0xFFFFFFFFULL;
    x_ = (high << 16) | 0x330EULL;
}

uint64_t Random::step() {
    // Overflow at 64 bits does no harm: the mask keeps the low 48, which are still exact.
    x_ = (kMultiplier * x_ + kIncrement) & kMask;
    return x_;
}

long Random::lrand48() {
    return static_cast<long>(step() >> 17);
}

double Random::drand48() {
    return static_cast<double>(step()) / static_cast<double>(1ULL << 48);
}

int Random::drawMod(int n) {
    if (n <= 0) return 0;
    return static_cast<int>(lrand48() % n);
}

Random& Random::shared() {
    static Random random(static_cast<uint32_t>(std::time(nullptr)));
    return random;
}

}  // namespace stage
