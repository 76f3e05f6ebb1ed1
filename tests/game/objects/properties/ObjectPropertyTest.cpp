/*
 * Checks how property definitions written as XML turn into the values that the lookup functions
 * return and the property widgets hold. Before each test the fixture writes one small definitions
 * file into a data folder and loads it. The tests then query definitions by id, or build widgets
 * from an id, and compare the fields. Attributes left out of the XML matter as much as those
 * present, since they bring out the fallback values. A widget's order is the position of its
 * element in the whole file, counted from 0 across the groups.
 */
#include "game/objects/properties/ObjectPropertyButton.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/ObjectPropertyValueSetter.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Positions: 10 → 0, 11 → 1, 12 → 2, the element without id 3, 20 → 4, 21 → 5, 22 → 6, 415 → 7.
const char kProperties[] = R"(<properties>
  <movement>
    <property id="10" type="slider" name="SPEED_NAME" default="2.5" min="1" max="8" step="0.5" gettable="1"
              category="3" lineType="1" isInputOverride="2"/>
    <property id="11" type="toggle" default="0.9" category="2"/>
    <property id="12" type="toggle" default="1" gettable="1"/>
  </movement>
  <choices>
    <property type="valuesetter"/>
    <property id="20" type="tab" default="2.7" category="4">
      <choice name="DEV_CHOICE" value="5" dev="1"/>
      <choice name="CHOICE_A" value="5"/>
      <choice value="9"/>
    </property>
    <property id="21" type="valuesetter" UIFactor="100" min="-1" max="1"/>
    <property id="22" multiple="1" category="6" desc="PICK_HELP"/>
    <property id="415" lineType="2"/>
  </choices>
</properties>)";

class ObjectPropertyTest : public ::testing::Test {
protected:
    // The file must be written before the load that reads it. A failed ASSERT here ends the
    // set-up, and gtest then skips the test body, so no test runs on missing definitions.
    void SetUp() override {
        folder.write("object_properties.xml", kProperties);
        ASSERT_TRUE(folder.load()) << GameData::instance()->loadError();
    }

    GameDataFolder folder;
};

TEST_F(ObjectPropertyTest, Lookups) {
    EXPECT_FLOAT_EQ(q::propertyDefaultValue(10), 2.5f);
    EXPECT_FLOAT_EQ(q::propertyDefaultValue(300), 0.0f); // not defined: the attribute's default
    EXPECT_FLOAT_EQ(q::propertyMaxValue(10), 8.0f);
    EXPECT_FLOAT_EQ(q::propertyMaxValue(11), 0.0f);
    // -1 marks a missing override, both for a defined property without the attribute and for an id
    // with no definition.
    EXPECT_EQ(q::propertyInputOverride(10), 2);
    EXPECT_EQ(q::propertyInputOverride(11), -1);
    EXPECT_EQ(q::propertyInputOverride(300), -1);
    EXPECT_EQ(q::propertyLineType(10), 1);
    EXPECT_EQ(q::propertyLineType(11), 0);
    EXPECT_EQ(q::propertyLineType(q::kNoProperty), 0); // no lookup, whatever the file says
}

TEST_F(ObjectPropertyTest, SliderAndValueSetter) {
    q::ObjectPropertySlider slider(4.0f, 10, true);
    EXPECT_EQ(slider.widgetKind(), q::ObjectProperty::Slider);
    EXPECT_EQ(slider.propertyId, 10);
    EXPECT_TRUE(slider.valuesAgree);
    EXPECT_FLOAT_EQ(slider.value, 4.0f);
    EXPECT_FLOAT_EQ(slider.minValue, 1.0f);
    EXPECT_FLOAT_EQ(slider.maxValue, 8.0f);
    EXPECT_FLOAT_EQ(slider.defaultValue, 2.5f);
    EXPECT_FLOAT_EQ(slider.step, 0.5f);
    EXPECT_FLOAT_EQ(slider.uiFactor, 1.0f); // absent
    EXPECT_TRUE(slider.gettable);
    EXPECT_EQ(slider.category, 3);
    EXPECT_EQ(slider.order, 0);
    EXPECT_EQ(slider.name, "SPEED_NAME");
    // Without a desc attribute the help key is a fixed prefix followed by the id. Names fall back
    // in the same way, as with OBJPROPERTIES_21 below.
    EXPECT_EQ(slider.description, "HELP_OBJECTPROPERTIES_10");

    q::ObjectPropertyValueSetter setter(0.5f, 21, false);
    EXPECT_EQ(setter.widgetKind(), q::ObjectProperty::ValueSetter);
    EXPECT_FLOAT_EQ(setter.uiFactor, 100.0f);
    EXPECT_FLOAT_EQ(setter.minValue, -1.0f);
    EXPECT_EQ(setter.order, 5); // the element without id before it counts
    EXPECT_EQ(setter.name, "OBJPROPERTIES_21");

    // An id without a definition still builds a widget. Its order 0 equals that of the file's
    // first property, so the order alone cannot tell the two apart.
    q::ObjectPropertySlider undefined(1.0f, 300, true);
    EXPECT_EQ(undefined.order, 0);
    EXPECT_FLOAT_EQ(undefined.uiFactor, 1.0f);
    EXPECT_FLOAT_EQ(undefined.maxValue, 0.0f);
    EXPECT_EQ(undefined.name, "OBJPROPERTIES_300");
}

