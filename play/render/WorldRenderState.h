#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "play/render/RenderContainers.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GLProgram;
class Node;
class ParallaxNode;
class RenderTexture;
class Texture2D;
} // namespace engine

class BloomPostProcess;

// What the camera record of the world gives the render layer each frame.
struct WorldCamera {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f; // degrees
};

// How a loaded spritesheet is drawn: its blend pair and depth, whether it goes when its time-of-day
// set is replaced, and its property-list path (empty for start-up sheets).
struct SheetRecord {
    int32_t blendSource = 0;
    int32_t blendDestination = 0;
    int32_t z = 0;
    bool unloadWithSet = false;
    std::string plistPath;
};

// A program of the render state with the uniform locations it keeps.
struct EffectProgram {
    engine::GLProgram* program = nullptr;
    int32_t interpolation = -1;
    int32_t colour = -1; // "u_colorMult" of the death program, "u_colorAdd" of the light program
};

// The process-wide companion of the world render layer: the loaded sheets with their blend pairs
// and depths, the effect state, the screen texture the world is drawn through, the world and
// parallax nodes that carry the camera, the four game programs and the bloom.
class WorldRenderState {
public:
    WorldRenderState();
    ~WorldRenderState();
    WorldRenderState(const WorldRenderState&) = delete;
    WorldRenderState& operator=(const WorldRenderState&) = delete;

    // The sheet record of a texture in a world layer: the start-up and avatar sheets first, then
    // the time-of-day sheets of the layer; null without one.
    const SheetRecord* sheetFor(engine::Texture2D* texture, int32_t layerId) const;
    // Time-of-day sheets counted for the world layer (0 for a layer without a count).
    int32_t sheetCount(int32_t layerId) const;

    // Drops the four programs (the shader cache keeps its own references).
    void releaseGameShaders();
    // (Re)creates the screen texture when the pixel size or the GL context changed, and places it
    // over the design area.
    void ensureScreenTexture();
    // Rebuilds the programs when the GL context changed since they were built.
    void reloadShadersIfNeeded();

    std::pmr::unsynchronized_pool_resource pool;
    world_render::Map<engine::Texture2D*, SheetRecord> globalSheets{&pool};
    world_render::Map<int32_t, world_render::Map<engine::Texture2D*, SheetRecord>> layerSheets{&pool};
    world_render::Map<int32_t, int32_t> layerSheetCounts{&pool};
    std::vector<engine::Texture2D*> avatarTextures;
    TimeOfDay timeOfDay = TimeOfDay::None;
    int32_t effectMode = 0; // 0 none, 1 light tint, 2 death
    int32_t tintPreset = 0;
    // The camera as last followed (a copy: the record it came from may go before the layer does).
    std::optional<WorldCamera> cameraRecord;
    uint8_t fadeLevel = 255;
    engine::ParallaxNode* parallaxNode = nullptr;   // child of worldNode
    engine::RenderTexture* screenTexture = nullptr; // retained
    engine::Node* worldNode = nullptr;              // retained
    int32_t screenTextureWidth = 0;
    int32_t screenTextureHeight = 0;
    int32_t screenTextureGeneration = 0;
    int32_t shaderGeneration = 0;
    EffectProgram deathProgram;
    EffectProgram lightProgram;
    engine::GLProgram* colorizeProgram = nullptr;
    engine::GLProgram* hdrProgram = nullptr;
    BloomPostProcess* bloom = nullptr; // owned; made on the first frame drawn with bloom
    // Bloom found unusable on this GL (no complete float framebuffer): off for the run.
    bool bloomUnavailable = false;
};

// The render state, or null.
extern WorldRenderState* g_worldRenderState;
// Set once the avatar sheets are loaded; cleared with a new render state or the render layer.
extern bool g_avatarSheetsLoaded;
// The GL context generation; the render state rebuilds its programs and screen texture whenever
// it changes. Stays 0 while no lost context is ever recreated.
extern int32_t g_glContextGeneration;
// Which of the two render-scale factors the layer reads: 0 the play factor, anything else the
// menus' (a loading scene shows a level behind its menu).
extern uint8_t menuBackdropMode;
// The world's two render-scale factors (play, menus), each at most 1.
extern float g_worldRenderScales[2];
// The chosen avatar's definition node; null picks the first avatar of "avatars.xml".
extern XmlNode* g_avatarDefinition;
// The render scale the layer uses now.
float worldRenderScale();

// Start-up sheets: a new render state, then the obstacle, laser-beam, item, avatar, eye, particle,
// menu and editor sheets.
void loadGlobalSpritesheets();
// The chosen avatar's sheets, once per render state; extraSheets != 0 adds the fourth and fifth.
void loadAvatarSpritesheets(int32_t extraSheets);
// Switches the time-of-day sheet set; nothing when timeOfDay is the loaded one.
void loadTimeOfDayGraphics(TimeOfDay timeOfDay);
// Builds or rebuilds the four game programs.
void loadGameShaders();
// Destroys the render state (its sheets' records), if any.
void destroyWorldRenderState();
