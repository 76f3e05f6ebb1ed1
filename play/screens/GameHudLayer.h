#pragma once

#include "engine/core/math/Rect.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color3B.h"
#include "game/world/core/WorldServices.h"
#include "services/levels/GameMode.h"
#include "ui/screens/MenuPadNavigator.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class LevelEndOverlay;
class World;
struct Player;

namespace engine {
class Image;
class LabelBMFont;
class Menu;
class MenuItem;
class MenuItemToggle;
class Node;
class Set;
class Touch;
namespace ui {
class ControlSlider;
}
} // namespace engine

// The publish layer of the level editor (the editor scene's child tag 32) as the HUD's screenshot
// button uses it; the editor implements it.
class EditorPublishPreview {
public:
    virtual ~EditorPublishPreview() = default;
    // The capture step is active and the in/out animation is idle.
    virtual bool captureStepActive() const = 0;
    virtual bool animatorIdle() const = 0;
    // Releases the two previous captures and retains these (either may be null).
    virtual void setCaptures(engine::Image* normal, engine::Image* large) = 0;
    // The layer's node, whose capture screen holds the preview frame with the picture holder.
    virtual engine::Node* node() = 0;
    static constexpr int32_t kCaptureScreenTag = 102;
    static constexpr int32_t kPreviewFrameTag = 1;    // in the capture screen
    static constexpr int32_t kPictureHolderTag = 555; // in the preview frame
    virtual void startInAnimation() = 0;
};

// What the HUD reads of the level editor during a test play or the publish step; the editor
// implements it.
class EditorHud {
public:
    virtual ~EditorHud() = default;
    // A test play or the publish step's play-through.
    virtual EditorMode mode() const = 0;
    // 0 while the editor's HUD is shown.
    virtual int32_t hudMode() const = 0;
    // The publish layer, or null.
    virtual EditorPublishPreview* publishLayer() = 0;
    // What the pause menu of a test play changes. Back to a mode (editing: leaving the test play
    // removes the play HUD's overlays, the pause menu with them).
    virtual void setMode(EditorMode /*mode*/) {}
    // 0 the editor's HUD shown, 2 hidden.
    virtual void setHudMode(int32_t /*mode*/) {}
    // Only the play layers are shown.
    virtual bool playLayersOnly() const { return false; }
    virtual void setPlayLayerMask(bool /*playLayersOnly*/) {}
    // The edited level's picture (the editor keeps its own reference) and name.
    virtual engine::Image* thumbnailImage() const { return nullptr; }
    virtual void setThumbnailImage(engine::Image* /*image*/) {}
    virtual std::string levelName() const { return {}; }
};

// Renders a node into a level thumbnail (captureLevelThumbnail): a new image the caller owns, null
// on failure; tests replace it.
using ThumbnailCapture = std::function<engine::Image*(engine::Node* node, bool flash, bool large)>;
ThumbnailCapture& thumbnailCapture();

// The publish layer's screenshot: captures the world's render layer twice (large without the
// flash, then normal size with it), shows the normal one in the preview frame and pauses the world. Nothing
// outside the capture step, while the layer animates, or when a capture fails.
void capturePublishPreview(EditorPublishPreview& layer, World& world);

// The tag of an outlined label's first outline copy.
inline constexpr int32_t kOutlinedLabelTag = 0;

// Adds an outlined bitmap-font label to the parent: four outline copies offset by
// outline × scale diagonally, then the text on top. A text wider than maxWidth is scaled down so
// that its width is scale × maxWidth.
void addOutlinedLabel(engine::Node* parent, const std::string& text, const engine::Color3B& colour,
                      const engine::Color3B& outlineColour, float outline, float opacity, float scale,
                      float maxWidth, bool topAnchored);

// Where a player's join panel goes: its centre and content size in view points and its touch area
// in window points. One player alone gets no panel and the empty rectangle.
struct JoinPlace {
    engine::Point centre;
    engine::Size contentSize;
    engine::Rect rect;
};
// The places of the active players' panels, one per index in the order given (player indices 0 to
// 3): quadrants for four, a half and two quadrants for three, halves for two.
std::vector<JoinPlace> joinPanelPlaces(const std::vector<int32_t>& indices, const engine::Size& view,
                                       const engine::Size& window);

