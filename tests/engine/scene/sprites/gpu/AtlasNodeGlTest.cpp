/*
 * Checks how AtlasNode picks its blend function and colour mode from its texture, and how opacity
 * then alters the displayed colour. Two tests read the node through getters; the last draws a
 * LabelAtlas and samples a pixel of the picture. The textures are plain white, so a drawn colour
 * comes from tint and opacity alone.
 */
#include "tests/support/SceneGlTest.h"

#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/AtlasNode.h"
#include "engine/scene/text/LabelAtlas.h"
#include "engine/scene/textures/Texture2D.h"

#include <cstdlib>
#include <vector>

using namespace engine;

namespace {

class AtlasNodeGlTest : public SceneGlTest {
protected:
    // 24 × 32 opaque white texels, premultiplied or not.
    static Texture2D* whiteMap(bool premultiplied) {
        Texture2D* texture =
            textureFromPixels(std::vector<unsigned char>(24 * 32 * 4, 255), 24, 32, premultiplied);
        // Leaves the new texture's reference to the pool, so a test can pass the result straight
        // to a node without releasing it.
        texture->autorelease();
        return texture;
    }

    static AtlasNode* makeNode(Texture2D* texture) {
        auto* node = new AtlasNode();
        // Cells of 12 × 32 on the 24 × 32 map give 24 / 12 = 2 items per row and 32 / 32 = 1 per
        // column. The last argument is the number of quads to draw, which may exceed the two
        // cells.
        EXPECT_TRUE(node->initWithTexture(texture, 12, 32, 4));
        node->autorelease();
        return node;
    }
};

TEST_F(AtlasNodeGlTest, TexturePremultiplicationChoosesBlendAndColourMode) {
    struct Case {
        bool premultiplied;
        BlendFunc blend;
    };
    for (const Case& c : {Case{true, BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
                          Case{false, BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}}) {
        SCOPED_TRACE(c.premultiplied);
        AtlasNode* node = makeNode(whiteMap(c.premultiplied));
        EXPECT_EQ(node->getBlendFunc(), c.blend);
        EXPECT_EQ(node->isOpacityModifyRGB(), c.premultiplied);
        EXPECT_EQ(node->getItemsPerRow(), 2u);
        EXPECT_EQ(node->getItemsPerColumn(), 1u);
        EXPECT_EQ(node->getQuadsToDraw(), 4u);

        // Switching to a texture of the other kind switches both.
        node->setTexture(whiteMap(!c.premultiplied));
        // The colour mode follows the texture in both directions. The blend function is left out
        // here because it does not follow a switch from straight to premultiplied alpha, as the
        // end of the test shows.
        EXPECT_EQ(node->isOpacityModifyRGB(), !c.premultiplied);
    }
    // A premultiplied texture leaves a straight-alpha blend function as it is.
    AtlasNode* node = makeNode(whiteMap(false));
    node->setTexture(whiteMap(true));
    EXPECT_EQ(node->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(AtlasNodeGlTest, OpacityModifiesTheColourItKeepsAsSet) {
    AtlasNode* node = makeNode(whiteMap(true));
    node->setOpacity(128);
    // The node keeps the colour as set beside the multiplied one: 200 × 128 / 255 = 100.4, cut to
    // 100. Scaling the displayed colour in place would lose the original, and opacity 255 could
    // not bring back (200, 100, 50).
    node->setColor(Color3B{200, 100, 50});
    EXPECT_EQ(node->getColor(), (Color3B{200, 100, 50}));
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{100, 50, 25}));

    // A new opacity re-applies the colour as set.
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{200, 100, 50}));
    // 51 / 255 is one fifth, so 200, 100 and 50 become 40, 20 and 10.
    node->setOpacity(51);
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{40, 20, 10}));

    // Switching the mode off keeps the colour as set, unmultiplied.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), (Color3B{200, 100, 50}));
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{200, 100, 50}));
    node->setOpacity(128);
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{200, 100, 50}));

    // And switching it on again multiplies the kept colour by the opacity.
    node->setOpacityModifyRGB(true);
    EXPECT_EQ(node->getDisplayedColor(), (Color3B{100, 50, 25}));
}

TEST_F(AtlasNodeGlTest, ColourAndOpacityTintTheDrawnCells) {
    // The map starts at '0', so both characters show the first cell.
    LabelAtlas* label = LabelAtlas::create("00", whiteMap(true), 12, 32, '0');
    label->setColor(Color3B{255, 0, 0});
    label->setOpacity(128);
    label->setPosition(Point(20, 20));
    Scene* scene = Scene::create();
    scene->addChild(label);
    director()->runWithScene(scene);
    frame();

    // The premultiplied white cells times (128, 0, 0, 128) over black.
    const golden::Image image = picture();
    // Samples (26, 36), the middle of a 12 × 32 cell that starts at (20, 20). The picture's rows
    // run from top to bottom with three bytes a pixel, hence the flipped y and the factor 3.
    const uint8_t* p = &image.rgb[(static_cast<size_t>(kHeight - 1 - 36) * kWidth + 26) * 3];
    EXPECT_NEAR(p[0], 128, 2);
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 0, 2);
}

} // namespace
