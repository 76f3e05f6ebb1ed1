#include "game/world/physics/PhysicsQueries.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/WorldRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class Typed : public q::GameObject {
public:
    explicit Typed(int32_t type) : m_type(type) {}
    int32_t typeId() const override { return m_type; }
    int32_t m_type;
};

class PhysicsQueriesTest : public ::testing::Test {
protected:
    PhysicsQueriesTest() : physics(b2Vec2(0.0f, 0.0f)) {}

    // A static body at (x, 0) with boxes of half size 0.5, each moved up by 0.1 m from the last.
    b2Body* body(q::GameObject* object, float x, int fixtures = 1, bool sensor = false) {
        b2BodyDef def;
        def.position = b2Vec2(x, 0.0f);
        def.userData.pointer = reinterpret_cast<uintptr_t>(object);
        b2Body* b = physics.CreateBody(&def);
        for (int i = 0; i < fixtures; ++i) {
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f, b2Vec2(0.0f, 0.1f * static_cast<float>(i)), 0.0f);
            b2FixtureDef fixture;
            fixture.shape = &shape;
            fixture.isSensor = sensor;
            b->CreateFixture(&fixture);
        }
        return b;
    }

    b2AABB around(b2Vec2 p, float r) {
        b2AABB box;
        box.lowerBound = p - b2Vec2(r, r);
        box.upperBound = p + b2Vec2(r, r);
        return box;
    }

    b2World physics;
};

TEST_F(PhysicsQueriesTest, PointQueryCollectsABodyOnce) {
    Typed a(q::ObjectType::Obstacle);
    Typed s(q::ObjectType::Trigger);
    b2Body* twoFixtures = body(&a, 0.0f, 2);
    body(&s, 0.2f, 1, true);
    for (bool honourFilter : {false, true}) {
        ObjectCollectorQuery query;
        query.point = b2Vec2(0.1f, 0.2f);
        query.honourFilter = honourFilter;
        physics.QueryAABB(&query, around(query.point, 0.01f));
        EXPECT_TRUE(query.found);
        ASSERT_EQ(query.bodies.size(), honourFilter ? 1u : 2u) << "the sensor counts only without the filter";
        EXPECT_EQ(std::count(query.bodies.begin(), query.bodies.end(), twoFixtures), 1);
    }
}

TEST_F(PhysicsQueriesTest, ShapeQueryWithATemporaryBody) {
    Typed a(q::ObjectType::Obstacle);
    Typed far(q::ObjectType::Obstacle);
    b2Body* near = body(&a, 0.0f);
    body(&far, 3.0f);
    b2Body* probe = body(nullptr, 0.8f);
    ObjectCollectorQuery query;
    query.referenceBody = probe;
    physics.QueryAABB(&query, around(b2Vec2(0.8f, 0.0f), 0.5f));
    ASSERT_EQ(query.bodies.size(), 1u) << "never the reference body itself";
    EXPECT_EQ(query.bodies[0], near);

    // The probe has no level object: the sets skip it.
    BodySetQuery set;
    physics.QueryAABB(&set, around(b2Vec2(0.8f, 0.0f), 0.5f));
    ASSERT_EQ(set.objects.size(), 1u);
    EXPECT_EQ(set.objects[0], &a);
    ObjectSetQuery objects;
    physics.QueryAABB(&objects, around(b2Vec2(0.8f, 0.0f), 0.5f));
    EXPECT_EQ(objects.objects.size(), 1u);
}

