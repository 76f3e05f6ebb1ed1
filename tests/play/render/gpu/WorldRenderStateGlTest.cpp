#include "tests/support/GameDataFolder.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/objects/items/ItemDefinitions.h"
#include "play/render/BloomPostProcess.h"
#include "play/render/WorldRenderLayer.h"
#include "services/user/DeviceProfile.h"

#include <memory>
#include <string>

using namespace engine;

namespace {

const std::string kSampleFolder = std::string(QUILLOW_SAMPLE_DATA) + "/";

// The render state over the sample data set: its definition files loaded as the game loads them,
// its sheets and shaders found in the sample folder.
class WorldRenderStateGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(Size(960.0f, 640.0f));
        data = std::make_unique<GameDataFolder>(kSampleFolder);
        q::installItemDefinitions();
        ASSERT_TRUE(data->load());
        FileUtils::instance()->addSearchPath(kSampleFolder);
        savedClass = DeviceProfile::instance().performanceClass;
    }
    void TearDown() override {
        DeviceProfile::instance().performanceClass = savedClass;
        if (layer)
            layer->release(); // it goes with the autorelease pool, and takes the render state along
        SceneGlTest::TearDown();
        destroyWorldRenderState(); // the one the sheet loaders made, when no layer did
        g_avatarSheetsLoaded = false;
        data.reset();
    }

    static Texture2D* cached(const std::string& png) {
        return TextureCache::instance()->findTexture(FileUtils::instance()->fullPathForFilename(png));
    }
    static bool hasFrame(const std::string& key) {
        return SpriteFrameCache::instance()->findFrame(key) != nullptr;
    }
    static int32_t recordsIn(int32_t layerId) {
        auto found = g_worldRenderState->layerSheets.find(layerId);
        return found == g_worldRenderState->layerSheets.end() ? 0
                                                              : static_cast<int32_t>(found->second.size());
    }
    static const SheetRecord* recordOf(int32_t layerId, const std::string& path) {
        auto found = g_worldRenderState->layerSheets.find(layerId);
        if (found == g_worldRenderState->layerSheets.end())
            return nullptr;
        for (const auto& [texture, sheet] : found->second)
            if (sheet.plistPath == path)
                return &sheet;
        return nullptr;
    }

    std::unique_ptr<GameDataFolder> data;
    WorldRenderLayer* layer = nullptr;
    int32_t savedClass = 3;
};

TEST_F(WorldRenderStateGlTest, StartUpSheetsAreRecordedWithTheirBlendAndDepth) {
    loadGlobalSpritesheets();
    ASSERT_NE(g_worldRenderState, nullptr);
    struct Row {
        const char* texture;
        int32_t z;
    };
    for (const Row& row : {Row{"obstacles/obstacles.png", 2}, Row{"items.png", 12}, Row{"avatars/pip.png", 5},
                           Row{"avatars/pip-2.png", 4}, Row{"avatars/pip-3.png", 3}, Row{"eyes/eyes.png", 6},
                           Row{"particles/particle-sheet.png", 7}}) {
        Texture2D* texture = cached(row.texture);
        ASSERT_NE(texture, nullptr) << row.texture;
        const SheetRecord* sheet = g_worldRenderState->sheetFor(texture, 0);
        ASSERT_NE(sheet, nullptr) << row.texture;
        EXPECT_EQ(sheet->z, row.z) << row.texture;
        EXPECT_EQ(sheet->blendSource, GL_ONE) << row.texture;
        EXPECT_EQ(sheet->blendDestination, GL_ONE_MINUS_SRC_ALPHA) << row.texture;
    }
    // The extra avatar sheets only when asked for; the laser beam and the menu sheets without records.
    EXPECT_EQ(cached("avatars/pip-4.png"), nullptr);
    EXPECT_EQ(g_worldRenderState->avatarTextures.size(), 3u);
    EXPECT_TRUE(hasFrame("obstacles/lazer-beam.png"));
    EXPECT_EQ(g_worldRenderState->sheetFor(cached("UI Assets/menu-box.png"), 0), nullptr);
    EXPECT_TRUE(hasFrame("editor/usercontent.png"));
    EXPECT_EQ(g_worldRenderState->globalSheets.size(), 7u);

    // The avatar sheets load once per render state.
    loadAvatarSpritesheets(2);
    EXPECT_EQ(cached("avatars/pip-4.png"), nullptr);
    // A new render state loads them again.
    loadGlobalSpritesheets();
    EXPECT_EQ(g_worldRenderState->avatarTextures.size(), 3u);
    g_avatarSheetsLoaded = false;
    loadAvatarSpritesheets(2);
    EXPECT_EQ(g_worldRenderState->avatarTextures.size(), 5u);
    EXPECT_NE(cached("avatars/pip-5.png"), nullptr);
}

