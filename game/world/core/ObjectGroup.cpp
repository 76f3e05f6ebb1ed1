/*
 * Keeps sets of level objects together, with the properties each member exposes, the members that
 * are hidden and an icon at their middle. The registry owns its groups: objects joining a new
 * group first leave their old one, and a removal that leaves fewer than two members dissolves the
 * group and its icon. An ObjectGroup can also stand alone as a plain list of objects, and then
 * finds the registered groups through the world of its first member. Functions set from outside
 * supply icons, portal partners, visibility and value links, and each may be unset. In a save,
 * members come before the bindings and hidden entries, which are accepted only for objects already
 * in the group.
 */
#include "game/world/core/ObjectGroup.h"

#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/properties/PropertyDefinitions.h"

#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/bytes/ByteBuffer.h"

#include <algorithm>
#include <set>

namespace q {

namespace {

// An object left out of the save gets 0xFFFF, which reads back as -1 and is skipped by the reader.
uint16_t indexOf(const GameObject* object, const SaveMap& saveMap) {
    auto it = saveMap.find(object);
    return it == saveMap.end() ? uint16_t{0xFFFF} : static_cast<uint16_t>(it->second);
}

// The object of a file index: null for a negative index; `damaged` for one beyond the table.
GameObject* objectAt(int32_t index, const ObjectTable& objects, bool& damaged) {
    if (index < 0) {
        return nullptr;
    }
    if (static_cast<size_t>(index) >= objects.size()) {
        damaged = true;
        return nullptr;
    }
    return objects[static_cast<size_t>(index)];
}

// A static inside a function is built on first use, so the setter works even when called while
// other static objects are still being constructed. The same holds for the other function slots
// here.
ObjectGroup::PortalPartnerFinder& portalPartnerFinder() {
    static ObjectGroup::PortalPartnerFinder finder;
    return finder;
}

ObjectGroup::IconMaker& iconMaker() {
    static ObjectGroup::IconMaker maker;
    return maker;
}

ObjectGroup::ShownFilter& shownFilter() {
    static ObjectGroup::ShownFilter filter;
    return filter;
}

// The level logic's objects: triggers, events, value sources and filters.
bool isLogicType(int32_t type) {
    return type == ObjectType::Trigger || type == ObjectType::Event || type == ObjectType::ValueSource ||
           type == ObjectType::Filter;
}

bool holds(const std::vector<GameObject*>& list, const GameObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// The registry of the world the object belongs to.
ObjectGroupRegistry* groupsOf(const GameObject* object) {
    World* world = object ? object->world() : nullptr;
    return world ? world->m_groups : nullptr;
}

// The first member stands for the whole list, so the members are expected to share one world.
ObjectGroupRegistry* groupsOf(const std::vector<GameObject*>& members) {
    return members.empty() ? nullptr : groupsOf(members.front());
}

// Where a point of layer `from` shows, carried into layer `to`: the layers move by their parallax
// factors as the camera moves, so the same place on screen lies the camera's distance times the
// difference of the factors apart.
Position carriedIntoLayer(const World* world, const Position& p, int32_t from, int32_t to) {
    if (from == to || !world) {
        return p;
    }
    // A layer without an entry moves with factor 1, so two such layers need no shift between them.
    auto factorOf = [world](int32_t layer) {
        auto it = world->m_layers.find(layer);
        return it == world->m_layers.end() ? b2Vec2(1.0f, 1.0f) : it->second.factor;
    };
    // The editor's camera takes precedence whenever its function is set; otherwise the world's own
    // camera point counts.
    const engine::Point camera = WorldServices::editorCameraPoint
                                     ? WorldServices::editorCameraPoint()
                                     : engine::Point(world->m_cameraPointX, world->m_cameraPointY);
    const b2Vec2 a = factorOf(from);
    const b2Vec2 b = factorOf(to);
    // Camera values are in points and positions in metres, hence the division. With the camera at
    // x 100, going from factor 1 to factor 0.5 shifts the point by -50 points, converted to
    // metres.
    return Position{p.x + camera.x * (b.x - a.x) / pointsPerMetre,
                    p.y + camera.y * (b.y - a.y) / pointsPerMetre, p.z};
}

} // namespace

void ObjectGroup::setIconMaker(IconMaker maker) {
    iconMaker() = std::move(maker);
}

void ObjectGroup::createIcon(World* world) {
    // A group gets at most one icon, and none while no maker is set. A group just created is still
    // empty, so its icon is placed only once members join.
    if (!m_icon && iconMaker()) {
        m_icon = iconMaker()(world, *this);
        updateIcon();
    }
}

// The icon is left out on purpose: it belongs to one group, and a copy that shared it could take
// it out of the world. The property widgets are not copied either and have to be rebuilt for the
// copy.
ObjectGroup::ObjectGroup(const ObjectGroup& other)
    : m_members(other.m_members), m_bindings(other.m_bindings), m_hidden(other.m_hidden) {}

ObjectGroup& ObjectGroup::operator=(const ObjectGroup& other) {
    if (this != &other) {
        // The target keeps its own icon and the widgets it had, so those widgets need a rebuild to
        // match the new members.
        m_members = other.m_members;
        m_bindings = other.m_bindings;
        m_hidden = other.m_hidden;
    }
    return *this;
}

void ObjectGroup::updateIcon() {
    if (!m_icon || m_members.empty()) {
        return;
    }
    auto shown = [this](const GameObject* member) {
        return std::find(m_hidden.begin(), m_hidden.end(), member) == m_hidden.end();
    };
    float x = 0.0f;
    float y = 0.0f;
    int32_t counted = 0;
    float angle = 0.0f;
    // The icon sits at the mean of the members not hidden and takes the angle of the last of them.
    // Members at x 1 and 3 with a hidden one at x 8 put it at x 2.
    for (const GameObject* member : m_members) {
        if (shown(member)) {
            x += member->position().x;
            y += member->position().y;
            angle = member->angle();
            ++counted;
        }
    }
    // With every member hidden the mean is taken over all of them, which also avoids dividing by
    // zero; the angle then stays 0.
    if (counted == 0) {
        for (const GameObject* member : m_members) {
            x += member->position().x;
            y += member->position().y;
        }
        counted = static_cast<int32_t>(m_members.size());
    }
    m_icon->setPosition(Position{x / static_cast<float>(counted), y / static_cast<float>(counted), 0.0f});
    m_icon->setAngle(angle);
}

void ObjectGroup::removeIcon() {
    GameObject* icon = m_icon;
    // The pointer is cleared before the world removes the icon, so that a call coming back to this
    // group meanwhile finds no icon to remove again.
    m_icon = nullptr;
    if (icon) {
        if (World* world = icon->world()) {
            world->removeObject(icon, true);
        }
    }
}

// For an icon that is already leaving the world by another way: only the pointer is dropped.
void ObjectGroup::forgetIcon(const GameObject* icon) {
    if (m_icon == icon) {
        m_icon = nullptr;
    }
}

void ObjectGroup::setPortalPartnerFinder(PortalPartnerFinder finder) {
    portalPartnerFinder() = std::move(finder);
}

void ObjectGroup::addPortalPartner(GameObject* object) {
    const PortalPartnerFinder& finder = portalPartnerFinder();
    if (!object || object->typeId() != ObjectType::Portal || !finder) {
        return;
    }
    // A portal without a partner needs no check here, as addObject ignores null.
    addObject(finder(object));
}

// Members are unique and keep the order they joined in. Comparisons of two groups by size and
// containment rely on that uniqueness.
void ObjectGroup::addObject(GameObject* object) {
    if (object && !contains(object)) {
        m_members.push_back(object);
    }
    updateIcon();
}

// The list is taken by value, so a group's own members can be passed without being changed under
// the loop. The icon is moved once, after the last object.
void ObjectGroup::addObjects(std::vector<GameObject*> objects) {
    for (GameObject* object : objects) {
        if (object && !contains(object)) {
            m_members.push_back(object);
        }
    }
    updateIcon();
}

// Bindings, hidden members and the icon stay; only the member list is emptied.
void ObjectGroup::clearMembers() {
    m_members.clear();
}

bool ObjectGroup::isRegisteredGroup() const {
    ObjectGroupRegistry* groups = groupsOf(m_members);
    if (!groups || m_members.empty()) {
        return false;
    }
    // Any member would do for the lookup, since all of them must lie in the same group. Equal size
    // plus containment then means equal sets, whatever the order.
    const ObjectGroup* group = groups->findGroupOf(m_members.front());
    if (!group || group->members().size() != m_members.size()) {
        return false;
    }
    return std::all_of(m_members.begin(), m_members.end(),
                       [group](const GameObject* member) { return group->contains(member); });
}

void ObjectGroup::groupMembers() {
    if (ObjectGroupRegistry* groups = groupsOf(m_members)) {
        // The registry builds a separate group from these members; this object does not become the
        // registered one.
        groups->createGroupFrom(*this);
    }
}

void ObjectGroup::ungroupMembers() {
    if (ObjectGroupRegistry* groups = groupsOf(m_members)) {
        // If this object is itself a registered group it is deleted by the call, so nothing may
        // touch it afterwards.
        groups->removeGroupsLike(this);
    }
}

void ObjectGroup::setShownFilter(ShownFilter filter) {
    shownFilter() = std::move(filter);
}

bool ObjectGroup::isShownWhileEditing(const GameObject* member) {
    const ShownFilter& filter = shownFilter();
    // Without a filter every member counts as shown.
    return !filter || filter(member);
}

Position ObjectGroup::centre(bool visibleOnly) const {
    return centreInLayer(visibleOnly, INT32_MIN);
}

// The mean position, each member first carried into the given layer, so that members on layers of
// different parallax average where they appear on screen. An empty group gives the origin.
Position ObjectGroup::centreInLayer(bool visibleOnly, int32_t layer) const {
    // INT32_MIN: every member stays in its own layer.
    auto sum = [this, layer](bool shownOnly, int32_t& counted) {
        Position total{0.0f, 0.0f, 0.0f};
        // Reset on each run, because the sum may be taken a second time without the filter.
        counted = 0;
        for (const GameObject* member : m_members) {
            if (shownOnly && !isShownWhileEditing(member)) {
                continue;
            }
            const Position p = layer == INT32_MIN ? member->position()
                                                  : carriedIntoLayer(member->world(), member->position(),
                                                                     member->layer(), layer);
            total.x += p.x;
            total.y += p.y;
            total.z += p.z;
            ++counted;
        }
        return total;
    };
    int32_t counted = 0;
    Position total = sum(visibleOnly, counted);
    // None shown (a group's hidden members with their category switched off): about all of them.
    if (counted == 0) {
        total = sum(false, counted);
    }
    if (counted == 0) {
        return Position{0.0f, 0.0f, 0.0f};
    }
    const float n = static_cast<float>(counted);
    return Position{total.x / n, total.y / n, total.z / n};
}

// The check for members is needed because all_of is true for an empty list; an empty group is not
// a group of items. The following tests do the same.
bool ObjectGroup::allItems() const {
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(),
                       [](const GameObject* member) { return member->typeId() == ObjectType::Item; });
}

bool ObjectGroup::allJoints() const {
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(),
                       [](const GameObject* member) { return member->typeId() == ObjectType::Joint; });
}

