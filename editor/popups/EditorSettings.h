#pragma once

#include "engine/core/math/Point.h"

namespace engine {
class Node;
class Sprite;
} // namespace engine

// The player's editor settings ("editor_settings.xml" in the user folder's "data/") and the panel
// metrics derived from them. The values live for the whole process.
inline float sEditorUiScale = 1.5f;      // 0.5 to 3.0
inline float sEditorCloneOffset = 0.25f; // metres, 0 to 1
inline float sEditorPanelWidth = 215.0f; // points
inline float sEditorControlScale = 1.0f;
// The settings panel changed the UI scale: the panels are rebuilt at the next return to editing.
inline bool sEditorUiScaleChanged = false;
// A control of the settings panel changed a value: the file is written when the panel closes.
inline bool sEditorSettingsDirty = false;

// The panel width and control scale from the UI scale.
void updateEditorUiMetrics();
float editorUiScaleSetting();
float editorControlScale();

// Reads the file into the values above and the two flags (the controller's advanced-property flag
// and tutorial-completed byte); writes the defaults back when the file lacks one of its settings.
void loadEditorSettings(bool& advancedProperties, bool& tutorialCompleted);
// Writes every setting into the document and the document to the file.
void saveEditorSettings(bool advancedProperties, bool tutorialCompleted);
// Forgets the document held in memory, so the next access reads the file again (a new user folder).
void resetEditorSettingsDocument();

// The tap feedback on an editor control: a growing, fading flash over the node, added to the editor
// scene, and the tap sound at the editor camera (viewPosition in points). `kept` holds the flash
// sprite between taps (retained; the caller releases it).
void flashEditorFeedback(engine::Node* scene, engine::Node* node, const engine::Point& viewPosition,
                         engine::Sprite*& kept);
// Adds the low frame rate notice to the editor scene (z 10000, tag 40) unless a notice with tag 40
// is already there.
void showEditorLowPerfWarning(engine::Node* scene);
