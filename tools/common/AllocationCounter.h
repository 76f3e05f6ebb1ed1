#pragma once

namespace tools {

// How many times the global operator new has been called so far in this program. Only programs
// that compile tools/common/AllocationCounter.cpp among their own sources have it.
long heapAllocations();

// How many times malloc, calloc and realloc have been called so far, and whether they are counted at
// all (not under the sanitizers). Only programs that compile tools/common/MallocCounter.cpp have it.
long mallocCalls();
bool countsMallocCalls();

} // namespace tools
