// The spritesheets the world draws from: the start-up sheets every world needs, the chosen avatar's
// sheets and the sheet set of the time of day, each recorded with the blend pair and depth its
// batches get.

#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/objects/items/ItemDefinitions.h"
#include "play/render/WorldRenderState.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/user/DeviceProfile.h"
#include "services/util/GameFiles.h"
#include "services/util/GameTables.h"

#include <algorithm>
#include <string>
#include <vector>

// Fills the render state's sheet tables from the game's XML documents. loadSheet turns a plist
// path into cached frames and a texture, and that texture is the key under which the blend pair
// and depth are recorded. loadGlobalSpritesheets has to come first: it replaces the render state,
// and the avatar and time-of-day loaders return at once when there is none. Avatar sheets share
// globalSheets with the start-up sheets, while the time of day has layerSheets to itself, so
// changing it leaves the global records alone. While this pointer is null, the first avatar in the
// avatars document is used.
XmlNode* g_avatarDefinition = nullptr;

namespace {

// Adds the sheet's frames to the frame cache and loads its texture; null when the texture cannot
// be read (the caches have said why), and the sheet is then not recorded.
engine::Texture2D* loadSheet(const std::string& plistPath) {
    // The frames go in before the texture is looked up, so a null result doesn't mean that the
    // frame cache was left untouched.
    engine::SpriteFrameCache::instance()->addFramesFromFile(plistPath);
    const std::string textureName = plistTextureFileName(plistPath);
    if (textureName.empty())
        return nullptr;
    return engine::TextureCache::instance()->loadTexture(textureName);
}

// Takes loadSheet's result unchecked: a null texture adds nothing, and a texture recorded before
// gets the new record in place of the old one.
void record(world_render::Map<engine::Texture2D*, SheetRecord>& sheets, engine::Texture2D* texture,
            SheetRecord sheet) {
    if (texture)
        sheets.insert_or_assign(texture, std::move(sheet));
}

// Source factor one suits textures whose colours are already multiplied by their alpha. A caller
// that will later remove the sheet's frames has to pass the plist path, as the avatar loader does.
SheetRecord premultiplied(int32_t z, std::string plistPath = {}) {
    return SheetRecord{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, z, true, std::move(plistPath)};
}

// Takes the blend mode and depth from the sheet's own element, with 0 for either attribute when it
// is missing.
SheetRecord blended(const XmlNode* sheet, bool unloadWithSet, std::string plistPath = {}) {
    const BlendFunc blend = blendFuncForMode(xmlIntAttribute(sheet, "blendmode", 0));
    return SheetRecord{static_cast<int32_t>(blend.source), static_cast<int32_t>(blend.destination),
                       xmlIntAttribute(sheet, "z", 0), unloadWithSet, std::move(plistPath)};
}

// Turns a missing attribute into an empty string, because building a std::string from a null
// pointer is undefined.
std::string text(const XmlNode* node, const char* name) {
    const char* value = xmlTextAttribute(node, name);
    return value ? value : "";
}

// The item definitions name their sheet without its extension.
std::string sheetPath(const std::string& name) {
    // The length test comes first because size() - 6 would wrap around for a shorter name and
    // compare would throw. "items" becomes "items.plist", while "items.plist" is returned as it
    // is.
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, ".plist") == 0)
        return name;
    return name + ".plist";
}

void setAnisotropy(engine::Texture2D* texture, int32_t level) {
    if (!texture ||
        !engine::Configuration::instance()->checkForGLExtension("GL_EXT_texture_filter_anisotropic"))
        return;
    // texParameteri acts on the bound texture, so this one is bound first, through the state cache
    // to keep the cache's idea of the binding true. It stays bound afterwards.
    engine::glStateBindTexture2D(texture->getName());
    engine::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
}

const XmlNode* avatarDefinition() {
    if (g_avatarDefinition)
        return g_avatarDefinition;
    return firstChildElement(rootElement(&avatarsDocument), "avatar");
}

} // namespace

