#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/system/Random.h"

namespace {

// The generator must give the very sequence of the C library's srand48 /
// lrand48 / drand48 for the same seed (including seeds past 32 bits, of which
// only the low 32 count, and negative seeds).
TEST(Random, MatchesTheCLibrarySequence) {
    const long seeds[] = {0, 1, 42, 1766390400, -7, 0x7FFFFFFF, 0x123456789ABL};
    for (long seed : seeds) {
        SCOPED_TRACE(seed);
        stage::Random r(0);
        r.seed(seed);
        ::srand48(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.lrand48(), ::lrand48()) << "draw " << i;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(r.drand48(), ::drand48()) << "draw " << i;
    }
}

TEST(Random, KnownFirstDrawsOfSeedZero) {
    // Fixed values so a platform whose libc differs cannot hide a fault.
    stage::Random r(0);
    EXPECT_EQ(r.lrand48(), 366850414L);
    EXPECT_EQ(r.lrand48(), 1610402240L);
    EXPECT_EQ(r.state() & ~stage::Random::kMask, 0u);
}

TEST(Random, DrawModIsTheDrawModuloN) {
    stage::Random a(1234), b(1234);
    for (int n : {1, 2, 3, 7, 202, 1000000}) {
        for (int i = 0; i < 50; ++i) {
            const int got = a.drawMod(n);
            ASSERT_EQ(got, static_cast<int>(b.lrand48() % n));
            ASSERT_GE(got, 0);
            ASSERT_LT(got, n);
        }
    }
    // No candidates: 0, and the sequence does not move.
    const uint64_t state = a.state();
    EXPECT_EQ(a.drawMod(0), 0);
    EXPECT_EQ(a.drawMod(-3), 0);
    EXPECT_EQ(a.state(), state);
}

}  // namespace