TEST_F(PhysicsQueriesTest, AKeptQueryFindsEachBodyOnceAtAnyCount) {
    // Bodies 0.5 m apart with two small fixtures each, one 30 m left of the body and one 30 m
    // right, the right ones made after all the left ones: the query meets most bodies a second
    // time after it has met the others. One long probe over all of them; the counts around the
    // point where the found bodies are no longer told apart by a look through the list.
    std::vector<std::unique_ptr<Typed>> objects;
    ObjectCollectorQuery query;
    const size_t few = ObjectCollectorQuery::kFewBodies;
    for (size_t count : {size_t{1}, few, few + 1, few + 2, 3 * few}) {
        b2World bodies(b2Vec2(0.0f, 0.0f));
        std::vector<b2Body*> made;
        for (size_t i = 0; i < count; ++i) {
            objects.push_back(std::make_unique<Typed>(q::ObjectType::Obstacle));
            b2BodyDef def;
            def.position = b2Vec2(0.5f * static_cast<float>(i), 0.0f);
            def.userData.pointer = reinterpret_cast<uintptr_t>(objects.back().get());
            made.push_back(bodies.CreateBody(&def));
        }
        for (float side : {-30.0f, 30.0f}) {
            for (b2Body* b : made) {
                b2PolygonShape shape;
                shape.SetAsBox(0.5f, 0.5f, b2Vec2(side, 0.0f), 0.0f);
                b->CreateFixture(&shape, 1.0f);
            }
        }
        b2BodyDef probeDef;
        b2Body* probe = bodies.CreateBody(&probeDef);
        b2PolygonShape reach;
        reach.SetAsBox(100.0f, 1.0f);
        probe->CreateFixture(&reach, 1.0f);
        query.clear();
        query.referenceBody = probe;
        bodies.QueryAABB(&query, around(b2Vec2(0.0f, 0.0f), 100.0f));
        EXPECT_TRUE(query.found) << count;
        std::vector<b2Body*> found = query.bodies;
        ASSERT_EQ(found.size(), count) << "each body once";
        std::sort(found.begin(), found.end());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(found, made) << count;
    }
    query.clear();
    EXPECT_FALSE(query.found);
    EXPECT_TRUE(query.bodies.empty());
}

// The filter of the shape queries below: dynamic bodies only.
bool dynamicOnly(const b2Body& body) {
    return body.GetType() == b2_dynamicBody;
}

std::vector<b2Body*> sorted(std::vector<b2Body*> bodies) {
    std::sort(bodies.begin(), bodies.end());
    return bodies;
}

// A shape query over a read list of the taken proxies finds the very bodies a walk of the tree finds:
// a body of several fixtures once, sensors as well, a body just clear of the shape (inside its box,
// outside its circle) not, a static or a switched-off one never, and a body of a chain reached by one of
// its many proxies. A circle across a body's edge, or over an empty corner of its box, is told by the
// body's shape, not by its box.
TEST_F(PhysicsQueriesTest, AListOfTakenProxiesFindsWhatTheTreeFinds) {
    Typed object(q::ObjectType::Obstacle);
    std::vector<b2Body*> bodies;
    auto dynamic = [&](b2Body* b) {
        b->SetType(b2_dynamicBody);
        bodies.push_back(b);
        return b;
    };
    dynamic(body(&object, 0.0f, 3));
    dynamic(body(&object, 1.2f, 1, true));
    dynamic(body(&object, 2.6f));
    dynamic(body(&object, -4.0f));
    // Turned on its corner: its box holds four empty corners.
    dynamic(body(&object, -8.0f))->SetTransform(b2Vec2(-8.0f, 0.0f), 0.7853982f);
    body(&object, 0.6f); // static
    dynamic(body(&object, 1.0f))->SetEnabled(false);
    b2Body* chainBody = dynamic(body(&object, 6.0f, 0));
    b2ChainShape chain;
    const b2Vec2 points[] = {b2Vec2(-3.0f, 6.0f), b2Vec2(-1.0f, 6.0f), b2Vec2(1.0f, 6.0f),
                             b2Vec2(3.0f, 6.0f)};
    chain.CreateChain(points, 4, b2Vec2(-4.0f, 6.0f), b2Vec2(4.0f, 6.0f));
    chainBody->CreateFixture(&chain, 0.0f);

    b2CircleShape circle;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 3.0f, b2Vec2(0.0f, 3.0f), 0.0f);
    const struct {
        const char* name;
        const b2Shape* shape;
        float radius;
        b2Vec2 at;
        float angle;
        size_t found;
    } cases[] = {
        {"a circle over several fixtures and a sensor", &circle, 1.2f, b2Vec2(0.8f, 0.0f), 0.0f, 2},
        {"a circle whose box holds a corner it misses", &circle, 1.0f, b2Vec2(3.9f, 1.3f), 0.0f, 0},
        {"a circle over everything", &circle, 20.0f, b2Vec2(0.0f, 0.0f), 0.0f, 6},
        {"a circle across the edge of a body", &circle, 1.0f, b2Vec2(-4.0f, 1.2f), 0.0f, 1},
        {"a circle over the empty corner of a turned body's box", &circle, 0.5f, b2Vec2(-7.0f, 1.0f), 0.0f,
         0},
        {"a turned box", &box, 0.0f, b2Vec2(0.0f, 0.0f), 1.5707964f, 2},
        {"a box reaching one piece of the chain", &box, 0.0f, b2Vec2(8.0f, 4.0f), 0.0f, 1},
        {"a circle over nothing", &circle, 0.5f, b2Vec2(0.0f, -9.0f), 0.0f, 0},
    };
    TakenProxies proxies;
    proxies.refresh(physics, 1, dynamicOnly);
    for (const auto& c : cases) {
        circle.m_radius = c.radius;
        const b2Transform at(c.at, b2Rot(c.angle));
        ShapeOverlapQuery walk;
        walk.takes = dynamicOnly;
        const std::vector<b2Body*> walked = sorted(walk.run(physics, *c.shape, at));
        ShapeOverlapQuery listed;
        listed.takes = dynamicOnly;
        const std::vector<b2Body*> read = sorted(listed.run(proxies, *c.shape, at));
        EXPECT_EQ(read.size(), c.found) << c.name;
        EXPECT_EQ(read, walked) << c.name;
    }
}