bool ObjectGroup::allKeyframeCameras() const {
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(), [](const GameObject* member) {
               return member->typeId() == ObjectType::KeyframeCamera;
           });
}

bool ObjectGroup::allLogicObjects() const {
    ObjectGroupRegistry* groups = groupsOf(m_members);
    return !m_members.empty() &&
           std::all_of(m_members.begin(), m_members.end(), [this, groups](GameObject* member) {
               if (!isLogicType(member->typeId()) || holds(m_hidden, member)) {
                   return false;
               }
               // A selection has its own hidden list, so the registered group's list is asked as
               // well: a member hidden in either one makes the answer false.
               ObjectGroup* group = groups ? groups->findGroupOf(member) : nullptr;
               return !group || !holds(group->hidden(), member);
           });
}

bool ObjectGroup::memberOrIconOf(const GameObject* object) const {
    if (m_members.size() == 1 && m_members.front() == object) {
        return true;
    }
    // The lookup accepts a member or a group icon. With exactly the three members of a group held
    // here, any of the three and the group's icon all give true.
    ObjectGroupRegistry* groups = groupsOf(object);
    const ObjectGroup* group = groups ? groups->findGroupOf(object) : nullptr;
    if (!group || group->members().size() != m_members.size()) {
        return false;
    }
    return std::all_of(group->members().begin(), group->members().end(),
                       [this](const GameObject* member) { return contains(member); });
}

