// The property widgets of a group of logic objects, the properties a group exposes per member, and
// the links made through a group's handlers.
#include "LogicTestSupport.h"

#include "game/logic/EventEnabler.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/world/core/ObjectGroup.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace logictest;
using q::GameObject;
using q::ObjectGroup;
using q::ObjectProperty;

namespace {

std::vector<int32_t> idsOf(const ObjectGroup::PropertyWidgets& widgets) {
    std::vector<int32_t> ids;
    for (const auto& widget : widgets) {
        ids.push_back(widget->propertyId);
    }
    return ids;
}

// A widget maker for a property without one: the area trigger's gravity scale (39), which only
// matters while the trigger is dynamic.
std::unique_ptr<ObjectProperty> anySlider(const std::vector<GameObject*>&, int32_t id) {
    return std::make_unique<q::ObjectPropertySlider>(0.0f, id, true);
}

class GroupPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sample.load()) << GameData::instance()->loadError();
        setup = std::make_unique<LogicWorld>();
        area = setup->add(new TriggerArea());
        otherArea = setup->add(new TriggerArea());
        enabler = setup->add(new EventEnabler());
        otherEnabler = setup->add(new EventEnabler());
        random = setup->add(static_cast<ValueSourceRandom*>(makeValueSource(1)));
        otherRandom = setup->add(static_cast<ValueSourceRandom*>(makeValueSource(1)));
    }
    void TearDown() override { q::setPropertyWidgetCreator(39, nullptr); }

    ObjectGroup groupOf(std::initializer_list<GameObject*> members) {
        ObjectGroup group;
        for (GameObject* member : members) {
            group.addObject(member);
        }
        group.rebuildPropertyIds();
        group.rebuildPropertyIds2();
        return group;
    }

    GameDataFolder sample{QUILLOW_SAMPLE_DATA};
    std::unique_ptr<LogicWorld> setup;
    TriggerArea* area = nullptr;
    TriggerArea* otherArea = nullptr;
    EventEnabler* enabler = nullptr;
    EventEnabler* otherEnabler = nullptr;
    ValueSourceRandom* random = nullptr;
    ValueSourceRandom* otherRandom = nullptr;
};

// Only the properties every member has get a widget, and only those with a widget maker.
TEST_F(GroupPropertiesTest, WidgetsAreTheMembersSharedPropertiesWithAMaker) {
    struct Case {
        const char* name;
        std::vector<GameObject*> members;
        std::vector<int32_t> ids;
    };
    const std::vector<Case> cases = {
        {"area trigger", {area}, {7, 40}},
        {"area trigger and enabler", {area, enabler}, {7}},
        {"enabler", {enabler}, {7, 50}},
        {"random value source", {random}, {22}},
        {"random and area trigger", {random, area}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        ObjectGroup group;
        group.addObjects(c.members);
        group.rebuildPropertyIds();
        group.rebuildPropertyIds2();
        EXPECT_EQ(idsOf(group.propertyWidgets()), c.ids) << c.name;
        EXPECT_EQ(idsOf(group.propertyWidgets2()), c.ids) << c.name;
    }
}

// The first list holds what matters in the present state, the second what applies in any state.
TEST_F(GroupPropertiesTest, TheStrictListLeavesOutWhatTheStateDoesNotAllow) {
    q::setPropertyWidgetCreator(39, anySlider);
    ObjectGroup group = groupOf({area});
    EXPECT_EQ(idsOf(group.propertyWidgets()), (std::vector<int32_t>{7, 40}));
    EXPECT_EQ(idsOf(group.propertyWidgets2()), (std::vector<int32_t>{7, 39, 40}));
    EXPECT_FALSE(group.hasPropertyWidget(39));
    EXPECT_TRUE(group.hasPropertyWidget(40));
}

// The widgets show the members' values: the first member's, marked when the members differ.
TEST_F(GroupPropertiesTest, WidgetsShowTheValuesAndWhetherTheMembersAgree) {
    random->minimum = 0.5f;
    otherRandom->minimum = 0.5f;
    ObjectGroup same = groupOf({random, otherRandom});
    ASSERT_EQ(same.propertyWidgets().size(), 1u);
    const auto* slider = dynamic_cast<const q::ObjectPropertySlider*>(same.propertyWidgets()[0].get());
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    EXPECT_FLOAT_EQ(slider->uiFactor, 100.0f);
    EXPECT_TRUE(slider->valuesAgree);

    otherRandom->minimum = 0.25f;
    same.rebuildPropertyIds();
    EXPECT_FALSE(same.propertyWidgets()[0]->valuesAgree);

    otherEnabler->setEnabled(false);
    ObjectGroup switches = groupOf({enabler, otherEnabler});
    const auto* toggle = dynamic_cast<const q::ObjectPropertyToggle*>(switches.propertyWidgets()[0].get());
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->value);
    EXPECT_FALSE(toggle->valuesAgree);
}

