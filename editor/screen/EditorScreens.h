#pragma once

// Makes the loading scene's editor target build the editor scene, and names that scene's kind (2);
// the slot popups work on the editor's storage.
void installEditorScreens();
