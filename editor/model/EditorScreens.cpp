#include "editor/model/EditorScreens.h"

#include "editor/model/EditorScene.h"
#include "editor/model/EditorStorage.h"
#include "play/screens/LoadingScene.h"
#include "play/screens/SceneMakers.h"
#include "services/bytes/ByteBuffer.h"

#include <utility>

void installEditorScreens() {
    SceneMakers::editor = [](World* world) -> engine::Scene* { return EditorScene::create(world); };
    auto previous = std::move(SceneMakers::kindOfScene);
    SceneMakers::kindOfScene = [previous = std::move(previous)](const engine::Scene* scene) -> int32_t {
        if (dynamic_cast<const EditorScene*>(scene)) {
            return 2;
        }
        return previous ? previous(scene) : -1;
    };
    // A downloaded level the player takes into the editor gets a slot of its own.
    LoadingScene::importDownloadedLevel = [](const OnlineLevel& level, const unsigned char* bytes,
                                             uint32_t length) {
        importDownloadedLevel(level, ByteBuffer(bytes, length));
    };
    installEditorLevelReader();
}
