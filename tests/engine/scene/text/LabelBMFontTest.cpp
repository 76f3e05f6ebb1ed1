#include "tests/support/SceneTestSupport.h"

#include "engine/core/containers/Array.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// plain.fnt: line height 20; A, B, V 10, 12, 10 wide with equal advances, W 14 wide with advance 12
// and x offset -1, space 0 wide with advance 6; every letter 16 high, 2 below the line top; the
// pair A V kerned by -2. The labels are only measured: no GL context is needed. The fixture folder is
// a data folder, since page names go through the data-name resolver.
class LabelBMFontTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        FileUtils::instance()->addSearchPath(kFixtures);
    }
    void TearDown() override {
        FileUtils::instance()->removeSearchPath(kFixtures);
        purgeFontConfigurations();
        SceneGraphTest::TearDown();
    }

    static constexpr const char* kFixtures = QUILLOW_FIXTURES "/";

    static std::string font(const std::string& name) {
        return std::string(QUILLOW_FIXTURES) + "/fonts/" + name;
    }
    static Sprite* glyph(const LabelBMFont* label, int32_t tag) {
        return dynamic_cast<Sprite*>(label->findChildByTag(tag));
    }
    static uint32_t visibleGlyphs(const LabelBMFont* label) {
        uint32_t count = 0;
        for (Object* child : *label->getChildren())
            count += static_cast<Node*>(child)->isVisible() ? 1 : 0;
        return count;
    }
};

struct GlyphAt {
    int32_t tag;
    float x, y;
};