TEST_F(WorldRenderStateGlTest, TimeOfDaySwitchReleasesOnlyTheOldSetsOwnSheets) {
    loadGlobalSpritesheets();
    loadTimeOfDayGraphics(TimeOfDay::Dawn);
    EXPECT_EQ(g_worldRenderState->sheetCount(0), 2);  // starts at 1, plus the front sheet
    EXPECT_EQ(g_worldRenderState->sheetCount(10), 3); // the ground sheet lies in layer 10 too
    Texture2D* far = cached("tod/dawn/far.png");
    Texture2D* glow = cached("tod/shared/glow.png");
    ASSERT_NE(far, nullptr);
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(hasFrame("tod/dawn/far-a.png"));
    const SheetRecord* shared = recordOf(10, "tod/shared/glow.plist");
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->unloadWithSet);
    EXPECT_EQ(shared->blendSource, GL_ONE);
    EXPECT_EQ(shared->blendDestination, GL_ONE);

    // The same time of day again does nothing: the very same records stay.
    const SheetRecord* before = recordOf(10, "tod/dawn/ground.plist");
    loadTimeOfDayGraphics(TimeOfDay::Dawn);
    EXPECT_EQ(recordOf(10, "tod/dawn/ground.plist"), before);

    // Dawn to day: every dawn sheet of the set's folder goes, textures and frames; the shared one stays.
    const std::string dawn[] = {"front", "far", "ground", "mist", "stars"};
    loadTimeOfDayGraphics(TimeOfDay::Day);
    for (const std::string& name : dawn) {
        EXPECT_EQ(cached("tod/dawn/" + name + ".png"), nullptr) << name;
        EXPECT_FALSE(hasFrame("tod/dawn/" + name + "-a.png")) << name;
    }
    EXPECT_EQ(cached("tod/shared/glow.png"), glow);
    EXPECT_TRUE(hasFrame("tod/shared/glow.png"));
    EXPECT_NE(recordOf(10, "tod/shared/glow.plist"), nullptr); // recorded again for day
    EXPECT_NE(cached("tod/day/far.png"), nullptr);
    EXPECT_EQ(g_worldRenderState->timeOfDay, TimeOfDay::Day);
    // The start-up sheets are untouched.
    EXPECT_NE(cached("obstacles/obstacles.png"), nullptr);
}

TEST_F(WorldRenderStateGlTest, PoorDeviceSkipsTheFarLayersAndMapsTheSheet) {
    loadGlobalSpritesheets();
    DeviceProfile::instance().performanceClass = 0;
    loadTimeOfDayGraphics(TimeOfDay::Day);
    EXPECT_EQ(recordsIn(8), 0);
    EXPECT_EQ(recordsIn(9), 0);
    EXPECT_EQ(cached("tod/day/mist.png"), nullptr);
    EXPECT_EQ(cached("tod/day/stars.png"), nullptr);
    EXPECT_NE(recordOf(10, "tod/day/ground-low.plist"), nullptr);
    EXPECT_EQ(recordOf(10, "tod/day/ground.plist"), nullptr);
    // At another time of day only layer 9 is skipped.
    loadTimeOfDayGraphics(TimeOfDay::Dusk);
    EXPECT_EQ(recordsIn(8), 1);
    EXPECT_EQ(recordsIn(9), 0);
}

