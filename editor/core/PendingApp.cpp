// Link-only stand-in until the editor's scene and controller arrive: the program installs the editor's
// screens at start-up, and this leaves the loading scene's editor target as the stand-in made it.
#include "editor/core/EditorScreens.h"

void installEditorScreens() {}
