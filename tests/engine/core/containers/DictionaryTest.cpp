/*
 * Tests the insertion-ordered dictionary, the conversions and comparisons of text values, and the
 * printer that visits containers. The dictionary tests share a fixture that owns one fresh
 * dictionary per test. Objects from the create functions belong to the autorelease pool, which is
 * not drained before the end of a test, so the plain pointers kept in local variables stay valid
 * until then. Tests outside the fixture that fill the pool purge it themselves.
 */
#include "tests/support/TrackedObject.h"

#include "engine/core/base/PoolManager.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Bool.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/Integer.h"
#include "engine/core/containers/PrettyPrinter.h"
#include "engine/core/containers/Set.h"
#include "engine/core/containers/String.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    // Releasing the dictionary drops its hold on the values; those the pool still owns go in the
    // purge that follows.
    void TearDown() override {
        dictionary->release();
        PoolManager::purge();
    }
    // Reads only the text key of each entry, so it is of use only for a dictionary with text keys.
    std::vector<std::string> keys() const {
        std::vector<std::string> result;
        for (DictionaryEntry* entry : *dictionary)
            result.push_back(entry->textKey);
        return result;
    }
    Dictionary* dictionary = new Dictionary();
    std::vector<std::string> destroyed;
};

TEST_F(DictionaryTest, ReplacedKeyMovesToTheEnd) {
    auto* p = String::create("P");
    auto* q = String::create("Q");
    auto* r = String::create("R");
    dictionary->setObject(p, "a");
    dictionary->setObject(q, "b");
    dictionary->setObject(p, "a"); // same object: nothing moves
    EXPECT_EQ(keys(), (std::vector<std::string>{"a", "b"}));
    // A different object under a known key does not reuse the old place: the entry goes to the
    // end, so a, b becomes b, a while the count stays 2.
    dictionary->setObject(r, "a");
    EXPECT_EQ(keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dictionary->objectForKey("a"), r);
    EXPECT_EQ(dictionary->count(), 2u);
}

TEST_F(DictionaryTest, ReplacedValueIsDestroyedOnceAfterTheNewOneIsStored) {
    auto* old = new TrackedObject("old", &destroyed);
    dictionary->setObject(old, "k");
    // The dictionary is now the only owner, so replacing the value destroys it.
    old->release();
    auto* fresh = new TrackedObject("new", &destroyed);
    dictionary->setObject(fresh, "k");
    fresh->release();
    // A single name shows that the old value died once and that the new one is still held.
    EXPECT_EQ(destroyed, std::vector<std::string>{"old"});
    EXPECT_EQ(dictionary->objectForKey("k"), fresh);
}

TEST_F(DictionaryTest, KeyKindIsSetByTheFirstStoreAndStays) {
    EXPECT_EQ(dictionary->objectForKey("a"), nullptr);
    EXPECT_EQ(dictionary->keyKind(), DictionaryKeyKind::Unset);
    // Removing from a dictionary that has no key kind yet is allowed and does not set one.
    dictionary->removeObjectForKey("a");
    dictionary->setObject(String::create("x"), "a");
    dictionary->removeObjectForKey("a");
    // Emptying the dictionary does not reset the kind, so it cannot be told from the count.
    EXPECT_EQ(dictionary->keyKind(), DictionaryKeyKind::Text);
    EXPECT_EQ(dictionary->count(), 0u);
    // A lookup with the other kind of key finds nothing and is no error.
    EXPECT_EQ(dictionary->objectForIntKey(0), nullptr);
}

TEST_F(DictionaryTest, IntegerKeys) {
    auto* x = String::create("x");
    dictionary->setObjectForIntKey(x, -5);
    dictionary->setObjectForIntKey(String::create("y"), 7);
    EXPECT_EQ(dictionary->objectForIntKey(-5), x);
    EXPECT_EQ(dictionary->objectForKey(""), nullptr);
    dictionary->removeObjectForIntKey(-5);
    EXPECT_EQ(dictionary->objectForIntKey(-5), nullptr);
    EXPECT_EQ(dictionary->count(), 1u);
}