void loadGlobalSpritesheets() {
    destroyWorldRenderState();
    // Cleared before the avatar loader is called below, which would otherwise return without
    // loading anything into the new state.
    g_avatarSheetsLoaded = false;
    g_worldRenderState = new WorldRenderState();
    WorldRenderState& state = *g_worldRenderState;

    const XmlNode* obstacles = rootElement(&obstaclesDocument);
    const std::string obstacleFolder = text(obstacles, "folder");
    for (const XmlNode* sheet = firstChildElement(firstChildElement(obstacles, "spritesheets")); sheet;
         sheet = nextSiblingElement(sheet)) {
        const std::string path = obstacleFolder + "/" + text(sheet, "name");
        record(state.globalSheets, loadSheet(path), blended(sheet, true));
    }
    // Only frames are added here; no texture is recorded, so this sheet gets no blend pair or
    // depth in globalSheets.
    engine::SpriteFrameCache::instance()->addFramesFromFile("obstacles/lazer-beam.plist");
    if (!q::g_itemGfxDef.empty())
        record(state.globalSheets, loadSheet(sheetPath(q::g_itemGfxDef)), premultiplied(q::g_itemZOrder));
    loadAvatarSpritesheets(0);
    const XmlNode* eyes = rootElement(&eyesDocument);
    if (const char* name = xmlTextAttribute(eyes, "spritesheet"))
        record(state.globalSheets, loadSheet(name), premultiplied(xmlIntAttribute(eyes, "z", 0)));
    const XmlNode* particles = rootElement(&particleEffectsDocument);
    if (xmlTextAttribute(particles, "spritesheet"))
        record(state.globalSheets,
               loadSheet(text(particles, "folder") + "/" + text(particles, "spritesheet")),
               premultiplied(xmlIntAttribute(particles, "z", 0)));
    const bool anisotropic = DeviceProfile::instance().anisotropicFiltering;
    // The two UI sheets and the editor sheet are loaded into the caches but not recorded, as they
    // have no world depth.
    engine::Texture2D* menuBox = loadSheet("UI Assets/menu-box.plist");
    if (anisotropic)
        setAnisotropy(menuBox, 4);
    engine::Texture2D* assets = loadSheet("UI Assets/UI-Assets.plist");
    // Level 1 is plain isotropic filtering, unlike the 4 given to the menu box.
    if (anisotropic)
        setAnisotropy(assets, 1);
    loadSheet("editor/usercontent.plist");
}

// Replaces the avatar's sheets, at most once until g_avatarSheetsLoaded is cleared. Sheets 4 and 5
// are read only when extraSheets is not zero, so the start-up call with 0 loads three at most.
void loadAvatarSpritesheets(int32_t extraSheets) {
    if (g_avatarSheetsLoaded || !g_worldRenderState)
        return;
    // Set before the work is done, so a missing avatar definition or an unreadable texture is not
    // tried again on the next call.
    g_avatarSheetsLoaded = true;
    WorldRenderState& state = *g_worldRenderState;
    for (engine::Texture2D* texture : state.avatarTextures) {
        // The record holds the only plist path kept for the texture, so the frames are removed
        // before the record is erased, and the texture goes last.
        auto found = state.globalSheets.find(texture);
        if (found != state.globalSheets.end()) {
            engine::SpriteFrameCache::instance()->removeFramesFromFile(found->second.plistPath);
            state.globalSheets.erase(found);
        }
        engine::TextureCache::instance()->removeTexture(texture);
    }
    state.avatarTextures.clear();
    const XmlNode* avatar = avatarDefinition();
    if (!avatar)
        return;
    struct Sheet {
        const char* sheet;
        const char* depth;
        bool extra;
    };
    // The extra sheets have no depth attribute of their own and share z3 with the third sheet.
    const Sheet sheets[] = {{"spritesheet", "z", false},
                            {"spritesheet2", "z2", false},
                            {"spritesheet3", "z3", false},
                            {"spritesheet4", "z3", true},
                            {"spritesheet5", "z3", true}};
    for (const Sheet& each : sheets) {
        const char* path = xmlTextAttribute(avatar, each.sheet);
        if (!path || (each.extra && extraSheets == 0))
            continue;
        engine::Texture2D* texture = loadSheet(path);
        if (!texture)
            continue;
        state.globalSheets.insert_or_assign(texture,
                                            premultiplied(xmlIntAttribute(avatar, each.depth, 0), path));
        state.avatarTextures.push_back(texture);
    }
}

