/*
 * Hooks the editor into SceneMakers: its scenes are made by EditorScene::create and reported as
 * kind 2, while other scenes go to the handler installed before.
 */
#include "editor/core/EditorScreens.h"

#include "editor/core/EditorScene.h"
#include "play/screens/SceneMakers.h"

#include <utility>

void installEditorScreens() {
    SceneMakers::editor = [](World* world) -> engine::Scene* { return EditorScene::create(world); };
    // Moved out first, so the new lambda owns the earlier handler and can fall back on it.
    auto previous = std::move(SceneMakers::kindOfScene);
    SceneMakers::kindOfScene = [previous = std::move(previous)](const engine::Scene* scene) -> int32_t {
        if (dynamic_cast<const EditorScene*>(scene)) {
            return 2;
        }
        return previous ? previous(scene) : -1;
    };
}
