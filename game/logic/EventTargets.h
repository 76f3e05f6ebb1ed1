#pragma once

#include "game/logic/Event.h"

#include <vector>

namespace q::SignalSystem {

// Changes the number its target variable value sources hold: operation 0 sets `operand`, 1 adds,
// 2 subtracts, 3 multiplies, 4 divides (by 0 gives 0); any other operation leaves them alone. A
// target whose number changed publishes it; an unchanged one sends nothing. Other targets are
// skipped.
class EventSetValue : public Event {
public:
    EventSetValue();
    GameObject* clone() const override;
    void loadDefaults() override;
    uint8_t execute() override;
    int32_t targetPropertyId() const override { return 86; }
    // The frame, then byte operation, float operand; versions up to 25 carry float x and y first.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    int32_t operation = 0;
    float operand = 0.0f;
};

// Shows (mode 0), hides (1 and any other value) or toggles (2) its scenery-graphic targets in play;
// other targets are left alone. A restart gives the graphics back what they showed at start.
class EventVisibility : public Event {
public:
    EventVisibility();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 291; }
    // The frame, then byte mode; older versions than 26 are refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    int32_t mode = 0;
    // One entry per scenery-graphic target, in target order.
    std::vector<bool> savedStates;
};

// Makes its targets dynamic (mode 0) or static (1) physics objects, or toggles them (2); any other
// mode does nothing. A restart gives them back what they were at start.
class EventDynamic : public Event {
public:
    EventDynamic();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 10; }
    // The frame, then byte mode; versions 1 to 25 carry float x and y first, version 0 is refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    int32_t mode = 0;
    // One entry per target, in target order.
    std::vector<bool> savedStates;
};

} // namespace q::SignalSystem
