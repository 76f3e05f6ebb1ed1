#include "editor/screen/EditingScreens.h"

#include "editor/screen/EditorScreenLayer.h"

void installEditingScreen() {
    EditorLayer::factory = [](EditorController* controller) -> EditorLayer* {
        return EditorScreenLayer::create(controller);
    };
}
