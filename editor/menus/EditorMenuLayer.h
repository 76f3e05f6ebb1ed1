#pragma once

#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/base/TimeOfDay.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "services/levels/GameMode.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class EditorController;

namespace engine {
class LayerColor;
class MenuItem;
} // namespace engine

namespace engine::ui {
class ControlLabelPicker;
class ControlToggle;
class ScrollView;
class TTFInputLabel;
} // namespace engine::ui

// The editor menu (the editor scene's child 9): the level's name, thumbnail and settings page, and
// the cards that save, publish, open the level lists, help, the editor settings and the restore
// point, start a new level and leave the editor. It slides in from above over the level, dimmed in
// the colour of the level's time of day, and runs the chosen card's action only once it has slid
// out again (the pending action). Sub-menus open as its children and call resumeFromSubMenu when
// they close, which slides it back in.
//
// Touches: the layer swallows at -228 what it claims, its cards' menus answer at -328; the settings
// view (-118) and its widgets (-123) and the name button keep their touches.
class EditorMenuLayer : public engine::Layer,
                        public engine::ui::LayoutSelectorResolver,
                        public engine::ui::MenuAnimator,
                        public engine::ui::MenuPadNavigator,
                        public engine::ui::ScrollViewDelegate,
                        public EditorSubMenuHost {
public:
    // Layout nodes under the root.
    static constexpr int32_t kThumbnailAreaTag = 10;
    static constexpr int32_t kNameAreaTag = 20;
    static constexpr int32_t kColumnTag = 30;
    static constexpr int32_t kSettingsAreaTag = 40;
    static constexpr int32_t kHiddenRootTag = 100;
    // Children of the name area.
    static constexpr int32_t kNameFieldPlaceTag = 10;
    static constexpr int32_t kNameButtonTag = 20;
    static constexpr int32_t kNameButtonMenuTag = 0; // in the name button
    static constexpr int32_t kNameButtonItemTag = 0; // in its menu
    static constexpr int32_t kValidMarkerTag = 30;
    static constexpr int32_t kInvalidMarkerTag = 40;
    // Children of the column and of its cards.
    static constexpr int32_t kRestoreCardTag = 10;
    static constexpr int32_t kPublishCardTag = 20;
    static constexpr int32_t kSlotCardTag = 30;
    static constexpr int32_t kHiddenColumnTag = 101;
    static constexpr int32_t kCardMenuTag = 101;
    static constexpr int32_t kCardItemTag = 101;
    static constexpr int32_t kCardLabelTag = 102;
    static constexpr int32_t kClipTag = 10;
    // The settings page's pickers among the container's children.
    static constexpr int32_t kGameModePickerTag = 1;
    static constexpr int32_t kCloneShapePickerTag = 2;
    // The menu's own children.
    static constexpr int32_t kEditorSettingsTag = 10;
    static constexpr int32_t kLevelListTag = 12;
    static constexpr int32_t kHelpTag = 41;
    static constexpr int32_t kRestorePointTag = 43;
    // Popups.
    static constexpr int32_t kChangesRequiredTag = 100;
    static constexpr int32_t kQuestionTag = 500;
    // The question after a save that failed before the level is left or replaced.
    static constexpr int32_t kSaveFailedTag = 501;

    static constexpr int32_t kTouchPriority = -228;
    static constexpr int32_t kMenuTouchPriority = -328;
    static constexpr int32_t kScrollTouchPriority = -118;
    static constexpr int32_t kWidgetTouchPriority = -123;
    static constexpr int32_t kNameMinimum = 3;
    static constexpr int32_t kNameMaximum = 16;
    // The most the dim's opacity reaches (0.3 of 255).
    static constexpr int32_t kDimOpacity = 76;

    // What the end of the slide out runs.
    enum PendingAction : int32_t {
        kNone = 0,
        kBack = 1,
        kLevelList = 2,
        kSave = 3,
        kEditorSettings = 4,
        kNewLevel = 5,
        kLeave = 6,
        kPublish = 7,
        kHelp = 8,
        kRestorePoint = 9,
    };

    // The screens the menu opens that live in other libraries, filled in by their installers; each
    // answers null when it cannot make its layer. Unset: the new-level wizard is the editor's
    // stand-in, help closes again at once, publishing shows the publish stand-in.
    static inline std::function<engine::Node*(EditorController*, int32_t firstStep, int32_t mode,
                                              int32_t steps)>
        makeWizard;
    static inline std::function<engine::Node*(EditorController*)> makeHelpMenu;
    static inline std::function<engine::Node*(EditorController*)> makePublish;
    // The level list of a kind (1 own levels, 2 official levels) with its return tag; a stand-in
    // when unset.
    static inline std::function<engine::Node*(int32_t kind, int32_t returnTag)> makeLevelList;

    static EditorMenuLayer* create(EditorController* controller);
    ~EditorMenuLayer() override;

    // Card selectors.
    void backPressed(engine::Object* sender);
    void newLevelPressed(engine::Object* sender);
    void myLevelsPressed(engine::Object* sender);
    void officialLevelsPressed(engine::Object* sender);
    void helpPressed(engine::Object* sender);
    void editorSettingsPressed(engine::Object* sender);
    void exitEditorPressed(engine::Object* sender);
    void saveLevelPressed(engine::Object* sender);
    void publishLevelPressed(engine::Object* sender);
    void editPressed(engine::Object* sender);
    void restorePressed(engine::Object* sender);

    // EditorSubMenuHost
    void resumeFromSubMenu() override;
    void refreshRestorePointButton() override;

    // The name field's events.
    void onLevelNameChanged(engine::Object* sender, uint32_t event);
    void onLevelNameEdited(engine::Object* sender, uint32_t event);
    void onKeyboardShown(engine::Object* sender, uint32_t event);
    void onKeyboardHidden(engine::Object* sender, uint32_t event);
    // Popup answers.
    void onPopupClosed(engine::Object* sender, uint32_t event);
    void onKeepCopyAnswered(engine::Object* sender, uint32_t event);
    void onSaveFailedAnswered(engine::Object* sender, uint32_t event);

    // The level settings page (EditorMenuSettingsPage.cpp).
    void buildLevelSettingsPage();
    void onGameModeChosen(engine::Object* sender);
    void onCloneShapeChosen(engine::Object* sender);
    void onRunLogicToggled(engine::Object* sender, uint32_t event);
    void onBloomAmountChanged(engine::Object* sender, uint32_t event);
    void onBloomExponentChanged(engine::Object* sender, uint32_t event);
    void onBrightnessChanged(engine::Object* sender, uint32_t event);
    void onContrastChanged(engine::Object* sender, uint32_t event);
    void onMaxColorChanged(engine::Object* sender, uint32_t event);
    void changeTimeOfDayPressed(engine::Object* sender, uint32_t event);
    void changeBackgroundPressed(engine::Object* sender, uint32_t event);
    void onTimeOfDayWarningClosed(engine::Object* sender, uint32_t event);
    void onBackgroundWarningClosed(engine::Object* sender, uint32_t event);
    // The game-mode picker's index for a level mode, and back (single player, co-op, versus).
    static int32_t pickerIndexOfMode(GameMode mode);
    static GameMode modeOfPickerIndex(int32_t index);

    // The pending actions' runs.
    void openLevelList();
    void openPublish();
    void startNewLevel();
    void confirmLeaveEditor();
    void leaveEditor(bool discard);
    // Saves the level before the action (kNewLevel or kLeave) replaces or leaves it: true when it is
    // saved; otherwise false, and the player is asked to try again or to go on without saving (the
    // answer runs the action).
    bool savedBefore(int32_t action);
    // Every control of the settings page that holds the touch gets it cancelled.
    void cancelMenuTouches();

    void update(float dt) override;
    void onEnter() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;
    void onPadItemActivated(int, engine::PadButton) override {}
    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    // What tests and the other screens look at.
    EditorController* controller() const { return m_controller; }
    engine::Node* root() const { return m_root; }
    engine::Node* column() const;
    engine::Node* card(int32_t tag) const;
    // The card's label, null when the card has none.
    engine::Node* cardLabel(int32_t tag) const;
    engine::LayerColor* dimLayer() const { return m_dim; }
    engine::ui::TTFInputLabel* nameField() const { return m_nameField; }
    engine::ui::ScrollView* settingsView() const { return m_settingsView; }
    engine::Node* settingsContainer() const { return m_settingsContainer; }
    engine::ui::ControlToggle* runLogicToggle() const { return m_runLogicToggle; }
    bool subMenuOpen() const { return m_subMenuOpen; }
    int32_t pendingAction() const { return m_pendingAction; }
    int32_t levelListKind() const { return m_levelListKind; }
    bool dragFlag() const { return m_dragFlag; }
    float keyboardOffset() const { return m_keyboardOffset; }
    // The restore-point card's text.
    static std::string restorePointText(bool exists, int32_t hours);

private:
    EditorMenuLayer() = default;
    bool initWithController(EditorController* controller);
    // Sets the pending action and slides out.
    void slideOutFor(int32_t action);
    bool idle() const { return menuAnimationDirection() == kIdle; }
    void fitCardLabel(int32_t tag);
    void showNameMarkers(bool valid, bool invalid);
    // The settings page's widgets and its CHANGE warnings.
    void showChangeWarning(const char* messageKey, bool timeOfDay);
    void openWizardFromWarning(int32_t firstStep, int32_t steps);
    engine::Rect clipRectInWorld() const;
    engine::Rect nameButtonRectInWorld() const;
    void removeFromScene();

    EditorController* m_controller = nullptr;
    bool m_subMenuOpen = false;
    int32_t m_pendingAction = kNone;
    // The action that waits for the answer to the failed-save question.
    int32_t m_unsavedAction = kNone;
    engine::LayerColor* m_dim = nullptr;
    engine::Node* m_hiddenMarker = nullptr;
    engine::Node* m_publishCard = nullptr;
    engine::MenuItem* m_publishItem = nullptr;
    std::map<engine::MenuItem*, engine::Node*> m_cardScaleMap;
    engine::Node* m_nameButton = nullptr;
    engine::ui::TTFInputLabel* m_nameField = nullptr;
    engine::ui::ScrollView* m_settingsView = nullptr;
    engine::Node* m_settingsContainer = nullptr;
    engine::Node* m_root = nullptr;
    engine::ui::ControlToggle* m_runLogicToggle = nullptr;
    bool m_dragFlag = false;
    int32_t m_levelListKind = 1;
    float m_keyboardOffset = 0.0f;
    int32_t m_dimOpacity = 0;
    // The end of a slide out asked to slide in again: the animator only takes it after that step.
    bool m_resumeAfterStep = false;
};
