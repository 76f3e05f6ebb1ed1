#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/levels/GameMode.h"

#include "editor/model/EditorStandIns.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Touch;
}
namespace engine::ui {
class ControlIndicatorPicker;
class SelectionMenu;
} // namespace engine::ui

// The new-level wizard ("editor-wizard.ccbi"): pages for the game mode (100), the time of day (200),
// the background template (300) and the foreground template (400); step 500 slides it out and
// returns to editing. Each choice is applied at once, the heavy ones behind a time-of-day changer,
// so the level behind the wizard shows the result.
//
// Mode 0 (a new level) walks all four pages and, on its first visits, gives the level background
// and foreground template 1. Mode 1 (a change of the level being edited) shows `steps` pages from
// the first one; finishing it makes the change one undo step, and leaving it never deletes the
// level: it finishes with what was chosen and opens the editor menu again.
//
// The previous and next buttons are hit-tested by their boxes: a page turns when a touch begins and
// ends on the same visible button. Enter turns to the next page.
class LevelWizardLayer : public EditorWizardLayer,
                         public engine::ui::LayoutSelectorResolver,
                         public engine::ui::MenuAnimator {
public:
    static constexpr int32_t kPreviousTag = 0;
    static constexpr int32_t kNextTag = 1;
    static constexpr int32_t kDoneMarkerTag = 1;
    static constexpr int32_t kPageAreaTag = 2;
    static constexpr int32_t kPageTag = 1337;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kPickerTouchPriority = -123;
    static constexpr int32_t kFinished = 500;

    static LevelWizardLayer* create(EditorController* controller, int32_t firstStep, int32_t mode,
                                    int32_t steps);
    static int32_t stepAfter(int32_t step);

    void nextStep();
    void previousStep();
    void backPressed(engine::Object* sender);
    void onGameModeChosen(engine::Object* sender);
    void onTimeOfDayChosen(engine::Object* sender);
    void onBackgroundTemplateChosen(engine::Object* sender);
    void onForegroundTemplateChosen(engine::Object* sender);
    // The game mode by picker index (0 single player, 1 co-op, 2 versus), then a world reset.
    void setGameMode(int32_t index);
    void applyBackgroundChoice(int32_t index);
    void applyForegroundChoice(int32_t index);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void onKeyDown(int player, int keyCode) override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onMenuAnimationFinished(int direction) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    int32_t step() const { return m_step; }
    int32_t mode() const { return m_mode; }
    int32_t backgroundIndex() const { return m_backgroundIndex; }
    int32_t foregroundIndex() const { return m_foregroundIndex; }
    engine::Node* previousButton() const { return m_previous; }
    engine::Node* nextButton() const { return m_next; }
    engine::Node* doneMarker() const { return m_doneMarker; }
    // The current page (the page area's child 1337), null on step 500.
    engine::Node* page() const;
    // The picker of steps 100, 300 and 400, the time-of-day menu of step 200.
    engine::ui::ControlIndicatorPicker* picker() const { return m_picker; }
    engine::ui::SelectionMenu* timeOfDayMenu() const { return m_timeOfDayMenu; }
    // The items' text keys of the current picker.
    const std::vector<std::string>& pickerKeys() const { return m_pickerKeys; }

private:
    LevelWizardLayer(EditorController* controller, int32_t firstStep, int32_t mode, int32_t steps);
    bool init() override;
    void buildPage();
    engine::Node* hitNavigationButton(engine::Touch* touch) const;
    engine::ui::ControlIndicatorPicker* makePicker(const std::vector<std::string>& keys,
                                                   engine::MenuSelector handler, float width);
    void addChanger(TimeOfDay timeOfDay, int32_t background, int32_t foreground);
    void finish();
    TimeOfDay levelTimeOfDay() const;

    EditorController* m_controller = nullptr;
    engine::Node* m_root = nullptr;
    engine::Node* m_next = nullptr;
    engine::Node* m_doneMarker = nullptr;
    engine::Node* m_previous = nullptr;
    engine::Node* m_pageArea = nullptr;
    int32_t m_backgroundIndex = -1;
    int32_t m_backgroundCount = 0;
    int32_t m_foregroundIndex = -1;
    int32_t m_foregroundCount = 0;
    engine::Node* m_touchedButton = nullptr;
    engine::Touch* m_touch = nullptr;
    int32_t m_step = 100;
    engine::ui::SelectionMenu* m_timeOfDayMenu = nullptr;
    engine::ui::ControlIndicatorPicker* m_picker = nullptr;
    std::vector<std::string> m_pickerKeys;
    int32_t m_firstStep = 100;
    int32_t m_mode = 0;
    int32_t m_steps = -1;
    bool m_leaving = false;
};
