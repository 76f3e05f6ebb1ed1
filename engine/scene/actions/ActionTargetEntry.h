#pragma once

#include "engine/core/containers/ObjectArray.h"

#include <cstdint>

namespace engine {

class Action;
class Object;

// The action manager's record of one target: its actions in the order they were
// added, and where the manager's stepping stands in them.
struct ActionTargetEntry {
    objectArray* actions = nullptr; // owned; retains its actions
    Object* target = nullptr;       // retained
    int32_t actionIndex = 0;        // the action being stepped; -1 after removing action 0 under it
    Action* currentAction = nullptr;
    bool currentActionSalvaged = false; // removed during its own step: holds one extra reference
    bool paused = false;
};

} // namespace engine
