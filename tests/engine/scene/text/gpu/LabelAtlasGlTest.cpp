/*
 * Draws character map labels through a real scene and checks both the pixels and the logged GL
 * calls. The maps are painted with a different colour per cell, so a pixel read back from the
 * picture tells which cell was drawn there. A test builds a label, puts it in a scene given to the
 * director, runs a frame and then reads the picture or the log. Text changes are also followed
 * into the label's texture atlas, whose capacity and quad count decide what is drawn.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/SceneGlTest.h"

#include "tests/support/SpriteTestSupport.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/text/LabelAtlas.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

// A character map of 12 × 32 cells; cell k is filled with cellColor(k).
class LabelAtlasGlTest : public SceneGlTest {
protected:
    // Neighbouring cells differ by 10 in red and green, well beyond the tolerance of near. Both
    // channels stay within a byte up to k = 23; the largest map here has 20 cells, 0 to 19.
    static Color3B cellColor(int k) {
        return Color3B{static_cast<uint8_t>(20 + k * 10), static_cast<uint8_t>(235 - k * 10), 128};
    }

    // A straight-alpha texture of wide × high texels, cells of 12 × 32 coloured by cellColor.
    static Texture2D* makeMap(int wide, int high) {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < high; ++y)
            for (int x = 0; x < wide; ++x) {
                // Row times cells per row, plus column: in a map 120 wide, texel (12, 32) gives 1
                // * 10 + 1 = cell 11.
                const Color3B c = cellColor((y / 32) * (wide / 12) + x / 12);
                rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
            }
        Texture2D* texture = textureFromPixels(rgba, wide, high);
        // The pool takes over this reference, so callers do not release the texture.
        texture->autorelease();
        return texture;
    }

    static bool near(const golden::Image& image, int x, int y, Color3B expected) {
        // Scene y counts up from the bottom while the picture's rows start at the top, hence the
        // flip; a pixel takes three bytes.
        const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        return std::abs(p[0] - expected.r) <= 2 && std::abs(p[1] - expected.g) <= 2 &&
               std::abs(p[2] - expected.b) <= 2;
    }

    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director()->runWithScene(scene);
    }
};

TEST_F(LabelAtlasGlTest, WholeTextIsDrawnWithOneCallFromItsCells) {
    LabelAtlas* label = LabelAtlas::create("10;", makeMap(120, 64), 12, 32, '0');
    label->setPosition(Point(40, 40));
    show(label);
    // The log is created after the scene is set up, so that the count covers just the frame.
    GlCallLog calls;
    frame();
    EXPECT_EQ(calls.count("drawElements"), 1);

    const golden::Image image = picture();
    // Points are cell centres: the label starts at 40, cells are 12 wide, so x is 46, 58 and 70,
    // and y is 40 + 16. ";" is 11 codes after "0". The text ends at 76, before the last point.
    EXPECT_TRUE(near(image, 46, 56, cellColor(1)));
    EXPECT_TRUE(near(image, 58, 56, cellColor(0)));
    EXPECT_TRUE(near(image, 70, 56, cellColor(11)));
    EXPECT_TRUE(near(image, 82, 56, Color3B{0, 0, 0})); // past the text
}

TEST_F(LabelAtlasGlTest, AtlasGrowsForLongerTextsAndNeverShrinks) {
    LabelAtlas* label = LabelAtlas::create("012", makeMap(120, 64), 12, 32, '0');
    // This pointer is used again after the text grows, so growth has to enlarge the same atlas and
    // not replace it.
    TextureAtlas* atlas = label->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 3u);
    show(label);

    GlCallLog calls;
    label->setText("01234");
    EXPECT_EQ(atlas->getCapacity(), 5u);
    EXPECT_EQ(atlas->getTotalQuads(), 5u);
    EXPECT_EQ(label->getQuadsToDraw(), 5u);
    EXPECT_EQ(label->getContentSize().width, 60.0f);
    frame();
    // Six indices per quad: 5 quads make 30, and the shorter text below makes 12 although the
    // capacity stays 5.
    EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "drawElements(4,30,5123)"), 1);

    calls.clear();
    label->setText("12");
    EXPECT_EQ(atlas->getCapacity(), 5u);
    EXPECT_EQ(label->getQuadsToDraw(), 2u);
    EXPECT_EQ(label->getContentSize().width, 24.0f);
    frame();
    EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "drawElements(4,12,5123)"), 1);
    EXPECT_EQ(calls.count("drawElements"), 1);
}

// When the atlas cannot grow it is left without room: the text is kept but nothing is written
// past the atlas or drawn.
TEST_F(LabelAtlasGlTest, FailedGrowthDrawsNothing) {
    LabelAtlas* label = LabelAtlas::create("012", makeMap(120, 64), 12, 32, '0');
    label->setPosition(Point(40, 40));
    show(label);
    // The allocator is a static hook shared by all atlases, so it is swapped just around setText
    // and put back before anything else allocates.
    const TextureAtlas::Allocator saved = TextureAtlas::allocator;
    TextureAtlas::allocator = failingAllocator;
    allocationFailures = 1;
    label->setText("01234");
    TextureAtlas::allocator = saved;
    // Room for the former three quads is given up too, so the old text does not stay on screen.
    EXPECT_EQ(label->getTextureAtlas()->getCapacity(), 0u);
    EXPECT_EQ(label->getText(), "01234");

    GlCallLog calls;
    frame();
    EXPECT_EQ(calls.count("drawElements"), 0);
    EXPECT_TRUE(near(picture(), 46, 56, Color3B{0, 0, 0}));
}

// A texture that holds no whole cell, or a cell of no size, has no cells: the text keeps its
// quads and its size but nothing shows (and nothing divides by zero cells per row).
TEST_F(LabelAtlasGlTest, MapWithoutCellsShowsNothing) {
    struct Case {
        int wide, high;
        uint32_t itemWidth, itemHeight;
    };
    // The first map is narrower than a cell, the second lower than one; the last two have a cell
    // width or height of zero.
    for (const Case& c :
         {Case{8, 8, 12, 32}, Case{120, 16, 12, 32}, Case{120, 64, 0, 32}, Case{120, 64, 12, 0}}) {
        SCOPED_TRACE(testing::Message()
                     << c.wide << "x" << c.high << " cells " << c.itemWidth << "x" << c.itemHeight);
        LabelAtlas* label =
            LabelAtlas::create("123", makeMap(c.wide, c.high), c.itemWidth, c.itemHeight, '0');
        ASSERT_NE(label, nullptr);
        // One count of zero is enough to leave no cells, hence the product.
        EXPECT_EQ(label->getItemsPerRow() * label->getItemsPerColumn(), 0u);
        EXPECT_EQ(label->getQuadsToDraw(), 3u);
        EXPECT_EQ(label->getContentSize().width, static_cast<float>(3 * c.itemWidth));
        const Quad* quads = label->getTextureAtlas()->peekQuads();
        for (int i = 0; i < 3; ++i) {
            // With usable cells this corner would lie at least 12 right of the origin and 32 above
            // it.
            EXPECT_EQ(quads[i].topRight.x, 0.0f);
            EXPECT_EQ(quads[i].topRight.y, 0.0f);
        }
        label->setPosition(Point(10, 10));
        Scene* scene = Scene::create();
        scene->addChild(label);
        director()->replaceScene(scene);
        // Covers the pass in which no scene is running yet; replaceScene swaps the scene in passes
        // after that.
        if (!director()->getRunningScene())
            director()->runWithScene(scene);
        frame();
        const golden::Image image = picture();
        // Four pixels inside the label's corner, where the first character would show if it were
        // drawn.
        EXPECT_TRUE(near(image, 14, 14, Color3B{0, 0, 0}));
    }
}

} // namespace
