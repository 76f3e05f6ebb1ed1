/*
 * Hooks the publish flow into the editor menu by setting the factory that makes its layer.
 */
#include "editor/publish/EditorPublish.h"

#include "editor/menus/EditorMenuLayer.h"
#include "editor/publish/EditorPublishLayer.h"

void installEditorPublish() {
    EditorMenuLayer::makePublish = [](EditorController* controller) -> engine::Node* {
        return EditorPublishLayer::create(controller);
    };
}
