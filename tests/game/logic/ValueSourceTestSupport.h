#pragma once

#include "LogicTestSupport.h"

#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/world/core/WorldServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace logictest {

// A placed object of any type (type 0 stands in for an avatar), at a position and angle.
class Thing : public q::GameObject {
public:
    explicit Thing(float x = 0.0f, float y = 0.0f, float angle = 0.0f, int32_t type = q::ObjectType::Base)
        : m_type(type) {
        setPlacement(q::Position{x, y, 0.0f}, angle);
    }
    int32_t typeId() const override { return m_type; }

private:
    int32_t m_type;
};

// A property with a test handler: every value that reaches it is recorded.
inline constexpr int32_t kRecordedProperty = 300;
struct Push {
    const q::GameObject* object;
    float value;
};
inline std::vector<Push>& pushes() {
    static std::vector<Push> list;
    return list;
}
inline void recordPush(const std::vector<q::GameObject*>& members, int32_t, float value) {
    for (const q::GameObject* member : members) {
        pushes().push_back({member, value});
    }
}

// A headless world with the logic library, the recording handler, and a signal clock driven by hand.
struct ValueSourceFixture : ::testing::Test {
    ValueSourceFixture() {
        q::setPropertyValueApplier(kRecordedProperty, recordPush);
        pushes().clear();
    }
    ~ValueSourceFixture() override {
        q::setPropertyValueApplier(kRecordedProperty, nullptr);
        WorldServices::editorMode = nullptr;
    }
    template <typename T> T* add(T* object) { return setup.add(object); }
    // An event on the output slot that counts the signals.
    CountingEvent* listen(ValueSource& source, int32_t slot = 0) {
        auto* event = setup.add(new CountingEvent());
        source.connect(slot, event);
        return event;
    }
    // Ticks of the world (and so of the signal clock) up to `tick`, updating the value source on each.
    void runTo(ValueSource& source, int32_t tick) {
        while (world.m_tick < tick) {
            ++world.m_tick;
            source.update();
        }
    }
    // Puts the world in the editor in the given editor mode (0 edits, 2 test play).
    void edit(int32_t mode) {
        world.m_editor = true;
        static int32_t current = 0;
        current = mode;
        WorldServices::editorMode = [] { return static_cast<EditorMode>(current); };
    }

    LogicWorld setup;
    World& world = *setup.world;
    SignalNetwork& network = setup.network();
};

} // namespace logictest
