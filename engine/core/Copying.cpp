/*
 * Supplies the default copy operation, which yields null whatever target it receives.
 */
#include "engine/core/Copying.h"

namespace engine {

Object* Copying::makeCopy(CopyTarget*) {
    return nullptr;
}

} // namespace engine
