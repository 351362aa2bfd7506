/*
 * Runs a particle system that holds one motionless particle and checks the four vertices built
 * from it. A config is made, one short update lets the particle be born, and the quad is then
 * appended with a transform and texture coordinates. The blend factors decide how colour and alpha
 * are written, and the position type decides whether the particle follows its emitter.
 */
#include <gtest/gtest.h>

#include "engine/particles/ParticleQuads.h"

using stage::ParticleBlend;
using stage::ParticleVertex;

namespace {

// At 1000 a second, an update of 0.01 s would emit about ten particles, but the limit holds it to
// one. Start and finish are equal for colour and rotation, so the particle's age cannot change the
// expected values.
stage::ParticleConfig oneStill(int src, int dst, int positionType = 0) {
    stage::ParticleConfig c;
    c.maxParticles = 1;
    c.emissionRate = 1000;
    c.particleLifespan = 10;
    c.startParticleSize = 10;
    c.finishParticleSize = -1;
    c.rotationStart = c.rotationEnd = 90;
    c.startColor = c.finishColor = {1, 0.5f, 0, 0.5f};
    c.blendFuncSource = src;
    c.blendFuncDestination = dst;
    c.positionType = positionType;
    return c;
}

}  // namespace

// With a destination of 771, both 770 and 1 as source are Normal; with a destination of 1 both are
// Additive. Other pairs are reported as Unsupported.
TEST(ParticleQuads, ClassifiesTheDesignerBlendModes) {
    struct Case {
        int src, dst;
        ParticleBlend blend;
    } cases[] = {{770, 771, ParticleBlend::Normal},    {1, 771, ParticleBlend::Normal},
                 {770, 1, ParticleBlend::Additive},    {1, 1, ParticleBlend::Additive},
                 {774, 0, ParticleBlend::Unsupported}, {0, 771, ParticleBlend::Unsupported}};
    for (const Case& c : cases) {
        EXPECT_EQ(stage::classifyBlend(c.src, c.dst), c.blend) << c.src << "," << c.dst;
    }
}

TEST(ParticleQuads, BuildsRotatedPremultipliedQuads) {
    struct Case {
        int src, dst;
        uint8_t r, a;
    } cases[] = {{770, 771, 128, 128}, {770, 1, 128, 0}, {1, 1, 255, 0}};
    for (const Case& c : cases) {
        stage::ParticleSystem s(oneStill(c.src, c.dst));
        s.update(0.01f);
        ASSERT_EQ(s.count(), 1);
        std::vector<ParticleVertex> v(3);  // appended after what is there
        // The transform only moves the particle to (100, 50). The size is 10, so corners lie 5
        // away: bottom-left (-5, -5) turns to (-5, 5) and lands on (95, 55). The new quad fills
        // v[3] to v[6], bottom-left first and top-right last.
        stage::appendParticleQuads(s, {1, 0, 0, 1, 100, 50}, v, 0.25f, 0.5f, 0.75f, 1.0f);
        ASSERT_EQ(v.size(), 7u);
        // Turned 90 degrees clockwise, the bottom-left corner of the square lies top-left.
        EXPECT_NEAR(v[3].x, 100 - 5, 1e-4);
        EXPECT_NEAR(v[3].y, 50 + 5, 1e-4);
        EXPECT_NEAR(v[6].x, 100 + 5, 1e-4);  // top-right lies bottom-right
        EXPECT_NEAR(v[6].y, 50 - 5, 1e-4);
        EXPECT_FLOAT_EQ(v[3].u, 0.25f);
        EXPECT_FLOAT_EQ(v[3].v, 1.0f);  // bottom edge takes v1
        EXPECT_FLOAT_EQ(v[6].v, 0.5f);
        EXPECT_EQ(v[3].r, c.r) << c.src << "," << c.dst;
        EXPECT_EQ(v[3].a, c.a) << c.src << "," << c.dst;
        EXPECT_EQ(v[3].b, 0);
    }
}

TEST(ParticleQuads, FreeParticlesStayBehindAMovingEmitter) {
    for (int positionType : {0, 1}) {
        stage::ParticleSystem s(oneStill(770, 771, positionType));
        // The particle has to be born before the emitter moves; otherwise it would start at the
        // new position and both types would look alike.
        s.update(0.01f);
        s.setEmitterPosition(30, 0);  // the node moved right after the particle was born
        std::vector<ParticleVertex> v;
        stage::appendParticleQuads(s, {}, v);
        ASSERT_EQ(v.size(), 4u);
        // Vertices 0 and 3 are opposite corners, so their average is the centre whatever the
        // rotation.
        const float centreX = (v[0].x + v[3].x) / 2;
        // Positions are relative to the emitter: type 0 stays where it was born, 30 to the left
        // after the move, and type 1 travels along and stays at 0.
        EXPECT_NEAR(centreX, positionType == 0 ? -30 : 0, 1e-4) << positionType;
    }
}
