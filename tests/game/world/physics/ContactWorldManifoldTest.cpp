/*
 * Compares the game's own world manifold functions with Box2D's over thousands of random
 * manifolds. A single physics step makes one real contact; after that its bodies, shape radii and
 * manifold are overwritten by hand in every round, and both calculations read the same contact. No
 * further step may run in between, since it would work the manifold out anew.
 */
#include "game/world/physics/ContactListener.h"

#include "engine/core/math/FloatBits.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The world manifold the listener works out itself, and its normal alone, are the physics
// library's to the bit, for every kind of manifold, one point or two, at any transform and radii;
// points the manifold does not have are left as they were.
TEST(ContactWorldManifoldTest, IsTheLibrarysToTheBit) {
    b2World physics(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* bodyA = physics.CreateBody(&def);
    // Two circles of radius 1 with centres 0.5 apart overlap, so the step creates the contact that
    // the rounds reuse.
    def.position = b2Vec2(0.5f, 0.0f);
    b2Body* bodyB = physics.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2Fixture* fixtureA = bodyA->CreateFixture(&circle, 1.0f);
    b2Fixture* fixtureB = bodyB->CreateFixture(&circle, 1.0f);
    physics.Step(1.0f / 60.0f, 8, 3);
    b2Contact* contact = physics.GetContactList();
    ASSERT_NE(contact, nullptr);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::uniform_real_distribution<float> near(-1.0f, 1.0f);
    std::uniform_real_distribution<float> turn(-10.0f, 10.0f);
    std::uniform_real_distribution<float> radius(0.0f, 2.0f);
    using engine::sameBits;
    const b2Manifold::Type types[] = {b2Manifold::e_circles, b2Manifold::e_faceA, b2Manifold::e_faceB};
    for (int round = 0; round < 3000; ++round) {
        const b2Manifold::Type type = types[round % 3];
        // A circle manifold has one point. Face manifolds alternate: rounds 1 and 2 have one
        // point, rounds 4 and 5 have two.
        const int32 points = type == b2Manifold::e_circles ? 1 : 1 + (round / 3) % 2;
        const b2Vec2 at(coordinate(random), coordinate(random));
        bodyA->SetTransform(at, turn(random));
        // Now and then both at one place: the circles' normal stays the default.
        const bool together = type == b2Manifold::e_circles && round % 30 == 0;
        bodyB->SetTransform(together ? at : at + b2Vec2(near(random), near(random)), turn(random));
        fixtureA->GetShape()->m_radius = radius(random);
        fixtureB->GetShape()->m_radius = radius(random);
        b2Manifold& manifold = *contact->GetManifold();
        manifold.type = type;
        manifold.pointCount = points;
        const b2Vec2 local(near(random), near(random));
        // A zero vector cannot be normalised, so a fixed unit normal takes its place.
        manifold.localNormal = local.Length() > 0.0f ? (1.0f / local.Length()) * local : b2Vec2(0.0f, 1.0f);
        // With zero local points, both world points are the body positions, which are equal
        // whatever the two angles are. An offset would be turned differently for each body and
        // give the circles a direction.
        manifold.localPoint = together ? b2Vec2_zero : b2Vec2(near(random), near(random));
        for (b2ManifoldPoint& point : manifold.points) {
            point.localPoint = together ? b2Vec2_zero : b2Vec2(near(random), near(random));
        }

        b2WorldManifold library;
        b2WorldManifold ours;
        // Both outputs start with the same marker in slot 1. When the manifold has one point, that
        // slot must still hold -7, so the loop below can compare both slots in every round.
        for (b2WorldManifold* out : {&library, &ours}) {
            out->points[1] = b2Vec2(-7.0f, -7.0f);
            out->separations[1] = -7.0f;
        }
        contact->GetWorldManifold(&library);
        contactWorldManifold(contact, &ours);
        EXPECT_TRUE(sameBits(ours.normal.x, library.normal.x) && sameBits(ours.normal.y, library.normal.y))
            << "round " << round;
        const b2Vec2 normal = contactWorldNormal(contact);
        EXPECT_TRUE(sameBits(normal.x, library.normal.x) && sameBits(normal.y, library.normal.y))
            << "round " << round;
        for (int32 i = 0; i < b2_maxManifoldPoints; ++i) {
            EXPECT_TRUE(sameBits(ours.points[i].x, library.points[i].x) &&
                        sameBits(ours.points[i].y, library.points[i].y) &&
                        sameBits(ours.separations[i], library.separations[i]))
                << "round " << round << ", point " << i;
        }
    }
}

} // namespace
