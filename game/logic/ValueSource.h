#pragma once

#include "game/logic/LogicDefaults.h"
#include "game/logic/LogicObject.h"
#include "game/world/core/ObjectGroup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class World;

namespace q::SignalSystem {

class SignalNetwork;

// One object a value source writes into, with the property ids it feeds (one entry per connection
// made; an id may repeat).
struct ValueSourceTarget {
    GameObject* object = nullptr;
    std::vector<int32_t> properties;
};

// The logic objects that produce a number (type 13) and write it into editable properties of other
// objects. Whenever the number changes (publishValue) it goes to every connected property through
// the property's apply-value handler (the one the editor's panel uses) and a signal leaves output 0.
// A value source never touches a target's fields itself: chaining one into an input property of
// another makes the handler store the input and the receiving value source publish in turn, inside
// the same call, so a whole chain settles within the first publish.
//
// The kinds: 0 curve, 1 random, 2 variable, 3 distance, 4 operation, 5 object info, 6 angle,
// 7 delay, 8 function, 9 toggle. The dispatcher's `enabled` doubles as the on/off switch (each kind
// says what it does while off); value sources are always active unless a record says otherwise.
class ValueSource : public LogicObject {
public:
    explicit ValueSource(int32_t kind);
    ~ValueSource() override;

    int32_t typeId() const override { return ObjectType::ValueSource; }
    int32_t kind() const override { return sourceKind; }
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    int32_t outputPropertyId(int32_t slot) const override { return slot == 0 ? 20 : NoProperty; }
    std::string name() const override;
    // Stores the placement. In the editor outside its play modes a picking body of the definition's
    // "collision" shape is made there, with the icon of its "gfx" frame; in an editor world the
    // value label appears, showing "0.0".
    void createBody(const Position& position, float angle) override;
    // A level (re)start: the kind restores its run state (restartState), then the value is computed
    // and pushed to every target unconditionally, without a signal, and the label shows it.
    void resetAtRestart(bool checkpointRestart) override;
    // Distance, angle, object info, delay and variable publish every tick; the curve and random
    // kinds add to it; function, operation and toggle publish only when an input changes.
    void update() override { publishValue(); }

    // The kind's computation: stores the new number in `value`.
    virtual void computeValue() = 0;
    // Recomputes; when the value changed (exactly: a NaN always counts as changed) sends output 0
    // (not while the editor edits: only in play, test play and publish validation play), shows it
    // on the label and pushes it. An unchanged value sends, pushes and redraws nothing.
    void publishValue();
    // Writes `value` into every target property, record by record in list order; the number of
    // target records.
    int32_t pushToTargets();
    // Connects one property: 0, or 1 when the link would close a cycle of value sources feeding each
    // other (then neither the target record nor the network's entry is kept).
    int32_t addTarget(GameObject* object, int32_t propertyId, bool pushNow, bool makeLine);
    // Several properties of one object (duplicated groups); cycle-closing ones are taken back one by
    // one, then one push.
    void addTargets(GameObject* object, const std::vector<int32_t>& propertyIds);
    void removeTarget(GameObject* object, int32_t propertyId, bool removeLine);
    // False when the object is no target.
    bool removeTargetObject(GameObject* object);
    void removeAllTargets();
    bool hasTarget(const GameObject* object, int32_t propertyId) const;
    ValueSourceTarget* findTarget(const GameObject* object);

    // The object leaves the world: it stops being a target, and a link of the kind that names it
    // is cleared.
    void forgetObject(GameObject* object);
    // After duplication: the original's targets and links among the duplicated objects are made
    // again on this copy, naming the duplicates.
    void relinkFrom(ValueSource& original, const std::vector<GameObject*>& duplicated,
                    const std::vector<GameObject*>& duplicates);

    // The record: the connection record (from version 2), uint16 target count, per target uint16
    // object index, uint16 property count and uint16 ids; then the kind's fields. Targets outside
    // the saved set (a player's avatar, an object outside a saved group) are left out. A negative
    // version, an index beyond the objects read or a property id above 414 is a damaged record (1).
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers);

    // The label shows the value with one decimal after every publish that changed it and after
    // every reset; it exists only in an editor world.
    void refreshLabel();

    int32_t sourceKind = 0;
    std::vector<ValueSourceTarget> targets;
    float value = 0.0f;
    // The editor's display of the value (the text of its label); none outside an editor world.
    std::optional<std::string> valueLabel;
    // The members a property handler receives during a push: the one target being written (none
    // when a push inside the handler wrote the same target and took it out). A plain list, not an
    // ObjectGroup: a push happens on every tick, and a group's removal also clears its widgets,
    // hidden members and bindings, which this list never has.
    std::vector<GameObject*> pushMembers;

protected:
    // The kind's part of a restart; the base's sets `value` to 0.
    virtual void restartState(bool checkpointRestart);
    virtual int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const = 0;
    // Reads the kind's fields; the position of the older layouts is placed here too.
    virtual int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) = 0;
    // The kind's links to other objects (none in the base): cleared when the object leaves, moved
    // to the duplicate after duplication.
    virtual void replaceLink(GameObject* from, GameObject* to) {
        (void)from;
        (void)to;
    }
    // Copies the base's state (placement, value, connections and flags) into a copy of the same kind.
    void copyBaseInto(ValueSource& copy) const;
    // Reads a float x and y placement of the layouts that stored one.
    void readOldPosition(ByteBuffer& buffer);

private:
    // Publishes running inside one another, over every value source.
    static inline int32_t s_publishNesting = 0;
};

// The world's signal network, or null (also without a world).
SignalNetwork* networkOf(const World* world);
// The world's signal clock (ticks with time stopped left out); 0 without a world.
int32_t runningTick(const World* world);

// Object references of value-source records: an int16 index into the saved objects, -1 for none,
// -2 - p for the first avatar of player p (0 to 3). Other negative values are no object; an index
// beyond the objects read is a damaged record.
struct ResolvedReference {
    GameObject* object = nullptr;
    bool damaged = false;
};
ResolvedReference resolveReference(const World* world, const ObjectTable& objects, int32_t reference);
// The object's index in the save, else -2 - p for an avatar of player p, else -1.
int16_t referenceOf(const SaveMap& saveMap, const GameObject* object);

// Installs the apply-value handlers of the value sources' own input properties.
void installValueSourceAppliers();
// Makes the value source of a kind (0 to 9); null for another number.
ValueSource* makeValueSource(int32_t kind);

} // namespace q::SignalSystem
