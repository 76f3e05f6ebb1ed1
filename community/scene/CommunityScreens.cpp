/*
 * Plugs the community into the rest of the program by filling static factory hooks with small
 * functions. The scene loader and the editor menus call these hooks, which keeps them independent
 * of the community classes.
 */
#include "community/scene/CommunityScreens.h"

#include "community/hub/CommunityEditorLoadLayer.h"
#include "community/scene/CommunityScene.h"
#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/menus/EditorMenuLayer.h"
#include "play/screens/SceneMakers.h"

void installCommunityScreens() {
    SceneMakers::community = [](World* world, int32_t page, int32_t errorKind) -> engine::Scene* {
        return CommunityScene::create(world, page, errorKind);
    };
    // The capture copies the earlier function before the assignment replaces it, so the kinds form
    // a chain. With no earlier function, an unknown scene gives an empty optional.
    SceneMakers::kindOfScene =
        [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const CommunityScene*>(scene)) {
            return SceneKind::Community;
        }
        return previous ? previous(scene) : std::nullopt;
    };
    // The editor's menus open the community's level lists.
    EditorMenuLayer::makeLevelList = [](int32_t kind, int32_t returnTag) -> engine::Node* {
        return CommunityEditorLoadLayer::create(kind, returnTag);
    };
    EditorHelpMenuLayer::levelListFactory = [](int32_t kind, int32_t returnTag) -> engine::Node* {
        return CommunityEditorLoadLayer::create(kind, returnTag);
    };
}
