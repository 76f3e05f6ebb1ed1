/*
 * Sets the factory through which the editor gets its wizard, passing the four arguments on to
 * LevelWizardLayer unchanged.
 */
#include "editor/menus/EditorWizardInstall.h"

#include "editor/menus/LevelWizardLayer.h"

void installEditorWizard() {
    EditorWizardLayer::factory = [](EditorController* controller, int32_t firstStep, int32_t mode,
                                    int32_t steps) -> EditorWizardLayer* {
        return LevelWizardLayer::create(controller, firstStep, mode, steps);
    };
}