// Exposing a member's property binds it once; stopping drops the binding with its last property.
TEST_F(GroupPropertiesTest, ExposedPropertiesArePerMember) {
    ObjectGroup group = groupOf({area, enabler});
    group.applyProperty(area, 7);
    group.applyProperty(area, 7);
    group.applyProperty(area, 40);
    group.applyProperty(random, 22); // no member
    EXPECT_TRUE(group.hasProperty(area, 7));
    EXPECT_FALSE(group.hasProperty(enabler, 7));
    EXPECT_FALSE(group.hasProperty(random, 22));
    ASSERT_EQ(group.bindings().size(), 1u);
    EXPECT_EQ(group.bindings()[0].properties, (std::vector<uint16_t>{7, 40}));

    group.prepareMemberProperties();
    ASSERT_NE(group.memberProperties(area), nullptr);
    EXPECT_EQ(idsOf(*group.memberProperties(area)), (std::vector<int32_t>{7, 40}));
    EXPECT_EQ(group.memberProperties(enabler), nullptr);

    group.stopExposing(area, 7);
    EXPECT_FALSE(group.hasProperty(area, 7));
    group.stopExposing(area, 40);
    EXPECT_TRUE(group.bindings().empty());
    group.prepareMemberProperties();
    EXPECT_EQ(group.memberProperties(area), nullptr);
}

// A value source takes a property over from the one that fed it, for every member.
TEST_F(GroupPropertiesTest, SetValueSourceReplacesTheFeeder) {
    ObjectGroup group = groupOf({enabler, otherEnabler});
    group.setValueSource(random, 50);
    EXPECT_EQ(setup->network().valueSourceFor(enabler, 50), random);
    EXPECT_EQ(setup->network().valueSourceFor(otherEnabler, 50), random);

    group.setValueSource(otherRandom, 50);
    EXPECT_EQ(setup->network().valueSourceFor(enabler, 50), otherRandom);
    EXPECT_FALSE(random->hasTarget(enabler, 50));
    EXPECT_FALSE(random->hasTarget(otherEnabler, 50));
    EXPECT_TRUE(otherRandom->hasTarget(otherEnabler, 50));

    // Only a value source feeds.
    group.setValueSource(area, 7);
    EXPECT_EQ(setup->network().valueSourceFor(enabler, 7), nullptr);
}

// The area trigger's listed objects are linked and unlinked through its picker's handlers.
TEST_F(GroupPropertiesTest, PickHandlersListAndUnlistObjects) {
    ObjectGroup group = groupOf({area, otherArea});
    EXPECT_TRUE(q::addPropertyPick(group.members(), 40, enabler));
    EXPECT_TRUE(q::addPropertyPick(group.members(), 40, area));
    EXPECT_EQ(area->targets, (std::vector<GameObject*>{enabler}));
    EXPECT_EQ(otherArea->targets, (std::vector<GameObject*>{enabler, area}));

    group.rebuildPropertyIds();
    const auto* picker = dynamic_cast<const q::ObjectPropertyObjectPicker*>(group.propertyWidgets()[1].get());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->multiple);
    EXPECT_EQ(picker->targets.size(), 1u);
    EXPECT_FALSE(picker->valuesAgree);

    EXPECT_TRUE(q::clearPropertyPick(group.members(), 40, enabler));
    EXPECT_TRUE(area->targets.empty());
    EXPECT_EQ(otherArea->targets, (std::vector<GameObject*>{area}));
}

} // namespace
