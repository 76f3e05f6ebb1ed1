#pragma once

#include "editor/model/EditorPublishFlow.h"
#include "engine/core/input/InputEvent.h"
#include "engine/scene/node/Layer.h"
#include "menus/community/CommunityShareHost.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ServerCallbackListener.h"
#include "play/screens/GameHudLayer.h"
#include "services/bytes/ByteBuffer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::ui {
class BusySpinner;
class TTFInputLabel;
} // namespace engine::ui

class EditorController;

namespace engine {
class Image;
class LayerColor;
class Node;
class Touch;
} // namespace engine

// Publishing the edited level (the editor scene's child 32): a state machine that checks the
// connection, shows the start screen, plays the level through (mode 4) while it watches the frame
// rate and takes pictures, lets the player choose a picture (or take one from a replay), makes sure
// of the account and its nickname, confirms the level's name, uploads the level with its statistics
// and opens the share screen. Every way out ends in the controller's returnToEditing.
//
// The flow's states (publishState); before the first one the state is -1.
enum PublishState : int32_t {
    PublishLeaving = 0,
    PublishConnectionCheck = 5,
    PublishStartScreen = 10,
    PublishValidationPlay = 20,
    PublishLowFrameRate = 21,
    PublishBackToPictures = 25, // waits for the screens to slide out, then shows the pictures
    PublishPictures = 30,
    PublishToCapture = 40, // the pictures slide out, the world pauses
    PublishCapture = 41,   // the screenshot replay
    PublishAccount = 42,
    PublishToNickname = 43, // waits for the screens to slide out
    PublishNickname = 44,
    PublishNicknameSend = 45,
    PublishPictureFile = 49,
    PublishConfirm = 50,
    PublishUpload = 60,
    PublishShare = EditorPublishFlow::kShareState,
};

