#pragma once

#include "game/logic/ConnectionLines.h"
#include "game/logic/Event.h"
#include "game/logic/EventWorld.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace logictest {

using namespace q::SignalSystem;

// An event whose action counts its runs (a game-logic event by its kind and record).
class CountingEvent : public EventGameLogic {
public:
    uint8_t execute() override {
        ++runs;
        return 1;
    }
    int32_t runs = 0;
};

// A value source stand-in (type 13) until the value-source kinds exist.
class TestValueSource : public LogicObject {
public:
    explicit TestValueSource(std::string label, int32_t kind = 0) : label(std::move(label)), m_kind(kind) {
        alwaysActive = true;
    }
    int32_t typeId() const override { return q::ObjectType::ValueSource; }
    int32_t kind() const override { return m_kind; }
    void update() override { ++updates; }
    std::string label;
    int32_t updates = 0;

private:
    int32_t m_kind;
};

// The editor's connection lines as a list of (create or remove, source, target, property).
struct RecordedLines {
    using Line = std::tuple<bool, q::GameObject*, q::GameObject*, int32_t>;
    std::vector<Line> calls;
    RecordedLines() {
        ConnectionLines::createHook = [this](q::GameObject* s, q::GameObject* t, int32_t p) {
            calls.emplace_back(true, s, t, p);
        };
        ConnectionLines::removeHook = [this](q::GameObject* s, q::GameObject* t, int32_t p) {
            calls.emplace_back(false, s, t, p);
        };
    }
    ~RecordedLines() {
        ConnectionLines::createHook = nullptr;
        ConnectionLines::removeHook = nullptr;
    }
};

// A headless world that owns a signal network, with a physics world.
struct LogicWorld {
    LogicWorld() {
        registerLogicLibrary();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
    }
    SignalNetwork& network() { return static_cast<SignalNetwork&>(*world->m_logic); }
    template <typename T> T* add(T* object) {
        world->addObject(object, true, false);
        return object;
    }
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// Records the signal-clock tick of every signal it receives.
class TickRecorder : public q::SignalSystem::Event {
public:
    explicit TickRecorder(World& world) : Event(8), m_world(world) {}
    uint8_t execute() override {
        ticks.push_back(signalClock(m_world));
        return 1;
    }
    std::vector<int32_t> ticks;

private:
    World& m_world;
};

// A ball of radius 0.5 m of the given type, dynamic or static by its flag word.
class Ball : public q::GameObject {
public:
    Ball(int32_t type, bool dynamic) : m_type(type) { setDynamic(dynamic); }
    int32_t typeId() const override { return m_type; }
    void createBody(const q::Position& p, float) override {
        b2BodyDef def;
        def.type = isDynamic() ? b2_dynamicBody : b2_staticBody;
        def.position = b2Vec2(p.x, p.y);
        def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<q::GameObject*>(this));
        m_body = q::ObjectHost::current()->physicsWorld()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        m_body->CreateFixture(&circle, 1.0f);
    }

private:
    int32_t m_type;
};

} // namespace logictest
