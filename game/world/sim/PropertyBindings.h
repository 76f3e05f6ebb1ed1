#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace q {

class GameObject;
class ObjectGroup;

// The binding of the editable properties to the members of the level object classes. Every value
// property is a row that names the classes owning it, how its member is read and written and what
// follows a write; every link property a row that names its owners and the shape of the member
// holding the links. registerObjectPropertyHandlers fills the four handler tables from the rows:
// every id gets the generic handler of its kind, which looks its row up by id. Each element family
// keeps its rows in a file of its own and lists them in PropertyBindings.cpp.
//
// A handler touches only the members of the classes its row names: any other object reads as 0 and
// is left as it is, whatever a level connects to it.
using PropertyMembers = std::vector<GameObject*>;

enum class PropertyValueKind : uint8_t {
    // A bool, a byte or a bit: set when the converted value is not 0 (NaN counts as set).
    Flag,
    // A float.
    Number,
    // An int32: the converted value truncated toward zero (NaN gives 0, the int range saturates).
    WholeNumber,
};

namespace PropertyVariant {
inline constexpr uint8_t None = 0;
// The member is compared with the value first; an equal member is neither written nor followed up.
inline constexpr uint8_t ChangeOnly = 0x1;
// The panel is rebuilt after every write, whatever the property's widget.
inline constexpr uint8_t AlwaysRefresh = 0x2;
// The widget's value is taken as it is, without the definition's conversion.
inline constexpr uint8_t RawValue = 0x4;
} // namespace PropertyVariant

struct ValuePropertyRow {
    int32_t id = 0;
    // Whether the object is of a class the row names; null: every level object.
    bool (*owns)(const GameObject& object) = nullptr;
    float (*read)(const GameObject& object) = nullptr;
    // Stores the value (already converted to the kind: 0 or 1 for a flag, a whole number for a
    // whole number) and brings the object in step with it.
    void (*write)(GameObject& object, float value) = nullptr;
    PropertyValueKind kind = PropertyValueKind::Number;
    uint8_t variant = PropertyVariant::None;
    // The range a number or whole number is kept in before it is stored, after the definition's own
    // bounds: a value source can push any float, and members go on into Box2D and the level file.
    float lowest = -1.0e9f;
    float highest = 1.0e9f;
    // Runs once after all members were written, with the stored value (a preview, a refresh of
    // something the members share).
    void (*afterApply)(const PropertyMembers& members, float value) = nullptr;
};

enum class LinkShape : uint8_t {
    // A list of objects in insertion order; the handlers keep the lines.
    ObjectList,
    // One object or none; the handlers keep the line.
    SingleReference,
    // The owner's own link operations, which keep their lines themselves (signal outputs, event
    // inputs, objects that move their partner along).
    Setter,
};

struct LinkPropertyRow {
    int32_t id = 0;
    bool (*owns)(const GameObject& object) = nullptr;
    LinkShape shape = LinkShape::ObjectList;
    // ObjectList.
    std::vector<GameObject*>* (*list)(GameObject& owner) = nullptr;
    // SingleReference.
    GameObject* (*held)(const GameObject& owner) = nullptr;
    void (*hold)(GameObject& owner, GameObject* object) = nullptr;
    // Setter: the links in the owner's order, and its add and remove operations.
    void (*links)(const GameObject& owner, std::vector<GameObject*>& out) = nullptr;
    void (*add)(GameObject& owner, GameObject* picked, int32_t propertyId) = nullptr;
    void (*remove)(GameObject& owner, GameObject* other, int32_t propertyId) = nullptr;
};

// The rows of one element family.
struct PropertyRowFamily {
    std::span<const ValuePropertyRow> values;
    std::span<const LinkPropertyRow> links;
};

// The properties every level object has (dynamic, opacity, collisions, material, the second body).
PropertyRowFamily everyObjectPropertyRows();
// Fillers, toners, labels, eyes and a few single objects of the scenery's neighbours.
PropertyRowFamily sceneryPropertyRows();
// Object emitters, impact sounds, area forces, gravity changers, effects, force objects, linkers,
// portals and time scapes.
PropertyRowFamily forcePropertyRows();
// Joints, obstacles, their lasers, the object emitter's area, backgrounds and avatars.
PropertyRowFamily machinePropertyRows();
// The logic objects' switches, outputs, inputs, lists and settings.
PropertyRowFamily logicPropertyRows();

// Empties the four tables, then stores the handlers of every row of every family and the shared
// handlers of the ids that edit nothing. Part of registerGameLibraries, ahead of the libraries that
// install handlers of their own; calling it again gives the same tables.
void registerObjectPropertyHandlers();

// Binds the rows of one family on top of the tables (a row takes its id's slots over); the rows
// must outlive the tables' use. registerObjectPropertyHandlers calls it for every family.
void installPropertyRows(const PropertyRowFamily& rows);

// The ids that edit nothing: no widget, and a no-op applier (value ids) or adder and clearer (link
// ids).
std::span<const int32_t> inertValuePropertyIds();
std::span<const int32_t> inertLinkPropertyIds();

// The row bound to the id, or null.
const ValuePropertyRow* valuePropertyRow(int32_t propertyId);
const LinkPropertyRow* linkPropertyRow(int32_t propertyId);

// ---- What the editor and the value sources call on a group ----

// Writes the value through the id's applier into every member; then, when the write can change
// which properties apply (a tab or toggle property, or a row that always refreshes), the group's
// propertiesChanged once (a plain group does nothing with it).
void applyPropertyToGroup(ObjectGroup& group, int32_t propertyId, float value);
// The adder or clearer on the members, then propertiesChanged; false (and nothing called) for an id
// without one.
bool addPropertyPickToGroup(ObjectGroup& group, int32_t propertyId, GameObject* picked);
bool clearPropertyPickFromGroup(ObjectGroup& group, int32_t propertyId, GameObject* other);

// A picked object for a property of the group's members: the id's adder links it; an id without an
// adder takes it as the value source feeding that property of every member, in place of the one
// that fed it. Id 415 (no property) and a null object do nothing. False when nothing was done.
bool pickPropertyTarget(ObjectGroup& group, int32_t propertyId, GameObject* picked);

// A connection line between the owner end (the object whose property id it shows) and the other
// end was deleted: a link is cleared from whichever end offers the id (the owner first), and a line
// of a value-source connection disconnects the owner, the value source, from the other end.
void deletePropertyLine(GameObject* owner, int32_t propertyId, GameObject* other);

} // namespace q
