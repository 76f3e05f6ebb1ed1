/*
 * Connects the editor's creation hooks to the concrete screen, panels and strip, so that code
 * which only knows the hooks gets these classes from the moment this has run.
 */
#include "editor/screen/EditingScreens.h"

#include "editor/screen/EditorCheckpointsStrip.h"
#include "editor/screen/EditorIconVisibilityLayer.h"
#include "editor/screen/EditorLayersMenuLayer.h"
#include "editor/screen/EditorScreenLayer.h"
#include "editor/tools/EditorTouchLayer.h"

void installEditingScreen() {
    EditorLayer::factory = [](EditorController* controller) -> EditorLayer* {
        return EditorScreenLayer::create(controller);
    };
    EditorScreenLayer::makeLayersPanel = [](EditorController* controller) -> engine::Node* {
        return EditorLayersMenuLayer::create(controller);
    };
    EditorScreenLayer::makeIconPanel = [](EditorController* controller) -> engine::Node* {
        return EditorIconVisibilityLayer::create(controller);
    };
    installCheckpointsStrip();
    EditorTouchLayer::refreshHelpButton = [](engine::Node* editorLayer) {
        // The hook receives a plain node; null or another kind of layer is ignored.
        if (auto* screen = dynamic_cast<EditorScreenLayer*>(editorLayer)) {
            screen->refreshHelpButton();
        }
    };
}
