#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/logic/EventEnabler.h"
#include "game/player/Avatar.h"
#include "game/world/sim/GameRegistration.h"
#include "tests/game/elements/obstacles/ObstacleTestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using obstacletest::ObstacleTest;
using q::SignalSystem::EventEnabler;

// The enabler switches an obstacle's laser when one is attached to it, else its emitter.
TEST_F(ObstacleTest, TheEnablerSwitchesTheAttachedLaserOrElseTheEmitter) {
    // A bare game object with one flag is enough, because the enabler reaches a laser only through
    // the hooks set below.
    struct Laser : q::GameObject {
        bool on = true;
    };
    // In both laser rows the emitter starts in the same state as the laser, so switching the wrong
    // one of the two would show up in the last checks.
    struct Case {
        const char* name;
        bool withLaser;
        bool laserOn;
        bool emitterOn;
        bool set;
    } cases[] = {
        {"an emitter switched off", false, false, true, false},
        {"an emitter switched on", false, false, false, true},
        {"a laser switched off", true, true, true, false},
        {"a laser switched on", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Laser laser;
        laser.on = c.laserOn;
        q::Obstacle* cannon = make(10, 0.0f, 0.0f);
        cannon->emitterState.emitterEnabled = c.emitterOn;
        // The hooks are set on every pass because this one refers to that pass's laser and cannon.
        // It answers for the cannon alone, and null means that no laser is attached, which sends
        // the enabler to the emitter.
        q::ObstacleHooks::findAttachedLaser = [&](const q::Obstacle& obstacle) -> q::GameObject* {
            return c.withLaser && &obstacle == cannon ? &laser : nullptr;
        };
        q::ObstacleHooks::laserEnabled = [](q::GameObject* object) {
            return static_cast<Laser*>(object)->on;
        };
        q::ObstacleHooks::setLaserEnabled = [](q::GameObject* object, bool on) {
            static_cast<Laser*>(object)->on = on;
        };

        const std::optional<bool> before = EventEnabler::stateOf(cannon);
        // The state is optional, so it must be known to hold a value before it is read on the next
        // line.
        ASSERT_TRUE(before.has_value());
        EXPECT_EQ(*before, c.withLaser ? c.laserOn : c.emitterOn);
        EventEnabler::setStateOf(cannon, c.set, false);
        EXPECT_EQ(EventEnabler::stateOf(cannon), std::optional<bool>(c.set));
        if (c.withLaser) {
            EXPECT_EQ(laser.on, c.set);
            EXPECT_EQ(cannon->emitterState.emitterEnabled, c.emitterOn) << "the emitter is left alone";
        } else {
            EXPECT_EQ(cannon->emitterState.emitterEnabled, c.set);
        }
    }
}

// An emitted copy takes each physical setting of its template that differs from its own.
TEST_F(ObstacleTest, ACopyFollowsItsTemplatesPhysicalSettings) {
    // Each row changes one setting on the template and then looks for it on the copy, mostly in
    // the Box2D body or fixture, since a value stored only in the obstacle would not affect the
    // simulation.
    struct Case {
        const char* name;
        std::function<void(q::Obstacle&)> change;
        std::function<void(const q::Obstacle&)> check;
    } cases[] = {
        {"friction", [](q::Obstacle& o) { o.setBodyParam(1, 0.9f); },
         [](const q::Obstacle& o) {
             EXPECT_FLOAT_EQ(o.bodyParam(1), 0.9f);
             EXPECT_FLOAT_EQ(o.body()->GetFixtureList()->GetFriction(), 0.9f);
         }},
        {"restitution", [](q::Obstacle& o) { o.setBodyParam(2, 0.7f); },
         [](const q::Obstacle& o) { EXPECT_FLOAT_EQ(o.body()->GetFixtureList()->GetRestitution(), 0.7f); }},
        {"density", [](q::Obstacle& o) { o.setBodyParam(0, 4.0f); },
         [](const q::Obstacle& o) {
             EXPECT_FLOAT_EQ(o.body()->GetFixtureList()->GetDensity(), 4.0f);
             // Box2D does not recompute a body's mass when a fixture's density changes; that takes
             // a separate call. With density 4 giving mass 4, the shape's area is 1.
             EXPECT_NEAR(o.body()->GetMass(), 4.0f, 1e-4f) << "the mass follows the density";
         }},
        {"dampings",
         [](q::Obstacle& o) {
             o.setBodyParam(3, 0.01f);
             o.setBodyParam(4, 0.02f);
         },
         [](const q::Obstacle& o) {
             // The stored dampings are 60 times smaller than what the body gets: 0.01 becomes 0.6
             // and 0.02 becomes 1.2.
             EXPECT_FLOAT_EQ(o.body()->GetLinearDamping(), 0.6f);
             EXPECT_FLOAT_EQ(o.body()->GetAngularDamping(), 1.2f);
         }},
        {"scale", [](q::Obstacle& o) { o.setScale(0.5f); },
         [](const q::Obstacle& o) { EXPECT_FLOAT_EQ(o.scale(), 0.5f); }},
        {"sensor", [](q::Obstacle& o) { o.setFlags(o.flags() | q::ObjectFlag::Sensor); },
         [](const q::Obstacle& o) { EXPECT_TRUE(o.body()->GetFixtureList()->IsSensor()); }},
        {"collision bits", [](q::Obstacle& o) { o.setFlags(o.flags() & ~q::ObjectFlag::CollideWith0); },
         [](const q::Obstacle& o) {
             EXPECT_EQ(o.flags() & q::ObjectFlag::CollideWith0, 0u);
             // The fixture has a filter of its own, so a changed flag counts only once the mask
             // has been worked out again and set there.
             EXPECT_EQ(o.body()->GetFixtureList()->GetFilterData().maskBits,
                       o.makeCollisionFilter().maskBits);
         }},
        {"bullet", [](q::Obstacle& o) { o.setFlags(o.flags() | q::ObjectFlag::Bullet); },
         [](const q::Obstacle& o) { EXPECT_TRUE(o.body()->IsBullet()); }},
        {"gravity", [](q::Obstacle& o) { o.setFlags(o.flags() ^ q::ObjectFlag::Gravity); },
         [](const q::Obstacle& o) { EXPECT_EQ(o.flags() & q::ObjectFlag::Gravity, 0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair for each row keeps the earlier changes out, so the setting under test is the
        // only difference between the two.
        q::Obstacle* model = run(2, 0.0f, 0.0f);
        q::Obstacle* copy = run(2, 5.0f, 0.0f);
        c.change(*model);
        copy->followSettingsOf(*model);
        c.check(*copy);
        // The flags must match as a whole, so a row that changes a body value also shows that no
        // flag was disturbed.
        EXPECT_EQ(copy->flags(), model->flags());
    }
}

// The families' wiring hands an emitter's copies their push and spin, and its template obstacles'
// settings.
TEST_F(ObstacleTest, TheWiringGivesAnEmittersCopiesTheirPushAndTheirTemplatesSettings) {
    // It takes its type number from the row. The wiring can therefore only tell the cases apart by
    // typeId, not by the C++ class.
    struct Pushed : q::GameObject {
        explicit Pushed(int32_t t) : type(t) {}
        int32_t typeId() const override { return type; }
        b2Vec2 pendingForce() const override { return force; }
        float pendingTorque() const override { return torque; }
        void setPendingForce(const b2Vec2& f, float t) override {
            force = f;
            torque = t;
        }
        int32_t type;
        b2Vec2 force{0.0f, 0.0f};
        float torque = 0.0f;
    };
    q::installElementWiring();
    ASSERT_TRUE(q::ObjectEmitter::givePendingMotion);
    ASSERT_TRUE(q::ObjectEmitter::followTemplateSettings);

    // Every object starts with a pending push of (1, 0) and gets (2, 4). Replacing gives (2, 4)
    // and adding gives (3, 4).
    struct Case {
        const char* name;
        int32_t type;
        b2Vec2 force;
    } cases[] = {
        {"an item takes the push in place of what was pending", q::ObjectType::Item, b2Vec2(2.0f, 4.0f)},
        {"an avatar too", q::ObjectType::Avatar, b2Vec2(2.0f, 4.0f)},
        {"a portal adds it", q::ObjectType::Portal, b2Vec2(3.0f, 4.0f)},
        {"a gravity changer adds it", q::ObjectType::GravityChanger, b2Vec2(3.0f, 4.0f)},
    };
    for (const Case& c : cases) {
        Pushed copy(c.type);
        copy.setPendingForce(b2Vec2(1.0f, 0.0f), 0.5f);
        q::ObjectEmitter::givePendingMotion(copy, b2Vec2(2.0f, 4.0f), 1.5f);
        EXPECT_FLOAT_EQ(copy.force.x, c.force.x) << c.name;
        EXPECT_FLOAT_EQ(copy.force.y, c.force.y) << c.name;
        // Only the push depends on the type. The spin is added for all four: 0.5 + 1.5 = 2.
        EXPECT_FLOAT_EQ(copy.torque, 2.0f) << c.name << ": the spin adds";
    }

    // The same hook on real obstacles, which follow the adding rule: (1, 0) and (2, 4) make (3,
    // 4).
    q::Obstacle* model = run(2, 0.0f, 0.0f);
    q::Obstacle* copy = run(2, 5.0f, 0.0f);
    copy->setPendingForce(b2Vec2(1.0f, 0.0f), 0.5f);
    q::ObjectEmitter::givePendingMotion(*copy, b2Vec2(2.0f, 4.0f), 1.5f);
    EXPECT_FLOAT_EQ(copy->pendingForce().x, 3.0f) << "an obstacle adds the push";
    EXPECT_FLOAT_EQ(copy->pendingForce().y, 4.0f);
    EXPECT_FLOAT_EQ(copy->pendingTorque(), 2.0f);

    model->setBodyParam(1, 0.9f);
    model->setScale(0.5f);
    q::ObjectEmitter::followTemplateSettings(*model, *copy);
    EXPECT_FLOAT_EQ(copy->body()->GetFixtureList()->GetFriction(), 0.9f);
    EXPECT_FLOAT_EQ(copy->scale(), 0.5f);

    // The hooks are static and would stay in place after this test, so they and the services are
    // emptied for the tests that follow.
    q::ObjectEmitter::givePendingMotion = nullptr;
    q::ObjectEmitter::followTemplateSettings = nullptr;
    q::AvatarServices::clear();
    q::LaserHooks::clear();
}

} // namespace
