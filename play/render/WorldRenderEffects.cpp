// The render layer's effects and its frame's drawing: the game programs, the screen texture the
// world is drawn through when an effect, a fade or a smaller render scale needs it, the light tint,
// the death effect and the fade, and the bloom.

#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/gl/ShaderSources.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/ParallaxNode.h"
#include "engine/scene/rendertexture/RenderTexture.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Texture2D.h"
#include "play/render/BloomPostProcess.h"
#include "play/render/WorldRenderLayer.h"
#include "services/layout/ScreenLayout.h"
#include "services/start/StartState.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace {

struct TintColour {
    float red, green, blue, alpha;
};

// setLightTintPreset picks the row and clamps its index to 0..3, so another row needs that bound
// raised together with the array size.
constexpr TintColour kTintPresets[4] = {
    {0.1411765f, 0.1282353f, 0.06647059f, 0.0f},
    {0.1029412f, 0.1264706f, 0.05352942f, 0.0f},
    {0.15f, 0.07117648f, 0.06588235f, 0.0f},
    {0.09352942f, 0.1129412f, 0.1476471f, 0.0f},
};

// The whole text of a fragment file of the data folder's "shaders"; empty when it cannot be read
// (the program then fails to compile, which the GL layer reports).
std::string fragmentSource(const char* name) {
    engine::FileUtils* files = engine::FileUtils::instance();
    const std::string path = files->fullPathForFilename(std::string("shaders/") + name);
    std::optional<engine::Data> data = files->getFileData(path, "rb");
    if (!data)
        return {};
    // The length is passed because raw file bytes need not end in a zero.
    return std::string(reinterpret_cast<const char*>(data->data()), data->size());
}

struct ProgramRow {
    const char* key;
    const char* file;
    bool withColour;
    // The attribute bindings, in the order they are made.
    const char* attributes[3];
    // Paired by position with attributes: the name at i is bound to location indexes[i].
    uint32_t indexes[3];
};

// loadGameShaders addresses the rows by position, so their order cannot change on its own.
// Whatever the listing order, each row puts the position at 0, the colour at 1 and the texture
// coordinates at 2.
constexpr ProgramRow kPrograms[4] = {
    {"ShaderDeath", "death.fsh", true, {"a_position", "a_texCoord", "a_color"}, {0, 2, 1}},
    {"ShaderLight", "lighten.fsh", true, {"a_position", "a_texCoord", "a_color"}, {0, 2, 1}},
    {"ShaderColorize", "colorize.fsh", true, {"a_position", "a_color", "a_texCoord"}, {0, 1, 2}},
    {"ShaderHDRAdjustPreMul",
     "hdradjustpremul.fsh",
     true,
     {"a_position", "a_texCoord", "a_color"},
     {0, 2, 1}},
};

// A program whose fragment file cannot be read is not built (the effect it serves then draws
// nothing special): a missing data file must not end the run.
engine::GLProgram* buildProgram(engine::GLProgram* held, const ProgramRow& row) {
    const std::string fragment = fragmentSource(row.file);
    if (fragment.empty()) {
        engine::glLog("world render: shaders/%s cannot be read; %s is not built", row.file, row.key);
        // The caller overwrites its pointer with the null returned, so the state does not reach
        // the dropped program again.
        engine::releaseSlot(held);
        return nullptr;
    }
    // A program already held is reset and filled again in place, so a pointer to it stays good
    // across a reload. It is registered under its key just when a new object is made.
    engine::GLProgram* program = held;
    if (program) {
        program->reset();
    } else {
        program = new engine::GLProgram();
        engine::ShaderCache::instance()->addProgram(program, row.key);
    }
    program->initWithSources(row.withColour ? engine::PositionTextureColorVert : engine::PositionTextureVert,
                             fragment.c_str());
    // GL applies attribute bindings at the next link, so they must come before link(). A null name
    // ends the list early.
    for (int i = 0; i < 3 && row.attributes[i]; ++i)
        program->bindAttribute(row.attributes[i], row.indexes[i]);
    program->link();
    program->updateUniforms();
    return program;
}

} // namespace

// Uniform locations belong to one link of a program, so they are looked up again after each build.
// Without a program they become -1, which GL ignores when a uniform is set.
void loadGameShaders() {
    WorldRenderState* state = g_worldRenderState;
    if (!state)
        return;
    // The tuples carry pointers, so the loop writes into the state itself and not into copies.
    for (auto [effect, row, colour] : {std::tuple{&state->deathProgram, &kPrograms[0], "u_colorMult"},
                                       std::tuple{&state->lightProgram, &kPrograms[1], "u_colorAdd"}}) {
        effect->program = buildProgram(effect->program, *row);
        effect->interpolation = effect->program ? effect->program->getUniformLocation("u_interpolation") : -1;
        effect->colour = effect->program ? effect->program->getUniformLocation(colour) : -1;
    }
    state->colorizeProgram = buildProgram(state->colorizeProgram, kPrograms[2]);
    state->hdrProgram = buildProgram(state->hdrProgram, kPrograms[3]);
}

