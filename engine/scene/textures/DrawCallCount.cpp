/*
 * Holds the one definition behind the extern counter in the header.
 */
#include "engine/scene/textures/DrawCallCount.h"

namespace engine {

uint32_t drawCallCount = 0;

} // namespace engine
