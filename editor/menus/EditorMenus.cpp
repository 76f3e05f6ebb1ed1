/*
 * Fills the editor's factory hooks with functions that build the menu, the wizard, the help menu
 * and the level lists. The hooks are statics, so one call serves the whole program and a later
 * assignment replaces an earlier one.
 */
#include "editor/menus/EditorMenus.h"

#include "editor/menus/EditorHelpMenuLayer.h"
#include "editor/menus/EditorMenuLayer.h"
#include "editor/menus/EditorMenuStandIns.h"
#include "editor/menus/EditorWizardInstall.h"
#include "editor/model/EditorStandIns.h"

void installEditorMenus() {
    EditorLayer::makeMenu = [](EditorController* controller) -> engine::Layer* {
        return EditorMenuLayer::create(controller);
    };
    installEditorWizard();
    EditorMenuLayer::makeHelpMenu = [](EditorController*) -> engine::Node* {
        return EditorHelpMenuLayer::create();
    };
    EditorHelpMenuLayer::levelListFactory = [](int32_t kind, int32_t returnTag) -> engine::Node* {
        return EditorLevelListStandIn::create(kind, returnTag);
    };
}
