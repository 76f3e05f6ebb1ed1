/*
 * Binds property ids to rows that say how an object's value or links are read and written.
 * registerObjectPropertyHandlers fills two tables indexed by id and registers the same few
 * functions for every row; when a property is shown, changed, picked or cleared, such a function
 * looks up its row by id and applies it to the group members that own it. An id has a row in at
 * most one of the two tables. Until rows are installed, lookups give null and the row functions do
 * nothing. The group functions at the end pass edits on and tell the group when its properties
 * have changed.
 */
#include "game/world/sim/PropertyBindings.h"

#include "game/logic/ConnectionLines.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ValueSource.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/world/core/ObjectGroup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace q {

namespace {

constexpr int32_t kBindingIdCount = 415;

// The families whose rows the tables are filled from.
PropertyRowFamily (*const kRowFamilies[])() = {everyObjectPropertyRows, sceneryPropertyRows,
                                               forcePropertyRows, machinePropertyRows, logicPropertyRows};

// Ids 223-236, 239, 241, 243-249, 252, 253, 255-261, 271-287, 289, 293-305, 307, 311-315,
// 317-331, 334, 335, 353, 354, 359-370, 372, 373, 375, 377-383, 386, 403-406, 409-414.
constexpr auto kInertValueIds = [] {
    // The size must equal the number of ids in the ranges. One id too many would write past the
    // array, which a constant expression may not do, so the build stops; too few would leave zeros
    // at the end and make id 0 inert too.
    std::array<int32_t, 121> ids{};
    size_t next = 0;
    const int32_t ranges[][2] = {{223, 236}, {239, 239}, {241, 241}, {243, 249}, {252, 253}, {255, 261},
                                 {271, 287}, {289, 289}, {293, 305}, {307, 307}, {311, 315}, {317, 331},
                                 {334, 335}, {353, 354}, {359, 370}, {372, 373}, {375, 375}, {377, 383},
                                 {386, 386}, {403, 406}, {409, 414}};
    for (const auto& range : ranges) {
        for (int32_t id = range[0]; id <= range[1]; ++id) {
            ids[next++] = id;
        }
    }
    return ids;
}();

constexpr std::array<int32_t, 14> kInertLinkIds = {222, 240, 242, 254, 265, 266, 268,
                                                   288, 308, 309, 310, 316, 376, 385};

// The tables hold addresses of the rows, not copies, so the rows must outlive their entries here.
// A null entry means the id has no row of that kind.
std::array<const ValuePropertyRow*, kBindingIdCount> sValueRows{};
std::array<const LinkPropertyRow*, kBindingIdCount> sLinkRows{};

bool inBindingRange(int32_t propertyId) {
    return propertyId >= 0 && propertyId < kBindingIdCount;
}

template <typename Row> bool rowOwns(const Row& row, const GameObject* object) {
    return object && (!row.owns || row.owns(*object));
}

// The converted value as the row's member takes it.
float storedValue(const ValuePropertyRow& row, float converted) {
    switch (row.kind) {
    case PropertyValueKind::Flag:
        return converted != 0.0f ? 1.0f : 0.0f; // NaN is not 0
    case PropertyValueKind::WholeNumber: {
        // Cut to a whole number before the clamp, so the limits have the last word: with limits 0
        // and 10, 12.9 becomes 12 and then 10.
        const float whole = static_cast<float>(SignalSystem::truncatedInt(converted));
        return std::clamp(whole, row.lowest, row.highest);
    }
    case PropertyValueKind::Number:
        break;
    }
    // std::clamp would hand NaN back, as its comparisons with NaN are false. It becomes 0 first
    // and is then clamped, so a row with a lowest value of 1 stores 1.
    if (std::isnan(converted)) {
        converted = 0.0f;
    }
    return std::clamp(converted, row.lowest, row.highest);
}

std::unique_ptr<ObjectProperty> valueRowWidget(const PropertyMembers& members, int32_t propertyId) {
    const ValuePropertyRow* row = valuePropertyRow(propertyId);
    if (!row) {
        return nullptr;
    }
    float shown = 0.0f;
    bool allSame = true;
    bool first = true;
    for (const GameObject* member : members) {
        // A member that does not own the row counts as 0. A member at 5 next to such a one gives
        // allSame false, while a member at 0 still passes as the same. An empty group shows 0 and
        // counts as the same.
        const float value = rowOwns(*row, member) ? row->read(*member) : 0.0f;
        if (first) {
            shown = value;
            first = false;
        } else if (value != shown) {
            allSame = false;
            break;
        }
    }
    return makeValueWidget(propertyId, shown, allSame);
}

void applyValueRow(const PropertyMembers& members, int32_t propertyId, float value) {
    const ValuePropertyRow* row = valuePropertyRow(propertyId);
    if (!row) {
        return;
    }
    const bool raw = (row->variant & PropertyVariant::RawValue) != 0;
    const float stored = storedValue(*row, raw ? value : convertPropertyValue(propertyId, value));
    for (GameObject* member : members) {
        if (!rowOwns(*row, member)) {
            continue;
        }
        // Compared after conversion and clamping, so a raw 15 sent to a member already at its
        // upper limit of 10 writes nothing.
        if ((row->variant & PropertyVariant::ChangeOnly) && row->read(*member) == stored) {
            continue;
        }
        row->write(*member, stored);
    }
    // Runs once after the writes, with the full member list, including members that do not own the
    // row or were skipped as unchanged.
    if (row->afterApply) {
        row->afterApply(members, stored);
    }
}

// The member's links in its own order.
void linksOf(const LinkPropertyRow& row, const GameObject& owner, std::vector<GameObject*>& out) {
    out.clear();
    switch (row.shape) {
    case LinkShape::ObjectList:
        if (const std::vector<GameObject*>* list = row.list(const_cast<GameObject&>(owner))) {
            out = *list;
        }
        break;
    case LinkShape::SingleReference:
        if (GameObject* held = row.held(owner)) {
            out.push_back(held);
        }
        break;
    case LinkShape::Setter:
        row.links(owner, out);
        break;
    }
}

std::unique_ptr<ObjectProperty> linkRowWidget(const PropertyMembers& members, int32_t propertyId) {
    const LinkPropertyRow* row = linkPropertyRow(propertyId);
    if (!row) {
        return nullptr;
    }
    std::vector<GameObject*> shown;
    std::vector<GameObject*> other;
    bool allSame = true;
    bool first = true;
    for (const GameObject* member : members) {
        other.clear();
        if (rowOwns(*row, member)) {
            linksOf(*row, *member, other);
        }
        if (first) {
            shown.swap(other);
            first = false;
        } else if (other != shown) {
            // Order counts: links A, B and links B, A are not the same.
            allSame = false;
            break;
        }
    }
    return std::make_unique<ObjectPropertyObjectPicker>(propertyId, shown, allSame);
}

void addLinkRow(const PropertyMembers& members, int32_t propertyId, GameObject* picked) {
    const LinkPropertyRow* row = linkPropertyRow(propertyId);
    if (!row) {
        return;
    }
    for (GameObject* member : members) {
        // An object never links itself.
        if (!rowOwns(*row, member) || picked == member) {
            continue;
        }
        switch (row->shape) {
        case LinkShape::ObjectList: {
            std::vector<GameObject*>* list = row->list(*member);
            // The break leaves only the switch, so the next member is still handled. A null pick
            // or one already in the list changes nothing, which keeps duplicates out of the list
            // and a second line from being made.
            if (!list || !picked || std::find(list->begin(), list->end(), picked) != list->end()) {
                break;
            }
            SignalSystem::ConnectionLines::createForProperty(member, picked, propertyId);
            list->push_back(picked);
            break;
        }
        case LinkShape::SingleReference:
            // The old line goes before the reference is replaced, while the object at its other
            // end is still known. Picking the held object again removes its line and makes a new
            // one; picking null just lets go of what is held.
            if (GameObject* held = row->held(*member)) {
                SignalSystem::ConnectionLines::removeLine(member, held, propertyId);
            }
            row->hold(*member, picked);
            if (picked) {
                SignalSystem::ConnectionLines::createForProperty(member, picked, propertyId);
            }
            break;
        case LinkShape::Setter:
            row->add(*member, picked, propertyId);
            break;
        }
    }
}

void clearLinkRow(const PropertyMembers& members, int32_t propertyId, GameObject* other) {
    const LinkPropertyRow* row = linkPropertyRow(propertyId);
    if (!row) {
        return;
    }
    for (GameObject* member : members) {
        if (!rowOwns(*row, member)) {
            continue;
        }
        switch (row->shape) {
        case LinkShape::ObjectList: {
            std::vector<GameObject*>* list = row->list(*member);
            if (!list) {
                break;
            }
            auto found = std::find(list->begin(), list->end(), other);
            if (found != list->end()) {
                list->erase(found);
                SignalSystem::ConnectionLines::removeLine(member, other, propertyId);
            }
            break;
        }
        case LinkShape::SingleReference:
            // Whatever object is named, the one held goes.
            if (GameObject* held = row->held(*member)) {
                SignalSystem::ConnectionLines::removeLine(member, held, propertyId);
            }
            row->hold(*member, nullptr);
            break;
        case LinkShape::Setter:
            row->remove(*member, other, propertyId);
            break;
        }
    }
}

bool offersProperty(const GameObject* object, int32_t propertyId) {
    std::set<int32_t> ids;
    applicablePropertyIds(ids, object, false);
    return ids.contains(propertyId);
}

} // namespace

