// The editor's settings file on arbitrary bytes, as "editor_settings.xml" in the user folder: the
// editor reads it into its values and the two flags, writes every setting back, and the next start
// reads what was written. The values stay in their ranges with the panel metrics that follow from
// them, and what was written reads back the same.
#include "editor/popups/EditorSettings.h"

#include "fuzz/FuzzTempFolder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

bool settingsInRange() {
    return sEditorUiScale >= 0.5f && sEditorUiScale <= 3.0f && sEditorCloneOffset >= 0.0f &&
           sEditorCloneOffset <= 1.0f && std::isfinite(sEditorPanelWidth) &&
           std::isfinite(sEditorControlScale) && sEditorPanelWidth == 30.0f * sEditorUiScale + 200.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile("editor_settings.xml", data, size);
    resetEditorSettingsDocument();
    sEditorUiScale = 1.5f;
    sEditorCloneOffset = 0.25f;
    updateEditorUiMetrics();
    bool advanced = false;
    bool tutorialCompleted = false;
    loadEditorSettings(advanced, tutorialCompleted);
    if (!settingsInRange())
        __builtin_trap();

    const float scale = sEditorUiScale;
    const float offset = sEditorCloneOffset;
    saveEditorSettings(advanced, tutorialCompleted);
    if (!std::filesystem::exists(FuzzTempFolder::userData() / "editor_settings.xml"))
        return 0;
    resetEditorSettingsDocument();
    bool advancedAgain = !advanced;
    bool tutorialAgain = !tutorialCompleted;
    loadEditorSettings(advancedAgain, tutorialAgain);
    // Numbers are written with six decimals.
    if (!settingsInRange() || std::fabs(sEditorUiScale - scale) > 1e-5f ||
        std::fabs(sEditorCloneOffset - offset) > 1e-5f || advancedAgain != advanced ||
        tutorialAgain != tutorialCompleted)
        __builtin_trap();
    return 0;
}