// The result can be used without a null check: an absent key and a value that is not a String both
// give an empty text.
TEST_F(DictionaryTest, TextForKeyGivesEmptyTextForOtherValues) {
    dictionary->setObject(Array::create(), "array");
    dictionary->setObject(String::create("v"), "text");
    EXPECT_STREQ(dictionary->textForKey("array")->text(), "");
    EXPECT_STREQ(dictionary->textForKey("absent")->text(), "");
    EXPECT_STREQ(dictionary->textForKey("text")->text(), "v");
}

// The keys lie on both sides of a length of 256. The long one is 299 times "a" and then "z".
TEST_F(DictionaryTest, LongKeysAreKeptWhole) {
    std::string longKey(300, 'a');
    longKey.back() = 'z';
    std::string exact(256, 'b');
    dictionary->setObject(String::create("long"), longKey);
    dictionary->setObject(String::create("exact"), exact);
    EXPECT_STREQ(static_cast<String*>(dictionary->objectForKey(longKey))->text(), "long");
    // Dropping 44 of 300 characters leaves the last 256. Finding this key would mean that the long
    // one had been stored by its tail alone.
    EXPECT_EQ(dictionary->objectForKey(longKey.substr(44)), nullptr);
    EXPECT_STREQ(static_cast<String*>(dictionary->objectForKey(exact))->text(), "exact");
    std::string otherLong = longKey;
    otherLong[0] = 'c'; // same last 256 characters
    EXPECT_EQ(dictionary->objectForKey(otherLong), nullptr);
}

TEST_F(DictionaryTest, AllKeysForObjectInInsertionOrder) {
    // A null value gives no array, rather than an empty one.
    EXPECT_EQ(dictionary->allKeysForObject(nullptr), nullptr);
    auto* value = String::create("v");
    dictionary->setObject(value, "x");
    dictionary->setObject(String::create("other"), "y");
    dictionary->setObject(value, "z");
    Array* found = dictionary->allKeysForObject(value);
    ASSERT_EQ(found->count(), 2u);
    EXPECT_STREQ(static_cast<String*>(found->objectAtIndex(0))->text(), "x");
    EXPECT_STREQ(static_cast<String*>(found->objectAtIndex(1))->text(), "z");
    // The key objects are made for this result, and the returned array is their only owner.
    EXPECT_EQ(found->objectAtIndex(0)->retainCount(), 1u);
}

TEST_F(DictionaryTest, RemovingWhileIteratingAndByKeyList) {
    for (const char* key : {"a", "b", "c", "d"})
        dictionary->setObject(String::create(key), key);
    // The body removes the entry the loop stands on, so the iterator must not need that entry to
    // find the next one.
    for (DictionaryEntry* entry : *dictionary)
        if (entry->textKey == "b")
            dictionary->removeEntry(entry);
    // The absent key "zz" is passed over without stopping the removal of the others.
    dictionary->removeObjectsForKeys(
        Array::createWithObjects(String::create("a"), String::create("zz"), nullptr));
    EXPECT_EQ(keys(), (std::vector<std::string>{"c", "d"}));
    dictionary->removeAllObjects();
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_TRUE(keys().empty());
}

TEST_F(DictionaryTest, CopyCopiesEachValueInOrder) {
    dictionary->setObject(String::create("1"), "one");
    dictionary->setObject(String::create("2"), "two");
    auto* copy = static_cast<Dictionary*>(dictionary->copy());
    ASSERT_EQ(copy->count(), 2u);
    auto* copied = static_cast<String*>(copy->objectForKey("two"));
    // The copy holds new value objects, not further references to the same ones, and is their only
    // owner.
    EXPECT_NE(copied, dictionary->objectForKey("two"));
    EXPECT_STREQ(copied->text(), "2");
    EXPECT_EQ(copied->retainCount(), 1u);
    EXPECT_EQ((*copy->begin())->textKey, "one");
    copy->release();
}

