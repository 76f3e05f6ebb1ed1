#pragma once

#include "game/objects/core/GameObject.h"
#include "game/objects/properties/ObjectProperty.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ByteBuffer;

namespace q {

// A set of level objects handled as one, with the properties bound per member and the members kept
// hidden. Its record in the level file follows its member list: the bound members with their
// property ids, then the hidden members.
class ObjectGroup {
public:
    struct Binding {
        GameObject* member = nullptr;
        std::vector<uint16_t> properties;
    };

    ObjectGroup() = default;
    // A copy takes the members, bindings and hidden members, never the icon: the icon stays with
    // the group that made it.
    ObjectGroup(const ObjectGroup& other);
    ObjectGroup& operator=(const ObjectGroup& other);
    // Removes nothing from the world: a group made on the stack only asks about its members.
    virtual ~ObjectGroup() = default;

    // Appends the object unless it is a member, then re-places the icon.
    virtual void addObject(GameObject* object);
    // The same for each listed object.
    virtual void addObjects(std::vector<GameObject*> objects);
    virtual void removeObject(GameObject* object);
    // Empties the member list (bindings and hidden members stay).
    virtual void clearMembers();
    // The members changed: a panel showing the group's properties follows (nothing for a plain
    // group).
    virtual void refreshPropertyPanel() {}
    // The members are exactly those of one group of the world's registry.
    virtual bool isRegisteredGroup() const;
    // The world's registry makes a group of the members.
    virtual void groupMembers();
    // The registry dissolves every group whose members these match.
    virtual void ungroupMembers();
    bool contains(const GameObject* object) const;
    // Takes the object out of the hidden and bound objects, member or not.
    void forgetObject(const GameObject* object);

    // Which members count as shown while editing (their category under the editing visibility
    // mask, not hidden in their group); installed by the editor. Without it every member counts.
    using ShownFilter = std::function<bool(const GameObject* member)>;
    static void setShownFilter(ShownFilter filter);
    static bool isShownWhileEditing(const GameObject* member);
    // The mean position of the members (with visibleOnly, of those shown while editing, falling
    // back to all members when none is); (0, 0, 0) when empty. Metres, each in its own layer.
    Position centre(bool visibleOnly) const;
    // The same with each member's position carried into the given layer value first.
    Position centreInLayer(bool visibleOnly, int32_t layer) const;
    // Every member is an item / a joint / a keyframe camera / a logic object not hidden in the group.
    // False for an empty group.
    bool allItems() const;
    bool allJoints() const;
    bool allKeyframeCameras() const;
    bool allLogicObjects() const;
    // The group has exactly that one member, or as many members as the object's registered group
    // and every one of them.
    bool memberOrIconOf(const GameObject* object) const;
    // Every hidden logic member becomes a visible member again.
    void showHiddenLogicMembers();
    // Every logic member that the selection holds is hidden behind the icon.
    void hideLogicMembers(const ObjectGroup& selection);
    // The property widgets of the members, one per property every member has (the intersection of
    // their applicable ids), made by the widget makers (an id without one gives none) and sorted by
    // the definitions' order in the property file. The first list keeps the ids that matter in the
    // members' present state (the connection list), the second every id that applies in any state.
    using PropertyWidgets = std::vector<std::unique_ptr<ObjectProperty>>;
    void rebuildPropertyIds();
    void rebuildPropertyIds2();
    const PropertyWidgets& propertyWidgets() const { return m_propertyWidgets; }
    const PropertyWidgets& propertyWidgets2() const { return m_propertyWidgets2; }
    // Whether the first list holds a widget of the id.
    bool hasPropertyWidget(int32_t propertyId) const;

