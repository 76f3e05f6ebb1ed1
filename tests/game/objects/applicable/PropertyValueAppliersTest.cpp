/*
 * Checks how a value from a property's widget is converted by that property's definition, which
 * ids ask for a refresh, and which ids reach an installed applier. The fixture writes a small XML
 * file of definitions and loads it before each test, so the expected numbers follow from the
 * bounds and factors in it. Appliers are stored per id outside the fixture; the recording one adds
 * to a shared list, which is emptied at setup, and teardown uninstalls appliers again.
 */
#include "game/objects/applicable/PropertyValueAppliers.h"

#include "game/objects/core/GameObject.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const char kApplierProperties[] = R"(<properties><group>
  <property id="20" type="slider" min="0" max="1" UIFactor="100"/>
  <property id="21" type="valuesetter" min="-5" max="5"/>
  <property id="22" type="slider" min="3" max="1"/>
  <property id="23" type="tab"><item value="7"/><item value="9"/><item value="11"/></property>
  <property id="24" type="toggle" min="0" max="1" UIFactor="100"/>
  <property id="25" type="slider" UIFactor="2"/>
</group></properties>)";

struct Call {
    const q::GameObject* object;
    int32_t id;
    float value;
};
std::vector<Call> calls;

// Adds one entry per member, so the size of the list is calls times members.
void record(const std::vector<q::GameObject*>& members, int32_t id, float value) {
    for (const q::GameObject* member : members) {
        calls.push_back({member, id, value});
    }
}

class PropertyValueAppliersTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("object_properties.xml", kApplierProperties);
        ASSERT_TRUE(folder.load()) << GameData::instance()->loadError();
        calls.clear();
    }
    void TearDown() override {
        for (int32_t id : {0, 20, 414}) {
            q::setPropertyValueApplier(id, nullptr);
        }
    }
    GameDataFolder folder;
};

TEST_F(PropertyValueAppliersTest, ConversionByTheDefinition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The factor is applied before the bounds: 250 / 100 = 2.5, then cut to 1; cutting first would
    // give 0.01. With min 3 and max 1, the value 2 is raised to 3 and then lowered to 1. A tab
    // value is an index into the items, so 1.9 becomes 1 and picks 9. Huge, infinite and NaN
    // indexes need handling before the conversion to an integer, which C++ leaves undefined for
    // them.
    struct Case {
        const char* name;
        int32_t id;
        float given, stored;
    } cases[] = {
        {"slider divided by its factor", 20, 50.0f, 0.5f},
        {"slider above max", 20, 250.0f, 1.0f},
        {"slider below min", 20, -3.0f, 0.0f},
        {"slider NaN takes min", 20, nan, 0.0f},
        {"value setter without factor", 21, -7.0f, -5.0f},
        {"crossed bounds: max wins", 22, 2.0f, 1.0f},
        {"tab item by truncated index", 23, 1.9f, 9.0f},
        {"tab index below the first", 23, -4.0f, 7.0f},
        {"tab index past the last", 23, 12.0f, 11.0f},
        {"tab NaN index", 23, nan, 7.0f},
        {"tab index 7.9 is the last", 23, 7.9f, 11.0f},
        {"tab index past the int range", 23, 3e38f, 11.0f},
        {"tab index +inf", 23, std::numeric_limits<float>::infinity(), 11.0f},
        {"tab index -inf", 23, -std::numeric_limits<float>::infinity(), 7.0f},
        {"toggle unchanged", 24, 250.0f, 250.0f},
        {"no bounds in the definition", 25, -9.0f, -4.5f},
        {"no definition", 300, 123.5f, 123.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(q::convertPropertyValue(c.id, c.given), c.stored) << c.name;
    }
}

// A tab or toggle change can change which properties apply, so the panel is rebuilt after it; so
// it is after an id marked to refresh whatever its widget.
TEST_F(PropertyValueAppliersTest, ARefreshFollowsTabsTogglesAndMarkedIds) {
    // Id 25 is a slider, which by its widget would not refresh, so a true result can come only
    // from the mark.
    q::setPropertyAlwaysRefreshes(25, true);
    struct Case {
        int32_t id;
        bool refreshes;
    } cases[] = {{20, false}, {21, false},  {23, true},  {24, true},
                 {25, true},  {300, false}, {-1, false}, {415, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(q::propertyApplyRefreshes(c.id), c.refreshes) << c.id;
    }
    // Teardown does not reset marks, so the test removes its own.
    q::setPropertyAlwaysRefreshes(25, false);
    EXPECT_FALSE(q::propertyApplyRefreshes(25));
}

TEST_F(PropertyValueAppliersTest, OnlyInstalledIdsInsideTheTableAreCalled) {
    q::GameObject object;
    const std::vector<q::GameObject*> members{&object};
    q::setPropertyValueApplier(0, record);
    q::setPropertyValueApplier(414, record);
    q::setPropertyValueApplier(415, record); // beyond the table: ignored
    q::setPropertyValueApplier(-1, record);
    for (int32_t id : {-1, 0, 20, 414, 415, 65535}) {
        q::applyPropertyValue(members, id, 2.0f);
    }
    // Of the six ids, 20 is inside the table but has no applier, and the three outside it are
    // ignored. With one member this leaves two entries, in the order of the loop.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, 0);
    EXPECT_EQ(calls[1].id, 414);
    EXPECT_EQ(calls[1].object, &object);
}

} // namespace
