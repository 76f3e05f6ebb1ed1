/*
 * Draws one small fixed world through WorldRenderLayer and judges the pixels read back, either
 * against stored golden pictures or against another picture from the same test. SetUp builds the
 * textures, the layer and its scene; draw() syncs the camera, runs a frame and returns the
 * picture, so a test changes a setting between two draws and compares them. A log of GL calls
 * tells drawing straight to the screen from drawing through another framebuffer. The bloom switch,
 * the platform clock, the avatar maker and the GL function table are global, so what a test
 * changes in them is put back before the next one runs.
 */
#include "tests/support/GlCallLog.h"
#include "tests/support/SceneGlTest.h"

#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/scene/primitives/RectanglePrimitive.h"
#include "engine/scene/sprites/Sprite.h"
#include "game/world/core/World.h"
#include "platform/Clock.h"
#include "play/render/BloomPostProcess.h"
#include "play/render/WorldRenderLayer.h"
#include "services/start/StartState.h"
#include "tools/common/StandInWorld.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using engine::ui::RectanglePrimitive;

namespace {

const std::string kSample = std::string(QUILLOW_SAMPLE_DATA) + "/";

// A square texture of one premultiplied colour with a lighter band across its middle.
std::vector<unsigned char> squarePixels(int size, Color4B colour) {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer division puts the band of a 64 pixel square on rows 21 to 41: 64 / 3 is 21,
            // and 128 / 3 is 42, which is excluded.
            const bool band = y >= size / 3 && y < 2 * size / 3;
            const int lift = band ? 60 : 0;
            const int a = colour.a;
            // The lift is clamped before the product is cut to a byte: a red of 230 in the band
            // becomes 255, where 290 would wrap round to 34. Alpha 255 leaves the value as it is.
            pixels.push_back(static_cast<unsigned char>(std::min(255, colour.r + lift) * a / 255));
            pixels.push_back(static_cast<unsigned char>(std::min(255, colour.g + lift) * a / 255));
            pixels.push_back(static_cast<unsigned char>(std::min(255, colour.b + lift) * a / 255));
            pixels.push_back(static_cast<unsigned char>(a));
        }
    }
    return pixels;
}