TEST(StringTest, Conversions) {
    struct Case {
        const char* text;
        bool asBool;
        int asInt;
    };
    // The false texts are matched exactly: empty, "0" and "false". Another case, a leading space
    // or "0.0" makes the result true. toInt reads the leading number, so "12abc" gives 12, and
    // text without one gives 0.
    for (Case c : {Case{"", false, 0}, Case{"0", false, 0}, Case{"false", false, 0}, Case{"False", true, 0},
                   Case{"0.0", true, 0}, Case{" 0", true, 0}, Case{"no", true, 0}, Case{"12abc", true, 12},
                   Case{"abc", true, 0}, Case{"-7", true, -7}}) {
        String value(c.text);
        EXPECT_EQ(value.toBool(), c.asBool) << '"' << c.text << '"';
        EXPECT_EQ(value.toInt(), c.asInt) << '"' << c.text << '"';
    }
    EXPECT_FLOAT_EQ(String("2.5x").toFloat(), 2.5f);
    EXPECT_DOUBLE_EQ(String("").toDouble(), 0.0);
}

TEST(StringTest, CompareIsByUnsignedBytes) {
    EXPECT_EQ(String("abc").compare("abd"), -1);
    EXPECT_EQ(String("abc").compare("abc"), 0);
    EXPECT_EQ(String("abc").compare("ab"), 1);
    // The byte 0xE9 is 233 when unsigned and so sorts after "a", which is 97. As a signed char it
    // would be negative and sort before it.
    EXPECT_EQ(String("\xe9").compare("a"), 1);
}

TEST(StringTest, CreateWithDataStopsAtTheFirstZero) {
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_STREQ(String::createWithData(bytes, 3)->text(), "a");
    const unsigned char unterminated[] = {'x', 'y'};
    // There is no zero byte here, so the given length has to bound the read.
    EXPECT_STREQ(String::createWithData(unterminated, 2)->text(), "xy");
    EXPECT_EQ(String::createWithData(nullptr, 3), nullptr);
    PoolManager::purge();
}

TEST(StringTest, FormatIsCutAtTheWorkBuffer) {
    EXPECT_STREQ(String::createWithFormat("%d-%s", 42, "x")->text(), "42-x");
    std::string huge(200000, 'q');
    // The 102399 characters and their terminating zero make 102400 bytes; the rest of the text is
    // dropped without an error.
    EXPECT_EQ(String::createWithFormat("%s", huge.c_str())->length(), 102399u);
    PoolManager::purge();
}

// Text is compared by content, so two separate objects count as the same. A String and an Integer
// differ whichever of them is asked.
TEST(StringTest, SameObjectComparesText) {
    String a("abc"), b("abc"), c("abd");
    Integer i(1);
    EXPECT_TRUE(a.isSameObject(&b));
    EXPECT_FALSE(a.isSameObject(&c));
    EXPECT_FALSE(a.isSameObject(&i));
    EXPECT_FALSE(i.isSameObject(&a));
}

TEST(PrettyPrinterTest, ExactOutput) {
    auto* array = Array::createWithObjects(Integer::create(1), Integer::create(2), nullptr);
    auto* dictionary = Dictionary::create();
    dictionary->setObject(String::create("v"), "k");
    auto* nested = Dictionary::create();
    nested->setObject(Array::createWithObjects(Bool::create(true), nullptr), "list");

    struct Case {
        Object* value;
        const char* expected;
    };
    // Entries of an array are labelled with two-digit indexes, and each nested container is
    // indented by one more tab.
    for (Case c :
         {Case{array, "\n<array>\n\t00: 1\n\t01: 2\n</array>"}, Case{dictionary, "\n<dict>\n\tk: v\n</dict>"},
          Case{nested, "\n<dict>\n\tlist: \n\t<array>\n\t\t00: true\n\t</array>\n</dict>"}}) {
        // A printer gathers its output until it is cleared, so each case needs its own.
        PrettyPrinter printer(0);
        c.value->acceptVisitor(printer);
        EXPECT_EQ(printer.getResult(), c.expected);
    }

    auto* set = new Set();
    set->addObject(String::create("s"));
    // Starting at level 1 puts one more tab before each line and, unlike level 0, ends the output
    // with a line break.
    PrettyPrinter printer(1);
    set->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "\n\t<set>\n\t\ts\n\t</set>\n");
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
    set->release();
    // Pins the version text literally, so this line has to change along with it.
    EXPECT_STREQ(engineVersionText(), "engine 2.2.5");
    PoolManager::purge();
}

} // namespace
