// The editor's picking over the render layer's layer nodes: screen points through the edited
// layer's node, the layer visibility bits on the nodes, and the see-through view, whose white
// layer joins the render layer and whose mask and opacities come back when it goes.
#include "tests/editor/tools/PickingTestWorld.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/objects/core/ObjectTypes.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "tests/support/GoldenImage.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using pickingtest::Piece;
namespace ObjectType = q::ObjectType;

// Three layer records drawn in the order of the values 1, 3 and 0 (the gameplay layer last), each
// with its node in a render layer; one obstacle on each layer.
class EditorPickingGlTest : public SceneGlTest {
protected:
    EditorPickingGlTest() : SceneGlTest(480, 320) {}

    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(engine::Size(960.0f, 640.0f));
        engine::FileUtils::instance()->addSearchPath(std::string(QUILLOW_SAMPLE_DATA) + "/");
        layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->retain();
        world = std::make_unique<World>(nullptr, layer, new LevelInfo());
        // The far background's node, which the see-through view draws into; no level record.
        layer->addLayer(10, -1, 0.5f, 0.5f);
        const int32_t values[3] = {1, 3, 0};
        for (int32_t i = 0; i < 3; ++i) {
            world->layerRecord(values[i]).index = i;
            layer->addLayer(values[i], i, 1.0f, 1.0f);
            auto* piece = new Piece(ObjectType::Obstacle, values[i]);
            piece->makeBody(*world, 4.0f + static_cast<float>(i), 2.0f, 0.3f);
            world->addObject(piece, true, false);
            pieces.push_back(piece);
        }
        selection = std::make_unique<ObjectGroupSelection>(nullptr, world.get());
        picking = std::make_unique<EditorPicking>(world.get(), selection.get());
    }
    void TearDown() override {
        picking.reset();
        selection.reset();
        world.reset();
        if (layer)
            layer->release();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
    }

    engine::Node* nodeOf(int32_t value) const { return layer->layerEntry(value)->layerNode; }

    WorldRenderLayer* layer = nullptr;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectGroupSelection> selection;
    std::unique_ptr<EditorPicking> picking;
    std::vector<Piece*> pieces;
};

TEST_F(EditorPickingGlTest, TouchesGoThroughTheEditedLayersNode) {
    // The gameplay layer's node scrolled 5 m left; the node of value 3 (editor layer 1) 2 m.
    nodeOf(0)->setPosition(engine::Point(-320.0f, 0.0f));
    nodeOf(3)->setPosition(engine::Point(-128.0f, 0.0f));
    const engine::Point level = picking->screenToLevel(engine::Point(64.0f, 128.0f));
    EXPECT_FLOAT_EQ(level.x, 6.0f);
    EXPECT_FLOAT_EQ(level.y, 2.0f);
    picking->applyActiveLayer();
    EXPECT_EQ(picking->pickAt(engine::Point(64.0f, 128.0f), nullptr, nullptr), pieces[2]) << "at 6 m";
    EXPECT_EQ(picking->pickAt(engine::Point(-64.0f, 128.0f), nullptr, nullptr), nullptr)
        << "at 4 m only an object of another layer, whose body is off";

    picking->setActiveLayer(1);
    EXPECT_EQ(picking->activeLayerKey(), 3);
    EXPECT_FLOAT_EQ(picking->screenToLevel(engine::Point(64.0f, 128.0f)).x, 3.0f);
    EXPECT_EQ(picking->pickAt(engine::Point(192.0f, 128.0f), nullptr, nullptr), pieces[1])
        << "at 5 m on its own layer; the gameplay layer's bodies are off";
}

TEST_F(EditorPickingGlTest, LayerVisibilityBitsShowTheNodes) {
    picking->setLayerVisibilityBits(0xffff & ~2u);
    picking->applyLayerVisibility();
    EXPECT_FALSE(nodeOf(3)->isVisible()) << "record 1 is editor layer 1";
    EXPECT_TRUE(nodeOf(1)->isVisible()) << "record 0 is never touched";
    EXPECT_FALSE(picking->isLayerVisible(1));
    picking->setLayerVisible(2, false);
    EXPECT_FALSE(nodeOf(1)->isVisible());
    EXPECT_EQ(picking->layerVisibilityBits(), 0xffff & ~6u);
    picking->setLayerVisible(1, false);
    picking->showBackgroundLayerNodes();
    EXPECT_TRUE(nodeOf(3)->isVisible());
    EXPECT_FALSE(nodeOf(1)->isVisible()) << "record 0 stays as it was";
    EXPECT_TRUE(picking->isLayerVisible(1));
    EXPECT_FALSE(picking->isLayerVisible(2));
}

