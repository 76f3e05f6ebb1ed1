// A tick of a level where every element family is switched on (magnets pulling, fans blowing, lasers,
// portals, motors, emitters, items, the avatar and the logic) takes nothing from the heap: neither
// operator new nor malloc, calloc or realloc (Box2D's and C code's memory), counted by replacements,
// which is why this test is a program of its own.
#include "engine/core/base/Sanitizers.h"
#include "tools/common/AllocationCounter.h"
#include "tools/common/EveryFamilyLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EveryFamilyAllocationTest, ATickWithEveryFamilySwitchedOnAllocatesNothing) {
#ifdef QUILLOW_ADDRESS_SANITIZER
    // The figure is the optimised build's: the sanitizers' build rounds otherwise, and its level plays
    // another course, on which an obstacle breaks apart inside the counted seconds (the first break's
    // effect is an event of its own, as a death is).
    GTEST_SKIP() << "counted in the optimised build";
#endif
    std::string error;
    ASSERT_TRUE(tools::loadEveryFamilyData(QUILLOW_SAMPLE_DATA, error)) << error;
    for (int copies : {4, 8}) {
        SCOPED_TRACE(copies);
        tools::EveryFamilyWorld level(tools::Families::All, copies);
        World& world = *level.world;
        // The first ticks wake what the reset activated and grow the kept lists to their sizes.
        for (int t = 0; t < 60; ++t) {
            world.tick();
        }
        ASSERT_GT(world.m_magnets.active.size(), 0u);
        ASSERT_GT(world.m_blowVacuums.active.size(), 0u);
        const long newBefore = tools::heapAllocations();
        const long mallocBefore = tools::mallocCalls();
        // Four seconds of play: the avatar lives through them (a death, as the first effect of a
        // kind, is an event of its own, not a running tick).
        for (int t = 0; t < 240; ++t) {
            world.tick();
        }
        // Both read before a failed expectation's message takes its own memory.
        const long newCalls = tools::heapAllocations() - newBefore;
        const long mallocCalls = tools::mallocCalls() - mallocBefore;
        EXPECT_EQ(newCalls, 0);
        if (tools::countsMallocCalls()) {
            EXPECT_EQ(mallocCalls, 0);
        }
    }
}

} // namespace