std::span<const int32_t> inertValuePropertyIds() {
    return kInertValueIds;
}

std::span<const int32_t> inertLinkPropertyIds() {
    return kInertLinkIds;
}

const ValuePropertyRow* valuePropertyRow(int32_t propertyId) {
    return inBindingRange(propertyId) ? sValueRows[static_cast<size_t>(propertyId)] : nullptr;
}

const LinkPropertyRow* linkPropertyRow(int32_t propertyId) {
    return inBindingRange(propertyId) ? sLinkRows[static_cast<size_t>(propertyId)] : nullptr;
}

// The order matters. Everything is cleared first, then the inert ids get their shared handlers,
// then the rows go in, so a row with an inert id replaces the handlers set for it. Where two
// families share an id, the later one in kRowFamilies wins.
void registerObjectPropertyHandlers() {
    clearPropertyHandlers();
    sValueRows.fill(nullptr);
    sLinkRows.fill(nullptr);
    for (int32_t id = 0; id < kBindingIdCount; ++id) {
        setPropertyAlwaysRefreshes(id, false);
    }
    for (int32_t id : kInertValueIds) {
        setPropertyWidgetCreator(id, noPropertyWidget);
        setPropertyValueApplier(id, ignorePropertyValue);
    }
    for (int32_t id : kInertLinkIds) {
        setPropertyWidgetCreator(id, noPropertyWidget);
        setPropertyPickAdder(id, ignorePropertyPick);
        setPropertyPickClearer(id, ignorePropertyPick);
    }
    for (auto family : kRowFamilies) {
        installPropertyRows(family());
    }
}

