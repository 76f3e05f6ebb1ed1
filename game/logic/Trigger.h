#pragma once

#include "game/logic/LogicObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class World;

namespace q::SignalSystem {

// The signal sources placed in a level (type 11): each kind watches one kind of happening and fires
// its output slot 0 (the input trigger: 0, 1 or 2) at depth 0. Kinds: 0 area, 1 button, 2 hit,
// 3 interval, 4 input. resetAtCheckpoint decides whether a restart from a checkpoint re-arms the
// trigger (a fresh start always does). send() does not look at `enabled`: each kind tests it.
class Trigger : public LogicObject {
public:
    explicit Trigger(int32_t kind) : triggerKind(kind) {}

    // The kinds' definition keys in "tools.xml" ("triggers"), by kind; null beyond kind 4.
    static const char* definitionKey(int32_t kind);

    int32_t typeId() const override { return ObjectType::Trigger; }
    int32_t kind() const override { return triggerKind; }
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    // Stores the placement; the picking body exists only in the editor.
    void createBody(const Position& position, float angle) override;
    // Kinds 0 and 1 (with bodies in play) place their display between the transform captured
    // before the frame's last tick and the body's current one, by the frame's fraction.
    virtual void interpolateDisplay(float fraction);

    // The trigger record: the connection record, then byte resetAtCheckpoint (from version 9).
    virtual int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    virtual int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ReceiverMap& receivers);

    // Whether a reset with this flag re-arms the trigger.
    bool rearms(bool checkpointRestart) const { return !checkpointRestart || resetAtCheckpoint; }

    int32_t triggerKind = 0;
    bool resetAtCheckpoint = true;

    // Whether the object emitter spawned the object (one of its instances holds it). Installed by
    // the object emitter's class; without it an emitter stands for nothing.
    static inline std::function<bool(const GameObject* emitter, const GameObject* object)> hasEmitted;

protected:
    // A clone's trigger part: the GameObject fields, the dispatcher's connections and flags, the
    // definition and resetAtCheckpoint.
    void copyTriggerFrom(const Trigger& other);
    // The end of a clone: the body at this trigger's placement, then the icon.
    void finishClone(Trigger* copy) const;
    // A trigger with a body in play is switched on when shown, and in the editor (outside test play)
    // also off when hidden; while editing, only a trigger on the edited layer is switched on.
    void activateForVisibility(bool visible);
};

// Fires when an object matching one side touches an object matching the other. A side is a mask
// (bit 0 player avatars, bit 1 dynamic obstacles, bit 2 static obstacles and edges) and a list of
// objects.
class TriggerHit : public Trigger {
public:
    TriggerHit();

    // Masks from properties 73 to 75 (side A) and 77 to 79 (side B), fireOnce from 122.
    void loadDefaults() override;
    GameObject* clone() const override;
    // Shows or hides the icon; the picking body follows in the editor (on only on the edited
    // layer), and in play a shown trigger's body (when it has one) is switched on.
    void setVisible(bool visible) override;
    int32_t outputPropertyId(int32_t slot) const override { return slot == 0 ? 81 : 221; }
    void disconnectAll() override;
    void start() override { savedEnabled = enabled; }
    void resetAtRestart(bool checkpointRestart) override;
    bool sideMatches(const GameObject* object, int32_t side) const;
    // The contact test for the pair in this order; fires when it passes.
    void offerContact(const GameObject* a, const GameObject* b);
    void fire();
    void removeSideTarget(int32_t side, GameObject* object);
    void addSideTarget(int32_t side, GameObject* object);

    // Trigger base, byte fireOnce, then per side: byte mask, uint16 count, count uint16 indices.
    // Versions 12 to 25 carry float x and y after the base; older records are not readable.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    std::array<uint8_t, 2> sideMasks{};
    std::array<std::vector<GameObject*>, 2> sideTargets;
    bool fireOnce = true;
    bool fired = false;
    bool savedEnabled = true;
};

// Turns a player's action input into pressed (output 0), held (output 1, each following tick)
// and released (output 2).
class TriggerInput : public Trigger {
public:
    TriggerInput();

    // The player from property 355, kept within 0 to 3.
    void loadDefaults() override;
    GameObject* clone() const override;
    int32_t outputPropertyId(int32_t slot) const override;
    void resetAtRestart(bool checkpointRestart) override;
    void update() override;

    // Trigger base, int32 player (0 to 3; anything else is a damaged record).
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // Whether the action input of the player position (0 to 3) is down; installed by the
    // simulation (its input recorder). Without it no input is ever down.
    static inline std::function<bool(World& world, int32_t player)> actionDown;

    int32_t player = 0;
    std::array<bool, 4> held{};
};

// Fires periodically on the signal clock: at startTick + initialDelay and every `interval` ticks
// after, optionally only maxCount times.
class TriggerInterval : public Trigger {
public:
    TriggerInterval();

    // interval 93 (at least 1), initialDelay 94, limitFiring 95, maxCount 96.
    void loadDefaults() override;
    GameObject* clone() const override;
    int32_t outputPropertyId(int32_t) const override { return 97; }
    void start() override { savedEnabled = enabled; }
    void resetAtRestart(bool checkpointRestart) override;
    void update() override;

    // Trigger base, int32 interval, byte limitFiring, int32 maxCount, int32 initialDelay; versions
    // before 26 carry float x and y after the base. An interval below 1 is a damaged record.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    int32_t interval = 60;
    bool limitFiring = false;
    bool limitReached = false;
    int32_t maxCount = 1;
    int32_t count = 0;
    bool savedEnabled = true;
    int32_t startTick = 0;
    int32_t initialDelay = 0;
};

// The world's signal clock: its tick count minus the ticks spent with time stopped.
int32_t signalClock(const World& world);

} // namespace q::SignalSystem
