#pragma once

// A headless world for the machinery: property definitions of the machinery's own, the logic and
// machinery classes installed, a physics world, and a box obstacle that copies itself with a body.
#include "game/elements/machinery/MachineryWorld.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/support/GameDataFolder.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace machinerytest {

// The emitter on with a 30-tick interval and at most 60 instance sets, copies following their
// template, linkers active.
inline const char* propertiesXml() {
    return "<properties><machinery>"
           "<property id=\"190\" type=\"toggle\" default=\"1\"/>"
           "<property id=\"197\" type=\"slider\" default=\"30\" min=\"1\" max=\"600\"/>"
           "<property id=\"199\" type=\"slider\" default=\"0\" min=\"0\" max=\"50\"/>"
           "<property id=\"200\" type=\"slider\" default=\"0\" min=\"0\" max=\"50\"/>"
           "<property id=\"201\" type=\"slider\" default=\"3\" min=\"0\" max=\"60\"/>"
           "<property id=\"208\" type=\"toggle\" default=\"1\"/>"
           "<property id=\"400\" type=\"toggle\" default=\"1\"/>"
           "<property id=\"408\" type=\"toggle\" default=\"0\"/>"
           "</machinery></properties>";
}

// A box obstacle (or an object of another type) of 1 m by 1 m whose copy is made with a body at
// the copied placement; its fixture's friction and the push the emitter gave it are kept.
class Block : public q::GameObject {
public:
    explicit Block(int32_t type = q::ObjectType::Obstacle, bool dynamic = true) : m_type(type) {
        setDynamic(dynamic);
    }
    int32_t typeId() const override { return m_type; }
    void createBody(const q::Position& p, float angle) override {
        b2BodyDef def;
        def.type = isDynamic() && !frozen() ? b2_dynamicBody : b2_staticBody;
        def.position = b2Vec2(p.x, p.y);
        def.angle = angle;
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = 1.0f;
        fixture.friction = friction;
        m_body->CreateFixture(&fixture);
        computeBoundingRadius();
    }
    q::GameObject* clone() const override {
        auto* copy = new Block(m_type, isDynamic());
        copy->copyFrom(*this);
        copy->friction = friction;
        copy->createBody(m_placementPosition, m_placementAngle);
        return copy;
    }
    // Without a sprite the display node is kept here.
    q::Position nodePosition() const override { return m_node ? m_nodePosition : position(); }
    float nodeAngle() const override { return m_node ? m_nodeAngle : angle(); }
    void setNodePosition(const q::Position& position) override {
        m_node = true;
        m_nodePosition = position;
    }
    void setNodeAngle(float angle) override {
        m_node = true;
        m_nodeAngle = angle;
    }
    // The friction alone; the placement travels in the common record.
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap&) const override {
        buffer.appendFloat(friction);
        return 0;
    }
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable&, const q::ObjectSet&) override {
        friction = buffer.readFloat();
        return buffer.failed() ? 1 : 0;
    }
    void setFriction(float value) {
        friction = value;
        if (m_body) {
            m_body->GetFixtureList()->SetFriction(value);
        }
    }
    float bodyFriction() const { return m_body->GetFixtureList()->GetFriction(); }

    float friction = 0.2f;
    b2Vec2 push{0.0f, 0.0f};
    float spin = 0.0f;

private:
    int32_t m_type;
    bool m_node = false;
    q::Position m_nodePosition;
    float m_nodeAngle = 0.0f;
};

// The definitions loaded and the classes installed; leaves no hooks, classes or game data behind.
class MachineryData {
public:
    MachineryData() {
        data.write("object_properties.xml", propertiesXml());
        loaded = data.load();
        q::SignalSystem::registerLogicLibrary();
        q::registerMachineryClasses();
        q::ObjectEmitter::givePendingMotion = [](q::GameObject& copy, const b2Vec2& push, float spin) {
            if (auto* block = dynamic_cast<Block*>(&copy)) {
                block->push = push;
                block->spin = spin;
            }
        };
    }
    ~MachineryData() {
        q::clearObjectCreators();
        ElementLists::clear();
        World::setMachineryClearing(nullptr);
        LevelFile::afterLoadHooks().captureLinkerOffsets = nullptr;
        q::SignalSystem::Trigger::hasEmitted = nullptr;
        q::SignalSystem::TriggerArea::spawnedBy = nullptr;
        q::ObjectEmitter::givePendingMotion = nullptr;
        q::ObjectEmitter::followTemplateSettings = nullptr;
        WorldLogic::maker = nullptr;
    }
    MachineryData(const MachineryData&) = delete;
    MachineryData& operator=(const MachineryData&) = delete;

    GameDataFolder data;
    bool loaded = false;
};

class MachineryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machinery.loaded);
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        world->createPhysicsWorld();
    }
    void TearDown() override { world.reset(); }

    template <typename T> T* add(T* object, bool inLevel = true) {
        world->addObject(object, inLevel, false);
        return object;
    }
    // A box obstacle placed at (x, y) with its body, in the level.
    Block* addBlock(float x, float y, float angle = 0.0f, bool dynamic = true) {
        auto* block = add(new Block(q::ObjectType::Obstacle, dynamic));
        block->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        block->createBody(block->placementPosition(), angle);
        return block;
    }

    MachineryData machinery;
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

} // namespace machinerytest