TEST_F(LabelBMFontTest, PlacesGlyphsByAdvanceOffsetAndKerning) {
    struct Case {
        const char* text;
        float width, height;
        std::vector<GlyphAt> glyphs;
        std::vector<int32_t> noGlyph;
    } cases[] = {
        {"AB", 22, 20, {{0, 5, 10}, {1, 16, 10}}, {}},
        // The first line sits one line height above the second.
        {"A\nB", 12, 40, {{0, 5, 30}, {2, 6, 10}}, {1}},
        {"AV", 18, 20, {{0, 5, 10}, {1, 13, 10}}, {}},
        {"VA", 20, 20, {{0, 5, 10}, {1, 15, 10}}, {}},
        // A trailing line break adds no line.
        {"AB\n", 22, 20, {{0, 5, 10}, {1, 16, 10}}, {2}},
        // W's image is 2 wider than its advance, and starts 1 left of the pen.
        {"AW", 24, 20, {{0, 5, 10}, {1, 16, 10}}, {}},
        // Characters the font lacks take no room.
        {"AzB", 22, 20, {{0, 5, 10}, {2, 16, 10}}, {1}},
        {"A B", 28, 20, {{0, 5, 10}, {1, 10, 2}, {2, 22, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelBMFont* label = LabelBMFont::create(c.text, font("plain.fnt"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), c.text);
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
        for (const GlyphAt& at : c.glyphs) {
            SCOPED_TRACE(at.tag);
            Sprite* sprite = glyph(label, at.tag);
            ASSERT_NE(sprite, nullptr);
            EXPECT_TRUE(sprite->isVisible());
            EXPECT_FLOAT_EQ(sprite->getPositionX(), at.x);
            EXPECT_FLOAT_EQ(sprite->getPositionY(), at.y);
        }
        for (int32_t tag : c.noGlyph)
            EXPECT_EQ(glyph(label, tag), nullptr) << tag;
        EXPECT_EQ(label->getChildCount(), c.glyphs.size());
    }
}

TEST_F(LabelBMFontTest, ImageOffsetMovesEveryGlyphRect) {
    LabelBMFont* label =
        LabelBMFont::createWithOffset("AB", font("plain.fnt"), -1, LabelBMFont::alignmentLeft, Point(3, 4));
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(glyph(label, 1)->getTextureRect().origin.x, 13);
    EXPECT_FLOAT_EQ(glyph(label, 1)->getTextureRect().origin.y, 4);
}

TEST_F(LabelBMFontTest, BreaksLinesAtTheWidth) {
    struct Case {
        const char* text;
        float width;
        bool withoutSpace;
        std::u16string laidOut;
        float height;
    } cases[] = {
        // 40 + 6 + 48 + 6 = 100 fits; the next A would end at 110.
        {"AAAA BBBB AAAA BBBB", 100, false, u"AAAA BBBB\nAAAA BBBB", 40},
        {"AAAA BBBB AAAA BBBB", -1, false, u"AAAA BBBB AAAA BBBB", 20},
        {"AAAA\nBBBB AAAA", 100, false, u"AAAA\nBBBB AAAA", 40},
        // A word longer than the width stays whole...
        {"AAAAAAAAAAAA", 100, false, u"AAAAAAAAAAAA", 20},
        // ...unless lines may break inside words: at the glyph that crosses the width.
        {"AAAAAAAAAAAA", 100, true, u"AAAAAAAAAA\nAA", 40},
        // Glyphs wider than the width each get a line of their own.
        {"AB", 5, true, u"A\nB", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.withoutSpace ? " without space" : ""));
        LabelBMFont* label =
            LabelBMFont::createWithWidth(c.text, font("plain.fnt"), c.width, LabelBMFont::alignmentLeft);
        ASSERT_NE(label, nullptr);
        label->setLineBreakWithoutSpace(c.withoutSpace);
        EXPECT_EQ(label->getLaidOutText(), c.laidOut);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
        EXPECT_EQ(label->getText(), c.text);
    }
}

TEST_F(LabelBMFontTest, AlignsEachLineWithinTheLabelWidth) {
    struct Case {
        const char* text;
        int32_t alignment;
        float width;
        std::vector<GlyphAt> glyphs; // x only
    } cases[] = {
        // Line widths 22 and 10: the second line moves by 6 when centred, 12 when right-aligned.
        {"AB\nA", LabelBMFont::alignmentLeft, -1, {{0, 5, 0}, {1, 16, 0}, {3, 5, 0}}},
        {"AB\nA", LabelBMFont::alignmentCenter, -1, {{0, 5, 0}, {1, 16, 0}, {3, 11, 0}}},
        {"AB\nA", LabelBMFont::alignmentRight, -1, {{0, 5, 0}, {1, 16, 0}, {3, 17, 0}}},
        // "\r" ends a line too.
        {"AB\r\nA", LabelBMFont::alignmentCenter, -1, {{0, 5, 0}, {1, 16, 0}, {4, 11, 0}}},
        {"A\r\nAB", LabelBMFont::alignmentRight, -1, {{0, 17, 0}, {3, 5, 0}, {4, 16, 0}}},
        // A line ending in a character the font lacks is measured to its last glyph.
        {"ABz\nA", LabelBMFont::alignmentCenter, -1, {{0, 5, 0}, {1, 16, 0}, {4, 11, 0}}},
        // Broken lines are aligned: 94 and 40 wide.
        {"AAAA BBBB AAAA", LabelBMFont::alignmentCenter, 100, {{0, 5, 0}, {10, 32, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " alignment " << c.alignment);
        LabelBMFont* label = LabelBMFont::createWithWidth(c.text, font("plain.fnt"), c.width, c.alignment);
        ASSERT_NE(label, nullptr);
        for (const GlyphAt& at : c.glyphs) {
            ASSERT_NE(glyph(label, at.tag), nullptr) << at.tag;
            EXPECT_FLOAT_EQ(glyph(label, at.tag)->getPositionX(), at.x) << at.tag;
        }
    }
}

TEST_F(LabelBMFontTest, ChangesOfAlignmentWidthScaleAndAnchorLayTheTextOutAgain) {
    LabelBMFont* label = LabelBMFont::create("AB\nA", font("plain.fnt"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getAnchorPoint().equals(Point(0.5f, 0.5f)));
    label->setAlignment(LabelBMFont::alignmentCenter);
    EXPECT_FLOAT_EQ(glyph(label, 3)->getPositionX(), 11);
    label->setAlignment(LabelBMFont::alignmentLeft);
    EXPECT_FLOAT_EQ(glyph(label, 3)->getPositionX(), 5);

    label->setText("AAAA BBBB AAAA BBBB");
    label->setWidth(100);
    EXPECT_EQ(label->getLaidOutText(), u"AAAA BBBB\nAAAA BBBB");
    // At scale 2 the edges double: only "AAAA" fits in 100.
    label->setScale(2);
    EXPECT_EQ(label->getLaidOutText(), u"AAAA\nBBBB\nAAAA\nBBBB");
    label->setScaleX(1);
    EXPECT_EQ(label->getLaidOutText(), u"AAAA BBBB\nAAAA BBBB");
}

TEST_F(LabelBMFontTest, ReusesGlyphSpritesByIndex) {
    LabelBMFont* label = LabelBMFont::create("ABV", font("plain.fnt"));
    ASSERT_NE(label, nullptr);
    Sprite* second = glyph(label, 1);
    label->setText("A");
    EXPECT_EQ(label->getChildCount(), 3u);
    EXPECT_EQ(visibleGlyphs(label), 1u);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 10);
    label->setText("AW");
    EXPECT_EQ(glyph(label, 1), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FLOAT_EQ(second->getTextureRect().origin.x, 32);
    EXPECT_EQ(visibleGlyphs(label), 2u);
    // Ill-formed UTF-8 shows as an empty text.
    label->setText("\xC3");
    EXPECT_EQ(visibleGlyphs(label), 0u);
    EXPECT_EQ(label->getText(), "\xC3");
}

TEST_F(LabelBMFontTest, SetFntFileSwitchesFontsOnlyToReadableOnes) {
    LabelBMFont* label = LabelBMFont::create("AB", font("plain.fnt"));
    ASSERT_NE(label, nullptr);
    BMFontConfiguration* plain = label->getConfiguration();
    Texture2D* plainPage = label->getTexture();
    Sprite* first = glyph(label, 0);
    first->setPosition(Point(99, 99)); // a new layout would put it back

    label->setFntFile(font("plain.fnt"));
    EXPECT_EQ(first->getPositionX(), 99);
    EXPECT_EQ(label->getConfiguration(), plain);

    for (const std::string& bad : {font("missing.fnt"), std::string()}) {
        label->setFntFile(bad);
        EXPECT_EQ(label->getConfiguration(), plain);
        EXPECT_EQ(label->getFntFile(), font("plain.fnt"));
        EXPECT_EQ(label->getTexture(), plainPage);
    }

    label->setText("AHiH");
    label->setFntFile(font("awkward.fnt"));
    // The new font has no A: its glyph goes; the others are placed by the new font.
    EXPECT_FALSE(glyph(label, 0)->isVisible());
    EXPECT_EQ(label->getFntFile(), font("awkward.fnt"));
    EXPECT_NE(label->getConfiguration(), plain);
    EXPECT_EQ(label->getTexture(), TextureCache::instance()->loadTexture(font("awkward page.png")));
    // H advances 10 and starts 1 left of the pen; i is at 10 + 4.
    EXPECT_FLOAT_EQ(glyph(label, 2)->getPositionX(), 14);
    EXPECT_FLOAT_EQ(glyph(label, 3)->getPositionX(), 17);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 14);
}

TEST_F(LabelBMFontTest, AnEmptyLabelTakesTextWithoutAFont) {
    LabelBMFont* label = LabelBMFont::createEmpty();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFntFile(), "");
    label->setText("AB");
    EXPECT_EQ(label->getText(), "AB");
    EXPECT_EQ(label->getChildCount(), 0u);
    label->setFntFile(font("plain.fnt"));
    EXPECT_EQ(glyph(label, 1)->getPositionX(), 16);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 22);
}

} // namespace