// The dashes of a join panel's side: as many dashes of the length as fit into the free length with
// gaps of at least 10 between them and at its ends, and the equal gap that spreads them.
struct DashRun {
    int32_t count = 0;
    float gap = 0.0f;
};
DashRun joinPanelDashes(float freeLength, float dashLength);

// The heads-up display over a played level (the game scene's child z 2, tag 2; the editor adds one
// for a test play): the 3-2-1-"GO!" countdown, the pause button (editor test play only), the
// level-end overlay with its fade, the controller hint and the restart-from-checkpoint info, and in
// the editor the screenshot button (publish step) and the counter panel (test play).
//
// During a replay it shows the replay controls: the speed slider (speed 8 v³) whose thumb shows
// play or pause, the key-moments toggle, the restart button and four hints; they fade two seconds
// after the last input, and touches, pad buttons, the stick and the triggers drive them. In
// multiplayer and co-op every attempt starts with the join screen: a panel per player until each
// has joined by touch, by button 4 or by the right trigger.
class GameHudLayer : public engine::Layer, public engine::ui::MenuPadNavigator, public WorldHud {
public:
    // Pad navigation tags of the replay controls.
    static constexpr int kThumbItem = 0;
    static constexpr int kRestartItem = 1;
    static constexpr int kKeyMomentsItem = 2;
    static constexpr int kScreenshotItem = 3;

    struct JoinPanel {
        engine::Node* node = nullptr; // a child while shown, else null
        engine::Rect rect;
    };

    static GameHudLayer* create(World* world, EditorHud* editor);
    ~GameHudLayer() override;

    void update(float dt) override;

    // WorldHud
    void setHudShown(bool show) override;
    // The level editor during a test play or the publish step; null otherwise.
    EditorHud* editorHud() const { return m_editor; }
    void setControlButtonsVisible(bool visible) override;
    void hidePlayControls() override { showLevelEndOverlay(); }
    void showCountdownNumber(int32_t n) override { showCountdown(n); }
    void showStuckHint() override { showControllerHint(); }
    void showRestartHint() override { showRestartCheckpointInfo(); }
    void enterStartScreen() override { m_overlayPhase = 2; }
    void setReplayPlayingIcon(bool paused) override;
    void setReplayControlsShown(bool show) override;
    void onWorldReset(bool resumes) override;
    void exitReplay() override;
    // The level-end overlay's road to the next online level; false without the overlay.
    bool fetchNextLevelFile() override;

    // Touches and the keypad.
    void onTouchesBegan(engine::Set* touches, void* event) override;
    void onTouchesMoved(engine::Set* touches, void* event) override;
    void onTouchesEnded(engine::Set* touches, void* event) override;
    void onTouchesCancelled(engine::Set* touches, void* event) override;
    void onSystemKey(int code) override;
    void onKeyDown(int, int) override {}
    void onKeyUp(int, int) override {}
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onAxisMoved(int player, int axis, float x, float y) override;
    void onScroll(float, float, int) override {}
    // MenuPadNavigator
    void onPadItemActivated(int tag, engine::PadButton key) override;

    void showCountdown(int32_t n);
    void showLevelEndOverlay();
    void showControllerHint();
    void showRestartCheckpointInfo();
    void pausePressed(engine::Object* sender);
    void screenshotPressed(engine::Object* sender);
    void updateTestPlayCounters();

    // The replay controls' handlers.
    void replaySpeedChanged(engine::Object* sender, uint32_t event);
    void keyMomentsToggled(engine::Object* sender);
    void restartReplayPressed(engine::Object* sender);
    void toggleReplayPlayback();

    // The join screen.
    void buildJoinPanel(engine::Node* panel, Player* player);
    void markPlayerJoined(Player* player);
    void joinByInputPlayer(int32_t inputPlayer);

