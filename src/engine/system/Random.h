#pragma once
// The 48-bit linear congruential generator of the POSIX drand48 family:
//   X(n+1) = (a * X(n) + c) mod 2^48, a = 0x5DEECE66D, c = 0xB.
// seed() matches srand48 (high 32 bits from the seed, low 16 bits 0x330E) and
// lrand48() returns the top 31 bits, so a given seed yields exactly the
// sequence of the C library's srand48/lrand48 — but without hidden global
// state: the one process-wide generator is Random::shared().

#include <cstdint>

namespace stage {

class Random {
  public:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kIncrement = 0xB;
    static constexpr uint64_t kMask = (1ULL << 48) - 1;

    explicit Random(uint32_t seedValue = 0) { seed(seedValue); }

    // srand48(seedValue): only the low 32 bits of the value are used.
    void seed(int64_t seedValue);

    // Non-negative value in [0, 2^31), as lrand48().
    long lrand48();

    // Uniform double in [0, 1), as drand48().
    double drand48();

    // lrand48() % n: the draw every caller uses to pick one of n. n <= 0 gives 0
    // (and still consumes no draw).
    int drawMod(int n);

    uint64_t state() const { return x_; }

    // The process-wide generator; seeded with the current time when first used.
    static Random& shared();

  private:
    uint64_t step();
    uint64_t x_ = 0;
};

}  // namespace stage
