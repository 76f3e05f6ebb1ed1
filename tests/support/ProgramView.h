#pragma once

// The running program as a program test ("road") may see it: read-only.
//
// A road reaches the program only through the functions of this header. Each hands out a const
// pointer or reference (null while that part of the program does not run), so a road that writes
// the program's state or calls one of its actions does not compile. A road includes this header
// (tests/app/gpu/RunningScreens.h and the road fixtures include it already) and reads, e.g.:
//     const World* world = programview::world();          // the world that plays, or null
//     const EditorController* editing = programview::editor();
//     const engine::Scene* shown = programview::scene();  // the running scene
//     programview::config().keyCodeForAction(1, scancode);
// A node's place on screen is read with programview::toWorld / boundingBox / nodeToWorld.
// scripts/check-program-tests refuses what a const view cannot stop: reaching a singleton past these
// functions, const_cast, mutable, file writes and setenv during a run, pointers to members, ...
#include "editor/model/EditorController.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/tools/EditorPicking.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/core/runtime/EGLView.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "online/content/OnlineContent.h"
#include "play/render/WorldRenderState.h"
#include "services/config/DesktopConfig.h"
#include "services/data/DataFileCheck.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"

#include <cstdint>
#include <vector>

namespace programview {

// The world that plays (a game scene's, or the editor's level), or null.
inline const World* world() {
    return World::instance();
}

// The level editor's controller, or null when no editor runs.
inline const EditorController* editor() {
    return EditorController::instance;
}

// The running scene, and the one a transition is bringing in (null when none).
inline const engine::Scene* scene() {
    return engine::Director::instance()->getRunningScene();
}
inline const engine::Scene* nextScene() {
    return engine::Director::instance()->getNextScene();
}

// The window: its design size, frame size and drawing area.
inline const engine::EGLView* glView() {
    return engine::EGLView::instance();
}

// The desktop configuration (the players' keys).
inline const DesktopConfig& config() {
    return *DesktopConfig::instance();
}

// The community's session: the level played or opened, its bytes.
inline const OnlineContent& online() {
    return OnlineContent::instance();
}

inline const engine::ShaderCache& shaders() {
    return *engine::ShaderCache::instance();
}

// The window's display settings (full screen or not), or null.
inline const engine::DisplaySettings* displaySettings() {
    return engine::engineHooks().displaySettings;
}

// The director: the window's size in points.
inline const engine::Director& director() {
    return *engine::Director::instance();
}

// The game's data: the volumes, the sound settings.
inline const GameData& gameData() {
    return *GameData::instance();
}

// The language shown, whether bloom is drawn, whether the save was found damaged at the start.
inline int32_t language() {
    return currentLanguage;
}
inline bool bloomDrawn() {
    return bloomEnabled != 0;
}
inline bool saveFoundDamaged() {
    return saveCorrupted;
}

// The steps of the program's start, as timed.
inline const std::vector<StartupStep>& startSteps() {
    return startupSteps();
}

// What the world's drawing shares between its layers (the fade of the level), or null.
inline const WorldRenderState* worldRenderState() {
    return g_worldRenderState;
}

// The engine keeps a node's transform in a cache that its readers fill in, so its readers are not
// const; reading a transform changes nothing the program shows or decides by.
inline engine::Point toWorld(const engine::Node& node, const engine::Point& point) {
    return const_cast<engine::Node&>(node).convertToWorldSpace(point);
}
inline engine::AffineTransform nodeToWorld(const engine::Node& node) {
    return const_cast<engine::Node&>(node).getNodeToWorldTransform();
}
inline engine::Rect boundingBox(const engine::Node& node) {
    return const_cast<engine::Node&>(node).getBoundingBox();
}

// Readers that the program declares without const; each only reads.
inline const Player* player(const World& world, int32_t index) {
    return const_cast<World&>(world).playerByIndex(index);
}
inline const EditorPicking& picking(const EditorController& editing) {
    return const_cast<EditorController&>(editing).picking();
}
inline const PropertyPanelScroll& scroll(const ObjectPropertyLayer& panel) {
    return const_cast<ObjectPropertyLayer&>(panel).scroll();
}
inline const std::vector<q::GameObject*>& hidden(const q::ObjectGroup& group) {
    return const_cast<q::ObjectGroup&>(group).hidden();
}

} // namespace programview
