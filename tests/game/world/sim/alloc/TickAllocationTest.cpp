// A running level's tick takes nothing from the heap: counted by a replacement of the global
// operator new, which is why this test is a program of its own.
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// The counting operator new hands out malloc's memory, so free is the matching release; GCC cannot
// see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
} // namespace

// Every plain form goes through the counter, so that each release matches its allocation.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

class Block : public tools::StandInBody {
public:
    Block(bool dynamic, float halfWidth)
        : StandInBody(q::ObjectType::Obstacle, dynamic ? b2_dynamicBody : b2_staticBody, halfWidth,
                      dynamic ? 0.4f : 0.5f) {
        if (dynamic) {
            setFlags(q::ObjectFlag::Defaults | q::ObjectFlag::Dynamic);
        }
    }
};

TEST(TickAllocationTest, ATickOfAThousandTumblingBoxesAllocatesNothing) {
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    World world(nullptr, &renderer, new LevelInfo(0));
    world.setStepClock(&clock);
    tools::addCheckpoints(world, {5.5f, 2000.0f});
    auto add = [&](Block* block, float x, float y) {
        block->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(block, true, false);
    };
    add(new Block(false, 40.0f), 20.0f, -0.5f);
    // Columns 1 m apart within the camera's reach, stacked 34 high: the stacks topple and spread,
    // so the contacts keep changing from tick to tick.
    for (int i = 0; i < 1000; ++i) {
        add(new Block(true, 0.4f), 5.0f + static_cast<float>(i % 30), 0.5f + 0.81f * static_cast<float>(i / 30));
    }
    // Dormant boxes out of reach cost no allocation either.
    for (int i = 0; i < 500; ++i) {
        add(new Block(true, 0.4f), 200.0f + 0.5f * static_cast<float>(i), 2.0f);
    }
    world.reset(ResetNewAttempt);
    world.setState(3);
    world.tick(); // the first tick wakes what the reset activated
    const long before = allocations.load();
    for (int t = 0; t < 120; ++t) {
        world.tick();
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