void ObjectGroup::showHiddenLogicMembers() {
    for (GameObject* member : m_members) {
        // Other hidden members stay hidden. Erasing is harmless to the loop because it walks the
        // member list, not the hidden one.
        if (isLogicType(member->typeId()) && holds(m_hidden, member)) {
            m_hidden.erase(std::remove(m_hidden.begin(), m_hidden.end(), member), m_hidden.end());
            member->setVisible(true);
        }
    }
}

void ObjectGroup::hideLogicMembers(const ObjectGroup& selection) {
    for (GameObject* member : m_members) {
        if (isLogicType(member->typeId()) && selection.contains(member)) {
            // Keeps each member in the hidden list once, so that one erase or one saved entry is
            // enough.
            if (!holds(m_hidden, member)) {
                m_hidden.push_back(member);
            }
            member->setVisible(false);
        }
    }
}

namespace {

ObjectGroup::ValueSourceLinker& valueSourceLinker() {
    static ObjectGroup::ValueSourceLinker linker;
    return linker;
}

// The ids applicable to every member, ascending; none for an empty group.
std::vector<int32_t> sharedIds(const std::vector<GameObject*>& members, bool includeAll) {
    std::vector<int32_t> shared;
    bool first = true;
    std::set<int32_t> ids;
    for (const GameObject* member : members) {
        ids.clear();
        applicablePropertyIds(ids, member, includeAll);
        // The first member fills the list and each later one can only shrink it: {1, 4, 9} and
        // then {4, 9, 12} leave {4, 9}. The flag tells a list not yet filled from one that came
        // out empty.
        if (first) {
            shared.assign(ids.begin(), ids.end());
            first = false;
        } else {
            std::erase_if(shared, [&ids](int32_t id) { return !ids.contains(id); });
        }
        // Nothing can be added any more, so the remaining members need not be asked.
        if (shared.empty()) {
            break;
        }
    }
    return shared;
}

void makeWidgets(ObjectGroup::PropertyWidgets& widgets, const std::vector<GameObject*>& members,
                 const std::vector<int32_t>& ids) {
    widgets.clear();
    for (int32_t id : ids) {
        // An id for which no widget can be made is left out of the list.
        if (std::unique_ptr<ObjectProperty> widget = createPropertyWidget(members, id)) {
            widgets.push_back(std::move(widget));
        }
    }
    // By the definitions' places in the property file; one place keeps the ascending ids.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const std::unique_ptr<ObjectProperty>& a, const std::unique_ptr<ObjectProperty>& b) {
                         return a->order < b->order;
                     });
}

} // namespace

