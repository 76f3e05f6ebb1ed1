/*
 * Checks when a TrueType label renders its text anew and what the result looks like. Most tests
 * take a snapshot of the label, change something, and then compare the label's texture and the
 * number of logged uploads with the snapshot. Setting a value the label already has must cost
 * nothing, and a label without text stores its settings and applies them together once a text
 * arrives.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelTTF.h"
#include "engine/scene/textures/Texture2D.h"

#include <functional>
#include <string>

using namespace engine;

namespace {

// Every render makes a new texture, so a render shows as a change of the label's texture (the old
// one is only let go after the new one exists) and, for a text that draws something, as an upload.
class LabelTTFGlTest : public SceneGlTest {
protected:
    // Must be built after the label and before the change under test: the constructor notes the
    // current texture, and uploads made earlier, such as the one from creating the label, are not
    // counted.
    struct Renders {
        explicit Renders(LabelTTF* label) : label(label), before(label->getTexture()) {}

        LabelTTF* label;
        // Held without a reference and used for comparing addresses only, since the label may
        // already have let go of this texture.
        Texture2D* before;
        GlCallLog calls;

        bool rendered() const { return label->getTexture() != before; }
        int uploads() const { return calls.count("texImage2D"); }
    };
};

TEST_F(LabelTTFGlTest, CreatedLabelHasTheSizeOfItsRenderedText) {
    LabelTTF* label = LabelTTF::create("Score", "Helvetica", 20);
    ASSERT_NE(label, nullptr);
    // A label created from text, font and size alone is centred, while createEmpty starts out left
    // aligned.
    EXPECT_EQ(label->getHorizontalAlignment(), LabelTTF::kAlignCenter);
    EXPECT_EQ(label->getVerticalAlignment(), LabelTTF::kAlignTop);
    EXPECT_EQ(label->getText(), "Score");

    const Size texture = label->getTexture()->getContentSize();
    EXPECT_GT(texture.width, 20.0f);
    EXPECT_GE(texture.height, 20.0f);
    // Content size and texture rectangle both match the whole texture, so the label shows it
    // unscaled and uncropped.
    EXPECT_EQ(label->getContentSize().width, texture.width);
    EXPECT_EQ(label->getContentSize().height, texture.height);
    EXPECT_EQ(label->getTextureRect().size.width, texture.width);
    EXPECT_EQ(label->getTextureRect().origin.x, 0.0f);

    // Drawn where it stands, in white.
    label->setPosition(Point(120, 80));
    Scene* scene = Scene::create();
    scene->addChild(label);
    director()->runWithScene(scene);
    frame();
    const golden::Image image = picture();
    int lit = 0;
    // Walks the box of the texture's size centred on (120, 80) and counts pixels whose red byte is
    // above 200, which leaves out the fainter antialiased edges.
    for (int y = 80 - static_cast<int>(texture.height / 2); y < 80 + texture.height / 2; ++y)
        for (int x = 120 - static_cast<int>(texture.width / 2); x < 120 + texture.width / 2; ++x)
            lit += image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3] > 200;
    EXPECT_GT(lit, 20);
}

TEST_F(LabelTTFGlTest, SameTextRendersOnce) {
    LabelTTF* label = LabelTTF::create("Score", "Helvetica", 20);
    {
        // The block ends this snapshot and its call log before the next one starts.
        Renders renders(label);
        label->setText("Score");
        EXPECT_FALSE(renders.rendered());
        EXPECT_EQ(renders.uploads(), 0);
    }
    {
        Renders renders(label);
        // "Lives" is as long as "Score", so the change has to be noticed by content and not by
        // length.
        label->setText("Lives");
        EXPECT_TRUE(renders.rendered());
        EXPECT_EQ(renders.uploads(), 1);
    }
    Renders renders(label);
    label->setText("Lives");
    EXPECT_FALSE(renders.rendered());
}

TEST_F(LabelTTFGlTest, LayoutChangesRenderOnlyWhenTheyChangeSomething) {
    struct Case {
        const char* name;
        std::function<void(LabelTTF*)> change;
        bool renders;
    };
    // The first four cases repeat what create("Score", "Helvetica", 20) has already set, including
    // zero dimensions and centre alignment. Each of the others changes a single setting.
    const Case cases[] = {
        {"same font", [](LabelTTF* l) { l->setFontName("Helvetica"); }, false},
        {"same size", [](LabelTTF* l) { l->setFontSize(20); }, false},
        {"same dimensions", [](LabelTTF* l) { l->setDimensions(Size()); }, false},
        {"same alignment", [](LabelTTF* l) { l->setHorizontalAlignment(LabelTTF::kAlignCenter); }, false},
        {"other font", [](LabelTTF* l) { l->setFontName("DejaVu Serif"); }, true},
        {"other size", [](LabelTTF* l) { l->setFontSize(24); }, true},
        {"other width", [](LabelTTF* l) { l->setDimensions(Size(100, 0)); }, true},
        {"other height", [](LabelTTF* l) { l->setDimensions(Size(0, 40)); }, true},
        {"right", [](LabelTTF* l) { l->setHorizontalAlignment(LabelTTF::kAlignRight); }, true},
        {"bottom", [](LabelTTF* l) { l->setVerticalAlignment(LabelTTF::kAlignBottom); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new label for each case gives every change the same starting point, so no case depends
        // on the ones before it.
        LabelTTF* label = LabelTTF::create("Score", "Helvetica", 20);
        Renders renders(label);
        c.change(label);
        EXPECT_EQ(renders.rendered(), c.renders);
        EXPECT_EQ(renders.uploads(), c.renders ? 1 : 0);
    }
}

TEST_F(LabelTTFGlTest, EmptyLabelRendersNothingUntilItGetsAText) {
    LabelTTF* label = LabelTTF::createEmpty();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontName(), "Helvetica");
    EXPECT_EQ(label->getFontSize(), 12.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), LabelTTF::kAlignLeft);
    EXPECT_EQ(label->getVerticalAlignment(), LabelTTF::kAlignTop);

    {
        Renders renders(label);
        label->setFontSize(40);
        label->setFontName("DejaVu Serif");
        label->setDimensions(Size(200, 100));
        // Going back to zero dimensions leaves the later text unconstrained, so its height depends
        // on the font size and not on the 100 set before.
        label->setDimensions(Size());
        label->setHorizontalAlignment(LabelTTF::kAlignRight);
        label->setVerticalAlignment(LabelTTF::kAlignBottom);
        EXPECT_FALSE(renders.rendered());
        EXPECT_EQ(label->getFontSize(), 40.0f);
    }

    // The text renders once, with the new size.
    Renders renders(label);
    label->setText("Hi");
    EXPECT_TRUE(renders.rendered());
    // All the settings made above cost one upload together, at the moment the text arrives.
    EXPECT_EQ(renders.uploads(), 1);
    LabelTTF* small = LabelTTF::create("Hi", "DejaVu Serif", 12);
    // Size 40 against size 12 is a ratio of about 3.3, so more than twice the height proves that
    // the stored size was used. With the default size 12 both labels would be equally high.
    EXPECT_GT(label->getContentSize().height, 2.0f * small->getContentSize().height);
}

} // namespace