    int32_t overlayPhase() const { return m_overlayPhase; }
    void setOverlayPhase(int32_t phase) { m_overlayPhase = phase; }
    engine::LabelBMFont* countdownLabel() const { return m_countdownLabel; }
    engine::Menu* pauseMenu() const { return m_pauseMenu; }
    engine::Menu* screenshotMenu() const { return m_screenshotMenu; }
    engine::Node* levelEndOverlay() const;
    engine::Node* controllerHint() const { return m_controllerHint; }
    engine::Node* checkpointInfo() const { return m_checkpointInfo; }
    const std::string& hintPlist() const { return m_hintPlist; }
    engine::Node* counterPanel() const { return m_counterPanel; }
    engine::LabelBMFont* cloneCounter() const { return m_cloneCounter; }
    engine::LabelBMFont* bigCounter() const { return m_bigCounter; }
    engine::LabelBMFont* stickyCounter() const { return m_stickyCounter; }
    engine::ui::ControlSlider* speedSlider() const { return m_speedSlider; }
    engine::Menu* keyMomentsMenu() const { return m_keyMomentsMenu; }
    engine::MenuItemToggle* keyMomentsToggle() const { return m_keyMomentsToggle; }
    engine::Menu* restartMenu() const { return m_restartMenu; }
    engine::MenuItem* restartItem() const { return m_restartItem; }
    // 0 press to start, 1 key moments, 2 slide, 3 restart.
    engine::Node* replayHint(size_t which) const { return m_replayHints[which]; }
    double controlsHideTime() const { return m_controlsHideTime; }
    bool showRequest() const { return m_showRequest; }
    float speedVelocity() const { return m_speedVelocity; }
    float speedTarget() const { return m_speedTarget; }
    float speedResponse() const { return m_speedResponse; }
    float axisPeak() const { return m_axisPeak; }
    float heldSpeedDirection() const { return m_heldSpeedDirection; }
    const std::map<Player*, JoinPanel>& joinPanels() const { return m_joinPanels; }
    const std::set<Player*>& joinedPlayers() const { return m_joinedPlayers; }

private:
    bool initWithWorld(World* world, EditorHud* editor);
    EditorMode editorMode() const;
    GameMode levelMode() const;
    void runHintTimeouts();
    void animateCountdown(float dt);
    void fadeLevelEndOverlay(float dt);
    void removeControllerHint();
    void buildReplayControls();
    void updateReplayControls(float dt);
    void setControlsOpacity(uint8_t opacity);
    // The larger in magnitude of a held direction and the frame's trigger or stick peak.
    void takeSpeedInput(float value);
    bool sceneHasAnyOf(std::initializer_list<int32_t> tags) const;
    void buildJoinScreen();
    void pulseJoinTexts(float dt);
    void removeJoinPanel(JoinPanel& entry);

    engine::LabelBMFont* m_countdownLabel = nullptr;    // retained
    engine::ui::ControlSlider* m_speedSlider = nullptr; // retained
    World* m_world = nullptr;
    EditorHud* m_editor = nullptr;
    LevelEndOverlay* m_overlay = nullptr;         // a child, not retained
    std::array<engine::Node*, 4> m_replayHints{}; // retained
    engine::Node* m_controllerHint = nullptr;
    double m_controllerHintTime = 0.0;
    std::string m_hintPlist;
    engine::Node* m_checkpointInfo = nullptr;
    double m_checkpointInfoTime = 0.0;
    engine::Menu* m_keyMomentsMenu = nullptr; // retained
    engine::Menu* m_pauseMenu = nullptr;      // retained
    engine::Menu* m_restartMenu = nullptr;    // retained
    engine::Menu* m_screenshotMenu = nullptr; // retained
    double m_controlsHideTime = 0.0;
    bool m_showRequest = true;
    int32_t m_overlayPhase = 0;
    std::map<Player*, JoinPanel> m_joinPanels;
    std::set<Player*> m_joinedPlayers;
    std::map<engine::Touch*, bool> m_touchDragged;
    std::map<engine::Touch*, engine::Point> m_touchStarts;
    float m_speedVelocity = 0.0f;
    float m_speedTarget = 0.0f;
    float m_speedResponse = 1.0f;
    float m_axisPeak = 0.0f;
    float m_heldSpeedDirection = 0.0f;
    engine::MenuItem* m_restartItem = nullptr;
    engine::MenuItemToggle* m_keyMomentsToggle = nullptr;
    engine::MenuItem* m_screenshotItem = nullptr;
    engine::Node* m_counterPanel = nullptr;
    engine::LabelBMFont* m_cloneCounter = nullptr;
    engine::LabelBMFont* m_bigCounter = nullptr;
    engine::LabelBMFont* m_stickyCounter = nullptr;
};