// The widgets are made for the members of this moment. Adding or removing members does not renew
// them, so this has to be called again afterwards.
void ObjectGroup::rebuildPropertyIds() {
    makeWidgets(m_propertyWidgets, m_members, sharedIds(m_members, false));
}

void ObjectGroup::rebuildPropertyIds2() {
    makeWidgets(m_propertyWidgets2, m_members, sharedIds(m_members, true));
}

bool ObjectGroup::hasPropertyWidget(int32_t propertyId) const {
    return std::any_of(
        m_propertyWidgets.begin(), m_propertyWidgets.end(),
        [propertyId](const std::unique_ptr<ObjectProperty>& w) { return w->propertyId == propertyId; });
}

// Unlike the shared widgets, these cover one member each and only the properties bound to it.
// Bindings whose object is no longer a member are passed over.
void ObjectGroup::prepareMemberProperties() {
    m_memberWidgets.clear();
    for (const Binding& binding : m_bindings) {
        if (!binding.member || !contains(binding.member)) {
            continue;
        }
        // Several bindings of one member, which a loaded record can contain, end up in a single
        // list here.
        PropertyWidgets& widgets = m_memberWidgets[binding.member];
        const std::vector<GameObject*> one{binding.member};
        for (uint16_t id : binding.properties) {
            if (std::unique_ptr<ObjectProperty> widget = createPropertyWidget(one, id)) {
                widgets.push_back(std::move(widget));
            }
        }
    }
}

// An entry without widgets counts as none. The pointer holds until the widgets are prepared again
// or the member is removed.
const ObjectGroup::PropertyWidgets* ObjectGroup::memberProperties(const GameObject* member) const {
    auto found = m_memberWidgets.find(member);
    return found == m_memberWidgets.end() || found->second.empty() ? nullptr : &found->second;
}

bool ObjectGroup::hasProperty(const GameObject* member, int32_t propertyId) const {
    return std::any_of(m_bindings.begin(), m_bindings.end(), [&](const Binding& binding) {
        return binding.member == member && std::find(binding.properties.begin(), binding.properties.end(),
                                                     propertyId) != binding.properties.end();
    });
}