// Swaps the layer sheets for those of another time of day; asking for the current one does
// nothing. The old set is unloaded before the new one is read, and the new time is stored first,
// so a failed load is not repeated for the same value.
void loadTimeOfDayGraphics(TimeOfDay timeOfDay) {
    if (!g_worldRenderState || timeOfDay == g_worldRenderState->timeOfDay)
        return;
    WorldRenderState& state = *g_worldRenderState;
    state.timeOfDay = timeOfDay;

    std::vector<engine::Texture2D*> textures;
    std::vector<std::string> paths;
    for (auto& [layer, sheets] : state.layerSheets) {
        for (auto& [texture, sheet] : sheets) {
            // Sheets with a folder of their own keep their texture and frames in the caches across
            // the change; only their records go, when layerSheets is cleared below.
            if (!sheet.unloadWithSet)
                continue;
            // The same texture can be recorded under several layers, so textures and paths are
            // gathered without duplicates and each is removed once.
            if (std::find(textures.begin(), textures.end(), texture) == textures.end())
                textures.push_back(texture);
            if (std::find(paths.begin(), paths.end(), sheet.plistPath) == paths.end())
                paths.push_back(sheet.plistPath);
        }
    }
    for (engine::Texture2D* texture : textures)
        engine::TextureCache::instance()->removeTexture(texture);
    for (const std::string& path : paths)
        engine::SpriteFrameCache::instance()->removeFramesFromFile(path);
    state.layerSheets.clear();
    state.layerSheetCounts.clear();
    // Layer 0 starts at one before any sheet is counted: with two sheets loaded it ends at 3,
    // where another layer would end at 2.
    state.layerSheetCounts[0] = 1;

    const XmlNode* node = firstChildElement(rootElement(&backgroundDocument));
    // The time of day is a position among the root's child elements: number 2 steps twice and
    // lands on the third.
    for (int32_t index = 0; node && index < numberOf(timeOfDay); ++index)
        node = nextSiblingElement(node);
    // A negative number skips the loop and would leave the first element selected, so it is turned
    // away here. By now the old set is already gone.
    if (!node || numberOf(timeOfDay) < 0)
        return; // a damaged definition file: no sheets for this time of day
    const XmlNode* mapping = firstChildElement(node, "poor_device_mapping");
    const std::string mappedName = text(mapping, "name");
    const std::string mappedTo = text(mapping, "map");
    const std::string folder = text(node, "folder");
    const bool poor = isPoorPerformanceDevice();

    for (const XmlNode* layer = firstChildElement(firstChildElement(node, "layers")); layer;
         layer = nextSiblingElement(layer)) {
        const XmlNode* list = firstChildElement(layer, "spritesheets");
        if (!list)
            continue;
        const int32_t layerId = xmlIntAttribute(layer, "id", 0);
        for (const XmlNode* sheet = firstChildElement(list); sheet; sheet = nextSiblingElement(sheet)) {
            // Slow devices go without layer 9 at all times and without layer 8 by day; these
            // sheets are neither loaded nor counted.
            if (poor && (layerId == 9 || (layerId == 8 && timeOfDay == TimeOfDay::Day)))
                continue;
            const std::string ownFolder = text(sheet, "folder");
            // A sheet without its own folder belongs to this time of day: it takes the set's
            // folder and is unloaded with the set.
            const bool unloadWithSet = ownFolder.empty();
            std::string name = text(sheet, "name");
            // The test for an empty mapped name keeps a sheet without a name from matching a
            // mapping that isn't there.
            if (poor && !mappedName.empty() && name == mappedName)
                name = mappedTo;
            const std::string path = (unloadWithSet ? folder : ownFolder) + "/" + name;
            engine::Texture2D* texture = loadSheet(path);
            if (!texture)
                continue;
            // The path is stored after any slow-device mapping, so the next change removes the
            // frames of the file that was really loaded.
            state.layerSheets[layerId].insert_or_assign(texture, blended(sheet, unloadWithSet, path));
            state.layerSheetCounts[layerId] += 1;
        }
    }
}
