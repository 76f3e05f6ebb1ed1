#pragma once

#include <cstdint>
#include <functional>

class World;

namespace q {

class GameObject;

// Makes a new, empty object of a type and kind for the world (null: an object on its own): no
// body, no sprite, no record data yet.
using ObjectCreator = std::function<GameObject*(World* world, int32_t kind)>;

// The classes of the object types live in the libraries above this one; each installs the creator
// of its type at start-up (and tests install theirs). The factory itself knows which pairs exist:
// only those reach a creator.
void registerObjectCreator(int32_t type, ObjectCreator creator);
// Forgets every creator (tests).
void clearObjectCreators();

// A new object for a known (type, kind) pair, or null: for types 6, 14, 17, 28 to 33 and above
// 36, for kinds a type does not have (items above 11, triggers above 4, events 9 and above 10,
// value sources above 9, joints above 3, filters above 2), and for a type whose class has not
// installed its creator. The kind is not looked at for the types of one class. The object belongs
// to the world (GameObject::world) from the start.
GameObject* objectFactoryCreate(World* world, int32_t type, int32_t kind);

// True when the pair is one the factory makes (whether or not its creator is installed).
bool isKnownObjectPair(int32_t type, int32_t kind);

} // namespace q
