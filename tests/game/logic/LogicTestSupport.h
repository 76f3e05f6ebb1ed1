#pragma once

#include "game/logic/ConnectionLines.h"
#include "game/logic/Event.h"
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

// An event whose action counts its runs.
class CountingEvent : public Event {
public:
    CountingEvent() : Event(8) {}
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
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(0));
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

} // namespace logictest