void installPropertyRows(const PropertyRowFamily& rows) {
    for (const ValuePropertyRow& row : rows.values) {
        if (!inBindingRange(row.id)) {
            continue;
        }
        sValueRows[static_cast<size_t>(row.id)] = &row;
        sLinkRows[static_cast<size_t>(row.id)] = nullptr;
        setPropertyWidgetCreator(row.id, valueRowWidget);
        setPropertyValueApplier(row.id, applyValueRow);
        // Installing one kind of row clears the other kind's entry and handlers, so a later row
        // can turn a link id into a value id. With no adder left, a pick for this id goes to
        // setValueSource in pickPropertyTarget.
        setPropertyPickAdder(row.id, nullptr);
        setPropertyPickClearer(row.id, nullptr);
        setPropertyAlwaysRefreshes(row.id, (row.variant & PropertyVariant::AlwaysRefresh) != 0);
    }
    for (const LinkPropertyRow& row : rows.links) {
        if (!inBindingRange(row.id)) {
            continue;
        }
        sLinkRows[static_cast<size_t>(row.id)] = &row;
        sValueRows[static_cast<size_t>(row.id)] = nullptr;
        setPropertyWidgetCreator(row.id, linkRowWidget);
        setPropertyValueApplier(row.id, nullptr);
        setPropertyPickAdder(row.id, addLinkRow);
        setPropertyPickClearer(row.id, clearLinkRow);
        setPropertyAlwaysRefreshes(row.id, false);
    }
}

void applyPropertyToGroup(ObjectGroup& group, int32_t propertyId, float value) {
    applyPropertyValue(group.members(), propertyId, value);
    if (propertyApplyRefreshes(propertyId)) {
        group.propertiesChanged();
    }
}

bool addPropertyPickToGroup(ObjectGroup& group, int32_t propertyId, GameObject* picked) {
    if (!addPropertyPick(group.members(), propertyId, picked)) {
        return false;
    }
    group.propertiesChanged();
    return true;
}

bool clearPropertyPickFromGroup(ObjectGroup& group, int32_t propertyId, GameObject* other) {
    if (!clearPropertyPick(group.members(), propertyId, other)) {
        return false;
    }
    group.propertiesChanged();
    return true;
}

bool pickPropertyTarget(ObjectGroup& group, int32_t propertyId, GameObject* picked) {
    if (!inBindingRange(propertyId) || !picked) {
        return false;
    }
    // Ids with an adder take the pick as a link. For the rest, such as those with a value row, the
    // picked object becomes a value source, and true is returned whatever comes of that call.
    if (hasPropertyPickAdder(propertyId)) {
        return addPropertyPickToGroup(group, propertyId, picked);
    }
    group.setValueSource(picked, propertyId);
    return true;
}

// When the id has a pick clearer, the two ends may come in either order: owner is tried first, and
// other's links are cleared only if owner does not offer the property. If neither does, nothing
// happens. The clear works on a one-member list, not on a group, so propertiesChanged is not
// called from here.
void deletePropertyLine(GameObject* owner, int32_t propertyId, GameObject* other) {
    if (!inBindingRange(propertyId) || !owner) {
        return;
    }
    if (!hasPropertyPickClearer(propertyId)) {
        // The line of a value-source connection; the line itself is already going.
        if (auto* source = dynamic_cast<SignalSystem::ValueSource*>(owner); source && other) {
            source->removeTarget(other, propertyId, false);
        }
        return;
    }
    if (offersProperty(owner, propertyId)) {
        clearPropertyPick({owner}, propertyId, other);
    } else if (other && offersProperty(other, propertyId)) {
        clearPropertyPick({other}, propertyId, owner);
    }
}

} // namespace q