// Program ids mean nothing in a new GL context, so a changed generation counter rebuilds them;
// otherwise the call costs one comparison.
void WorldRenderState::reloadShadersIfNeeded() {
    if (shaderGeneration == g_glContextGeneration)
        return;
    // Stored before loading, so that a program whose file cannot be read is not tried again on
    // every frame, but at the next context.
    shaderGeneration = g_glContextGeneration;
    loadGameShaders();
}

// Keeps the offscreen texture at the frame's pixel size times the render scale, rounded to the
// nearest pixel: 1125 at scale 0.5 gives 563. When nothing has changed, just its position and
// scale are refreshed.
void WorldRenderState::ensureScreenTexture() {
    engine::Director* director = engine::Director::instance();
    const engine::Size design = director->getWindowSize();
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    director->getFrameSize(frameWidth, frameHeight);
    const float scale = worldRenderScale();
    const int32_t width = static_cast<int32_t>(static_cast<float>(frameWidth) * scale + 0.5f);
    const int32_t height = static_cast<int32_t>(static_cast<float>(frameHeight) * scale + 0.5f);
    // A texture of the right size is still remade when the context generation differs, since its
    // GL objects went with the old context. With an empty frame there is no texture, so the branch
    // runs again on each call until a size appears.
    if (width != screenTextureWidth || height != screenTextureHeight ||
        screenTextureGeneration != g_glContextGeneration || !screenTexture) {
        engine::releaseSlot(screenTexture);
        screenTexture = width > 0 && height > 0 ? engine::RenderTexture::create(width, height) : nullptr;
        if (screenTexture) {
            screenTexture->retain();
            screenTexture->setAnchorPoint(engine::Point(0.0f, 0.0f));
            screenTexture->getSprite()->getTexture()->setSmoothFiltering();
        }
        if (parallaxNode) {
            parallaxNode->ancestorPositionFactor = 1.0f;
            parallaxNode->setScale(1.0f);
        }
        // The last camera is applied again here, without waiting for the next syncWithCamera.
        if (worldNode && cameraRecord)
            worldNode->setPosition(engine::Point(-cameraRecord->x, -cameraRecord->y));
        screenTextureWidth = width;
        screenTextureHeight = height;
        screenTextureGeneration = g_glContextGeneration;
    }
    if (!screenTexture)
        return;
    screenTexture->setPosition(engine::Point(design.width * 0.5f, design.height * 0.5f));
    // With content scale 2 and design width 960, a texture 1920 wide gets scale 1; at render scale
    // 0.5 it is 960 wide and gets scale 2, covering the same area. The width alone decides the
    // scale of both axes.
    screenTexture->setScale(director->getContentScaleFactor() * design.width / static_cast<float>(width));
}

// ---- effects ----

bool WorldRenderLayer::lightTintActive() const {
    // The mode is 0 for no effect, 1 for the light tint and 2 for the death effect. It lives in
    // the shared state, while tintStrength belongs to the layer.
    return g_worldRenderState && g_worldRenderState->effectMode == 1;
}

void WorldRenderLayer::setLightTintPreset(int32_t index) {
    WorldRenderState& state = *g_worldRenderState;
    if (state.effectMode == 1 && state.tintPreset == index)
        return;
    // Mode and preset must be stored before the strength is set: setLightTintStrength calls back
    // into this method, and the early return above ends that only when both already match. In the
    // other order the two would call each other without end.
    state.effectMode = 1;
    state.tintPreset = index;
    setLightTintStrength(0.0f);
    // The lookup alone is clamped; tintPreset keeps the index as given. Index 7 shows row 3, yet
    // asking for 3 afterwards still counts as a change.
    const TintColour& colour = kTintPresets[std::clamp(index, 0, 3)];
    if (engine::GLProgram* program = state.lightProgram.program) {
        // glUniform calls act on the program in use, so use() has to come before the uniform is
        // set.
        program->use();
        program->setUniformVec4(state.lightProgram.colour, colour.red, colour.green, colour.blue,
                                colour.alpha);
    }
}

void WorldRenderLayer::setLightTintStrength(float strength) {
    WorldRenderState& state = *g_worldRenderState;
    // Switching to the light effect sets the strength to 0 on the way; the value asked for is
    // stored after it, so that the first call keeps it.
    setLightTintPreset(state.tintPreset);
    tintStrength = strength;
    if (engine::GLProgram* program = state.lightProgram.program) {
        program->use();
        program->setUniformFloat(state.lightProgram.interpolation, strength);
    }
}

// Starts the effect at strength 0. Calling it again while the effect runs changes nothing, so a
// strength already reached is not reset.
void WorldRenderLayer::enterDeathEffect() {
    WorldRenderState& state = *g_worldRenderState;
    if (state.effectMode == 2)
        return;
    // The programs must belong to the current context before the uniforms below are written.
    state.reloadShadersIfNeeded();
    state.ensureScreenTexture();
    state.effectMode = 2;
    tintStrength = 0.0f;
    if (engine::GLProgram* program = state.deathProgram.program) {
        program->use();
        program->setUniformFloat(state.deathProgram.interpolation, 0.0f);
        program->setUniformVec4(state.deathProgram.colour, 0.299f, 0.587f, 0.114f, 0.0f);
    }
}

