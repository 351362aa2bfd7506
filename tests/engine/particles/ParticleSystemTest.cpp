/*
 * Advances particle systems by small time steps and checks how many particles live, when emission
 * and the last life end, and how motion, colour and size develop. Most cases alter a few fields of
 * gravityConfig, build a system from it and let run move time forward before they look at the
 * particles. Where one particle's path is checked, a single tiny update gives birth to it first,
 * so its age is almost exactly the time passed to run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlistFixture.h"
#include "engine/particles/ParticleSystem.h"

using stage::ParticleConfig;
using stage::ParticleSystem;

namespace {

// At 100 particles a second one step owes about 1.67, so the counts below hold only if the
// fraction carries over between steps.
constexpr float kFrame = 1.0f / 60.0f;

// Rate times lifespan equals maxParticles here, so births and deaths balance at a full system. The
// duration of -1 means emission goes on until stopSystem.
ParticleConfig gravityConfig() {
    ParticleConfig c;
    c.maxParticles = 100;
    c.particleLifespan = 1.0f;
    c.emissionRate = 100.0f;
    c.duration = -1;
    c.startParticleSize = 20;
    c.finishParticleSize = -1;
    return c;
}

// Rounds to the nearest whole step, because a plain cast could lose one to float error: 0.45 s
// gives 27 steps and 1.1 s gives 66.
void run(ParticleSystem& s, float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i)
        s.update(kFrame);
}

}  // namespace

TEST(ParticleSystem, EmitsAtItsRateUpToMaxParticles) {
    ParticleSystem s(gravityConfig());
    run(s, 0.5f);
    EXPECT_NEAR(s.count(), 50, 2);
    run(s, 2.0f);
    // Lifespan 1 s at 100/s keeps the system full but never over.
    EXPECT_GE(s.count(), 95);
    EXPECT_LE(s.count(), 100);

    // Ten particles exist after about 0.1 s and none dies within the 3 s, so the count must be
    // exactly the limit.
    ParticleConfig small = gravityConfig();
    small.maxParticles = 10;
    small.particleLifespan = 10;
    ParticleSystem capped(small);
    run(capped, 3.0f);
    EXPECT_EQ(capped.count(), 10);
}

TEST(ParticleSystem, FinishesAfterDurationAndTheLastLife) {
    ParticleConfig c = gravityConfig();
    c.duration = 0.5f;
    ParticleSystem s(c);
    run(s, 0.45f);
    EXPECT_TRUE(s.active());
    run(s, 0.1f);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.finished());  // particles born near 0.5 s still live
    const int afterStop = s.count();
    // This brings the total to 1.05 s: the earliest particles are past their 1 s life, while those
    // born near 0.5 s last until about 1.5 s.
    run(s, 0.5f);
    EXPECT_LT(s.count(), afterStop);
    EXPECT_FALSE(s.finished());
    run(s, 0.6f);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.count(), 0);

    ParticleSystem forever(gravityConfig());
    run(forever, 5.0f);
    EXPECT_FALSE(forever.finished());
    forever.stopSystem();
    run(forever, 1.1f);
    EXPECT_TRUE(forever.finished());
    forever.resetSystem();
    EXPECT_TRUE(forever.active());
    run(forever, 0.1f);
    EXPECT_GT(forever.count(), 0);
}

TEST(ParticleSystem, GravityMotionColourAndSize) {
    ParticleConfig c = gravityConfig();
    c.maxParticles = 1;
    // The first step of 0.002 s owes two particles at this rate, and maxParticles keeps it to one.
    // At 100 a second it would owe only 0.2 and none would be born.
    c.emissionRate = 1000;
    c.particleLifespan = 2.0f;
    c.angle = 90;  // straight up
    c.speed = 100;
    c.gravityY = -100;
    c.startColor = {1, 0, 0, 1};
    c.finishColor = {0, 0, 1, 0};
    c.startParticleSize = 40;
    c.finishParticleSize = 0;
    ParticleSystem s(c);
    s.update(0.002f);
    ASSERT_EQ(s.count(), 1);
    run(s, 1.0f);
    const stage::Particle& p = s.particles()[0];
    // y = v t - g t^2 / 2 = 50 after one second; the frame-stepped integration is close.
    EXPECT_NEAR(p.y, 50.0f, 2.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    // The upward speed of 100 has lost 100 to gravity after one second.
    EXPECT_NEAR(p.dirY, 0.0f, 1.0f);  // at the top of its arc
    // Half of its life: halfway between the start and finish colour and size.
    EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(p.size, 20.0f, 0.5f);
}

TEST(ParticleSystem, RadialParticlesCircleInwards) {
    ParticleConfig c;
    c.emitterType = stage::EmitterType::Radial;
    c.maxParticles = 1;
    c.emissionRate = 1000;
    c.particleLifespan = 1.0f;
    c.maxRadius = 100;
    c.minRadius = 0;
    c.rotatePerSecond = 90;
    ParticleSystem s(c);
    s.update(0.002f);
    ASSERT_EQ(s.count(), 1);
    run(s, 0.5f);
    const stage::Particle& p = s.particles()[0];
    // The radius shrinks from 100 to 0 in one second, so half of it is left. Only the distance is
    // compared, whatever the direction.
    EXPECT_NEAR(std::hypot(p.x, p.y), 50.0f, 1.5f);
    // 90 degrees a second for half a second is 45 degrees; the particle keeps its angle in
    // radians.
    EXPECT_NEAR(p.angle, 45.0f * 3.14159265f / 180.0f, 0.02f);
}

TEST(ParticleSystem, LoadedFileEmitsAndVariancesStayInRange) {
    std::string error;
    auto c = ParticleConfig::parse(particles_test::plist({{"maxParticles", "200"},
                                                          {"particleLifespan", "0.5"},
                                                          {"particleLifespanVariance", "0.25"},
                                                          {"duration", "0.2"},
                                                          {"speed", "80"},
                                                          {"speedVariance", "40"},
                                                          {"startParticleSize", "10"},
                                                          {"startParticleSizeVariance", "30"},
                                                          {"startColorAlpha", "1"},
                                                          {"startColorVarianceAlpha", "1"},
                                                          {"sourcePositionVariancex", "16"}}),
                                   &error);
    ASSERT_TRUE(c) << error;
    ParticleSystem s(*c, 1234);
    run(s, 0.1f);
    ASSERT_GT(s.count(), 0);
    for (int i = 0; i < s.count(); ++i) {
        const stage::Particle& p = s.particles()[i];
        // A start size of 10 with a variance of 30 could reach -20, and an alpha of 1 with a
        // variance of 1 could reach 2, so both need limiting.
        EXPECT_GE(p.size, 0.0f);
        EXPECT_GE(p.color.a, 0.0f);
        EXPECT_LE(p.color.a, 1.0f);
        EXPECT_GT(p.timeToLive, 0.0f);
        // The farthest start is 16 and the highest speed 80 + 40 = 120, which covers 12 in 0.1 s;
        // the last term allows for rounding.
        EXPECT_LE(std::abs(p.x), 16.0f + 120.0f * 0.1f + 0.01f);
    }
    // Emission ends at 0.2 s and the longest life is 0.75 s, so all are gone by about 0.95 s.
    run(s, 1.0f);
    EXPECT_TRUE(s.finished());
}

TEST(ParticleSystem, ZeroAndBadTimeStepsChangeNothing) {
    ParticleSystem s(gravityConfig());
    run(s, 0.2f);
    const int before = s.count();
    const float elapsed = s.elapsed();
    s.update(0);
    s.update(-1);
    // NaN compares false with everything, so a test for zero or less would not catch it.
    s.update(std::nanf(""));
    EXPECT_EQ(s.count(), before);
    EXPECT_FLOAT_EQ(s.elapsed(), elapsed);

    ParticleConfig empty;  // no particles at all: never crashes, finishes when stopped
    ParticleSystem none(empty);
    run(none, 0.5f);
    EXPECT_EQ(none.count(), 0);
    none.stopSystem();
    EXPECT_TRUE(none.finished());
}
