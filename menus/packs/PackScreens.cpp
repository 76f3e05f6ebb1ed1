/*
 * Hooks the two pack screens into the loading scene's makers and adds them to the lookup from
 * scene to kind.
 */
#include "menus/packs/PackScreens.h"

#include "menus/packs/LevelPackScene.h"
#include "menus/packs/LevelSelectScene.h"
#include "play/screens/SceneMakers.h"

void installPackScreens() {
    SceneMakers::levelPacks = [](World* world, int32_t index, const GameSetup& setup) -> engine::Scene* {
        return LevelPackScene::create(world, index, setup);
    };
    SceneMakers::levelSelect = [](World* world, int32_t index, TimeOfDay timeOfDay,
                                  const GameSetup& setup) -> engine::Scene* {
        return LevelSelectScene::create(world, index, timeOfDay, setup);
    };
    // The capture copies the earlier lookup before the assignment replaces it, so the new one can
    // pass unknown scenes on.
    SceneMakers::kindOfScene =
        [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const LevelPackScene*>(scene)) {
            return SceneKind::LevelPacks;
        }
        if (dynamic_cast<const LevelSelectScene*>(scene)) {
            return SceneKind::LevelSelect;
        }
        // A null scene fails both casts and also gets here.
        return previous ? previous(scene) : std::nullopt;
    };
}