// Within one stretch the list is read again when a proxy was made, moved out of its box or
// destroyed since (a kept list would miss the new body, find the moved one where it was, or hand
// out a destroyed one); a new stretch reads it again even when the counts came back the same.
TEST_F(PhysicsQueriesTest, AListOfTakenProxiesIsReadAgainAfterTheBroadPhaseChanged) {
    Typed object(q::ObjectType::Obstacle);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    const b2Transform at(b2Vec2(0.0f, 0.0f), b2Rot(0.0f));
    const struct {
        const char* name;
        std::function<void(b2Body* inside, b2Body* outside)> change;
        uint64_t stretch;
        size_t found;
    } cases[] = {
        {"nothing changed", [](b2Body*, b2Body*) {}, 1, 1},
        {"a body made in reach", [&](b2Body*, b2Body*) { body(&object, 0.5f)->SetType(b2_dynamicBody); }, 1,
         2},
        {"a body moved into reach",
         [](b2Body*, b2Body* outside) { outside->SetTransform(b2Vec2(-0.5f, 0.0f), 0.0f); }, 1, 2},
        {"a body moved out of reach",
         [](b2Body* inside, b2Body*) { inside->SetTransform(b2Vec2(0.0f, 8.0f), 0.0f); }, 1, 0},
        {"a body destroyed", [&](b2Body* inside, b2Body*) { physics.DestroyBody(inside); }, 1, 0},
        {"a body switched off", [](b2Body* inside, b2Body*) { inside->SetEnabled(false); }, 1, 0},
        {"a body made static", [](b2Body* inside, b2Body*) { inside->SetType(b2_staticBody); }, 1, 0},
        {"a body moved into reach before a step",
         [&](b2Body*, b2Body* outside) {
             outside->SetTransform(b2Vec2(-0.5f, 0.0f), 0.0f);
             physics.Step(1.0f / 60.0f, 1, 1);
         },
         2, 2},
    };
    for (const auto& c : cases) {
        for (b2Body* b = physics.GetBodyList(); b;) {
            b2Body* next = b->GetNext();
            physics.DestroyBody(b);
            b = next;
        }
        b2Body* inside = body(&object, 0.0f);
        inside->SetType(b2_dynamicBody);
        b2Body* outside = body(&object, 6.0f);
        outside->SetType(b2_dynamicBody);
        physics.Step(1.0f / 60.0f, 1, 1);
        TakenProxies proxies;
        proxies.refresh(physics, 1, dynamicOnly);
        ShapeOverlapQuery query;
        query.takes = dynamicOnly;
        ASSERT_EQ(query.run(proxies, circle, at).size(), 1u) << c.name;
        c.change(inside, outside);
        proxies.refresh(physics, c.stretch, dynamicOnly);
        ShapeOverlapQuery walk;
        walk.takes = dynamicOnly;
        const std::vector<b2Body*> read = sorted(query.run(proxies, circle, at));
        EXPECT_EQ(read.size(), c.found) << c.name;
        EXPECT_EQ(read, sorted(walk.run(physics, circle, at))) << c.name;
    }
}

