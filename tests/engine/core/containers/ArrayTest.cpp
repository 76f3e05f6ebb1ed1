/*
 * Pins the ownership, order and growth rules of the object containers, and of a plain pointer
 * array that counts no references. The fixture keeps one reference to each object it makes, so a
 * retain count of 2 means that one container holds the object too, and 1 means that it has let go.
 * Arrays from owned() must be released by the test, while those from the create functions are left
 * to the autorelease pool and go at a pop or purge.
 */
#include "tests/support/TrackedObject.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Set.h"
#include "engine/core/containers/ValueArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace engine;

namespace {

class ContainerTest : public ::testing::Test {
protected:
    // Gives up the fixture's own references, then purges; an object that a pooled array still
    // holds dies only in the purge.
    void TearDown() override {
        for (auto* object : objects)
            object->release();
        PoolManager::purge();
    }
    // The returned pointer is borrowed. A test may release it only to balance a reference it has
    // gained itself, or the teardown releases once too often.
    TrackedObject* make(const std::string& name) {
        objects.push_back(new TrackedObject(name, &destroyed));
        return objects.back();
    }
    // A new Array has to be initialised before use. The caller owns the result and must release
    // it.
    static Array* owned(uint32_t capacity = 1) {
        auto* array = new Array();
        array->initWithCapacity(capacity);
        return array;
    }
    // The cast is unchecked and each entry is dereferenced, so the array may hold only non-null
    // TrackedObjects.
    static std::vector<std::string> names(const Array* array) {
        std::vector<std::string> result;
        for (Object* object : *array)
            result.push_back(static_cast<TrackedObject*>(object)->name);
        return result;
    }
    std::vector<TrackedObject*> objects;
    std::vector<std::string> destroyed;
};

TEST_F(ContainerTest, CapacityStartsAtOneAndDoubles) {
    struct Case {
        uint32_t initial;
        int appends;
        uint32_t capacity;
    };
    // An initial capacity of 0 is raised to 1, and the capacity doubles only when an add finds the
    // array full. Five adds from 0 go through 1, 2, 4 and 8; from 3, the fourth add gives 6.
    for (Case c :
         {Case{0, 0, 1}, Case{0, 1, 1}, Case{0, 2, 2}, Case{0, 5, 8}, Case{3, 4, 6}, Case{1, 9, 16}}) {
        Array* array = owned(c.initial);
        for (int i = 0; i < c.appends; ++i)
            array->addObject(make("x"));
        EXPECT_EQ(array->capacity(), c.capacity) << c.initial << " + " << c.appends;
        array->removeAllObjects();
        EXPECT_EQ(array->capacity(), c.capacity) << "never shrinks";
        array->release();
    }
}

TEST_F(ContainerTest, RemovalKeepsOrderAndReferences) {
    auto *p = make("P"), *q = make("Q"), *r = make("R"), *absent = make("S");
    Array* array = owned();
    array->addObject(p);
    array->addObject(q);
    array->addObject(r);
    EXPECT_EQ(q->retainCount(), 2u);

    array->removeObject(absent);
    EXPECT_EQ(absent->retainCount(), 1u);
    EXPECT_EQ(names(array), (std::vector<std::string>{"P", "Q", "R"}));

    array->removeObjectAtIndex(1);
    EXPECT_EQ(names(array), (std::vector<std::string>{"P", "R"}));
    EXPECT_EQ(q->retainCount(), 1u);

    array->removeObject(p, false); // the caller takes over the reference
    // One reference is the fixture's and the other is the one the array gave up, so the release
    // below brings the count back to 1.
    EXPECT_EQ(p->retainCount(), 2u);
    p->release();
    EXPECT_EQ(names(array), (std::vector<std::string>{"R"}));

    array->insertObject(q, 0);
    // An index equal to the count is allowed and appends: the array holds Q and R at this point.
    array->insertObject(p, 2);
    EXPECT_EQ(names(array), (std::vector<std::string>{"Q", "R", "P"}));
    EXPECT_EQ(array->indexOfObject(p), 2u);
    EXPECT_EQ(array->indexOfObject(absent), kNotFound);
    array->release();
}

TEST_F(ContainerTest, ReplaceAndLastObject) {
    auto *a = make("A"), *b = make("B");
    Array* array = owned();
    EXPECT_EQ(array->lastObject(), nullptr);
    array->removeLastObject(); // nothing to do
    array->addObject(a);
    // Replacing an entry by itself must leave the count at 2, one for the fixture and one for the
    // array.
    array->replaceObjectAtIndex(0, a);
    EXPECT_EQ(names(array), std::vector<std::string>{"A"});
    EXPECT_EQ(a->retainCount(), 2u);

    array->replaceObjectAtIndex(0, b);
    EXPECT_EQ(names(array), std::vector<std::string>{"B"});
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 2u);
    EXPECT_EQ(array->lastObject(), b);
    array->removeLastObject();
    EXPECT_EQ(array->count(), 0u);
    array->release();
}

