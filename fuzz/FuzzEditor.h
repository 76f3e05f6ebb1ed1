#pragma once

// The level editor in a fuzzing process: the scene of FuzzScene (GL as the no-op table, with its
// framebuffer entries taken as present so that the editor's icons and thumbnails go through their
// drawing code), the user folder of FuzzTempFolder, the sample data's definitions, texts, sheets and
// layouts, and the editor's screens, menus and object groups installed as the program installs them. The
// editor opens on level bytes as the loading scene hands them over and runs frames of the engine's
// own clock.
#include "FuzzGameData.h"
#include "FuzzScene.h"
#include "FuzzTempFolder.h"

#include "editor/groups/EditorFavorites.h"
#include "editor/menus/EditorMenus.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/EditorSettings.h"
#include "editor/screen/EditingScreens.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/EditorScreens.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/textures/Image.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/GameRegistration.h"
#include "menus/pause/PauseScreens.h"
#include "menus/result/ResultScreens.h"
#include "online/content/OnlineContent.h"
#include "platform/MessageBox.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/GameHudLayer.h"
#include "play/screens/SceneMakers.h"
#include "play/screens/WorldKeeper.h"
#include "services/bytes/ByteBuffer.h"
#include "services/config/DesktopConfig.h"
#include "services/gamedata/GameData.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "services/util/LayoutLoading.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fuzz_editor {

constexpr float kFrame = 1.0f / 60.0f;

// Once per process, before anything else.
inline void start() {
    FuzzTempFolder::userData();
    // A box the program would show is its answer, not one to wait on.
    platform::setMessageBoxRecorder([](const char*, const char*) {});
    FuzzScene::start();
    engine::setGLHasFramebuffers(true);
    // Textures and framebuffers get names of their own, as a driver gives them: a render texture
    // refuses the name 0.
    auto names = [](GLsizei count, GLuint* out) {
        static GLuint next = 1;
        for (GLsizei i = 0; i < count; ++i)
            out[i] = next++;
    };
    engine::gl.genTextures = names;
    engine::gl.genFramebuffers = names;
    engine::gl.genRenderbuffers = names;
    // The definitions, shape lists and classes as the launch and the splash's preload load them.
    loadSampleDefinitions();
#ifdef QUILLOW_SAMPLE_DATA
    std::ifstream lang(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(lang)), std::istreambuf_iterator<char>());
    loadLocalizations(text.data(), text.size());
#endif
    engine::engineHooks().localizedText = [](const std::string& key) { return localizedText(key); };
    engine::engineHooks().loadLayoutFile = [](const std::string& name, engine::Object* owner) {
        return loadLayoutFile(name, owner);
    };
    loadGlobalSpritesheets();
    engine::SpriteFrameCache::instance()->addFramesFromFile("UI Assets/UI-Assets.plist");
    *DesktopConfig::instance() = DesktopConfig();
    installPauseScreens();
    installResultScreens();
    installEditorScreens();
    installEditingScreen();
    installEditorMenus();
    installEditorGroups();
    installEditorLevelReader();
    bloomEnabled = 0;
    resolutionKind = 3;
    // The thumbnail is a small grey picture: taking one is the screen's business, not the file's.
    thumbnailCapture() = [](engine::Node*, bool, bool) {
        static const std::vector<unsigned char> pixels(8 * 8 * 4, 128);
        auto* image = new engine::Image();
        image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), 8, 8, 8, false);
        return image;
    };
}

inline void frames(int count) {
    for (int i = 0; i < count; ++i)
        FuzzScene::frame(kFrame);
}

// A level of the editor's own making: the borders at 0 and 120, a start, middle and end checkpoint
// and the end point.
inline ByteBuffer plainLevel() {
    NullWorldRenderer renderer;
    World writer(nullptr, &renderer, new LevelInfo());
    auto add = [&](q::GameObject* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        writer.addObject(object, true, true);
        return object;
    };
    add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    const float places[3] = {10.0f, 50.0f, 100.0f};
    const q::Checkpoint::Role roles[3] = {q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End};
    for (int i = 0; i < 3; ++i) {
        auto* made = static_cast<q::Checkpoint*>(add(new q::Checkpoint(World::instance()), places[i], 2.0f));
        made->role = roles[i];
        made->spawnX = places[i];
        made->spawnY = 1.25f;
    }
    add(new q::EndPoint(World::instance()), 100.0f, 5.0f);
    add(new q::LevelBorderMarker(World::instance()), 120.0f, 5.0f);
    ByteBuffer bytes;
    LevelFile::save(writer, writer.m_levelObjects, bytes, false);
    return bytes;
}

// The editor scene opened on `level` as the loading scene opens it for slot `slot` (0: a level
// without a slot), retained and one frame in; null when it does not open.
inline EditorScene* open(ByteBuffer level, int32_t slot, World*& world) {
    OnlineLevel& record = OnlineContent::instance().currentLevel();
    record = OnlineLevel();
    record.mappedDeviceLevelId = slot;
    record.levelId = -1;
    record.levelName = "MY LEVEL";
    loadTimeOfDayGraphics(timeOfDayFrom(0));
    WorldRenderLayer* layer = WorldRenderLayer::create();
    auto owned = std::make_unique<World>(nullptr, layer, new LevelInfo());
    world = owned.get();
    auto* scene = dynamic_cast<EditorScene*>(
        SceneMakers::editor ? SceneMakers::editor(world, EditorOpening{record, std::move(level)}) : nullptr);
    if (!scene)
        return nullptr;
    scene->retain();
    WorldKeeper::giveWorld(scene, std::move(owned));
    engine::Director::instance()->replaceScene(scene);
    frames(1);
    return scene;
}

// Leaves the editor for an empty scene, lets it go with its world and forgets what the run left in
// the process: the index, the handed-over level, the settings read.
inline void close(EditorScene* scene) {
    engine::Director::instance()->replaceScene(engine::Scene::create());
    frames(2);
    if (scene)
        scene->release();
    engine::PoolManager::purge();
    OnlineContent::instance().currentLevel().clear();
    EditorLevelIndex::instance().forget();
    resetEditorSettingsDocument();
}

// Whether the level bytes load into a world of their own.
inline bool levelLoads(const ByteBuffer& bytes) {
    World* const current = World::instance();
    bool loads = false;
    {
        NullWorldRenderer renderer;
        World scratch(nullptr, &renderer, new LevelInfo());
        ByteBuffer copy(bytes.data(), bytes.size());
        loads = scratch.m_level->load(copy, false) == 0;
    }
    if (current)
        current->makeCurrent();
    return loads;
}

} // namespace fuzz_editor
