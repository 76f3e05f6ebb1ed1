// A touch pick allocates nothing once the picking's kept lists have grown: the probe body and its
// fixture come from the physics world's block pool and the probe joins no broad phase (whose move
// buffer no step empties while the world stands still for editing). Counted by the replacement of
// the global operator new this program is built with and, without the sanitizers (which keep the
// C allocator to themselves), by counting forms of malloc, through which the physics world takes
// its memory.
#include "tests/editor/tools/PickingTestWorld.h"

#include "game/objects/core/ObjectTypes.h"
#include "tools/common/AllocationCounter.h"

#include <vector>

namespace {

long pickHeapAllocations() {
    // operator new takes its memory through the counted malloc: each allocation is counted once.
    return tools::countsMallocCalls() ? tools::mallocCalls() : tools::heapAllocations();
}

using PickAllocationTest = pickingtest::PickingTestWorld;

TEST_F(PickAllocationTest, TouchPicksAllocateNothingOnceWarm) {
    // A grid of touching obstacles 1 m apart over 40 × 10 m, and items between them.
    for (int32_t i = 0; i < 400; ++i) {
        const float x = static_cast<float>(i % 40);
        const float y = static_cast<float>(i / 40);
        add(q::ObjectType::Obstacle, x, y, 0.6f);
        add(q::ObjectType::Item, x + 0.5f, y + 0.5f, 0.3f);
    }
    std::vector<q::GameObject*> list;
    list.reserve(64);
    auto pickAll = [&] {
        int32_t found = 0;
        for (int32_t i = 0; i < 1000; ++i) {
            list.clear();
            const float x = 0.37f * static_cast<float>(i % 100);
            const float y = 0.11f * static_cast<float>(i % 90);
            found += picking->pickAt(at(x, y), nullptr, &list) != nullptr ? 1 : 0;
        }
        return found;
    };
    pickAll();
    const long before = pickHeapAllocations();
    const int32_t found = pickAll();
    EXPECT_EQ(pickHeapAllocations() - before, 0);
    EXPECT_GT(found, 750) << "the picks found objects";
    // Away from everything as well.
    const long away = pickHeapAllocations();
    EXPECT_EQ(picking->pickAt(at(500.0f, 500.0f), nullptr, &list), nullptr);
    EXPECT_EQ(pickHeapAllocations() - away, 0);
}

} // namespace
