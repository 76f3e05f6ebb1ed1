/*
 * Reads value sliders from layout documents, one from a sample file and one assembled in memory,
 * and checks the control that comes out. The fixture registers the field loaders with the shared
 * registry and points the file search at the sample data before a reader runs. Each test then
 * finds the slider by a dynamic cast and compares its value, text, flags and part sizes with what
 * the document gave.
 */
#include "tests/ui/reader/LayoutReaderFixture.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/BMFontInputLabel.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/fields/LayoutFieldLoaders.h"

using namespace engine;
using namespace engine::ui;
using namespace layout_test;

namespace {

// Value sliders read from documents, with the sample data set's font as the field's font.
class LayoutFieldLoaderTest : public LayoutReaderTest {
protected:
    void SetUp() override {
        LayoutReaderTest::SetUp();
        registerFieldLoaders(LayoutLoaderRegistry::shared());
        FileUtils::instance()->setSearchPaths({QUILLOW_SAMPLE_DATA});
    }
    // The font configurations go before the base fixture is torn down, so those loaded by one test
    // don't stay cached for the next.
    void TearDown() override {
        purgeFontConfigurations();
        LayoutReaderTest::TearDown();
    }
};

TEST_F(LayoutFieldLoaderTest, TheSampleSliderIsBuiltFromItsRecords) {
    Node* root = newReader()->readFile("value-slider-demo.ccbi", owner, Size(320, 120));
    ASSERT_NE(root, nullptr);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty log.
    EXPECT_TRUE(logged.empty()) << logged.front();
    auto* slider = dynamic_cast<ControlValueSlider*>(root->findChildByTag(5));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getValue(), 10);
    EXPECT_EQ(slider->getTextField()->getLabelString(), "10");
    EXPECT_EQ(slider->getTextField()->getDecimals(), 0);
    EXPECT_EQ(slider->getContentSize().width, 240);
    EXPECT_EQ(slider->getIncreaseIcon()->getContentSize().width, 40);
    EXPECT_EQ(slider->getHandle()->getContentSize().width, 10);
    EXPECT_TRUE(slider->isEnabled());
}

TEST_F(LayoutFieldLoaderTest, MissingFramesLeaveEmptyPartsAndTheFlagsWaitForTheSlider) {
    Node* root = read(documentWith(node(
        "ControlValueSlider",
        {property(kLayoutFloat, "step", value({5})), property(kLayoutFloat, "maximum", value({100})),
         property(kLayoutFloat, "value", value({150})), property(kLayoutCheck, "enabled", value({}, {0})),
         property(kLayoutSize, "contentSize", value({200, 40}, {0})),
         property(kLayoutSpriteFrame, "handle", value({}, {}, {"ui/none.plist", "none.png"}))})));
    auto* slider = dynamic_cast<ControlValueSlider*>(root);
    ASSERT_NE(slider, nullptr);
    // The document asks for 150 with a maximum of 100, so the value is clamped and the text shows
    // the clamped number.
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_EQ(slider->getTextField()->getLabelString(), "100");
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(slider->getTrack()->isVisible());
    EXPECT_EQ(slider->getHandle()->getContentSize().width, 0);
    // The button keeps its width of 40 although the document names no art for it.
    EXPECT_EQ(slider->getLeftButton()->getContentSize().width, 40);
}

} // namespace
