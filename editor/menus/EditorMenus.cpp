#include "editor/menus/EditorMenus.h"

#include "editor/core/EditorStandIns.h"
#include "editor/menus/EditorMenuLayer.h"

void installEditorMenus() {
    EditorLayer::makeMenu = [](EditorController* controller) -> engine::Layer* {
        return EditorMenuLayer::create(controller);
    };
    // The new-level wizard and the help menu install here (EditorMenuLayer::makeWizard,
    // EditorMenuLayer::makeHelpMenu).
}
