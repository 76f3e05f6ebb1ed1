#pragma once

#include "LogicTestSupport.h"

#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/objects/core/ObjectHost.h"
#include "services/bytes/ByteBuffer.h"

#include <gtest/gtest.h>

#include <optional>

namespace logictest {

// A level object of any type with a static body (no fixtures) at its placement, so that moving and
// turning it changes its position and angle as they do for real objects. Its scale limits and, for
// the enabler, an on/off switch of its own can be given.
class Block : public q::GameObject {
public:
    explicit Block(float x = 0.0f, float y = 0.0f, float angle = 0.0f, int32_t type = q::ObjectType::Obstacle)
        : m_type(type) {
        setPlacement(q::Position{x, y, 0.0f}, angle);
        createBody(placementPosition(), angle);
    }
    int32_t typeId() const override { return m_type; }
    void createBody(const q::Position& p, float a) override {
        b2BodyDef def;
        def.position = b2Vec2(p.x, p.y);
        def.angle = a;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
    }
    float minScale() const override { return minimum; }
    float maxScale() const override { return maximum; }
    std::optional<bool> logicSwitch() const override {
        return switchable ? std::optional<bool>(on) : std::nullopt;
    }
    void setLogicSwitch(bool value, bool restoring) override {
        if (!switchable) {
            return;
        }
        on = value;
        lastSwitchWasRestore = restoring;
    }

    float minimum = 0.25f;
    float maximum = 1.0f;
    bool switchable = false;
    bool on = false;
    bool lastSwitchWasRestore = false;

private:
    int32_t m_type;
};

// A scenery graphic stand-in (type 4) that shows or hides in play.
class Graphic : public q::GameObject {
public:
    explicit Graphic(bool shown) : shown(shown) {}
    int32_t typeId() const override { return q::ObjectType::Background; }
    bool isShownInPlay() const override { return shown; }
    void setShownInPlay(bool value) override { shown = value; }
    bool shown;
};

// A headless world with the logic library in which events run; restart() is a level restart as the
// world makes it: every object back at its placement, then the logic's restart.
struct EventWorld {
    template <typename T> T* add(T* object) { return setup.add(object); }
    void restart(bool checkpointRestart) {
        for (q::GameObject* object : world.m_allObjects) {
            if (object->typeId() != q::ObjectType::Event && object->typeId() != q::ObjectType::ValueSource) {
                object->reset();
            }
        }
        network.restart(checkpointRestart);
    }

    LogicWorld setup;
    World& world = *setup.world;
    SignalNetwork& network = setup.network();
};

struct EventFixture : ::testing::Test, EventWorld {};

inline void expectAt(const q::GameObject& object, float x, float y) {
    EXPECT_NEAR(object.position().x, x, 1e-4f);
    EXPECT_NEAR(object.position().y, y, 1e-4f);
}

} // namespace logictest
