/*
 * Decides where a signal goes on after it reaches a filter. process() answers with a bit mask of
 * output slots: 1 for slot 0, 2 for slot 1, 3 for both and 0 for none at present. Compare and item
 * filters answer at once from their fields and the world, while the delay filter stores due ticks
 * in pending and leaves the sending to update(). The base class handles the shared part of a
 * record, then hands over to the kind's writeFields and readFields, which must keep the same
 * fields in the same order.
 */
#include "game/logic/Filter.h"

#include "game/logic/Trigger.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/items/ItemEffects.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"

#include <algorithm>
#include <limits>

namespace q::SignalSystem {

namespace {

// Indexed by the filter kind, so the order has to match the kind numbers.
const char* const definitionKeys[] = {"compare", "delay", "item"};

// The players the item filter looks at; false when the position names no active player.
bool playersToCheck(const World& world, int32_t position, std::vector<Player*>& players) {
    // An empty list still counts as found; the item filter then has no player to fail on and
    // passes the signal.
    if (position == 0) {
        players = world.m_activePlayers;
        return true;
    }
    // Positions come from the level file and from value sources: only 1 to 4 name a player.
    if (position < 1 || position > 4 || static_cast<size_t>(position - 1) >= world.m_activePlayers.size()) {
        // This also covers a position past the list: 3 with two active players gives index 2,
        // which is not below the size 2.
        return false;
    }
    players = {world.m_activePlayers[static_cast<size_t>(position - 1)]};
    return true;
}

} // namespace

Filter::Filter(int32_t kind) : SignalReceiver(this, this), filterKind(kind) {
    alwaysActive = true;
    // The definition files are loaded by GameData, so the instance has to exist before
    // toolsDocument is searched.
    GameData::instance();
    const XmlNode* filters = firstChildElement(rootElement(&toolsDocument), "filters");
    // The range check guards the key table; any other kind keeps a null definition.
    if (filters && kind >= 0 && kind < 3) {
        definition = firstChildElement(filters, definitionKeys[kind]);
    }
}

std::string Filter::name() const {
    const char* gfx = xmlTextAttribute(definition, "gfx");
    return gfx ? gfx : "";
}

void Filter::createBody(const Position& position, float angle) {
    createEditorBody(position, angle);
    // Placing the filter again must not add a second icon, hence the test for an existing sprite.
    if (m_body && !m_sprite) {
        createEditorIcon();
    }
}

void Filter::copyFilterBase(Filter& copy) const {
    copy.copyFrom(*this);
    // Has to be set before createBody, which reads the collision shape and the icon frame from it.
    copy.definition = definition;
    copy.copyConnections(*this);
    copy.createBody(position(), angle());
}

int32_t Filter::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    // The result tells only how the connections went, as writeFields reports nothing.
    const int32_t result = writeConnections(buffer, saveMap);
    writeFields(buffer);
    return result;
}