TEST_F(ObjectPropertyTest, Toggles) {
    q::ObjectPropertyToggle fraction(11, true, false);
    EXPECT_EQ(fraction.widgetKind(), q::ObjectProperty::Toggle);
    EXPECT_TRUE(fraction.value);
    EXPECT_FALSE(fraction.valuesAgree);
    EXPECT_FALSE(fraction.defaultValue); // "0.9" read as an integer
    EXPECT_FALSE(fraction.gettable);
    EXPECT_EQ(fraction.category, 2);
    EXPECT_EQ(fraction.order, 1);

    q::ObjectPropertyToggle on(12, false, true);
    EXPECT_TRUE(on.defaultValue);
    EXPECT_TRUE(on.gettable);
}

TEST_F(ObjectPropertyTest, TabChoices) {
    struct Case {
        int32_t value;
        int32_t selectedIndex;
    };
    // The dev choice is counted in selectedIndex but neither compared nor listed.
    const Case cases[] = {{5, 1}, {9, 2}, {3, -1}};
    for (const Case& c : cases) {
        q::ObjectPropertyTab tab(20, c.value, true);
        EXPECT_EQ(tab.widgetKind(), q::ObjectProperty::Tab);
        EXPECT_EQ(tab.selectedIndex, c.selectedIndex) << c.value;
        // The list leaves out the dev choice, so its positions are not those of selectedIndex:
        // value 5 selects index 1, yet its name is entry 0.
        ASSERT_EQ(tab.choiceNames.size(), 2u);
        EXPECT_STREQ(tab.choiceNames[0], "CHOICE_A");
        // A choice without a name keeps its place as a null pointer, which code reading the list
        // has to expect.
        EXPECT_EQ(tab.choiceNames[1], nullptr);
        EXPECT_EQ(tab.defaultValue, 2); // truncated
        EXPECT_EQ(tab.category, 4);
        EXPECT_EQ(tab.order, 4);
    }

    const XmlNode* definition = q::propertyDefinition(20);
    struct ValueCase {
        int32_t index;
        float value;
    };
    // valueAt counts the dev choice too, so indexes 0 and 1 both give 5. Indexes outside the list
    // give the value at the nearer end: 10 gives the last value 9, -1 the first value 5.
    const ValueCase values[] = {{0, 5.0f}, {1, 5.0f}, {2, 9.0f}, {10, 9.0f}, {-1, 5.0f}};
    for (const ValueCase& v : values)
        EXPECT_FLOAT_EQ(q::ObjectPropertyTab::valueAt(definition, v.index), v.value) << v.index;
    EXPECT_FLOAT_EQ(q::ObjectPropertyTab::valueAt(q::propertyDefinition(21), 1), 0.0f); // no choices
    EXPECT_FLOAT_EQ(q::ObjectPropertyTab::valueAt(nullptr, 0), 0.0f);

    q::ObjectPropertyTab none(300, 0, true);
    EXPECT_EQ(none.selectedIndex, -1);
    EXPECT_TRUE(none.choiceNames.empty());
}

TEST_F(ObjectPropertyTest, PickerAndButton) {
    // Pointers the picker keeps but never follows.
    int first = 0, second = 0;
    auto* a = reinterpret_cast<q::GameObject*>(&first);
    auto* b = reinterpret_cast<q::GameObject*>(&second);
    // Element 22 has no type attribute; the kind comes from the widget class, not from the file.
    q::ObjectPropertyObjectPicker picker(22, {a, b}, false);
    EXPECT_EQ(picker.widgetKind(), q::ObjectProperty::ObjectPicker);
    EXPECT_EQ(picker.targets, (std::vector<q::GameObject*>{a, b}));
    EXPECT_TRUE(picker.multiple);
    EXPECT_EQ(picker.category, 6);
    EXPECT_EQ(picker.description, "PICK_HELP");
    // Six elements come before it: three in the first group, the one without id, then 20 and 21.
    EXPECT_EQ(picker.order, 6);

    q::ObjectPropertyButton button(10);
    EXPECT_EQ(button.widgetKind(), q::ObjectProperty::Button);
    EXPECT_TRUE(button.valuesAgree);
    EXPECT_EQ(button.category, 0); // a button reads no category
    EXPECT_EQ(button.name, "SPEED_NAME");
}

} // namespace
