#include "tests/support/SceneTestSupport.h"

#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteBatchNode.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// The director's statistics switch, reached the way the director's own code does.
struct StatsAccess : Director {
    static constexpr bool Director::*displayStats = &StatsAccess::m_displayStats;
};

// The draw calls that reach the table, on top of the no-op entries.
int g_drawArrays = 0;
int g_drawElements = 0;

void GLAPIENTRY countDrawArrays(GLenum, GLint, GLsizei) {
    ++g_drawArrays;
}

void GLAPIENTRY countDrawElements(GLenum, GLsizei, GLenum, const void*) {
    ++g_drawElements;
}

// A program without a GL context runs the whole drawing road: textures are made from images,
// shaders are built, and every node draws through the no-op table.
class HeadlessDrawingTest : public SceneGraphTest {
protected:
    // The font fixture's folder is a data folder, since page names go through the data-name resolver.
    void SetUp() override {
        SceneGraphTest::SetUp();
        FileUtils::instance()->addSearchPath(kFixtures);
    }
    void TearDown() override {
        FileUtils::instance()->removeSearchPath(kFixtures);
        SceneGraphTest::TearDown();
        setGLFatalError(false);
    }

    static constexpr const char* kFixtures = QUILLOW_FIXTURES "/";

    static Texture2D* makeTexture() {
        std::vector<unsigned char> rgba(8 * 8 * 4, 200);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<int>(rgba.size()), 8, 8, 8, false));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
        texture->autorelease();
        return texture;
    }
};

TEST_F(HeadlessDrawingTest, ASceneWithSpritesLayersAndTextDrawsWithoutAContext) {
    g_drawArrays = g_drawElements = 0;
    gl.drawArrays = countDrawArrays;
    gl.drawElements = countDrawElements;
    director()->setView(new RecordingView(&log, 240, 160));
    director()->setProjection(Director::kProjection2D);
    director()->*StatsAccess::displayStats = true;

    Texture2D* texture = makeTexture();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::createWithSize(Color4B{90, 90, 90, 255}, 40, 40));
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(Point(100, 80));
    sprite->setRotation(30);
    scene->addChild(sprite);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 2);
    batch->addChild(Sprite::createWithTexture(texture));
    batch->addChild(Sprite::createWithTexture(texture));
    scene->addChild(batch);
    LabelBMFont* label = LabelBMFont::create("AB", std::string(QUILLOW_FIXTURES) + "/fonts/plain.fnt");
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    director()->runWithScene(scene);
    frame(0.3f);
    frame(0.3f);

    EXPECT_FALSE(glFatalErrorOccurred());
    ASSERT_NE(sprite->getShaderProgram(), nullptr);
    // Per frame: the layer and the sprite by arrays; the batch, the label and the three statistics
    // lines by elements.
    EXPECT_EQ(g_drawArrays, 2 * 2);
    EXPECT_EQ(g_drawElements, 2 * 5);
}

} // namespace