class EditorPublishLayer : public engine::Layer,
                           public ServerCallbackListener,
                           public engine::ui::MenuAnimator,
                           public engine::ui::LayoutSelectorResolver,
                           public EditorPublishFlow,
                           public EditorPublishPreview,
                           public CommunityShareHost {
public:
    // Children of this layer.
    static constexpr int32_t kStartTag = 100;
    static constexpr int32_t kPopupTag = 100;
    static constexpr int32_t kScreensTag = 101;
    static constexpr int32_t kCaptureTag = kCaptureScreenTag;
    static constexpr int32_t kConfirmTag = 103;
    static constexpr int32_t kShareTag = 104;
    static constexpr int32_t kNickTag = 105;
    static constexpr int32_t kLowPerfTag = 106;
    // Removed with the screens; no child carries it.
    static constexpr int32_t kSpareTag = 110;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr engine::PadButton kBackButton = engine::PadButton::Back;

    static EditorPublishLayer* create(EditorController* controller);
    ~EditorPublishLayer() override;

    // The flow.
    void setState(PublishState state);
    int32_t state() const { return m_state; }
    int32_t publishState() const override { return m_state; }
    void onPlayFinished() override;
    EditorPublishPreview* preview() override { return this; }
    void setHudTouchEnabled(bool on);
    bool hudTouchEnabled() const { return m_hudTouch; }
    void update(float dt) override;
    // What lies under a touch on the pictures screen: 0 to 2 a picture, 3 the capture button, -1
    // nothing.
    int32_t thumbnailIndexAt(const engine::Point& location) const;

    // Screens' handlers.
    void backPressed(engine::Object* sender);
    void continuePressed(engine::Object* sender);
    void thumbnailsContinuePressed(engine::Object* sender);
    void nicknameContinuePressed(engine::Object* sender);
    void confirmPressed(engine::Object* sender);
    void captureYesPressed(engine::Object* sender);
    void captureNoPressed(engine::Object* sender);
    void editIconPressed(engine::Object* sender);
    void onErrorPopupClosed(engine::Object* sender, uint32_t button);

    // Name fields' events.
    void onNicknameChanged(engine::Object* sender, uint32_t events);
    void onNicknameEditingEnded(engine::Object* sender, uint32_t events);
    void onLevelNameChanged(engine::Object* sender, uint32_t events);
    void onLevelNameEdited(engine::Object* sender, uint32_t events);
    void onKeyboardShown(engine::Object* sender, uint32_t events);
    void onKeyboardHidden(engine::Object* sender, uint32_t events);
    using NameFieldEvent = void (EditorPublishLayer::*)(engine::Object*, uint32_t);
    // A name field's events: the end of an edit, a change, and the keyboard shown and hidden.
    void listenToNameField(engine::ui::TTFInputLabel* field, NameFieldEvent ended, NameFieldEvent changed);
    // The level-name rules with the markers of the confirmation screen; unless markersOnly, the
    // publish button shows only for a valid name.
    void validateLevelName(const std::string& name, bool markersOnly);
    // Shows why a level name was refused (a problem of publish_rules::levelNameProblem) in the
    // reason box, whatever name the field holds now.
    void showLevelNameProblem(int32_t problem);

    // The level service's answers.
    void onConnectionAvailable() override;
    void onUserRegistered() override;
    void onUserNameChecked(bool available) override;
    void onUserNameUpdated() override;
    void onLevelPublished(OnlineLevel& level) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    // The menu animator.
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;
    bool animatorIdle() const override { return menuAnimationDirection() == kIdle; }

    // The play HUD's screenshot button (PublishCapture).
    bool captureStepActive() const override { return m_state == PublishCapture && m_hudTouch; }
    void setCaptures(engine::Image* normal, engine::Image* large) override;
    engine::Node* node() override { return this; }
    void startInAnimation() override;
    void captureScreenshot();

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonUp(int player, engine::PadButton button) override;

    // The share screen's side of the flow.
    bool publishedAsUpdate() const override { return m_isUpdate; }
    void startSharedReplay() override;
    bool sharedReplayCapturing() const override { return m_sharedCapture; }
    void stopSharedReplayCapture() override;
    void endSharedReplayTouches() override { setHudTouchEnabled(false); }
    void returnToEditing() override { leaveFlow(); }

    // Read by tests and by the share screen.
    int32_t selectedThumbnail() const { return m_selectedThumbnail; }
    bool lowPerformance() const { return m_lowPerformance; }
    // The lowest frame rate measured below the bar in the validation play; -1 for none.
    float lowestFrameRate() const { return m_lowestFrameRate; }
    bool isUpdate() const { return m_isUpdate; }
    bool levelNameValid() const { return m_levelNameValid; }
    bool nameAvailable() const { return m_nameAvailable; }
    bool nameCheckPending() const { return m_nameCheckPending; }
    bool nickWarningShown() const { return m_nickWarningShown; }
    bool busyShown() const;
    const std::string& nickname() const { return m_nickname; }
    const std::string& levelName() const { return m_levelName; }
    const ByteBuffer& levelBytes() const { return m_levelBytes; }
    engine::Image* smallCapture(int32_t i) const { return m_small[static_cast<size_t>(i)]; }
    engine::Image* largeCapture(int32_t i) const { return m_large[static_cast<size_t>(i)]; }
    engine::ui::TTFInputLabel* nicknameField() const { return m_nicknameField; }
    engine::ui::TTFInputLabel* levelNameField() const { return m_levelNameField; }
    engine::Node* backIcon() const { return m_backIcon; }
    // Whether an upload was handed to the level service (false without a device id).
    bool uploadStarted() const { return m_uploadStarted; }

    // Whether the device identifier the upload needs is known: the store reports a user.
    static bool deviceIdKnown();

private:
    bool initWithController(EditorController* controller);
    void buildBusyOverlay();
    void buildStartScreen();
    void buildLowPerfScreen();
    void buildThumbnailsScreen();
    void buildCaptureScreen();
    void beginAccountStep();
    void buildNicknameScreen();
    void saveChosenThumbnail();
    void buildConfirmScreen();
    // Publishes the level with the file the validation play was started on.
    void uploadLevel(const ByteBuffer& levelFile);
    void openShareScreen();
    void startValidationPlay();
    void watchValidationPlay();
    void showFailure(const std::string& textKey);
    void leaveFlow();
    void pauseWorld();
    void sendNickname();
    void checkNickname(const std::string& name);
    void startOut();
    void showNickWarning(const char* key);
    void setNickMarkers();
    engine::Image* chosenLargeCapture() const;
    engine::Image* chosenSmallCapture() const;
    void releaseCaptures();
    void freeThumbnailBytes();
    engine::Node* addScreen(const std::string& file, int32_t tag, float raise);
    GameHudLayer* playHud() const;

    EditorController* m_controller = nullptr;
    int32_t m_state = -1;
    engine::LayerColor* m_dim = nullptr;
    bool m_dimFollowsAnimation = true;
    std::array<engine::Image*, 3> m_small{};
    std::array<engine::Image*, 3> m_large{};
    std::array<engine::Node*, 3> m_thumbnailSprites{};
    engine::Node* m_captureButton = nullptr;
    engine::Image* m_customSmall = nullptr;
    engine::Image* m_customLarge = nullptr;
    int32_t m_selectedThumbnail = -1;
    int32_t m_touchStartThumbnail = -1;
    engine::Touch* m_trackedTouch = nullptr;
    float m_backIconTargetY = 0.0f;
    engine::Node* m_backIcon = nullptr;
    engine::ui::BusySpinner* m_busyOverlay = nullptr;
    bool m_cancelRequested = false;
    bool m_hudTouch = true;
    ByteBuffer m_levelBytes;
    engine::ui::TTFInputLabel* m_levelNameField = nullptr;
    engine::ui::TTFInputLabel* m_nicknameField = nullptr;
    std::string m_levelName;
    std::string m_nickname;
    // The name of the last availability check sent, and the checks still unanswered.
    std::string m_checkedNickname;
    int32_t m_nameChecksOut = 0;
    OnlineLevel m_published;
    bool m_nameAvailable = false;
    bool m_nameCheckPending = false;
    bool m_nickWarningShown = false;
    bool m_isUpdate = false;
    bool m_sharedCapture = false;
    bool m_lowPerformance = false;
    float m_lowestFrameRate = -1.0f;
    float m_keyboardOffset = 0.0f;
    bool m_levelNameValid = false;
    bool m_uploadStarted = false;
    // The thumbnail bytes handed to the online content's current record, owned here until the
    // record is replaced or the flow ends.
    std::vector<unsigned char> m_thumbnailBytes;
};