void ObjectGroup::applyProperty(GameObject* member, int32_t propertyId) {
    // The range is checked before the id is narrowed to 16 bits below, and a property already
    // bound is not added twice.
    if (!contains(member) || propertyId < 0 || propertyId >= kPropertyCount ||
        hasProperty(member, propertyId)) {
        return;
    }
    auto binding = std::find_if(m_bindings.begin(), m_bindings.end(),
                                [member](const Binding& b) { return b.member == member; });
    if (binding == m_bindings.end()) {
        m_bindings.push_back(Binding{member, {}});
        // The insertion may have moved the vector's storage, so the iterator is taken anew instead
        // of reusing the old one.
        binding = std::prev(m_bindings.end());
    }
    binding->properties.push_back(static_cast<uint16_t>(propertyId));
    propertiesChanged();
}

void ObjectGroup::stopExposing(GameObject* member, int32_t propertyId) {
    bool changed = false;
    // Goes through every binding instead of stopping at the first, since a loaded record may hold
    // more than one for the same member.
    for (Binding& binding : m_bindings) {
        if (binding.member == member) {
            const size_t before = binding.properties.size();
            std::erase(binding.properties, static_cast<uint16_t>(propertyId));
            changed = changed || binding.properties.size() != before;
        }
    }
    // A binding left without properties would still be written to the save as an entry of its own.
    std::erase_if(m_bindings,
                  [member](const Binding& b) { return b.member == member && b.properties.empty(); });
    if (changed) {
        propertiesChanged();
    }
}

void ObjectGroup::setValueSource(GameObject* source, int32_t propertyId) {
    const ValueSourceLinker& linker = valueSourceLinker();
    if (!linker || !source) {
        return;
    }
    // Walks a copy of the members, so the loop stays valid even if linking changes the group.
    for (GameObject* member : std::vector<GameObject*>(m_members)) {
        linker(source, member, propertyId);
    }
}

void ObjectGroup::setValueSourceLinker(ValueSourceLinker linker) {
    valueSourceLinker() = std::move(linker);
}

void ObjectGroup::removeObject(GameObject* object) {
    // Noted before the erase: the icon goes only when this very removal emptied the group, not
    // when an already empty group is asked to drop a stranger.
    const bool member = contains(object);
    m_members.erase(std::remove(m_members.begin(), m_members.end(), object), m_members.end());
    m_memberWidgets.erase(object);
    m_hidden.erase(std::remove(m_hidden.begin(), m_hidden.end(), object), m_hidden.end());
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [object](const Binding& binding) { return binding.member == object; }),
                     m_bindings.end());
    if (member && m_members.empty()) {
        removeIcon();
    }
    updateIcon();
}

// Clears what refers to the object without touching membership, so it can be run on any group,
// whether or not the object is a member.
void ObjectGroup::forgetObject(const GameObject* object) {
    m_hidden.erase(std::remove(m_hidden.begin(), m_hidden.end(), object), m_hidden.end());
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [object](const Binding& binding) { return binding.member == object; }),
                     m_bindings.end());
}

bool ObjectGroup::contains(const GameObject* object) const {
    return std::find(m_members.begin(), m_members.end(), object) != m_members.end();
}

int32_t ObjectGroup::writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    // Bindings and hidden members in the order they were made, so that the bytes never depend on
    // where the objects lie in memory.
    buffer.appendShort(static_cast<int16_t>(m_bindings.size()));
    for (const Binding& binding : m_bindings) {
        const uint16_t index = indexOf(binding.member, saveMap);
        buffer.appendShort(static_cast<int16_t>(index));
        // An index of 0x8000 or more would read back as negative, and the reader skips such an
        // entry without expecting a property count, so none is written. Object 5 with properties
        // 12 and 40 gives the shorts 5, 2, 12, 40; an unsaved object gives 0xFFFF alone.
        if (index < 0x8000) {
            buffer.appendShort(static_cast<int16_t>(binding.properties.size()));
            for (uint16_t property : binding.properties) {
                buffer.appendShort(static_cast<int16_t>(property));
            }
        }
    }
    buffer.appendShort(static_cast<int16_t>(m_hidden.size()));
    for (const GameObject* member : m_hidden) {
        buffer.appendShort(static_cast<int16_t>(indexOf(member, saveMap)));
    }
    return 0;
}

