#pragma once

// Makes the editor scene's new-level wizard the real one (the editor menu's library calls it).
void installEditorWizard();
