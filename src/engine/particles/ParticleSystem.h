#pragma once
// CPU simulation of one particle emitter.
//
// Particles live in one flat array, alive ones first, so update() and the node that draws
// them as quads walk contiguous memory; a dead particle is replaced by the last live one.
// Positions are in the emitter's space (the emitter at the origin, y up); the node adds its
// own transform. update() costs O(live particles); nothing allocates after construction.

#include <cstdint>
#include <vector>

#include "engine/particles/ParticleConfig.h"

namespace stage {

struct Particle {
    float x, y;                // position relative to the emitter
    float startX, startY;      // where the emitter was when it was born (for moving nodes)
    ParticleColor color;       // straight (not premultiplied) RGBA, 0..1
    ParticleColor deltaColor;  // per second
    float size, deltaSize;
    float rotation, deltaRotation;  // degrees
    float timeToLive;               // seconds left
    // Gravity emitters.
    float dirX, dirY;
    float radialAccel, tangentialAccel;
    // Radial emitters.
    float angle;             // radians
    float degreesPerSecond;  // radians per second despite the name, to save a multiply
    float radius, deltaRadius;
};

class ParticleSystem {
  public:
    // `seed` makes the variances reproducible (tests, the scenario driver).
    explicit ParticleSystem(ParticleConfig config, uint32_t seed = 1);

    // Advances emission and every particle by dt seconds (negative dt counts as 0).
    void update(float dt);

    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // Starts again from the beginning (elapsed time 0, no particles).
    void resetSystem();

    // Emission is over (duration reached or stopped) and the last particle has died:
    // an auto-removing node removes itself now.
    bool finished() const { return !active_ && count_ == 0; }
    bool active() const { return active_; }
    float elapsed() const { return elapsed_; }

    // Live particles are particles()[0 .. count()).
    const Particle* particles() const { return particles_.data(); }
    int count() const { return count_; }

    const ParticleConfig& config() const { return config_; }

    // Where newly born particles are told the emitter is (for "free" positioning the node sets
    // this to the emitter's world position each frame).
    void setEmitterPosition(float x, float y) {
        emitterX_ = x;
        emitterY_ = y;
    }
    float emitterX() const { return emitterX_; }
    float emitterY() const { return emitterY_; }

  private:
    void emit();
    float random11();  // uniform in [-1, 1]

    ParticleConfig config_;
    std::vector<Particle> particles_;
    int count_ = 0;
    bool active_ = true;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    float emitterX_ = 0, emitterY_ = 0;
    uint32_t rng_;
};

}  // namespace stage