// The fixture world drawn by the render layer into the 240 × 160 framebuffer over a design area of
// 960 × 640: a sky-coloured backdrop filling the view on layer 2, hills on the half-ratio layer 1,
// and on the gameplay layer sprites of two textures (one of them bright enough to glow) and
// primitives of two blend pairs; the camera stands at x 100.
class WorldRenderPictureGlTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A fatal failure in the base class returns from that function alone, so it is asked for
        // here before the director is used.
        if (HasFatalFailure())
            return;
        director()->getView()->setDesignSize(Size(960.0f, 640.0f));
        director()->setProjection(Director::kProjection2D);
        FileUtils::instance()->setSearchPaths({kSample});
        extraDesignHeight = 0.0f;
        resolutionKind = 3;
        // The switch is kept for TearDown and turned off, so a test has bloom only where it asks
        // for it.
        savedBloom = bloomEnabled;
        bloomEnabled = 0;
        layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        layer->addLayer(0, 10, Point(1.0f, 1.0f));
        layer->addLayer(1, 5, Point(0.5f, 0.5f));
        layer->addLayer(2, 0, Point(1.0f, 1.0f));
        orange = textureFromPixels(squarePixels(64, Color4B{230, 120, 40, 255}), 64, 64, true);
        white = textureFromPixels(squarePixels(64, Color4B{250, 250, 240, 255}), 64, 64, true);
        hill = textureFromPixels(squarePixels(64, Color4B{60, 120, 70, 255}), 64, 64, true);

        // GL_ONE with GL_ZERO replaces what lies below, so the backdrop hides the clear colour
        // completely.
        layer->addGroupedNode(RectanglePrimitive::create(Color4B{150, 190, 230, 255}, 4000.0f, 640.0f), 2, 0,
                              0, GL_ONE, GL_ZERO);
        for (int i = 0; i < 6; ++i) {
            Sprite* sprite = Sprite::createWithTexture(hill);
            sprite->setPosition(Point(120.0f + 220.0f * i, 140.0f));
            sprite->setScale(3.0f);
            layer->addSprite(sprite, 1, 0, 0, false);
        }
        for (int i = 0; i < 4; ++i) {
            Sprite* sprite = Sprite::createWithTexture(orange);
            // The four differ in place, scale (1.5 to 2.25) and rotation (0 to 45 degrees), so a
            // transform applied wrongly shows in the golden pictures.
            sprite->setPosition(Point(220.0f + 200.0f * i, 260.0f + 60.0f * (i % 2)));
            sprite->setScale(1.5f + 0.25f * i);
            sprite->setRotation(15.0f * i);
            layer->addSprite(sprite, 0, 1, i, false);
        }
        Sprite* glow = Sprite::createWithTexture(white);
        glow->setPosition(Point(700.0f, 480.0f));
        glow->setScale(1.2f);
        layer->addSprite(glow, 0, 2, 0, true);
        auto* ground = RectanglePrimitive::create(Color4B{90, 70, 50, 255}, 1400.0f, 120.0f);
        ground->setPosition(Point(0.0f, 0.0f));
        layer->addGroupedNode(ground, 0, 0, 0, GL_ONE, GL_ZERO);
        auto* haze = RectanglePrimitive::create(Color4B{255, 255, 255, 90}, 300.0f, 200.0f);
        haze->setPosition(Point(500.0f, 60.0f));
        // Ordinary alpha blending: alpha 90 mixes in 90 / 255, about 35 %, of white and keeps the
        // rest of what lies below.
        layer->addGroupedNode(haze, 0, 3, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        Scene* scene = Scene::create();
        scene->addChild(layer);
        director()->runWithScene(scene);
        camera.x = 100.0f;
        camera.y = 0.0f;
        layer->syncWithCamera(camera);
    }
    void TearDown() override {
        bloomEnabled = savedBloom;
        // The fixture holds a reference to each texture. The pointers are still null when SetUp
        // stopped early, hence the check.
        for (Texture2D* texture : {orange, white, hill})
            if (texture)
                texture->release();
        SceneGlTest::TearDown();
    }

    // A new frame is rendered per call, so the picture shows the settings made on the layer just
    // before it.
    golden::Image draw() {
        layer->syncWithCamera(camera);
        frame();
        return picture();
    }

    WorldRenderLayer* layer = nullptr;
    Texture2D* orange = nullptr;
    Texture2D* white = nullptr;
    Texture2D* hill = nullptr;
    WorldCamera camera;
    int32_t savedBloom = 0;
};

// Largest difference of one channel between two pictures of the same size.
int largestDifference(const golden::Image& a, const golden::Image& b) {
    // Both pictures are read at a's positions, so b must be at least as long. An empty a gives 0,
    // which passes any upper limit; tests that need the sizes equal assert it first.
    int largest = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i])));
    return largest;
}

TEST_F(WorldRenderPictureGlTest, DirectAndThroughTheScreenTextureLookTheSame) {
    // One frame goes by before the log starts, so calls made by a first frame stay out of the
    // count.
    frame();
    GlCallLog calls;
    const golden::Image direct = draw();
    EXPECT_EQ(calls.count("bindFramebuffer"), 0); // the direct path never leaves the screen's framebuffer
    EXPECT_TRUE(golden::matchesGolden("world_render_direct", direct));

    // The light effect at strength 0 adds nothing but sends the world through the screen texture.
    layer->setLightTintPreset(0);
    calls.clear();
    const golden::Image through = draw();
    EXPECT_GT(calls.count("bindFramebuffer"), 0);
    ASSERT_EQ(through.rgb.size(), direct.rgb.size());
    // The detour through a texture may round a channel once more, so 3 steps of 255 are allowed.
    EXPECT_LE(largestDifference(direct, through), 3);
}

TEST_F(WorldRenderPictureGlTest, FadeDarkensEveryPixel) {
    const golden::Image bright = draw();
    layer->setFadeAlpha(150);
    const golden::Image faded = draw();
    ASSERT_EQ(faded.rgb.size(), bright.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < bright.rgb.size(); ++i) {
        // A channel of 200 has to come out near 117, since 200 * 150 / 255 is 117.6 and integer
        // division cuts it down.
        const int expected = bright.rgb[i] * 150 / 255;
        worst = std::max(worst, std::abs(faded.rgb[i] - expected));
    }
    EXPECT_LE(worst, 3);
}

