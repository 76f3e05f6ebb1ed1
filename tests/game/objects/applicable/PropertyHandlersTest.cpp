/*
 * Exercises the tables that map a property id to its handlers, and the length limit of the stored
 * property text. The tables live outside the tests, so the first test installs two stub handlers,
 * calls them through the lookup functions and takes them out again, with a shared counter showing
 * how many calls got through. The second test stores texts made of one to four byte characters and
 * compares what is kept.
 */
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/properties/ObjectPropertyButton.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int gCalls = 0;

std::unique_ptr<q::ObjectProperty> makeButton(const std::vector<q::GameObject*>&, int32_t id) {
    ++gCalls;
    return std::make_unique<q::ObjectPropertyButton>(id);
}
void countPick(const std::vector<q::GameObject*>&, int32_t, q::GameObject*) {
    ++gCalls;
}

// Ids come from damaged levels too: out of the table and unregistered ids call nothing.
TEST(PropertyHandlersTest, OnlyRegisteredIdsInTheTableCallTheirHandler) {
    q::setPropertyWidgetCreator(414, makeButton);
    q::setPropertyPickAdder(414, countPick);
    q::setPropertyPickClearer(414, countPick);
    // 414 is the last id the table holds and 415 the first beyond it. Registering outside the
    // range must be ignored, not written past the table.
    for (int32_t id : {-1, 415, 70000}) {
        q::setPropertyWidgetCreator(id, makeButton);
        q::setPropertyPickAdder(id, countPick);
    }
    gCalls = 0;
    for (int32_t id : {-1, 0, 415, 70000}) {
        EXPECT_EQ(q::createPropertyWidget({}, id), nullptr) << id;
        EXPECT_FALSE(q::addPropertyPick({}, id, nullptr)) << id;
        EXPECT_FALSE(q::clearPropertyPick({}, id, nullptr)) << id;
        EXPECT_FALSE(q::hasPropertyPickAdder(id)) << id;
    }
    EXPECT_EQ(gCalls, 0);
    auto widget = q::createPropertyWidget({}, 414);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->propertyId, 414);
    EXPECT_TRUE(q::addPropertyPick({}, 414, nullptr));
    EXPECT_TRUE(q::clearPropertyPick({}, 414, nullptr));
    // One widget made, one pick added and one pick cleared give three calls.
    EXPECT_EQ(gCalls, 3);
    // Null takes a handler out. The tables outlive this test, so the stubs would otherwise stay
    // installed.
    q::setPropertyWidgetCreator(414, nullptr);
    q::setPropertyPickAdder(414, nullptr);
    q::setPropertyPickClearer(414, nullptr);
}

std::string repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A label's text is cut after 1000 characters, never inside a character.
TEST(PropertyHandlersTest, TheTextIsCutAfterAThousandCharacters) {
    struct Case {
        std::string text;
        std::string kept;
    };
    // The limit counts characters, not bytes. In the sixth case the three-byte sign is character
    // 1000, so 999 + 3 = 1002 bytes are kept and only the "b" goes.
    const Case cases[] = {
        {"", ""},
        {"Hello", "Hello"},
        {repeat("a", 1000), repeat("a", 1000)},
        {repeat("a", 1001), repeat("a", 1000)},
        {repeat("\xC3\xA9", 1001), repeat("\xC3\xA9", 1000)},
        {repeat("a", 999) + "\xE2\x82\xAC" + "b", repeat("a", 999) + "\xE2\x82\xAC"},
        {repeat("\xF0\x9F\x98\x80", 1200), repeat("\xF0\x9F\x98\x80", 1000)},
    };
    for (const Case& c : cases) {
        q::setPropertyTextValue(c.text);
        EXPECT_EQ(q::sPropertyTextValue, c.kept) << c.text.size();
    }
}

} // namespace
