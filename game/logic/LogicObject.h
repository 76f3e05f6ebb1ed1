#pragma once

#include "game/logic/SignalDispatcher.h"
#include "game/objects/core/GameObject.h"

namespace q::SignalSystem {

// What every logic object (trigger, event, filter, value source) is: a level object with a signal
// output, started once after a level load and updated by the signal network while it is active.
// Objects with an input (events, filters, random value sources) answer their receiver.
class LogicObject : public GameObject, public SignalDispatcher {
public:
    LogicObject() : SignalDispatcher(this) {}

    // Once after a level was read or rebuilt (SignalNetwork::start).
    virtual void start() {}
    // Once per tick while active.
    virtual void update() {}
    virtual SignalReceiver* receiver() { return nullptr; }
    // Before the object is deleted: its outputs are emptied.
    void disconnectAll() override { SignalDispatcher::disconnectAll(); }
    // The reset of a level (re)start; the kinds re-arm here.
    void resetAtRestart(bool checkpointRestart) override {
        (void)checkpointRestart;
        reset();
    }
};

} // namespace q::SignalSystem
