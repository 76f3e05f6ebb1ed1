// Loses one block on purpose: under LeakSanitizer this program fails with a leak report, for the check
// that the test launcher names the report's frames (tests/scripts/run_test_test.py).
#include <cstddef>
#include <cstdlib>

namespace {

void* volatile kept = nullptr;

__attribute__((noinline)) void loseOneBlockOnPurpose() {
    kept = std::malloc(64);
}

// Writes over the stack below the caller, where a copy of the block's address may still lie.
__attribute__((noinline)) void overwriteStack() {
    volatile char junk[4096];
    for (std::size_t i = 0; i < sizeof junk; ++i)
        junk[i] = 0;
}

} // namespace

int main() {
    loseOneBlockOnPurpose();
    kept = nullptr;
    overwriteStack();
    return 0;
}
