/*
 * Checks when a reference-counted object dies under stacked autorelease pools. The fixture tests
 * hand references to the current pool with autorelease, drain it with pop or purge, and read
 * `destroyed`, where a dying object leaves its name. The pool manager is one instance shared by
 * the whole process, so each of these tests ends with a purge; a pool left behind would upset the
 * counts that the next test expects. The last two tests use plain objects and no pool.
 */
#include "tests/support/TrackedObject.h"

#include "engine/core/base/AutoreleasePool.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class PoolTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so an object that dies in this purge can
    // still write its name into `destroyed`.
    void TearDown() override { PoolManager::purge(); }
    std::vector<std::string> destroyed;
};

// Autorelease leaves the retain count alone and only adds a pending release. Here the count goes
// 1, 2 with the first retain, 3 with the second, and the drain takes off the two pending ones,
// leaving 1.
TEST_F(PoolTest, AutoreleasingTwiceReleasesTwiceAtTheDrain) {
    PoolManager::instance()->push();
    auto* object = new TrackedObject("a", &destroyed);
    object->retain();
    object->autorelease();
    object->autorelease(); // the pool now owns both references
    EXPECT_EQ(object->pendingCount(), 2u);
    EXPECT_EQ(object->retainCount(), 2u);
    EXPECT_EQ(PoolManager::instance()->currentPool()->objects().size(), 2u);
    object->retain();
    PoolManager::instance()->pop();
    EXPECT_EQ(object->pendingCount(), 0u);
    EXPECT_EQ(object->retainCount(), 1u); // one reference of its own survived two releases
    object->release();
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
}

TEST_F(PoolTest, RetainedObjectSurvivesTheDrainWithCountOne) {
    auto* object = new TrackedObject("a", &destroyed);
    object->autorelease();
    object->retain();
    PoolManager::instance()->pop();
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed.size(), 1u);
}

TEST_F(PoolTest, UnretainedObjectDiesAtTheDrain) {
    (new TrackedObject("a", &destroyed))->autorelease();
    PoolManager::instance()->pop();
    EXPECT_EQ(destroyed.size(), 1u);
}

// Asking for the current pool does not create one; the first autorelease does. This holds only if
// the manager starts out with no pools.
TEST_F(PoolTest, FirstAutoreleasePushesAPool) {
    PoolManager* manager = PoolManager::instance();
    EXPECT_EQ(manager->currentPool(), nullptr);
    EXPECT_EQ(manager->poolCount(), 0u);
    (new TrackedObject("a", &destroyed))->autorelease();
    EXPECT_NE(manager->currentPool(), nullptr);
    EXPECT_EQ(manager->poolCount(), 1u);
}

TEST_F(PoolTest, PoppingTheOnlyPoolKeepsItCurrent) {
    PoolManager* manager = PoolManager::instance();
    manager->push();
    AutoreleasePool* only = manager->currentPool();
    (new TrackedObject("a", &destroyed))->autorelease();
    manager->pop();
    EXPECT_EQ(destroyed.size(), 1u);
    // The lowest pool is emptied but not deleted, so the pointer taken before the pop may still be
    // used.
    EXPECT_EQ(manager->currentPool(), only);
    EXPECT_EQ(manager->poolCount(), 1u);
    (new TrackedObject("b", &destroyed))->autorelease();
    // One entry, not two: the pop also cleared the entry for "a".
    EXPECT_EQ(only->objects().size(), 1u);
}

TEST_F(PoolTest, PopRemovesTheUpperPoolAndFallsBackToTheOneBelow) {
    PoolManager* manager = PoolManager::instance();
    manager->push();
    AutoreleasePool* lower = manager->currentPool();
    manager->push();
    EXPECT_EQ(manager->poolCount(), 2u);
    (new TrackedObject("a", &destroyed))->autorelease();
    manager->pop();
    EXPECT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(manager->poolCount(), 1u);
    EXPECT_EQ(manager->currentPool(), lower);
}

TEST_F(PoolTest, DeletingAPendingObjectLeavesNoEntryBehind) {
    PoolManager* manager = PoolManager::instance();
    manager->push();
    auto* other = new TrackedObject("other", &destroyed);
    other->autorelease();
    auto* object = new TrackedObject("a", &destroyed);
    object->retain();
    object->autorelease();
    object->autorelease(); // two pool entries own both references
    EXPECT_EQ(manager->currentPool()->objects().size(), 3u);
    object->release();
    object->release(); // over-released while still pending: deleted early
    // The two releases take the count from 2 to 0, and the deletion removes both entries of the
    // object, so 3 entries become 1.
    EXPECT_EQ(manager->currentPool()->objects().size(), 1u);
    manager->pop(); // must not touch the deleted object
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "other"}));
}

TEST_F(PoolTest, PurgeReleasesEveryPoolAndStartsAfresh) {
    PoolManager::instance()->push();
    (new TrackedObject("a", &destroyed))->autorelease();
    PoolManager::instance()->push();
    (new TrackedObject("b", &destroyed))->autorelease();
    PoolManager::purge();
    // The object in the lower pool dies before the one in the upper pool.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PoolManager::instance()->poolCount(), 0u);
}

// Ids are not reused: the objects with ids 1 and 2 are gone before the third is made, yet it gets
// 3.
TEST(ObjectTest, IdsStartAtOneAndOnlyGrow) {
    // Run in a fresh process so that no other object was made before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process cannot share variables with the test, so its exit code carries the result.
    EXPECT_EXIT(
        {
            Object* first = new Object();
            Object* second = new Object();
            uint32_t firstId = first->objectId();
            uint32_t secondId = second->objectId();
            first->release();
            second->release();
            Object* third = new Object();
            bool ok = firstId == 1 && secondId == 2 && third->objectId() == 3;
            third->release();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ObjectTest, NewObjectHoldsOneReferenceAndNothingPending) {
    auto* object = new Object();
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(object->pendingCount(), 0u);
    EXPECT_EQ(object->scriptObjectId(), 0);
    EXPECT_TRUE(object->isSameObject(object));
    EXPECT_EQ(object->copy(), nullptr);
    object->release();
}

} // namespace
