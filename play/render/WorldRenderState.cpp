/*
 * Holds the globals of world rendering and the lookups into the loaded sheets. A texture is looked
 * for among the sheets shared by the layers first, then in the given layer, and teardown clears
 * the global pointer so that other code can test it for null.
 */
#include "play/render/WorldRenderState.h"

#include "engine/core/base/Object.h"
#include "engine/core/gl/GLProgram.h"
#include "play/render/BloomPostProcess.h"

WorldRenderState* g_worldRenderState = nullptr;
bool g_avatarSheetsLoaded = false;
int32_t g_glContextGeneration = 0;
uint8_t menuBackdropMode = 0;
float g_worldRenderScales[2] = {1.0f, 1.0f};

float worldRenderScale() {
    // Any nonzero mode reads index 1, so a mode of 2 or more cannot index past the two factors.
    return g_worldRenderScales[menuBackdropMode != 0 ? 1 : 0];
}

WorldRenderState::WorldRenderState() = default;

WorldRenderState::~WorldRenderState() {
    delete bloom;
}

const SheetRecord* WorldRenderState::sheetFor(engine::Texture2D* texture, int32_t layerId) const {
    auto global = globalSheets.find(texture);
    if (global != globalSheets.end())
        return &global->second;
    auto layer = layerSheets.find(layerId);
    if (layer == layerSheets.end())
        return nullptr;
    auto sheet = layer->second.find(texture);
    return sheet == layer->second.end() ? nullptr : &sheet->second;
}

int32_t WorldRenderState::sheetCount(int32_t layerId) const {
    auto count = layerSheetCounts.find(layerId);
    return count == layerSheetCounts.end() ? 0 : count->second;
}

void WorldRenderState::releaseGameShaders() {
    engine::releaseSlot(deathProgram.program);
    engine::releaseSlot(lightProgram.program);
    engine::releaseSlot(colorizeProgram);
    engine::releaseSlot(hdrProgram);
}

void destroyWorldRenderState() {
    // Deleting null does nothing, so this may be called again.
    delete g_worldRenderState;
    g_worldRenderState = nullptr;
}
