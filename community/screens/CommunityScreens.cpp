/*
 * Registers the maker of the community scene and its kind number 10 with the shared scene hooks;
 * other scenes go to the function installed before, or give -1 if there was none.
 */
#include "community/screens/CommunityScreens.h"

#include "community/screens/CommunityScene.h"
#include "play/screens/SceneMakers.h"

void installCommunityScreens() {
    SceneMakers::community = [](int32_t page, int32_t errorKind) -> engine::Scene* {
        return CommunityScene::create(page, errorKind);
    };
    SceneMakers::kindOfScene = [previous = SceneMakers::kindOfScene](const engine::Scene* scene) -> int32_t {
        if (dynamic_cast<const CommunityScene*>(scene)) {
            return 10;
        }
        return previous ? previous(scene) : -1;
    };
}
