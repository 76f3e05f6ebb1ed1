#pragma once

#include "game/logic/LogicObject.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace q::SignalSystem {

// The logic objects between signal sources and events (type 18): a signal arriving at the input
// goes on through the outputs that process() names (bit i: output slot i), at one hop deeper; the
// slot it arrived on does not matter. Kinds: 0 compare, 1 delay, 2 item. A filter starts enabled
// and always active; it has a body only in the editor, for picking.
class Filter : public LogicObject, public SignalReceiver {
public:
    explicit Filter(int32_t kind);
    ~Filter() override = default;

    int32_t typeId() const override { return ObjectType::Filter; }
    int32_t kind() const override { return filterKind; }
    // The definition's "gfx".
    std::string name() const override;
    bool canRotate() const override { return false; }
    bool canScale() const override { return false; }
    bool canMirror() const override { return false; }
    bool editorCapabilityA() const override { return false; }
    int32_t outputPropertyId(int32_t) const override { return 11; }
    SignalReceiver* receiver() override { return this; }
    // Stores the placement; in the editor outside its play modes a picking body of the
    // definition's "collision" shape is made there, with the icon of its "gfx" frame.
    void createBody(const Position& position, float angle) override;

    uint8_t receive() override { return process(); }
    virtual uint8_t process() = 0;

    // The connection record, then the kind's fields. Before version 26 float x and y of the
    // position follow the connection record; up to 36 the record has no alwaysActive byte and the
    // filter is always active.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers);

    // 0 compare, 1 delay, 2 item. The kind's element under "filters" of tools.xml is the logic
    // object's `definition` (null without one).
    int32_t filterKind = 0;

protected:
    // The kind's own fields, after the connection record (and the older records' position).
    virtual void writeFields(ByteBuffer& buffer) const = 0;
    virtual int32_t readFields(int32_t version, ByteBuffer& buffer) = 0;
    // The parts every kind's copy takes: the placement, the connections and the flags.
    void copyFilterBase(Filter& copy) const;
};

// Routes a signal to output 0 when `left op right` holds, else to output 1. op: 0 equal, 1 not
// equal, 2 greater, 3 less, 4 greater or equal, 5 less or equal; any other op holds. Every
// comparison with a NaN fails, so "not equal" holds for one. Disabled, a signal goes on both.
class FilterCompare : public Filter {
public:
    FilterCompare();

    void loadDefaults() override;
    GameObject* clone() const override;
    int32_t outputPropertyId(int32_t slot) const override { return slot == 0 ? 91 : 92; }
    uint8_t process() override;

    int32_t op = 0;
    float left = 0.0f;
    float right = 0.0f;

protected:
    // byte op, float left, float right.
    void writeFields(ByteBuffer& buffer) const override;
    int32_t readFields(int32_t version, ByteBuffer& buffer) override;
};

// Holds each signal back for `delay` ticks of the signal clock, up to 1000 at a time (a signal
// beyond them is dropped); an update sends every held signal that has fallen due, at depth 0.
// Disabled or with a delay of 0 or less, a signal goes on at once.
class FilterDelay : public Filter {
public:
    static constexpr size_t MaxHeld = 1000;

    FilterDelay();

    void loadDefaults() override;
    GameObject* clone() const override;
    void reset() override;
    uint8_t process() override;
    void update() override;

    int32_t delay = 0;
    // The signal-clock tick each held signal is due at, in arrival order.
    std::vector<int32_t> pending;

protected:
    // int32 delay.
    void writeFields(ByteBuffer& buffer) const override;
    int32_t readFields(int32_t version, ByteBuffer& buffer) override;
};

// Passes a signal on output 0 only when the players carry enough power-ups of a kind, otherwise on
// output 1. player 0 checks every active player, 1 to 4 the one in that position of the world's
// active players (one that is not there fails). The clone kind (10) counts a player's avatars;
// any other kind the stack on its first avatar (a player without avatars does not fail).
// Disabled, a signal goes on both outputs.
class FilterItem : public Filter {
public:
    FilterItem();

    void loadDefaults() override;
    GameObject* clone() const override;
    uint8_t process() override;

    int32_t itemKind = 0;
    int32_t amount = 0;
    int32_t player = 0;

protected:
    // byte itemKind, int32 amount, int32 player (from version 33). A player outside 0 to 4 is a
    // damaged record.
    void writeFields(ByteBuffer& buffer) const override;
    int32_t readFields(int32_t version, ByteBuffer& buffer) override;
};

} // namespace q::SignalSystem
