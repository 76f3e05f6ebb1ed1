/*
 * Puts bitmap-font labels through the real scene and GL path and checks which page part each glyph
 * sprite shows, where its pixels land, how colour and opacity travel down to the glyphs, and which
 * font files yield no label. The fixture adds the data folder to the shared search path before a
 * test and removes it afterwards. Glyph sprites are reached as children of the label, tagged with
 * the character's index in the text. The last test checks that font configurations are cached
 * until the director shuts down.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerRGBA.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// plain.fnt: line height 20; A, B, V 10, 12, 10 wide with equal advances, W 14 wide with advance 12
// and x offset -1, space 0 wide with advance 6; every letter 16 high, 2 below the line top; the
// pair A V kerned by -2.
// The fixture folder is a data folder, since page names go through the data-name resolver.
class LabelBMFontGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        FileUtils::instance()->addSearchPath(kFixtures);
    }
    void TearDown() override {
        FileUtils::instance()->removeSearchPath(kFixtures);
        // An empty temp means the test made no folder of its own, so there is no extra search path
        // to remove and nothing to delete below.
        if (!temp.empty())
            FileUtils::instance()->removeSearchPath((temp / "fonts").string());
        // Configurations read from the temporary folder would otherwise stay cached after their
        // files are gone.
        purgeFontConfigurations();
        if (!temp.empty())
            std::filesystem::remove_all(temp);
        SceneGlTest::TearDown();
    }

    static std::string font(const std::string& name) {
        return std::string(QUILLOW_FIXTURES) + "/fonts/" + name;
    }
    // Gives null when no child has the tag or the child is not a sprite. The tests dereference the
    // result directly, so the tag must be an index inside the current text.
    static Sprite* glyph(const LabelBMFont* label, int32_t tag) {
        return dynamic_cast<Sprite*>(label->findChildByTag(tag));
    }

    static constexpr const char* kFixtures = QUILLOW_FIXTURES "/";
    std::filesystem::path temp;
};

TEST_F(LabelBMFontGlTest, GlyphsShowTheirPartOfThePageInOneDrawCall) {
    LabelBMFont* label =
        LabelBMFont::createWithOffset("AB", font("plain.fnt"), -1, LabelBMFont::alignmentLeft, Point(0, 0));
    ASSERT_NE(label, nullptr);
    // Tag 1 is B, whose part of the page starts at x 10, right behind the 10 columns of A, and is
    // 12 wide.
    EXPECT_FLOAT_EQ(glyph(label, 1)->getTextureRect().origin.x, 10);
    EXPECT_FLOAT_EQ(glyph(label, 1)->getTextureRect().size.width, 12);

    // With the anchor in the corner, (20, 30) is the label's lower-left corner. The 20 high line
    // then ends at y 50, and letters 16 high starting 2 below that top cover y 32 to 47.
    label->setAnchorPoint(Point(0, 0));
    label->setPosition(Point(20, 30));
    Scene* scene = Scene::create();
    scene->addChild(label);
    director()->runWithScene(scene);
    frame();
    // Both glyphs take their pixels from the same page texture, so they can go out in a single
    // batch.
    EXPECT_EQ(drawCallCount, 1u);

    const golden::Image image = picture();
    auto pixel = [&](int x, int y) {
        // The picture stores its top row first while y counts from the bottom, hence kHeight - 1 -
        // y, with three bytes for each pixel.
        const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        return Color3B{p[0], p[1], p[2]};
    };
    // A (red) covers x 20..29, B (green) x 30..41, both y 32..47.
    EXPECT_EQ(pixel(25, 40), (Color3B{255, 0, 0}));
    EXPECT_EQ(pixel(35, 40), (Color3B{0, 255, 0}));
    // Column 45 lies right of B's last column 41, and row 31 in the next check is just under the
    // letters' lowest row 32, so both stay background.
    EXPECT_EQ(pixel(45, 40), (Color3B{0, 0, 0}));
    EXPECT_EQ(pixel(25, 31), (Color3B{0, 0, 0}));
}

TEST_F(LabelBMFontGlTest, ColourAndOpacityReachTheGlyphsThoughTheCascadeGettersSayNo) {
    LabelBMFont* label = LabelBMFont::create("AB", font("plain.fnt"));
    ASSERT_NE(label, nullptr);
    label->setCascadeColorEnabled(true);
    label->setCascadeOpacityEnabled(true);
    // The getters answer false even right after the setters got true, so they cannot tell a caller
    // whether the glyphs follow the label.
    EXPECT_FALSE(label->isCascadeColorEnabled());
    EXPECT_FALSE(label->isCascadeOpacityEnabled());

    label->setColor(Color3B{255, 0, 0});
    label->setOpacity(128);
    EXPECT_EQ(glyph(label, 0)->getDisplayedColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(glyph(label, 1)->getDisplayedOpacity(), 128);
    // Glyphs made later start with the label's colour.
    label->setText("ABV");
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(glyph(label, 2)->getDisplayedOpacity(), 128);

    // Under a cascading parent the parent's colour is multiplied in.
    auto* parent = new LayerRGBA();
    parent->init();
    parent->autorelease();
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B{255, 255, 0});
    parent->addChild(label);
    label->setColor(Color3B{255, 255, 255});
    // White multiplied by the parent's (255, 255, 0) gives the parent's colour unchanged.
    EXPECT_EQ(glyph(label, 1)->getDisplayedColor(), (Color3B{255, 255, 0}));
    // With the flag off the label takes its own colour only, and its glyphs are not told.
    label->setCascadeColorEnabled(false);
    label->setColor(Color3B{0, 0, 255});
    // Had the parent still been multiplied in, blue times yellow would have come out black.
    EXPECT_EQ(label->getDisplayedColor(), (Color3B{0, 0, 255}));
    // The glyph keeps the yellow it was last told.
    EXPECT_EQ(glyph(label, 1)->getDisplayedColor(), (Color3B{255, 255, 0}));

    label->setOpacityModifyRGB(true);
    EXPECT_TRUE(glyph(label, 0)->isOpacityModifyRGB());
}

TEST_F(LabelBMFontGlTest, FontsThatCannotBeShownMakeNoLabel) {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quillow-label-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // From here on TearDown removes the folder, even if a later assertion ends the test early.
    temp = pattern;
    // The page lies one level above the font folder, so "../page.png" names a file that exists and
    // the refusal below cannot come from a missing image.
    std::filesystem::copy_file(font("plain.png"), temp / "page.png");
    std::filesystem::create_directories(temp / "fonts");
    FileUtils::instance()->addSearchPath((temp / "fonts").string());
    // Writes a font with the single letter A (id 65) and the given page name. The temporary stream
    // closes at the end of its statement, so the file is complete before its path is returned.
    auto write = [&](const std::string& name, const std::string& page) {
        std::ofstream(temp / "fonts" / name) << "common lineHeight=20\npage id=0 file=\"" << page
                                             << "\"\nchar id=65 x=0 y=0 width=10 height=16 xadvance=10\n";
        return (temp / "fonts" / name).string();
    };

    EXPECT_EQ(LabelBMFont::create("A", font("missing.fnt")), nullptr);
    EXPECT_EQ(LabelBMFont::create("A", write("escape.fnt", "../page.png")), nullptr);
    EXPECT_EQ(LabelBMFont::create("A", write("nopage.fnt", "absent.png")), nullptr);
    // With the image beside the font, the same font text loads, which shows that the two refusals
    // above came from the page name alone.
    std::filesystem::copy_file(font("plain.png"), temp / "fonts" / "page.png");
    EXPECT_NE(LabelBMFont::create("A", write("good.fnt", "page.png")), nullptr);
}

TEST_F(LabelBMFontGlTest, TheDirectorsPurgeEmptiesTheFontCache) {
    BMFontConfiguration* before = fontConfigurationForFile(font("plain.fnt"));
    // Holding a reference keeps the old object's address occupied, so a newly parsed configuration
    // cannot land there and pass for the old one.
    before->retain();
    director()->end();
    director()->mainLoop(nullptr);
    EXPECT_NE(fontConfigurationForFile(font("plain.fnt")), before);
    before->release();
}

} // namespace