void WorldRenderLayer::setDeathStrength(float strength) {
    WorldRenderState& state = *g_worldRenderState;
    state.reloadShadersIfNeeded();
    // The strength is stored as well as sent to the program, because visit also passes it, held to
    // 0..1, to the bloom.
    tintStrength = strength;
    if (engine::GLProgram* program = state.deathProgram.program) {
        program->use();
        program->setUniformFloat(state.deathProgram.interpolation, strength);
    }
}

void WorldRenderLayer::leaveDeathEffect() {
    WorldRenderState& state = *g_worldRenderState;
    // A light tint in progress is left alone: the mode goes back to 0 from the death effect and
    // from no other.
    if (state.effectMode != 2)
        return;
    setDeathStrength(0.0f);
    state.effectMode = 0;
}

void WorldRenderLayer::setFadeAlpha(int32_t level) {
    // The low eight bits are kept, so 256 becomes 0 and -1 becomes 255. At 255 the picture is not
    // dimmed.
    g_worldRenderState->fadeLevel = static_cast<uint8_t>(level & 0xFF);
}

// ---- the frame ----

void WorldRenderLayer::visit() {
    // Without the shared state (gone with the last layer destroyed) there is nothing to draw.
    if (!isVisible() || !g_worldRenderState)
        return;
    WorldRenderState& state = *g_worldRenderState;
    // The order matters: programs first, then this frame's render scale, then the texture, whose
    // size is computed from that scale.
    state.reloadShadersIfNeeded();
    updateWorldRenderScale(*this);
    const float scale = worldRenderScale();
    state.ensureScreenTexture();
    engine::Sprite* screenSprite = state.screenTexture ? state.screenTexture->getSprite() : nullptr;
    if (screenSprite) {
        screenSprite->setColor(engine::Color3B{state.fadeLevel, state.fadeLevel, state.fadeLevel});
        state.screenTexture->setProjectionRatio(1.0f);
    }
    const float x = std::clamp(tintStrength, 0.0f, 1.0f);
    GLint previous = 0;
    // Read before any drawing is redirected, because the window's framebuffer is not number 0 on
    // every platform; the bloom is given this one.
    engine::gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    BloomPostProcess* bloom = nullptr;
    if (bloomEnabled == 1 && !state.bloomUnavailable) {
        if (!state.bloom)
            state.bloom = BloomPostProcess::create();
        // The bloom gets the inverse of the render scale: a scale of 0.5 is passed as 2.
        if (state.bloom && state.bloom->resize(state.screenTextureWidth, state.screenTextureHeight,
                                               static_cast<uint32_t>(previous), 1.0f / scale)) {
            bloom = state.bloom;
        } else {
            // No complete float framebuffer on this GL: the world is drawn without bloom for the run.
            state.bloomUnavailable = true;
            delete state.bloom;
            state.bloom = nullptr;
            engine::glLog("bloom: float framebuffers are not available, bloom is off for this run");
        }
    }

    // Without a screen texture there is no sprite to dim, so the fade does not count and the world
    // is drawn directly.
    const bool white = !screenSprite || (state.fadeLevel == 255);
    // The extra full-screen pass is made when something needs it: at scale 1, with no effect and
    // fade level 255, the world is drawn directly.
    const bool throughTexture = state.screenTexture && (scale < 1.0f || state.effectMode != 0 || !white);
    if (throughTexture) {
        engine::GLProgram* program = nullptr;
        if (state.effectMode == 1)
            program = state.lightProgram.program;
        else if (state.effectMode == 2)
            program = state.deathProgram.program;
        // Covers both the plain case and an effect whose program could not be built, which is then
        // drawn as if there were no effect.
        if (!program)
            program = engine::ShaderCache::instance()->findProgram(engine::ShaderPositionTextureColor);
        screenSprite->setShaderProgram(program);
        state.screenTexture->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
        if (state.worldNode)
            state.worldNode->visit();
        state.screenTexture->end();
        // Bound after end(), because begin and end redirect drawing themselves; the screen sprite
        // then lands in the bloom's level.
        if (bloom)
            bloom->bindLevelZero();
        state.screenTexture->visit();
    } else {
        if (bloom)
            bloom->bindLevelZero();
        if (state.worldNode)
            state.worldNode->visit();
    }
    if (bloom) {
        // Cleared through the state cache, so that its record and GL agree when the bloom starts.
        // GL_ONE with GL_ZERO makes drawing replace the target's pixels instead of blending with
        // them.
        engine::glStateEnableVertexAttribs(0);
        engine::glStateBindTexture2D(0);
        engine::glStateUseProgram(0);
        engine::glStateBlendFunc(GL_ONE, GL_ZERO);
        bloom->apply(static_cast<uint32_t>(previous), x, bloomAmount, brightness, contrast, bloomExponent,
                     maxColor);
    }
    // The layer's own children are drawn last, so tint, fade and bloom do not touch them.
    Layer::visit();
}
