// Entering and leaving a screen walks its whole tree, each node through a snapshot of its children:
// once the walks have run, a screen that comes and goes again allocates nothing for them. Counted by
// the replacement of the global operator new this program is built with.
#include "engine/scene/node/Node.h"
#include "tools/common/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

// A tree `depth` levels deep with `width` children under every node.
void grow(engine::Node* parent, int depth, int width) {
    if (depth == 0)
        return;
    for (int i = 0; i < width; ++i) {
        engine::Node* child = engine::Node::create();
        parent->addChild(child);
        grow(child, depth - 1, width);
    }
}

TEST(NodeWalkAllocationTest, EnteringAndLeavingAgainAllocatesNothing) {
    engine::Node* screen = engine::Node::create();
    screen->retain();
    grow(screen, 3, 6);
    screen->onEnter();
    screen->onEnterTransitionFinished();
    screen->onExitTransitionStarted();
    screen->onExit();
    const long before = tools::heapAllocations();
    for (int i = 0; i < 20; ++i) {
        screen->onEnter();
        screen->onEnterTransitionFinished();
        screen->onExitTransitionStarted();
        screen->onExit();
    }
    EXPECT_EQ(tools::heapAllocations() - before, 0);
    screen->cleanup();
    screen->release();
}

} // namespace
