// The C allocation functions, replaced so that each call is counted (memory that Box2D and C code take
// past operator new). Compiled into the programs that count (never linked into a library): one
// replacement per program. The sanitizers bring their own allocator, so under them nothing is
// replaced and the count stays 0.
#include "tools/common/AllocationCounter.h"

#include "engine/core/base/Sanitizers.h"

#include <atomic>
#include <cstddef>

#if !defined(QUILLOW_ADDRESS_SANITIZER) && !defined(QUILLOW_THREAD_SANITIZER)
namespace {
std::atomic<long> mallocs{0};
} // namespace

long tools::mallocCalls() {
    return mallocs.load();
}

bool tools::countsMallocCalls() {
    return true;
}

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* malloc(size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
void free(void* block) {
    __libc_free(block);
}
}
#else
long tools::mallocCalls() {
    return 0;
}

bool tools::countsMallocCalls() {
    return false;
}
#endif
