#pragma once

#include "game/logic/LogicObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace q::SignalSystem {

// The logic objects that act on the level (type 12): a signal arriving at the receiver runs the
// event's action (execute), whose result chooses the outputs that pass it on. With runsOnSignal
// clear the action runs every tick instead and a received signal passes straight to output 0.
// Kinds 0 to 10 (no 9) supply execute, start and their reset.
class Event : public LogicObject, public SignalReceiver {
public:
    // Looks up the kind's definition in "tools.xml" ("events") and applies the defaults.
    explicit Event(int32_t kind);
    ~Event() override = default;

    // The kinds' definition keys in "tools.xml" ("events"), by kind; null for 9 and beyond 10.
    static const char* definitionKey(int32_t kind);

    int32_t typeId() const override { return ObjectType::Event; }
    int32_t kind() const override { return eventKind; }
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    int32_t outputPropertyId(int32_t) const override { return 11; }
    SignalReceiver* receiver() override { return this; }
    // runsOnSignal: set, except for the scaler, mover and rotator (kinds 1, 6, 7), which act every
    // tick. The kinds add their own properties' defaults.
    void loadDefaults() override;
    // A new event of the same kind (Event::copyFrom), with its body and icon at this placement.
    // The kinds copy their own fields first.
    GameObject* clone() const override;
    // Stores the placement; the picking body exists only in the editor.
    void createBody(const Position& position, float angle) override;
    // Shows or hides the icon; a shown event's body is switched on, except while the editor plays
    // the level or edits another layer (then it stays as it is); a hidden one's is switched off.
    void setVisible(bool visible) override;
    void disconnectAll() override;
    // The event part of a copy: definition, the dispatcher's connections and flags, the
    // GameObject fields, the targets (each with its editor line), kind, runsOnSignal and
    // resetAtCheckpoint.
    void copyFrom(const Event& other);

    uint8_t receive() override;
    // The kind's action: the output mask (every kind answers 1).
    virtual uint8_t execute() { return 1; }
    void update() override;
    // The property under which the editor draws the link from a target to the event.
    virtual int32_t targetPropertyId() const { return NoProperty; }
    void addTarget(GameObject* object);
    void removeTarget(GameObject* object);
    // The object leaves the world: it stops being a target (and whatever else the kind names).
    virtual void forgetObject(GameObject* object) { removeTarget(object); }

    // The event frame: the connection record, byte runsOnSignal (from version 4), byte
    // resetAtCheckpoint (from 9), byte alwaysActive (version 36 only), uint16 target count and one
    // int16 index per target. Targets outside the saved set are left out.
    virtual int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    virtual int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ReceiverMap& receivers);

    int32_t eventKind = 0;
    std::vector<GameObject*> targets;
    bool runsOnSignal = true;
    bool resetAtCheckpoint = true;

protected:
    // The rest of a kind's clone once it has its kind's fields: the event part (copyFrom), then the
    // body and icon at this event's placement.
    GameObject* completeClone(Event* copy) const;
    // The float x and y placement that the older layouts of the kinds' records carry (angle 0).
    void readOldPlacement(ByteBuffer& buffer);
    // The end of a kind's record: 1 when the buffer ran out, else the editor body at the placement
    // (angle 0) and the icon, and 0.
    int32_t finishRead(const ByteBuffer& buffer);
    // The record of the kinds whose own part is one mode byte: the frame, the older placement for
    // versions up to 25, the mode, then finishRead. Versions before minVersion are refused (1).
    int32_t writeModeRecord(ByteBuffer& buffer, const SaveMap& saveMap, int32_t mode) const;
    int32_t readModeRecord(int32_t version, int32_t minVersion, ByteBuffer& buffer,
                           const ObjectTable& objects, const ReceiverMap& receivers, int32_t& mode);
    // Drops the entry of a per-target list that belongs to the object (the entries follow the
    // targets that `counts` accepts, in target order), so that the entries after it keep going to
    // their own targets.
    template <typename Entry, typename Counts>
    void eraseEntryOf(const GameObject* object, std::vector<Entry>& entries, Counts counts) const {
        size_t index = 0;
        for (const GameObject* target : targets) {
            if (!counts(target)) {
                continue;
            }
            if (target == object) {
                if (index < entries.size()) {
                    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
                }
                return;
            }
            ++index;
        }
    }
    static bool everyTarget(const GameObject*) { return true; }
    // Whether a level restart undoes the kind's work (a restart from the beginning, or from a
    // checkpoint while resetAtCheckpoint is set).
    bool undoesAtRestart(bool checkpointRestart) const { return !checkpointRestart || resetAtCheckpoint; }
};

// Installs the apply-value handlers of the events' own properties (modes, amounts, the sound's
// settings and parameters, the movers' offsets), so that the editor and value sources reach them.
void installEventAppliers();

} // namespace q::SignalSystem
