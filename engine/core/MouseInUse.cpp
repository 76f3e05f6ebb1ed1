/*
 * Shares one flag, initially false, through a pointer that lets callers read and change it.
 */
#include "engine/core/MouseInUse.h"

namespace engine {

bool* mouseInUseFlag() {
    static bool mouseInUse = false;
    return &mouseInUse;
}

} // namespace engine
