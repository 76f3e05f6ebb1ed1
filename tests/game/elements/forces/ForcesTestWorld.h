#pragma once

// A headless world in play for the forces family: definitions whose markers are 1 m boxes, the
// family's classes and list operations installed, a checkpoint at x = 10 so that the camera wakes
// what stands around it, and pushed objects that keep the force and torque they are handed.
#include "game/elements/forces/ForcesRegistration.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "platform/Clock.h"
#include "tests/support/GameDataFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A ball (radius > 0) or box of a type that keeps its pending force and torque; dynamic when asked
// (a body that is not dynamic stays static once the world wakes it).
class Pushed : public tools::StandInBody {
public:
    Pushed(int32_t type, float radius, bool dynamic) : StandInBody(type, radius) {
        setFlags(dynamic ? (q::ObjectFlag::Defaults | q::ObjectFlag::Dynamic) : q::ObjectFlag::Defaults);
    }
    Pushed(int32_t type, float halfWidth, float halfHeight, bool dynamic)
        : StandInBody(type, b2_dynamicBody, halfWidth, halfHeight) {
        setFlags(dynamic ? (q::ObjectFlag::Defaults | q::ObjectFlag::Dynamic) : q::ObjectFlag::Defaults);
    }
    b2Vec2 pendingForce() const override { return force; }
    float pendingTorque() const override { return torque; }
    void setPendingForce(const b2Vec2& f, float t) override {
        force = f;
        torque = t;
    }
    b2Vec2 force{0.0f, 0.0f};
    float torque = 0.0f;
};

inline const char* forcesToolsXml() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tools><general>
<gravity_changer gfx="gravity.png" collision="marker-box"/>
<time_scape gfx="timescape.png" collision="marker-box"/>
<blow_vacuum gfx="fan.png" collision="marker-box">
<row value="0" particlecount="10" particlelife="1" particlestartsize="4" particleendsize="2" particlespeed="10"/>
<row value="100" particlecount="30" particlelife="3" particlestartsize="8" particleendsize="6" particlespeed="50"/>
</blow_vacuum>
<force_linear gfx="force.png" collision="marker-box"/>
<force_angular gfx="torque.png" collision="marker-box"/>
</general></tools>
)";
}

// One body "marker-box": a 1 m square (64 points per metre).
inline std::string forcesBodyList() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>bodies</key><dict>"
           "<key>marker-box</key><dict><key>anchorpoint</key><string>{0.5,0.5}</string><key>fixtures</key>"
           "<array><dict><key>density</key><real>1</real><key>friction</key><real>0.5</real>"
           "<key>filter_categoryBits</key><integer>2</integer><key>filter_maskBits</key><integer>65535</"
           "integer>"
           "<key>fixture_type</key><string>POLYGON</string><key>polygons</key><array><array>"
           "<string>{-32,-32}</string><string>{32,-32}</string><string>{32,32}</string><string>{-32,32}</"
           "string>"
           "</array></array></dict></array></dict></dict><key>metadata</key><dict><key>ptm_ratio</key>"
           "<real>64</real></dict></dict></plist>\n";
}

class ForcesTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        data.write("tools.xml", forcesToolsXml());
        ASSERT_TRUE(data.load());
        data.write("bodies.plist", forcesBodyList());
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(data.tree.path("bodies.plist"), ""));
        WorldServices::clear();
        q::registerForceClasses();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(TimeOfDay::Day));
        world->setStepClock(&clock);
        tools::addCheckpoints(*world, {10.0f});
    }

    void TearDown() override {
        world.reset();
        ElementLists::clear();
        ElementLists::setTimeStopped = nullptr;
        q::clearObjectCreators();
        ShapeCache::instance().clear();
        WorldServices::clear();
        World::setAvatarMaker(nullptr);
    }

    template <typename T> T* add(T* object, float x, float y, float angle = 0.0f) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        object->createBody(q::Position{x, y, 0.0f}, angle);
        world->addObject(object, true, false);
        return object;
    }

    // A new attempt; the objects around the camera are active and the next tick wakes them.
    void start() {
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }

    GameDataFolder data;
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};