int32_t Filter::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                 const ReceiverMap& receivers) {
    if (readConnections(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    Position position = this->position();
    // The old x and y lie between the connections and the kind's fields. Left unread, they would
    // be taken for the first fields. Newer records keep the position the object already has.
    if (version < 26) {
        const ByteBuffer::Point at = CheckedRead::point(buffer);
        position = Position{at.x, at.y, 0.0f};
    }
    if (version <= 36) {
        alwaysActive = true;
    }
    // A failed read returns before the body is made, but fields read up to then keep their new
    // values.
    if (readFields(version, buffer) != 0 || buffer.failed()) {
        return 1;
    }
    createBody(position, 0.0f);
    return 0;
}

FilterCompare::FilterCompare() : Filter(0) {
    loadDefaults();
}

void FilterCompare::loadDefaults() {
    op = static_cast<int32_t>(propertyDefaultValue(88));
    left = propertyDefaultValue(89);
    right = propertyDefaultValue(90);
}

GameObject* FilterCompare::clone() const {
    auto* copy = new FilterCompare();
    copy->op = op;
    copy->left = left;
    copy->right = right;
    copyFilterBase(*copy);
    return copy;
}

uint8_t FilterCompare::process() {
    if (!enabled) {
        return 3;
    }
    bool holds = true;
    switch (op) {
    case 0:
        holds = left == right;
        break;
    case 1:
        holds = left != right;
        break;
    case 2:
        holds = left > right;
        break;
    case 3:
        holds = left < right;
        break;
    case 4:
        holds = left >= right;
        break;
    case 5:
        holds = left <= right;
        break;
    default:
        break;
    }
    // With left 2 and right 2, op 4 holds and gives 1 (output 0), while op 2 fails and gives 2
    // (output 1).
    return holds ? 1 : 2;
}

void FilterCompare::writeFields(ByteBuffer& buffer) const {
    // Only the low eight bits are stored, which is enough for ops 0 to 5.
    buffer.appendByte(static_cast<uint8_t>(op));
    buffer.appendFloat(left);
    buffer.appendFloat(right);
}

int32_t FilterCompare::readFields(int32_t, ByteBuffer& buffer) {
    op = buffer.readByte();
    left = CheckedRead::value(buffer);
    right = CheckedRead::value(buffer);
    return buffer.failed() ? 1 : 0;
}

FilterDelay::FilterDelay() : Filter(1) {
    loadDefaults();
}

void FilterDelay::loadDefaults() {
    delay = static_cast<int32_t>(propertyDefaultValue(123));
}

GameObject* FilterDelay::clone() const {
    // Held signals are not copied, so the clone starts with an empty pending list.
    auto* copy = new FilterDelay();
    copy->delay = delay;
    copyFilterBase(*copy);
    return copy;
}

void FilterDelay::reset() {
    Filter::reset();
    // Signals held from before a restart would otherwise still be sent after it.
    pending.clear();
}

uint8_t FilterDelay::process() {
    if (!enabled || delay <= 0) {
        return 1;
    }
    if (pending.size() < MaxHeld) {
        const World* world = this->world();
        // Added in 64 bits and then capped, because a late clock plus a long delay can pass the
        // int32 range. Clock 100 with delay 30 gives 130; a sum of 2147483700 is stored as
        // 2147483647.
        const int64_t due = static_cast<int64_t>(world ? signalClock(*world) : 0) + delay;
        pending.push_back(static_cast<int32_t>(std::min<int64_t>(due, std::numeric_limits<int32_t>::max())));
    }
    // No output fires now, whether the signal was stored or dropped because the list is full.
    return 0;
}

void FilterDelay::update() {
    const World* world = this->world();
    if (!world || pending.empty()) {
        return;
    }
    // The search stops at the first entry still in the future, so it counts on pending being in
    // ascending order. Arrival order gives that as long as the delay stays the same and the clock
    // does not run back. At tick 130, entries 120, 130 and 140 give two to send.
    const int32_t now = signalClock(*world);
    const auto firstLater =
        std::find_if(pending.begin(), pending.end(), [now](int32_t due) { return due > now; });
    // Counted before the erase, which invalidates the iterator.
    const auto due = static_cast<size_t>(firstLater - pending.begin());
    // Out of the list before they are sent: a signal may come back to this filter.
    pending.erase(pending.begin(), firstLater);
    for (size_t i = 0; i < due; ++i) {
        send(0, 0);
    }
}

void FilterDelay::writeFields(ByteBuffer& buffer) const {
    buffer.appendInt(delay);
}

int32_t FilterDelay::readFields(int32_t, ByteBuffer& buffer) {
    delay = CheckedRead::interval(buffer);
    return buffer.failed() ? 1 : 0;
}

FilterItem::FilterItem() : Filter(2) {
    loadDefaults();
}

void FilterItem::loadDefaults() {
    amount = static_cast<int32_t>(propertyDefaultValue(125));
    itemKind = static_cast<int32_t>(propertyDefaultValue(124));
    player = static_cast<int32_t>(propertyDefaultValue(306));
}

GameObject* FilterItem::clone() const {
    auto* copy = new FilterItem();
    copy->itemKind = itemKind;
    copy->amount = amount;
    copy->player = player;
    copyFilterBase(*copy);
    return copy;
}

uint8_t FilterItem::process() {
    if (!enabled) {
        return 3;
    }
    const World* world = this->world();
    // Without a world there is nothing to check, and the signal passes as if the condition held.
    if (!world) {
        return 1;
    }
    std::vector<Player*> players;
    if (!playersToCheck(*world, player, players)) {
        return 2;
    }
    // Each player has to reach the amount alone; stacks are not added up. With amount 3, stacks of
    // 4 and 2 send the signal to output 1.
    for (Player* p : players) {
        const auto avatars = static_cast<int64_t>(p->avatars.size());
        if (itemKind == 10) {
            if (avatars < amount) {
                return 2;
            }
        } else if (avatars > 0) {
            // A world without item effects counts as a stack of 0, which fails for an amount above
            // 0.
            const int32_t count = world->m_itemEffects ? world->m_itemEffects->stackCount(*p, itemKind) : 0;
            if (count < amount) {
                return 2;
            }
        }
    }
    return 1;
}

void FilterItem::writeFields(ByteBuffer& buffer) const {
    buffer.appendByte(static_cast<uint8_t>(itemKind));
    buffer.appendInt(amount);
    buffer.appendInt(player);
}

int32_t FilterItem::readFields(int32_t version, ByteBuffer& buffer) {
    itemKind = buffer.readByte();
    amount = buffer.readInt();
    // Older records lack this field, so player keeps its present value and the bytes that follow
    // stay unread.
    if (version >= 33) {
        player = buffer.readInt();
    }
    return buffer.failed() || player < 0 || player > 4 ? 1 : 0;
}

} // namespace q::SignalSystem
