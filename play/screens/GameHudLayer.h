#pragma once

#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color3B.h"
#include "game/world/core/WorldServices.h"

#include <cstdint>
#include <functional>
#include <string>

class LevelEndOverlay;
class World;

namespace engine {
class Image;
class LabelBMFont;
class Menu;
class Node;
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
    // The layer's node, whose child 102 holds the preview frame (child 1) with the picture holder
    // (its child 555).
    virtual engine::Node* node() = 0;
    virtual void startInAnimation() = 0;
};

// What the HUD reads of the level editor during a test play or the publish step; the editor
// implements it.
class EditorHud {
public:
    virtual ~EditorHud() = default;
    // 2 test play, 4 the publish step.
    virtual int32_t mode() const = 0;
    // 0 while the editor's HUD is shown.
    virtual int32_t hudMode() const = 0;
    // The publish layer, or null.
    virtual EditorPublishPreview* publishLayer() = 0;
};

// Renders a node into a level thumbnail (captureLevelThumbnail): a new image the caller owns, null
// on failure; tests replace it.
using ThumbnailCapture = std::function<engine::Image*(engine::Node* node, bool flash, bool large)>;
ThumbnailCapture& thumbnailCapture();

// The publish layer's screenshot: captures the world's render layer twice (large without the
// flash, then normal size with it), shows the normal one in the preview frame and pauses the world. Nothing
// outside the capture step, while the layer animates, or when a capture fails.
void capturePublishPreview(EditorPublishPreview& layer, World& world);

// Adds an outlined bitmap-font label to the parent: four outline copies offset by
// outline × scale diagonally, then the text on top. A text wider than maxWidth is scaled down so
// that its width is scale × maxWidth.
void addOutlinedLabel(engine::Node* parent, const std::string& text, const engine::Color3B& colour,
                      const engine::Color3B& outlineColour, float outline, float opacity, float scale,
                      float maxWidth, bool topAnchored);

// The heads-up display over a played level (the game scene's child z 2, tag 2; the editor adds one
// for a test play): the 3-2-1-"GO!" countdown, the pause button (editor test play only), the
// level-end overlay with its fade, the controller hint and the restart-from-checkpoint info, and in
// the editor the screenshot button (publish step) and the counter panel (test play).
//
// Replay controls and join panels come later; their operations do nothing yet.
class GameHudLayer : public engine::Layer, public WorldHud {
public:
    static GameHudLayer* create(World* world, EditorHud* editor);
    ~GameHudLayer() override;

    void update(float dt) override;

    // WorldHud
    void setHudShown(bool show) override;
    void setControlButtonsVisible(bool) override {}
    void hidePlayControls() override { showLevelEndOverlay(); }
    void showCountdownNumber(int32_t n) override { showCountdown(n); }
    void showStuckHint() override { showControllerHint(); }
    void showRestartHint() override { showRestartCheckpointInfo(); }
    void enterStartScreen() override { m_overlayPhase = 2; }
    void setReplayPlayingIcon(bool) override {}
    void setReplayControlsShown(bool) override {}
    void onWorldReset(bool resumes) override;
    void exitReplay() override {}

    void showCountdown(int32_t n);
    void showLevelEndOverlay();
    void showControllerHint();
    void showRestartCheckpointInfo();
    void pausePressed(engine::Object* sender);
    void screenshotPressed(engine::Object* sender);
    void updateTestPlayCounters();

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

private:
    bool initWithWorld(World* world, EditorHud* editor);
    int32_t editorMode() const;
    void runHintTimeouts();
    void animateCountdown(float dt);
    void fadeLevelEndOverlay(float dt);
    void removeControllerHint();

    engine::LabelBMFont* m_countdownLabel = nullptr; // retained
    World* m_world = nullptr;
    EditorHud* m_editor = nullptr;
    LevelEndOverlay* m_overlay = nullptr; // a child, not retained
    engine::Node* m_controllerHint = nullptr;
    double m_controllerHintTime = 0.0;
    std::string m_hintPlist;
    engine::Node* m_checkpointInfo = nullptr;
    double m_checkpointInfoTime = 0.0;
    engine::Menu* m_pauseMenu = nullptr;      // retained
    engine::Menu* m_screenshotMenu = nullptr; // retained
    double m_controlsHideTime = 0.0;
    bool m_showRequest = true;
    int32_t m_overlayPhase = 0;
    engine::Node* m_counterPanel = nullptr;
    engine::LabelBMFont* m_cloneCounter = nullptr;
    engine::LabelBMFont* m_bigCounter = nullptr;
    engine::LabelBMFont* m_stickyCounter = nullptr;
};

// The map-less level-end overlay: an opaque black layer under a black cover whose opacity is the
// complement of the overlay's; it is done as soon as it has run a frame (the progress map comes
// with the level-end screen).
class LevelEndOverlay : public engine::Layer {
public:
    static LevelEndOverlay* create(World* world, bool showMap);
    void update(float dt) override;
    void setOverlayOpacity(int32_t opacity);
    int32_t overlayOpacity() const;
    bool isDone() const;

private:
    bool initWithWorld(World* world, bool showMap);
    engine::Node* m_cover = nullptr; // a child
    float m_elapsed = 0.0f;
    bool m_showMap = false;
};
