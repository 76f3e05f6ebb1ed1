#pragma once

#include <cstdint>

namespace engine {

// Draw calls of the current frame: every draw adds one; the director resets it at the start of each
// frame.
extern uint32_t drawCallCount;

} // namespace engine
