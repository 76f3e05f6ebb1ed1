/*
 * Turns a (type, kind) pair into a world object through a shared table of creator functions
 * indexed by type. A request goes through the pair check, then the table lookup, then the creator;
 * an unknown pair, an empty slot or a lack of memory gives null. A creator must be registered
 * before its type can be made.
 */
#include "game/objects/core/ObjectFactory.h"

#include "game/objects/core/GameObject.h"

#include "game/objects/core/ObjectTypes.h"

#include <array>
#include <new>

namespace q {

namespace {

// Built on the first call, so a creator can be registered during static initialisation whatever
// order the source files start in.
std::array<ObjectCreator, ObjectType::Last + 1>& creators() {
    static std::array<ObjectCreator, ObjectType::Last + 1> table;
    return table;
}

} // namespace

void registerObjectCreator(int32_t type, ObjectCreator creator) {
    if (type >= 0 && type <= ObjectType::Last) {
        creators()[static_cast<size_t>(type)] = std::move(creator);
    }
}

void clearObjectCreators() {
    for (auto& creator : creators()) {
        creator = nullptr;
    }
}

bool isKnownObjectPair(int32_t type, int32_t kind) {
    using namespace ObjectType;
    switch (type) {
    case Item:
        return kind >= 0 && kind <= 11;
    case Trigger:
        return kind >= 0 && kind <= 4;
    case Event:
        return kind >= 0 && kind <= 10 && kind != 9;
    case ValueSource:
        return kind >= 0 && kind <= 9;
    case Joint:
        return kind >= 0 && kind <= 3;
    case Filter:
        return kind >= 0 && kind <= 2;
    case Base:
    case PropertyLine:
    case MultiplayerStart:
        return false;
    default:
        return (type >= 0 && type <= 27) || (type >= 34 && type <= Last);
    }
}

GameObject* objectFactoryCreate(World* world, int32_t type, int32_t kind) {
    if (!isKnownObjectPair(type, kind)) {
        return nullptr;
    }
    // The pair check has already limited the type to 0..36, so the index stays inside the table.
    const ObjectCreator& creator = creators()[static_cast<size_t>(type)];
    if (!creator) {
        return nullptr;
    }
    GameObject* object = nullptr;
    try {
        object = creator(world, kind);
    } catch (const std::bad_alloc&) {
        // Only running out of memory becomes null; other exceptions reach the caller.
        return nullptr;
    }
    if (object) {
        object->setWorld(world);
    }
    return object;
}

} // namespace q