// A shape query decides what is plainly in or out without Box2D's overlap test, which decides only
// what lies near the edge: its answers must be the overlap test's. A circle and a turned box each
// sweep past a round and a turned square body in steps of under a millimetre, near the origin and
// far from it.
TEST_F(PhysicsQueriesTest, AShapeQueryAnswersAsBox2DsOverlapTest) {
    b2CircleShape circle;
    circle.m_radius = 3.0f;
    b2PolygonShape fan;
    fan.SetAsBox(1.0f, 2.0f, b2Vec2(0.0f, 2.0f), 0.0f);
    b2CircleShape round;
    round.m_radius = 0.5f;
    round.m_p = b2Vec2(0.1f, 0.0f);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f, b2Vec2(0.0f, 0.1f), 0.3f);
    // Crosses the circle with every corner outside it.
    b2PolygonShape plank;
    plank.SetAsBox(3.5f, 0.2f, b2Vec2(0.0f, -1.0f), -0.4f);
    // Far from its body's origin.
    b2PolygonShape aside;
    aside.SetAsBox(0.4f, 0.4f, b2Vec2(-2.763f, 1.168f), 0.0f);
    const struct {
        const char* name;
        const b2Shape* query;
        float angle;
        const b2Shape* body;
    } cases[] = {
        {"a circle and a round body", &circle, 0.0f, &round},
        {"a circle and a square body", &circle, 0.0f, &square},
        {"a turned box and a round body", &fan, 0.7f, &round},
        {"a turned box and a square body", &fan, 0.7f, &square},
        {"a circle and a plank", &circle, 0.0f, &plank},
        {"a turned box and a plank", &fan, 0.7f, &plank},
        {"a circle and a square aside its body", &circle, 0.0f, &aside},
        {"a turned box and a square aside its body", &fan, 0.7f, &aside},
    };
    for (const auto& c : cases) {
        for (float origin : {0.0f, 3000.0f}) {
            b2World bodies(b2Vec2(0.0f, 0.0f));
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.angle = 0.4f;
            b2Body* b = bodies.CreateBody(&def);
            b->CreateFixture(c.body, 1.0f);
            const b2Transform at(b2Vec2(origin, 1.0f), b2Rot(c.angle));
            int in = 0;
            int out = 0;
            for (int step = 0; step < 15000; ++step) {
                const float x = origin - 8.0f + 0.0007f * static_cast<float>(step);
                b->SetTransform(b2Vec2(x, 2.2f), 0.4f);
                ShapeOverlapQuery query;
                const bool found = !query.run(bodies, *c.query, at).empty();
                const bool overlaps = b2TestOverlap(c.query, 0, c.body, 0, at, b->GetTransform());
                ASSERT_EQ(found, overlaps) << c.name << " at " << x;
                (overlaps ? in : out) += 1;
            }
            EXPECT_GT(in, 0) << c.name;
            EXPECT_GT(out, 0) << c.name;
        }
    }
}

TEST_F(PhysicsQueriesTest, RayCastsAcceptOnlySolidTypes) {
    Typed scenery(q::ObjectType::Trigger);
    Typed sensorObstacle(q::ObjectType::Obstacle);
    Typed ground(q::ObjectType::Edge);
    Typed nearer(q::ObjectType::Obstacle);
    body(&scenery, 2.0f);
    body(&sensorObstacle, 4.0f, 1, true);
    struct Case {
        bool withSolid;
        float hitX; // 0: nothing hit, the fields stay as set
    } cases[] = {{false, 0.0f}, {true, 5.5f}};
    for (const Case& c : cases) {
        if (c.withSolid) {
            body(&ground, 8.0f);
            body(&nearer, 6.0f);
        }
        EmitterRayCast emitter;
        emitter.fraction = 7.0f;
        physics.RayCast(&emitter, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
        SolidGroundRayCast solid(nullptr);
        physics.RayCast(&solid, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
        for (EmitterRayCast* ray : {&emitter, static_cast<EmitterRayCast*>(&solid)}) {
            if (c.hitX == 0.0f) {
                EXPECT_EQ(ray->fixture, nullptr);
                EXPECT_EQ(ray->fraction, ray == &emitter ? 7.0f : 0.0f) << "left as the caller set it";
            } else {
                ASSERT_NE(ray->fixture, nullptr);
                EXPECT_EQ(q::objectOfBody(ray->fixture->GetBody()), &nearer) << "the nearest accepted hit";
                EXPECT_NEAR(ray->point.x, c.hitX, 1e-4f);
            }
        }
    }
}

TEST_F(PhysicsQueriesTest, GroundLinkedToTheFirstAvatarIsNotGround) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    Typed avatar(q::ObjectType::Avatar);
    Typed plank(q::ObjectType::Obstacle);
    Typed floor(q::ObjectType::Obstacle);
    world.m_activePlayers.front()->avatars.push_back(&avatar);
    world.m_links->link(&plank, &avatar);
    body(&plank, 3.0f);
    body(&floor, 6.0f);
    SolidGroundRayCast ray(&world);
    physics.RayCast(&ray, b2Vec2(0.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    ASSERT_NE(ray.fixture, nullptr);
    EXPECT_EQ(q::objectOfBody(ray.fixture->GetBody()), &floor);
    world.m_links->clear();
    world.m_activePlayers.front()->avatars.clear();
}

} // namespace
