/*
 * Keeps one shared flag and hands out its address, so callers read and write it directly.
 */
#include "engine/core/input/MouseInUse.h"

namespace engine {

bool* mouseInUseFlag() {
    static bool mouseInUse = false;
    return &mouseInUse;
}

} // namespace engine
