/*
 * Simulates one emitter's particles in a fixed array whose first count_ entries are alive. Each
 * update() first emits what is due, then checks the duration, and then ages and moves the live
 * particles, newborns included. emit() draws a particle's random values once and turns start and
 * end values into per-second rates, so the moving step is mostly additions. Random draws come from
 * one seeded generator, so changing their order or number changes what a given seed produces.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace stage {

namespace {

// Multiply to get radians, divide to get degrees.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// The array gets its full size here and its length serves as the capacity from then on. Seed 0 is
// replaced because xorshift would return 0 forever.
ParticleSystem::ParticleSystem(ParticleConfig config, uint32_t seed)
    : config_(std::move(config)), rng_(seed ? seed : 1) {
    particles_.resize(static_cast<size_t>(std::max(0, config_.maxParticles)));
}

float ParticleSystem::random11() {
    // xorshift32: cheap, and good enough for visual jitter.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly: 0 maps to -1 and 16777215 to 1.
    return static_cast<float>(rng_ >> 8) * (2.0f / 16777215.0f) - 1.0f;
}

void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0;
}

// Old particles are abandoned by count alone. The generator and the emitter position carry on, so
// a second run differs from the first.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    count_ = 0;
}

// Fills the next free slot. The caller must make sure that count_ is below the capacity; nothing
// is checked here.
void ParticleSystem::emit() {
    const ParticleConfig& c = config_;
    Particle& p = particles_[static_cast<size_t>(count_++)];

    p.timeToLive = std::max(0.0f, c.particleLifespan + c.particleLifespanVariance * random11());
    // A particle must live at least a moment, or the deltas below divide by zero.
    const float life = std::max(p.timeToLive, 1e-4f);
    p.timeToLive = life;

    p.x = c.sourcePositionVarianceX * random11();
    p.y = c.sourcePositionVarianceY * random11();
    // Remembers the birth position so a free particle can be drawn offset by it minus the current
    // one: born at x 10 with the emitter now at 25, it shifts by -15.
    p.startX = emitterX_;
    p.startY = emitterY_;

    ParticleColor start{clamp01(c.startColor.r + c.startColorVariance.r * random11()),
                        clamp01(c.startColor.g + c.startColorVariance.g * random11()),
                        clamp01(c.startColor.b + c.startColorVariance.b * random11()),
                        clamp01(c.startColor.a + c.startColorVariance.a * random11())};
    ParticleColor end{clamp01(c.finishColor.r + c.finishColorVariance.r * random11()),
                      clamp01(c.finishColor.g + c.finishColorVariance.g * random11()),
                      clamp01(c.finishColor.b + c.finishColorVariance.b * random11()),
                      clamp01(c.finishColor.a + c.finishColorVariance.a * random11())};
    p.color = start;
    // Both ends are already clamped, so the straight line between them stays within 0..1 apart
    // from rounding.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    const float startSize =
        std::max(0.0f, c.startParticleSize + c.startParticleSizeVariance * random11());
    p.size = startSize;
    if (c.finishParticleSize < 0) {
        p.deltaSize = 0;
    } else {
        const float endSize =
            std::max(0.0f, c.finishParticleSize + c.finishParticleSizeVariance * random11());
        p.deltaSize = (endSize - startSize) / life;
    }

    const float startRot = c.rotationStart + c.rotationStartVariance * random11();
    const float endRot = c.rotationEnd + c.rotationEndVariance * random11();
    p.rotation = startRot;
    p.deltaRotation = (endRot - startRot) / life;

    const float a = (c.angle + c.angleVariance * random11()) * kDegToRad;
    if (c.emitterType == EmitterType::Gravity) {
        const float speed = c.speed + c.speedVariance * random11();
        p.dirX = std::cos(a) * speed;
        p.dirY = std::sin(a) * speed;
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * random11();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * random11();
        // Replaces the random start rotation with the launch direction. Rotation is drawn
        // clockwise, hence the minus: a particle heading straight up gets -90. It is set only at
        // birth; later just deltaRotation changes it.
        if (c.rotationIsDir) p.rotation = -std::atan2(p.dirY, p.dirX) / kDegToRad;
        // Slots are reused, so the fields of the other emitter type are cleared.
        p.angle = p.degreesPerSecond = p.radius = p.deltaRadius = 0;
    } else {
        const float startRadius = c.maxRadius + c.maxRadiusVariance * random11();
        const float endRadius = c.minRadius + c.minRadiusVariance * random11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = a;
        p.degreesPerSecond =
            (c.rotatePerSecond + c.rotatePerSecondVariance * random11()) * kDegToRad;
        p.dirX = p.dirY = p.radialAccel = p.tangentialAccel = 0;
    }
}

void ParticleSystem::update(float dt) {
    if (!(dt > 0)) dt = 0;  // also catches NaN
    const ParticleConfig& c = config_;
    const int capacity = static_cast<int>(particles_.size());

    if (active_ && c.emissionRate > 0) {
        // Despite its name this is the interval between births in seconds. At 50 per second it is
        // 0.02, so a counter of 0.05 emits two particles and carries 0.01 over.
        const float rate = 1.0f / c.emissionRate;
        if (count_ < capacity) emitCounter_ += dt;
        while (count_ < capacity && emitCounter_ > rate) {
            emit();
            emitCounter_ -= rate;
        }
        // A full system must not bank emission time and burst later.
        if (count_ >= capacity) emitCounter_ = 0;
    }
    if (active_) {
        elapsed_ += dt;
        // Tested after emission, so the step that passes the duration still emits.
        if (c.duration >= 0 && c.duration < elapsed_) stopSystem();
    }

    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<size_t>(i)];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last live particle fills the gap, and `i` stays put so that it is updated too.
            // With 3 alive and index 0 dying, index 2 moves to 0 and count_ becomes 2. Array order
            // is therefore not age order.
            p = particles_[static_cast<size_t>(--count_)];
            continue;
        }
        if (c.emitterType == EmitterType::Gravity) {
            float rx = 0, ry = 0;
            const float len = std::sqrt(p.x * p.x + p.y * p.y);
            // A particle exactly on the emitter has no outward direction, so just gravity
            // accelerates it.
            if (len > 0) {
                rx = p.x / len;
                ry = p.y / len;
            }
            // The tangent is the outward direction turned 90 degrees counter-clockwise: (1, 0)
            // becomes (0, 1).
            const float tx = -ry * p.tangentialAccel;
            const float ty = rx * p.tangentialAccel;
            p.dirX += (rx * p.radialAccel + tx + c.gravityX) * dt;
            p.dirY += (ry * p.radialAccel + ty + c.gravityY) * dt;
            p.x += p.dirX * dt;
            p.y += p.dirY * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Position is recomputed from angle and radius, which overrides the offset emit()
            // gave. Angle 0 lies at (-radius, 0).
            p.x = -std::cos(p.angle) * p.radius;
            p.y = -std::sin(p.angle) * p.radius;
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        // Keeps rounding in the last step from making the size negative.
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

}  // namespace stage
