#include "tests/support/SceneTestSupport.h"

#include "engine/scene/text/LabelAtlas.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureAtlas.h"

#include <vector>

using namespace engine;

namespace {

// Where the cells of a character map go: measured only, so no GL context is needed.
class LabelAtlasTest : public SceneGraphTest {
protected:
    // A grey texture of wide × high texels.
    static Texture2D* makeMap(int wide, int high) {
        std::vector<unsigned char> rgba(static_cast<size_t>(wide * high * 4), 128);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), wide, high, 8, false));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        texture->autorelease();
        return texture;
    }
};

TEST_F(LabelAtlasTest, TextSelectsCellsFromTheStartCharacter) {
    LabelAtlas* label = LabelAtlas::create("10", makeMap(120, 64), 12, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10u);
    EXPECT_EQ(label->getItemsPerColumn(), 2u);
    EXPECT_EQ(label->getContentSize().width, 24.0f);
    EXPECT_EQ(label->getContentSize().height, 32.0f);

    // "1" shows cell 1, "0" cell 0: a tenth of the width each, the upper half of the height.
    const Quad* quads = label->getTextureAtlas()->peekQuads();
    EXPECT_FLOAT_EQ(quads[0].topLeft.u, 0.1f);
    EXPECT_FLOAT_EQ(quads[0].topRight.u, 0.2f);
    EXPECT_FLOAT_EQ(quads[0].topLeft.v, 0.0f);
    EXPECT_FLOAT_EQ(quads[0].bottomLeft.v, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].bottomLeft.u, 0.0f);
    EXPECT_FLOAT_EQ(quads[1].bottomRight.u, 0.1f);
    EXPECT_FLOAT_EQ(quads[1].bottomRight.v, 0.5f);
    // Side by side from the origin, one item each.
    EXPECT_EQ(quads[0].bottomLeft.x, 0.0f);
    EXPECT_EQ(quads[0].topRight.x, 12.0f);
    EXPECT_EQ(quads[0].topRight.y, 32.0f);
    EXPECT_EQ(quads[1].bottomLeft.x, 12.0f);
    EXPECT_EQ(quads[1].bottomRight.x, 24.0f);

    // Cell 11 is the second row's second cell.
    label->setText(";");
    const Quad* second = label->getTextureAtlas()->peekQuads();
    EXPECT_FLOAT_EQ(second[0].topLeft.u, 0.1f);
    EXPECT_FLOAT_EQ(second[0].topLeft.v, 0.5f);
    EXPECT_FLOAT_EQ(second[0].bottomLeft.v, 1.0f);
}

} // namespace
