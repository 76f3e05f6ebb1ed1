#include "editor/screen/EditingScreens.h"

#include "editor/core/EditorTouchLayer.h"
#include "editor/screen/EditorScreenLayer.h"

void installEditingScreen() {
    EditorLayer::factory = [](EditorController* controller) -> EditorLayer* {
        return EditorScreenLayer::create(controller);
    };
    EditorTouchLayer::refreshHelpButton = [](engine::Node* editorLayer) {
        if (auto* screen = dynamic_cast<EditorScreenLayer*>(editorLayer)) {
            screen->refreshHelpButton();
        }
    };
}
