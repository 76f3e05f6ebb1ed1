#include "editor/model/EditorScreens.h"

#include "editor/model/EditorScene.h"
#include "editor/model/EditorStorage.h"
#include "play/screens/SceneMakers.h"
#include "services/bytes/ByteBuffer.h"

#include <utility>

void installEditorScreens() {
    SceneMakers::editor = [](World* world) -> engine::Scene* { return EditorScene::create(world); };
    auto previous = std::move(SceneMakers::kindOfScene);
    SceneMakers::kindOfScene =
        [previous = std::move(previous)](const engine::Scene* scene) -> std::optional<SceneKind> {
        if (dynamic_cast<const EditorScene*>(scene)) {
            return SceneKind::Editor;
        }
        return previous ? previous(scene) : std::nullopt;
    };
    // A downloaded level the player takes into the editor gets a slot of its own.
    SceneMakers::importDownloadedLevel = [](const OnlineLevel& level, const unsigned char* bytes,
                                            uint32_t length) {
        importDownloadedLevel(level, ByteBuffer(bytes, length));
    };
    installEditorLevelReader();
}