    // ---- Properties the group exposes per member (its bindings) ----
    // Makes the widgets of the exposed properties of every member anew (a member the makers give
    // nothing for has an empty list).
    void prepareMemberProperties();
    // The widgets made by the last prepareMemberProperties for the member; null when it has none.
    const PropertyWidgets* memberProperties(const GameObject* member) const;
    // Whether the group exposes the member's property.
    bool hasProperty(const GameObject* member, int32_t propertyId) const;
    // Starts exposing the member's property (nothing when it already does or the object is no member).
    void applyProperty(GameObject* member, int32_t propertyId);
    // Stops exposing it; a member left without exposed properties loses its binding.
    void stopExposing(GameObject* member, int32_t propertyId);
    // The exposed properties changed (a selection re-targets its panel); nothing for a plain group.
    virtual void propertiesChanged() {}
    // For every member: the value source that fed the property lets go of it, and the source feeds
    // it from now on. Done through the signal network's linker; without one nothing changes.
    void setValueSource(GameObject* source, int32_t propertyId);
    using ValueSourceLinker = std::function<void(GameObject* source, GameObject* member, int32_t propertyId)>;
    static void setValueSourceLinker(ValueSourceLinker linker);

    // The partner portal of a portal, or null; installed by the portal class (none: portals have
    // no partners here).
    using PortalPartnerFinder = std::function<GameObject*(const GameObject* portal)>;
    static void setPortalPartnerFinder(PortalPartnerFinder finder);

    // Adds the partner of a portal member when it is not a member yet.
    void addPortalPartner(GameObject* object);
    // The editor handle, made and added to the group's world by the group icon class when it is
    // installed (none: groups have no icon).
    using IconMaker = std::function<GameObject*(World* world, ObjectGroup& group)>;
    static void setIconMaker(IconMaker maker);
    void createIcon(World* world);
    GameObject* icon() const { return m_icon; }
    // Moves the icon to the mean position of the members that are not hidden (of all members when
    // every one is hidden) and turns it to the angle of the last such member (0 without one).
    void updateIcon();
    // Takes the icon out of the world (which deletes it) and forgets it.
    void removeIcon();
    // The world let the icon go by itself: forgets it when it is this group's.
    void forgetIcon(const GameObject* icon);

    const std::vector<GameObject*>& members() const { return m_members; }
    std::vector<Binding>& bindings() { return m_bindings; }
    std::vector<GameObject*>& hidden() { return m_hidden; }

    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const;
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects);

protected:
    std::vector<GameObject*> m_members;
    // Caches of the panel: never copied with the group.
    PropertyWidgets m_propertyWidgets;
    PropertyWidgets m_propertyWidgets2;
    std::map<const GameObject*, PropertyWidgets> m_memberWidgets;

private:
    std::vector<Binding> m_bindings;
    std::vector<GameObject*> m_hidden;
    // Owned by the world.
    GameObject* m_icon = nullptr;
};

} // namespace q

// The level's object groups. A group with fewer than two members does not survive a removal, a
// save or a load.
class ObjectGroupRegistry {
public:
    // The registry of the world's groups, whose icons it makes there (none without a world).
    explicit ObjectGroupRegistry(World* world = nullptr) : m_world(world) {}
    ~ObjectGroupRegistry() { clear(); }

    q::ObjectGroup* createGroup();
    // A new registered group of the given group's members: each leaves its previous group, a portal
    // brings its partner.
    q::ObjectGroup* createGroupFrom(const q::ObjectGroup& members);
    void removeGroupsLike(const q::ObjectGroup* group);
    void clear();
    void removeObject(q::GameObject* object);
    // The group the object belongs to; for a group icon that is in no group, the group it stands for.
    q::ObjectGroup* findGroupOf(const q::GameObject* object) const;

    int32_t writeChunk(ByteBuffer& buffer, const q::SaveMap& saveMap);
    int32_t readChunk(int32_t version, ByteBuffer& buffer, const q::ObjectTable& objects,
                      const q::ObjectSet& created);

    const std::vector<q::ObjectGroup*>& groups() const { return m_groups; }

private:
    // Deletes a group that leaves the registry, its icon taken out of the world first.
    static void dissolve(q::ObjectGroup* group);

    World* m_world = nullptr;
    std::vector<q::ObjectGroup*> m_groups;
};