TEST_F(ContainerTest, CreateWithObjects) {
    auto *a = make("A"), *b = make("B");
    Array* array = Array::createWithObjects(a, b, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(names(array), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a->retainCount(), 2u);
    // The null ends the argument list, so a null in first place gives no array at all, and the
    // object after it is not retained.
    EXPECT_EQ(Array::createWithObjects(nullptr, a, nullptr), nullptr);
    EXPECT_EQ(a->retainCount(), 2u);
}

TEST_F(ContainerTest, CreateWithArrayCopiesEachEntry) {
    auto *a = make("A"), *b = make("B");
    Array* source = Array::createWithObjects(a, b, nullptr);
    Array* copy = Array::createWithArray(source);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"A'", "B'"}));
    // The array is the sole owner of each copied entry.
    EXPECT_EQ(copy->objectAtIndex(0)->retainCount(), 1u);
    EXPECT_EQ(a->retainCount(), 2u); // held by the test and the source only
    PoolManager::instance()->pop();
    // The pop frees both arrays, but only the copies die, last entry first; the originals still
    // have the fixture's reference.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"B'", "A'"}));
}

TEST_F(ContainerTest, CopyStopsAtTheFirstNullEntry) {
    Array* array = owned();
    array->addObject(make("A"));
    array->addObject(nullptr);
    array->addObject(make("C"));
    auto* copy = static_cast<Array*>(array->copy());
    // The entry after the null is lost, so a copy can be shorter than its source.
    EXPECT_EQ(names(copy), std::vector<std::string>{"A'"});
    copy->release();
    array->release();
}

TEST_F(ContainerTest, DestroyingReleasesLastToFirst) {
    Array* array = owned();
    for (const char* name : {"A", "B"}) {
        auto* object = new TrackedObject(name, &destroyed);
        array->addObject(object);
        // Leaves the array as the only owner, so the object dies together with it.
        object->release();
    }
    array->release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"B", "A"}));
}

TEST_F(ContainerTest, SetOrdersByAddressAndTakesOneReference) {
    std::vector<TrackedObject*> byAddress = {make("1"), make("2"), make("3")};
    // The allocator need not hand out rising addresses, so the expected order comes from sorting.
    std::sort(byAddress.begin(), byAddress.end());
    auto* set = new Set();
    EXPECT_EQ(set->anyObject(), nullptr);
    set->addObject(byAddress[2]);
    set->addObject(byAddress[0]);
    set->addObject(byAddress[1]);
    set->addObject(byAddress[1]);
    EXPECT_EQ(set->count(), 3u);
    // Adding the same object a second time takes no second reference.
    EXPECT_EQ(byAddress[1]->retainCount(), 2u);
    std::vector<Object*> order(set->begin(), set->end());
    EXPECT_EQ(order, (std::vector<Object*>(byAddress.begin(), byAddress.end())));
    EXPECT_EQ(set->anyObject(), byAddress[0]);

    Set* copy = set->copy();
    // The copied set shares its members rather than copying them: one reference each for the
    // fixture, the set and its copy.
    EXPECT_EQ(byAddress[0]->retainCount(), 3u);
    copy->release();
    EXPECT_EQ(byAddress[0]->retainCount(), 2u);

    set->removeObject(byAddress[1]);
    EXPECT_EQ(byAddress[1]->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(byAddress[1]));
    set->release();
    EXPECT_EQ(byAddress[0]->retainCount(), 1u);
}

TEST(ValueArrayTest, GrowsAfterAnAppendAndRemovesInOrder) {
    // The array stores only the addresses; the integers are never read and need no values.
    int a, b, c;
    valueArray* array = valueArrayNew(0);
    EXPECT_FALSE(valueArrayContains(array, &a));
    valueArrayAppend(array, &a);
    // Array would still have capacity 1 after one add; this one grows as soon as it is full.
    EXPECT_EQ(array->capacity, 2u); // always room for one more
    valueArrayAppend(array, &b);
    valueArrayAppend(array, &c);
    EXPECT_EQ(array->capacity, 4u);
    valueArrayRemove(array, &b);
    ASSERT_EQ(array->count, 2u);
    EXPECT_EQ(array->items[0], &a);
    EXPECT_EQ(array->items[1], &c);
    valueArrayRemoveAll(array);
    EXPECT_FALSE(valueArrayContains(array, &a));
    valueArrayFree(array);
}

} // namespace
