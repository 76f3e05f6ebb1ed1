#pragma once

namespace tools {

// How many times the global operator new has been called so far in this program. Only programs
// that compile tools/common/AllocationCounter.cpp among their own sources have it.
long heapAllocations();

} // namespace tools
