/*
 * Base-class copying ignores the target and returns null; copyable classes override it.
 */
#include "engine/core/base/Copying.h"

namespace engine {

Object* Copying::makeCopy(CopyTarget*) {
    return nullptr;
}

} // namespace engine
