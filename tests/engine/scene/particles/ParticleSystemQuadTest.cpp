/*
 * Checks the quads that a particle system builds from its records: corner positions, colour bytes,
 * texture coordinates and the blend between two time steps. Some tests emit a particle, save its
 * state, step it and ask updateQuads for a weighted mix of both states; others pass chosen values
 * straight to updateQuadWithParticle and skip the simulation. The state has to be saved before the
 * step, or the mix has no earlier state to draw on. The last tests cover changes of the pool size
 * and the blend functions that follow from the texture.
 */
#include "tests/engine/scene/particles/ParticleProbe.h"

#include <string>

using namespace engine;

namespace {

class ParticleSystemQuadTest : public ParticleTest {
protected:
    // One particle at the origin moving right at 100 units a second, growing from 10 by 1 a second;
    // its previous state saved, then one step of 0.5 s.
    ParticleProbe* steppedParticle() {
        ParticleProbe* system = ParticleProbe::create(4);
        system->setLife(10.0f);
        system->setSpeed(100.0f);
        system->setStartSize(10.0f);
        // From 10 to 20 over a life of 10 s is 1 a second, so after the step of 0.5 s the particle
        // is at x = 50 with size 10.5.
        system->setEndSize(20.0f);
        system->setStartColor(Color4F{1, 1, 1, 1});
        system->setEndColor(Color4F{1, 1, 1, 1});
        EXPECT_TRUE(system->addParticle());
        system->savePreviousState();
        system->update(0.5f);
        return system;
    }
};

// The quad of a particle is the square of its size around the blend of its two states.
TEST_F(ParticleSystemQuadTest, QuadsBlendTheCurrentAndThePreviousState) {
    struct Row {
        float current, previous;
        float centreX, size;
    };
    // The last row is the halfway mix: centre (50 + 0) / 2 = 25 and size (10.5 + 10) / 2 = 10.25,
    // which puts the left edge at 25 - 5.125 = 19.875.
    const Row rows[] = {{1.0f, 0.0f, 50.0f, 10.5f}, {0.0f, 1.0f, 0.0f, 10.0f}, {0.5f, 0.5f, 25.0f, 10.25f}};
    ParticleProbe* system = steppedParticle();
    for (const Row& row : rows) {
        system->updateQuads(row.current, row.previous);
        const Quad& quad = system->getQuads()[0];
        EXPECT_FLOAT_EQ(quad.bottomLeft.x, row.centreX - row.size / 2) << row.current;
        EXPECT_FLOAT_EQ(quad.topRight.x, row.centreX + row.size / 2) << row.current;
        EXPECT_FLOAT_EQ(quad.topRight.y - quad.bottomLeft.y, row.size) << row.current;
    }
}

// A particle born after the state was saved blends with its own birth state, not with the state a
// dead particle left in its slot.
TEST_F(ParticleSystemQuadTest, ParticleBornAfterTheSaveStartsFromItsBirth) {
    // A pool of one forces the new particle into the dead one's slot.
    ParticleProbe* system = ParticleProbe::create(1);
    system->setLife(0.3f);
    system->setSpeed(100.0f);
    system->setStartSize(10.0f);
    system->setEndSize(-1.0f);
    system->setSourcePosition(Point(300, 0));
    system->setDuration(ParticleSystem::kDurationInfinity);
    ASSERT_TRUE(system->addParticle());
    system->update(0.2f);
    system->savePreviousState();
    // The particle dies; the next step emits a new one into its slot at the origin, 15 units on.
    system->setSourcePosition(Point(0, 0));
    system->setEmissionRate(10.0f);
    system->update(0.15f);
    // The old particle had 0.1 s left. It still filled the pool when this step came to emit, so
    // its replacement has to wait for the next update.
    ASSERT_EQ(system->getParticleCount(), 0u);
    system->update(0.15f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    system->updateQuads(0.0f, 1.0f);
    // Birth at 0 less half the size of 10. The dead particle was saved at 300 + 100 * 0.2 = 320,
    // so its leftover state would give 315 here.
    EXPECT_FLOAT_EQ(system->getQuads()[0].bottomLeft.x, -5.0f);
    system->updateQuads(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(system->getQuads()[0].bottomLeft.x, 10.0f);
}

TEST_F(ParticleSystemQuadTest, TintAlphaHalvesTheQuadAlphaOnly) {
    ParticleProbe* system = steppedParticle();
    system->updateQuads(1.0f, 0.0f);
    EXPECT_EQ(system->getQuads()[0].topLeft.color, (Color4B{255, 255, 255, 255}));
    system->setTintColor(Color4F{1, 1, 1, 0.5f});
    system->updateQuads(1.0f, 0.0f);
    // 0.5 * 255 = 127.5 is cut to 127. The tint is applied while the quad is written, so the
    // record below keeps its alpha of 1.
    EXPECT_EQ(system->getQuads()[0].topLeft.color, (Color4B{255, 255, 255, 127}));
    EXPECT_FLOAT_EQ(system->particle(0).color.a, 1.0f);
}

TEST_F(ParticleSystemQuadTest, QuadCornersFollowRotationAndSize) {
    struct Row {
        float rotation;
        Point bottomLeft, bottomRight, topLeft, topRight;
    };
    const Row rows[] = {
        {0.0f, {95, 45}, {105, 45}, {95, 55}, {105, 55}},
        // Turned clockwise by 90 degrees: every corner takes the place of the one before it.
        {90.0f, {95, 55}, {95, 45}, {105, 55}, {105, 45}},
    };
    ParticleProbe* system = ParticleProbe::create(1);
    ParticleRecord record;
    for (const Row& row : rows) {
        // Size 10 puts the corners 5 away from the centre on each axis. A clockwise quarter turn
        // takes an offset (x, y) to (y, -x), so (-5, -5) becomes (-5, 5) and the bottom left
        // corner lands on (95, 55).
        system->updateQuadWithParticle(&record, Point(100, 50), row.rotation, 10, 1, 1, 1, 1);
        const Quad& quad = system->getQuads()[0];
        const std::pair<const QuadVertex&, Point> corners[] = {{quad.bottomLeft, row.bottomLeft},
                                                               {quad.bottomRight, row.bottomRight},
                                                               {quad.topLeft, row.topLeft},
                                                               {quad.topRight, row.topRight}};
        for (const auto& [vertex, expected] : corners) {
            EXPECT_NEAR(vertex.x, expected.x, 1e-4f) << row.rotation;
            EXPECT_NEAR(vertex.y, expected.y, 1e-4f) << row.rotation;
        }
    }
}

TEST_F(ParticleSystemQuadTest, ColourBytesAreTruncatedAndPremultipliedWhenAsked) {
    ParticleProbe* system = ParticleProbe::create(1);
    ParticleRecord record;
    system->setOpacityModifyRGB(true);
    system->updateQuadWithParticle(&record, Point(), 0, 10, 1.0f, 0.5f, 0.0f, 0.5f);
    // Each colour is multiplied by the alpha first: red 1 * 0.5 * 255 = 127.5 gives 127, and green
    // 0.5 * 0.5 * 255 = 63.75 gives 63.
    EXPECT_EQ(system->getQuads()[0].bottomRight.color, (Color4B{127, 63, 0, 127}));
    system->setOpacityModifyRGB(false);
    system->updateQuadWithParticle(&record, Point(), 0, 10, 1.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ(system->getQuads()[0].bottomRight.color, (Color4B{255, 127, 0, 127}));
}

TEST_F(ParticleSystemQuadTest, TextureCoordinatesShowTheRectangle) {
    ParticleProbe* system = ParticleProbe::create(2);
    system->setTexture(texture);
    // No particle has been emitted, so quad 1 shows that the coordinates are filled in ahead of
    // use.
    const Quad& whole = system->getQuads()[1];
    EXPECT_FLOAT_EQ(whole.topLeft.u, 0.0f);
    EXPECT_FLOAT_EQ(whole.bottomRight.u, 1.0f);
    EXPECT_FLOAT_EQ(whole.bottomRight.v, 1.0f);
    system->initTexCoordsWithRect(Rect(16, 32, 16, 8));
    const Quad& part = system->getQuads()[1];
    // The texture is 64 by 64: u runs from 16 / 64 to 32 / 64, and v from 32 / 64 to 40 / 64.
    EXPECT_FLOAT_EQ(part.topLeft.u, 0.25f);
    EXPECT_FLOAT_EQ(part.topLeft.v, 0.5f);
    EXPECT_FLOAT_EQ(part.bottomRight.u, 0.5f);
    EXPECT_FLOAT_EQ(part.bottomRight.v, 0.625f);
}

TEST_F(ParticleSystemQuadTest, SmallerTotalKeepsTheArraysAndResets) {
    ParticleProbe* system = ParticleProbe::create(8);
    system->setLife(5.0f);
    system->setStartSize(10.0f);
    system->setEndSize(-1.0f);
    ASSERT_TRUE(system->addParticle());
    const Quad* quads = system->getQuads();
    system->setTotalParticles(4);
    EXPECT_EQ(system->getTotalParticles(), 4u);
    EXPECT_EQ(system->getQuads(), quads);
    // A step of no length is enough to remove the particle, because changing the total also reset
    // the system.
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->setTotalParticles(16);
    EXPECT_EQ(system->getTotalParticles(), 16u);
    for (int i = 0; i < 16; ++i)
        system->addParticle();
    // 16 is more than the 8 first allocated, so filling the pool shows that it grew.
    EXPECT_TRUE(system->isFull());
}

TEST_F(ParticleSystemQuadTest, BlendRulesFollowTheTexture) {
    ParticleProbe* system = ParticleProbe::create(1);
    // Straight alpha: (1, 771) becomes (770, 771).
    system->setTexture(texture);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{770, 771}));
    EXPECT_FALSE(system->getOpacityModifyRGB());
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{770, 1}));
    // Turning additive blending off returns to the pair for straight alpha, not to the starting
    // (1, 771).
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{770, 771}));
}

} // namespace