int32_t ObjectGroup::readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) {
    // Version 0 has no record at all, version 1 has bindings only, and versions 2 and 3 add the
    // hidden members.
    if (version == 0) {
        return 0;
    }
    if (version < 0 || version > 3) {
        return 1;
    }
    bool damaged = false;
    const uint16_t bound = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t i = 0; i < bound && !buffer.failed(); ++i) {
        const int16_t index = buffer.readShort();
        if (index < 0) {
            continue;
        }
        // An index beyond the table is only noted; reading goes on so that the rest of the record
        // is consumed, and the result at the end reports it.
        GameObject* member = objectAt(index, objects, damaged);
        const uint16_t count = static_cast<uint16_t>(buffer.readShort());
        Binding binding{member, {}};
        for (uint16_t j = 0; j < count && !buffer.failed(); ++j) {
            binding.properties.push_back(static_cast<uint16_t>(buffer.readShort()));
        }
        // Only a member is bound or hidden: an entry naming another object is dropped, since
        // nothing would take it out of the group when that object goes.
        if (member && contains(member)) {
            m_bindings.push_back(std::move(binding));
        }
    }
    if (version >= 2) {
        const uint16_t hidden = static_cast<uint16_t>(buffer.readShort());
        for (uint16_t i = 0; i < hidden && !buffer.failed(); ++i) {
            GameObject* member = objectAt(buffer.readShort(), objects, damaged);
            if (member && contains(member)) {
                m_hidden.push_back(member);
                // The list and the object's own visibility must agree, so the flag is set again on
                // loading.
                member->setVisible(false);
            }
        }
    }
    return damaged || buffer.failed() ? 1 : 0;
}

} // namespace q

// The registry owns the new group and deletes it later; the caller only borrows the pointer. The
// group starts empty and gets its icon at once.
q::ObjectGroup* ObjectGroupRegistry::createGroup() {
    auto* group = new q::ObjectGroup();
    m_groups.push_back(group);
    group->createIcon(m_world);
    return group;
}

q::ObjectGroup* ObjectGroupRegistry::createGroupFrom(const q::ObjectGroup& members) {
    // The full list is gathered before anything is removed, because the group passed in may itself
    // be registered and be dissolved by the removals below. From there on only this list is used.
    std::vector<q::GameObject*> joining;
    auto join = [&joining](q::GameObject* object) {
        if (object && std::find(joining.begin(), joining.end(), object) == joining.end()) {
            joining.push_back(object);
        }
    };
    // Each portal brings its partner, right after it.
    q::ObjectGroup partners;
    for (q::GameObject* member : members.members()) {
        join(member);
        // The scratch group is emptied for each member so that it holds just that member's
        // partner. A portal P with partner Q and a box B passed as P, B join as P, Q, B.
        partners.clearMembers();
        partners.addPortalPartner(member);
        for (q::GameObject* partner : partners.members()) {
            join(partner);
        }
    }
    // Every one leaves the group it was in; a group left with fewer than two members goes.
    for (q::GameObject* object : joining) {
        removeObject(object);
    }
    q::ObjectGroup* group = createGroup();
    group->addObjects(joining);
    return group;
}

void ObjectGroupRegistry::removeGroupsLike(const q::ObjectGroup* like) {
    // A copy, not a reference: the group passed in may be among those deleted in the loop. An
    // empty one matches every empty group.
    const auto likeMembers = like->members();
    for (size_t i = 0; i < m_groups.size();) {
        q::ObjectGroup* group = m_groups[i];
        const auto& members = group->members();
        const bool same =
            members.size() == likeMembers.size() &&
            std::all_of(members.begin(), members.end(), [&](const q::GameObject* member) {
                return std::find(likeMembers.begin(), likeMembers.end(), member) != likeMembers.end();
            });
        if (same) {
            // Taken off the list before it is dissolved, so that nothing reached through the
            // icon's removal meets a group about to be deleted. The index stays, as the next group
            // has moved into this place.
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
            dissolve(group);
        } else {
            ++i;
        }
    }
}

// Deletes the groups directly, without the removeIcon step that dissolve takes.
void ObjectGroupRegistry::clear() {
    for (q::ObjectGroup* group : m_groups) {
        delete group;
    }
    m_groups.clear();
}

// The group must already be off the list, since the pointer is dead after this.
void ObjectGroupRegistry::dissolve(q::ObjectGroup* group) {
    group->removeIcon();
    delete group;
}