// The fade darkens the world while the light tint is on as it does without it.
TEST_F(WorldRenderPictureGlTest, FadeIsKeptUnderTheLightTint) {
    layer->setLightTintPreset(1);
    layer->setLightTintStrength(0.5f);
    // The reference is the tinted picture and not the plain one, so the comparison measures the
    // fade alone: 255 must fall to 100.
    const golden::Image tinted = draw();
    layer->setFadeAlpha(100);
    const golden::Image faded = draw();
    ASSERT_EQ(faded.rgb.size(), tinted.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < tinted.rgb.size(); ++i) {
        const int expected = tinted.rgb[i] * 100 / 255;
        worst = std::max(worst, std::abs(faded.rgb[i] - expected));
    }
    EXPECT_LE(worst, 3);
}

// A world drawing through this layer, its frames run on a clock of its own: when its avatar dies
// the picture turns grey and then black, the restart begins black and fades in to the colours it
// had.
TEST_F(WorldRenderPictureGlTest, ADeathFadesToGreyAndTheRestartFadesIn) {
    // The platform's clock moves by a sixtieth of a second in frameOfWorld and nowhere else in
    // this test, while the clock given to the world for its steps is left untouched.
    platform::FakeClock clock;
    clock.now = 1000000000000ull;
    platform::setClock(&clock);
    platform::FakeClock still;
    World::setAvatarMaker(
        [](World&, Player&) { return new tools::StandInBody(q::ObjectType::Avatar, 0.5f); });
    auto world = std::make_unique<World>(nullptr, layer, new LevelInfo());
    world->setStepClock(&still);
    tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    auto frameOfWorld = [&] {
        clock.advanceNanoseconds(16666667);
        world->update(1.0f / 60.0f);
        return draw();
    };
    // The largest spread of a pixel's channels, and the brightest channel, over the picture.
    auto spreadAndLight = [](const golden::Image& image) {
        int spread = 0;
        int light = 0;
        // The bound keeps a whole triple inside the buffer. A pure grey has spread 0; the orange
        // 230, 120, 40 has 190.
        for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
            const int low = std::min({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
            const int high = std::max({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
            spread = std::max(spread, high - low);
            light = std::max(light, high);
        }
        return std::pair{spread, light};
    };
    const golden::Image before = frameOfWorld();
    ASSERT_GT(spreadAndLight(before).first, 60) << "the picture has colours";

    ASSERT_TRUE(world->killPlayer(0));
    bool grey = false;
    int darkest = 255;
    // 600 frames are ten seconds, a bound that ends the loop if the restart does not come; the
    // assertion after it tells which way it ended.
    for (int i = 0; i < 600 && world->playState().state() != PlayState::RestartFade; ++i) {
        const golden::Image now = frameOfWorld();
        // The state is asked again after the frame, as the update may have moved on from Dying.
        if (world->playState().state() != PlayState::Dying)
            continue;
        const auto [spread, light] = spreadAndLight(now);
        // A black frame has no spread either, so grey also needs some light left in it.
        grey = grey || (spread <= 3 && light > 30);
        darkest = std::min(darkest, light);
    }
    ASSERT_EQ(world->playState().state(), PlayState::RestartFade);
    EXPECT_TRUE(grey) << "the dying world turns grey before it goes dark";
    EXPECT_LE(darkest, 3) << "the death fades to black";

    // Drawn without an update of the world, so this is the brightness at which the restart begins.
    int last = spreadAndLight(draw()).second;
    EXPECT_LE(last, 20) << "the restart begins dark";
    for (int i = 0; i < 200 && world->playState().state() == PlayState::RestartFade; ++i) {
        const int light = spreadAndLight(frameOfWorld()).second;
        // Two steps of rounding are allowed: 99 after 101 passes, 98 does not.
        EXPECT_GE(light + 2, last) << "the fade-in never darkens again";
        last = light;
    }
    EXPECT_NE(world->playState().state(), PlayState::RestartFade);
    EXPECT_LE(largestDifference(before, draw()), 3) << "the colours are back";
    // The world goes while its clocks still exist. The global clock is cleared because it points
    // at a local of this test.
    world.reset();
    World::setAvatarMaker(nullptr);
    platform::setClock(nullptr);
}

TEST_F(WorldRenderPictureGlTest, LightTintAtFullStrength) {
    layer->setLightTintPreset(2);
    layer->setLightTintStrength(1.0f);
    EXPECT_TRUE(golden::matchesGolden("world_render_light_2", draw()));
}

TEST_F(WorldRenderPictureGlTest, DeathAtFullStrengthIsGrey) {
    layer->enterDeathEffect();
    // The effect is entered at strength 0, so full strength is set afterwards. Writing the field
    // does not touch the shader, so the uniform is set as well, with its program in use first.
    layer->tintStrength = 1.0f;
    EffectProgram& death = g_worldRenderState->deathProgram;
    death.program->use();
    death.program->setUniformFloat(death.interpolation, 1.0f);
    const golden::Image grey = draw();
    int spread = 0;
    for (size_t i = 0; i + 2 < grey.rgb.size(); i += 3) {
        const int low = std::min({grey.rgb[i], grey.rgb[i + 1], grey.rgb[i + 2]});
        const int high = std::max({grey.rgb[i], grey.rgb[i + 1], grey.rgb[i + 2]});
        spread = std::max(spread, high - low);
    }
    EXPECT_LE(spread, 2);
    EXPECT_TRUE(golden::matchesGolden("world_render_death", grey));
}

TEST_F(WorldRenderPictureGlTest, BloomOnAndOffAndTheDreamLook) {
    const golden::Image plain = draw();
    bloomEnabled = 1;
    const golden::Image bloomed = draw();
    // Looked for after a frame has been drawn with the switch on, not before.
    ASSERT_NE(g_worldRenderState->bloom, nullptr);
    EXPECT_FALSE(g_worldRenderState->bloomUnavailable);
    EXPECT_TRUE(golden::matchesGolden("world_render_bloom", bloomed));
    EXPECT_GT(largestDifference(plain, bloomed), 10);
    // Bloom stays on and no effect has been entered: a strength of 1 in that state gives the dream
    // look.
    layer->tintStrength = 1.0f;
    EXPECT_TRUE(golden::matchesGolden("world_render_dream", draw()));

    // Switched off, the next frame is drawn directly without touching the bloom.
    bloomEnabled = 0;
    layer->tintStrength = 0.0f;
    GlCallLog calls;
    const golden::Image after = draw();
    EXPECT_EQ(calls.count("bindFramebuffer"), 0);
    EXPECT_LE(largestDifference(plain, after), 3);
}

} // namespace

namespace {

// Has the signature of the GL status query, so it can take that entry's place in the function
// table; the answer is the same for any target.
GLenum unsupportedFramebuffer(GLenum) {
    return GL_FRAMEBUFFER_UNSUPPORTED;
}

// Where float framebuffers cannot be made, bloom turns itself off for the run with one log line and
// the world is drawn as without it.
TEST_F(WorldRenderPictureGlTest, BloomWithoutFloatFramebuffersTurnsItselfOff) {
    const golden::Image plain = draw();
    const auto saved = gl.checkFramebufferStatus;
    gl.checkFramebufferStatus = unsupportedFramebuffer;
    bloomEnabled = 1;
    const golden::Image first = draw();
    // Put back before the second draw, so that bloom staying off there is owed to its own flag and
    // not to another refusal.
    gl.checkFramebufferStatus = saved;
    EXPECT_TRUE(g_worldRenderState->bloomUnavailable);
    EXPECT_EQ(g_worldRenderState->bloom, nullptr);
    const golden::Image second = draw();
    int lines = 0;
    // Both frames were drawn with bloom switched on, so a single line shows that the second one
    // did not report the failure again.
    for (const std::string& line : logLines)
        lines += line.find("bloom") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_LE(largestDifference(plain, second), 3);
    (void)first;
}

} // namespace