TEST_F(EditorPickingGlTest, SeeThroughComesAndGoes) {
    struct Case {
        const char* name;
        int32_t ons; // times the view is switched on before it is switched off
    } cases[] = {{"once", 1}, {"on again while it shows", 2}};
    for (const Case& c : cases) {
        picking->setVisibilityMask(0x3f);
        const int32_t proxies = layer->proxyCount();
        int32_t refreshes = 0;
        picking->hooks.refreshIconPanel = [&] { ++refreshes; };
        for (int32_t i = 0; i < c.ons; ++i) {
            picking->setSeeThrough(true, true);
        }
        EXPECT_TRUE(picking->seeThroughFlag()) << c.name;
        EXPECT_EQ(picking->visibilityMask(), 129u) << c.name;
        EXPECT_EQ(world->m_visibilityMask, 129) << c.name;
        EXPECT_EQ(EditorPicking::savedVisibilityMask(), 0x3fu) << c.name;
        EXPECT_EQ(layer->proxyCount(), proxies + 1) << c.name << ": the white layer is listed once";
        // Three records: the objects of layer value 3 vanish, the others show at half.
        EXPECT_FLOAT_EQ(pieces[0]->opacity(), 0.5f) << c.name;
        EXPECT_FLOAT_EQ(pieces[1]->opacity(), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(pieces[2]->opacity(), 0.5f) << c.name;

        picking->setSeeThrough(false, false);
        EXPECT_TRUE(picking->seeThroughFlag()) << c.name << ": not remembered";
        EXPECT_EQ(picking->visibilityMask(), 0x3fu) << c.name;
        EXPECT_EQ(world->m_visibilityMask, 0x3f) << c.name;
        EXPECT_EQ(layer->proxyCount(), proxies) << c.name;
        // Back to the fading of the active gameplay layer.
        EXPECT_NEAR(pieces[0]->opacity(), (255.0f - 75.0f * std::sqrt(2.0f)) / 255.0f, 1e-6f) << c.name;
        EXPECT_NEAR(pieces[1]->opacity(), 180.0f / 255.0f, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(pieces[2]->opacity(), 1.0f) << c.name;
        EXPECT_EQ(refreshes, c.ons + 1) << c.name;
        picking->setSeeThrough(false, true);
    }
}

TEST_F(EditorPickingGlTest, TheSeeThroughLayerCoversTwiceTheWindowAroundItsCentre) {
    picking->setSeeThrough(true, true);
    engine::LayerColor* white = picking->seeThroughLayer();
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(layer->isRegistered(white));
    const engine::Size window = director()->getWindowSize();
    EXPECT_FLOAT_EQ(white->getContentSize().width, 2.0f * window.width);
    EXPECT_FLOAT_EQ(white->getContentSize().height, 2.0f * window.height);
    EXPECT_FLOAT_EQ(white->getPosition().x, window.width / 2.0f);
    EXPECT_FLOAT_EQ(white->getPosition().y, window.height / 2.0f);
    const engine::Point corner = white->convertToWorldSpace(engine::Point(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(corner.x, -window.width / 2.0f) << "anchored at its centre";
    EXPECT_FLOAT_EQ(corner.y, -window.height / 2.0f);
    EXPECT_EQ(white->getDisplayedOpacity(), 255);
    picking->setSeeThrough(false, true);
    EXPECT_FALSE(picking->seeThroughFlag());
    EXPECT_EQ(picking->seeThroughLayer(), nullptr);
}

// Drawn: the white layer stands behind the level wherever the camera is; without it the window
// shows the clear colour.
TEST_F(EditorPickingGlTest, TheSeeThroughViewCoversTheWindowWhereverTheCameraIs) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    director()->runWithScene(scene);
    // A red square of the gameplay layer, drawn in front of the white one.
    std::vector<unsigned char> red(32 * 32 * 4, 255);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i + 1] = red[i + 2] = 0;
    }
    engine::Texture2D* texture = textureFromPixels(red, 32, 32);
    engine::Sprite* square = engine::Sprite::createWithTexture(texture);
    texture->release();
    square->setScale(2.0f);
    square->setPosition(engine::Point(200.0f, 160.0f));
    layer->addSprite(square, 0, 0, 0, false);
    auto redAt = [](const golden::Image& image, int x, int y) {
        const uint8_t* p = &image.rgb[static_cast<size_t>((y * image.width + x) * 3)];
        return p[0] > 250 && p[1] < 5 && p[2] < 5;
    };
    auto whiteAt = [](const golden::Image& image, int x, int y) {
        const uint8_t* p = &image.rgb[static_cast<size_t>((y * image.width + x) * 3)];
        return p[0] > 250 && p[1] > 250 && p[2] > 250;
    };
    const int w = 480;
    const int h = 320;
    const int spots[5][2] = {{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}, {w / 2, h / 2}};
    struct Case {
        bool on;
        float cameraX;
    } cases[] = {{true, 0.0f}, {true, 3000.0f}, {true, -700.0f}, {false, 3000.0f}};
    for (const Case& c : cases) {
        picking->setSeeThrough(c.on, true);
        WorldCamera camera;
        camera.x = c.cameraX;
        layer->syncWithCamera(camera);
        frame();
        const golden::Image image = picture();
        for (const auto& spot : spots) {
            EXPECT_EQ(whiteAt(image, spot[0], spot[1]), c.on)
                << "camera " << c.cameraX << ", pixel " << spot[0] << ", " << spot[1];
        }
        if (c.cameraX == 0.0f) {
            // The square at 200, 160 design points: 100, 80 pixels from the bottom left.
            EXPECT_TRUE(redAt(image, 100, h - 80)) << "the level in front of the white";
        }
    }
}

} // namespace