void ObjectGroupRegistry::removeObject(q::GameObject* object) {
    // The object may be a group's icon. Every group lets go of it first, so that dissolving a
    // group does not ask the world to remove the same icon again.
    for (q::ObjectGroup* group : m_groups) {
        group->forgetIcon(object);
    }
    for (size_t i = 0; i < m_groups.size();) {
        q::ObjectGroup* group = m_groups[i];
        // Any group may still name it among its hidden or bound objects; it leaves those too.
        group->forgetObject(object);
        if (group->contains(object)) {
            group->removeObject(object);
            // A pair that loses one member ends here: the other object is left ungrouped, and
            // dissolve takes the icon, which the group itself gives up only when empty.
            if (group->members().size() < 2) {
                m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(i));
                dissolve(group);
                continue;
            }
        }
        ++i;
    }
}

q::ObjectGroup* ObjectGroupRegistry::findGroupOf(const q::GameObject* object) const {
    for (q::ObjectGroup* group : m_groups) {
        if (group->contains(object)) {
            return group;
        }
    }
    // Icons are not members, so they need a second pass; the type check spares it for all other
    // objects.
    if (object && object->typeId() == q::ObjectType::GroupIcon) {
        for (q::ObjectGroup* group : m_groups) {
            if (group->icon() == object) {
                return group;
            }
        }
    }
    return nullptr;
}

int32_t ObjectGroupRegistry::writeChunk(ByteBuffer& buffer, const q::SaveMap& saveMap) {
    // Saving also tidies up: groups with fewer than two members are dissolved first, so the count
    // written below covers only groups that are stored. A group matches its own copy, so each
    // removal shortens the list and the loop ends.
    for (size_t i = 0; i < m_groups.size();) {
        if (m_groups[i]->members().size() < 2) {
            q::ObjectGroup like = *m_groups[i];
            removeGroupsLike(&like);
            continue;
        }
        ++i;
    }
    if (m_groups.empty()) {
        return 0; // no payload: the chunk is left out
    }
    buffer.appendShort(static_cast<int16_t>(m_groups.size()));
    for (const q::ObjectGroup* group : m_groups) {
        // For a group of objects 4 and 7 with no bindings and nothing hidden, the shorts are 2, 4,
        // 7, 0, 0: the member count, the members and two empty lists.
        buffer.appendShort(static_cast<int16_t>(group->members().size()));
        for (const q::GameObject* member : group->members()) {
            auto it = saveMap.find(member);
            buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? 0xFFFF : it->second));
        }
        if (int32_t result = group->writeRecord(buffer, saveMap)) {
            return result;
        }
    }
    return 0;
}

// Returns 1 on the first damage and leaves the groups read so far in the registry. The set of
// objects in the last parameter is not used.
int32_t ObjectGroupRegistry::readChunk(int32_t version, ByteBuffer& buffer, const q::ObjectTable& objects,
                                       const q::ObjectSet&) {
    if (version < 0 || version > 3) {
        return 1;
    }
    const uint16_t count = static_cast<uint16_t>(buffer.readShort());
    for (uint16_t g = 0; g < count; ++g) {
        const uint16_t members = static_cast<uint16_t>(buffer.readShort());
        q::ObjectGroup* group = createGroup();
        for (uint16_t m = 0; m < members; ++m) {
            const int16_t index = buffer.readShort();
            if (buffer.failed()) {
                return 1;
            }
            // A member that was not saved; the rest of the group is still read.
            if (index < 0) {
                continue;
            }
            if (static_cast<size_t>(index) >= objects.size()) {
                return 1; // an index beyond the objects read
            }
            group->addObject(objects[static_cast<size_t>(index)]);
            // A portal's partner joins even when the file does not list it. If it is listed later,
            // addObject sees that it is already in.
            group->addPortalPartner(objects[static_cast<size_t>(index)]);
        }
        // The record follows the member list directly and needs the members in place, as it drops
        // entries for any other object. Version 0 goes straight on to the next group.
        if (version >= 1) {
            if (int32_t result = group->readRecord(version == 1 ? 1 : version, buffer, objects)) {
                return result;
            }
        }
        // Checked only after the record has been read, so that the buffer stands at the next
        // group. In versions 0 and 1 such a group stays until the next save removes it.
        if (version >= 2 && group->members().size() < 2) {
            q::ObjectGroup like = *group;
            removeGroupsLike(&like);
        }
        if (buffer.failed()) {
            return 1;
        }
    }
    return 0;
}
