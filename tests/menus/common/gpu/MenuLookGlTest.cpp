/*
 * Drives two parts of the menus' look in a GL context: the grey look put on a sprite, and the tint
 * a sliding menu lays on the world behind it. The fixture loads the data folder, then makes the
 * render layer and hangs it in a scene under the tag the slide looks for. The tests read the
 * results back from the shader's uniforms, the layer's tint strength and the global render state.
 * Teardown lets the scene go before the render state and the data.
 */
#include "menus/common/GreyShader.h"
#include "menus/common/MenuSlide.h"

#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/objects/items/ItemDefinitions.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A render layer of the sample data (its shaders built from the data folder) as a scene's tag 8.
class MenuLookGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(Size(1136.0f, 640.0f));
        data = std::make_unique<GameDataFolder>(std::string(QUILLOW_SAMPLE_DATA) + "/");
        q::installItemDefinitions();
        ASSERT_TRUE(data->load());
        FileUtils::instance()->addSearchPath(std::string(QUILLOW_SAMPLE_DATA) + "/");
        layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        scene = Scene::create();
        scene->retain();
        scene->addChildWithZAndTag(layer, 0, MenuSlide::kRenderLayerTag);
    }
    void TearDown() override {
        // Null when SetUp stopped at an assertion before the scene was made.
        if (scene)
            scene->release();
        SceneGlTest::TearDown();
        destroyWorldRenderState();
        data.reset();
    }

    static float uniformValue(GLProgram* program, const char* name, int component) {
        // Room for a vec4; components the uniform does not have stay 0.
        GLfloat values[4] = {};
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values);
        return values[component];
    }

    std::unique_ptr<GameDataFolder> data;
    WorldRenderLayer* layer = nullptr;
    Scene* scene = nullptr;
};

TEST_F(MenuLookGlTest, GreyShaderSetsTheDeathProgramsLumaWeightsAndHalfOpacity) {
    GLProgram* grey = ShaderCache::instance()->findProgram("ShaderDeath");
    ASSERT_NE(grey, nullptr);
    // The world's death effect leaves its own values in the shared program.
    layer->enterDeathEffect();
    // Differs from the 1.0 expected below, so a value left over from the world's effect would be
    // noticed.
    layer->setDeathStrength(0.3f);
    Sprite* sprite = Sprite::create();
    applyGreyShader(sprite);
    EXPECT_EQ(sprite->getShaderProgram(), grey);
    EXPECT_EQ(sprite->getOpacity(), 127);
    const float weights[4] = {0.299f, 0.587f, 0.114f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(uniformValue(grey, "u_colorMult", i), weights[i]) << i;
    EXPECT_FLOAT_EQ(uniformValue(grey, "u_interpolation", 0), 1.0f);
    applyGreyShader(nullptr);
}

TEST_F(MenuLookGlTest, BackdropTintFollowsTheSlide) {
    Node* screen = Node::create();
    Node* panel = Node::create();
    screen->addChild(panel);
    scene->addChild(screen);
    ASSERT_EQ(MenuSlide::backdropLayer(panel), layer);
    MenuSlide::applyTintPreset(MenuSlide::backdropLayer(panel), TimeOfDay::Dusk);
    EXPECT_EQ(g_worldRenderState->tintPreset, 2);

    // One slide runs through all rows. Halfway, at 0.125 of 0.25 s, the tint is 0.75 in both
    // directions, so the blend is not linear.
    MenuSlide slide;
    slide.prepareIn(screen, 640.0f);
    struct Row {
        float t;
        bool out;
        float tint;
    };
    // In: the blend; out: 1 - the blend, so the world is tinted exactly while the screen shows.
    const std::vector<Row> rows = {{0.0f, false, 0.0f}, {0.125f, false, 0.75f}, {0.25f, false, 1.0f},
                                   {0.0f, true, 1.0f},  {0.125f, true, 0.75f},  {0.25f, true, 0.0f}};
    float clock = 0.0f;
    for (const Row& row : rows) {
        // Holds for the first "out" row alone; times then count from zero again.
        if (row.out && !slide.out()) {
            slide.startOut(640.0f);
            clock = 0.0f;
        }
        // The rows hold absolute times while the slide takes steps: 0.125, then 0.25 - 0.125 =
        // 0.125.
        slide.advance(row.t - clock);
        clock = row.t;
        slide.place(MenuSlide::backdropLayer(screen));
        EXPECT_FLOAT_EQ(layer->tintStrength, row.tint) << row.t << (row.out ? " out" : " in");
    }
    Node* lone = Node::create();
    EXPECT_EQ(MenuSlide::backdropLayer(lone), nullptr);
    EXPECT_EQ(MenuSlide::backdropLayer(nullptr), nullptr);
}

} // namespace