float uniformValue(GLProgram* program, const char* name, int component = 0) {
    GLfloat values[4] = {};
    glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values);
    return values[component];
}

TEST_F(WorldRenderStateGlTest, TintPresetsAndTheDeathEffect) {
    layer = WorldRenderLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    WorldRenderState& state = *g_worldRenderState;
    ASSERT_NE(state.lightProgram.program, nullptr);

    layer->setLightTintPreset(2);
    EXPECT_EQ(state.effectMode, 1);
    EXPECT_TRUE(layer->lightTintActive());
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.0f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_colorAdd", 0), 0.15f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_colorAdd", 1), 0.07117648f);
    layer->setLightTintStrength(0.7f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_interpolation"), 0.7f);
    // The current preset again keeps the strength; another one starts from 0 with its colour.
    layer->setLightTintPreset(2);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.7f);
    layer->setLightTintPreset(3);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.0f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_interpolation"), 0.0f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_colorAdd", 2), 0.1476471f);

    layer->tintStrength = 0.4f;
    layer->enterDeathEffect();
    EXPECT_EQ(state.effectMode, 2);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.0f);
    EXPECT_NE(state.screenTexture, nullptr);
    const float expected[4] = {0.299f, 0.587f, 0.114f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(uniformValue(state.deathProgram.program, "u_colorMult", i), expected[i]);
    // The fade keeps the low byte.
    layer->setFadeAlpha(0x196);
    EXPECT_EQ(state.fadeLevel, 0x96);
}

// The first strength asked for while no tint is on is the one kept, and the death shading's
// strength comes and goes with it: entered at 0, set, and left back to plain drawing.
TEST_F(WorldRenderStateGlTest, TheFirstTintStrengthAndTheDeathStrengthAreKept) {
    layer = WorldRenderLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    WorldRenderState& state = *g_worldRenderState;
    ASSERT_EQ(state.effectMode, 0);
    layer->setLightTintStrength(0.6f);
    EXPECT_EQ(state.effectMode, 1);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.6f);
    EXPECT_FLOAT_EQ(uniformValue(state.lightProgram.program, "u_interpolation"), 0.6f);

    layer->enterDeathEffect();
    layer->setDeathStrength(0.8f);
    EXPECT_EQ(state.effectMode, 2);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.8f);
    EXPECT_FLOAT_EQ(uniformValue(state.deathProgram.program, "u_interpolation"), 0.8f);
    layer->enterDeathEffect();
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.8f) << "entering again keeps the strength";
    layer->leaveDeathEffect();
    EXPECT_EQ(state.effectMode, 0);
    EXPECT_FLOAT_EQ(layer->tintStrength, 0.0f);
    EXPECT_FLOAT_EQ(uniformValue(state.deathProgram.program, "u_interpolation"), 0.0f);
    // Without the death shading on, leaving it changes nothing.
    layer->setLightTintPreset(1);
    layer->leaveDeathEffect();
    EXPECT_EQ(state.effectMode, 1);
}

TEST_F(WorldRenderStateGlTest, EveryProgramCompilesAndLinks) {
    layer = WorldRenderLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    for (const char* key : {"ShaderDeath", "ShaderLight", "ShaderColorize", "ShaderHDRAdjustPreMul"}) {
        GLProgram* program = ShaderCache::instance()->findProgram(key);
        ASSERT_NE(program, nullptr) << key;
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
    }
    std::unique_ptr<BloomPostProcess> bloom(BloomPostProcess::create());
    ASSERT_NE(bloom, nullptr);
    EXPECT_TRUE(bloom->programsLinked());
    for (uint32_t program : {bloom->blurProgram(), bloom->compositeProgram()}) {
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    EXPECT_TRUE(messageBoxes.empty());
}

} // namespace
