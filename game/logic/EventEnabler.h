#pragma once

#include "game/logic/Event.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class World;

namespace q::SignalSystem {

// Switches its targets on (mode 0), off (1 and any other value) or over (2), whatever kind of
// object they are, and gives them back at every restart the state they had when the level started
// (not at a checkpoint restart without resetAtCheckpoint).
//
// What on and off mean per target: the dispatcher's `enabled` of a trigger, event or value source;
// the state of a toggle value source (kind 9), which a switch publishes; the world's time stop for a
// time scape; for every other type the object's own logicSwitch (a joint's enabled flag, an
// obstacle's laser or emitter, a portal, a toner's colour layer, a magnet, a fan, an object
// emitter's emission, a gravity changer, a force object, a particle effect's emission). Objects
// without a switch are left alone and take no entry in the saved states.
class EventEnabler : public Event {
public:
    EventEnabler();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 51; }
    // The frame, then byte mode; versions up to 25 carry float x and y first.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // The target's state; none for an object the enabler does not switch.
    static std::optional<bool> stateOf(const GameObject* target);
    // Switches the target. restoring: a restart's restore, which publishes no toggle value and
    // writes a joint's flag alone.
    static void setStateOf(GameObject* target, bool on, bool restoring);

    // Stops or resumes the world's time (the simulation installs it; without it a time scape is
    // not switched).
    static inline std::function<void(World&, bool)> setTimeStopped;

    int32_t mode = 0;
    // The state of every switchable target at start, in target order.
    std::vector<std::pair<GameObject*, bool>> savedStates;
};

} // namespace q::SignalSystem
