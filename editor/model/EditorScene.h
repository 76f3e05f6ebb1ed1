#pragma once

#include "engine/scene/node/Scene.h"
#include "game/world/core/WorldServices.h"
#include "play/screens/EditorOpening.h"

#include <cstdint>
#include <memory>
#include <optional>

class EditorController;
class World;

// The scene in which the player builds a level. The loading scene makes it for its editor target
// and hands it the world it prepared; the scene never deletes that world. It owns the editor's one
// controller and opens the world's play overlays (the pause menu, the result screen) during a test
// play; the world's scene changes do nothing here.
//
// Children by tag (z): 1 the play input layer (1) and 2 the play HUD (2) during play, 4 the pause
// menu (10) and 5 the result screen (3), 7 the editor layer (1) with the world render layer as its
// child 8, 9 the editor menu (3), 30 the new-level wizard (2), 32 the publish flow (10), 37 the
// checkpoints strip (1), 38 the touch layer (2000), 40 a warning (10000).
class EditorScene : public engine::Scene, public WorldScreens {
public:
    static constexpr int32_t kPlayHudTag = 2;
    static constexpr int32_t kEditorLayerTag = 7;
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kMenuTag = 9;
    static constexpr int32_t kWizardTag = 30;
    static constexpr int32_t kPublishTag = 32;
    static constexpr int32_t kCheckpointsTag = 37;
    static constexpr int32_t kTouchLayerTag = 38;
    static constexpr int32_t kWarningTag = 40;

    // Null when the world has no render layer to show or the scene cannot be made. Without an
    // opening the editor starts a new level in its wizard.
    static EditorScene* create(World* world, std::optional<EditorOpening> opening = std::nullopt);
    ~EditorScene() override;

    void update(float dt) override;
    // Resets the frame-rate timer while the publish flow is shown.
    void refresh() override;

    EditorController* controller() const { return m_controller.get(); }
    World* world() const { return m_world; }

    // WorldScreens
    bool hasChild(int32_t tag) const override;
    void removeChild(int32_t tag) override;
    void showSkipCheckpointPopup() override {}
    void showPauseMenu() override;
    void showMissionBrief(bool) override {}
    bool showResultLayer(bool fromLevelEnd) override;
    void setResultOpacity(int32_t opacity) override;
    void goToMainMenu() override {}
    void goToLevelList(SceneKind, int32_t, TimeOfDay, const GameSetup&) override {}
    void goToLoadingTarget(SceneKind, const GameSetup&) override {}
    bool loadRoundLevel(int32_t) override { return false; }
    bool onlineLevelFileExists(int32_t) const override { return false; }

private:
    bool initWithWorld(World* world, std::optional<EditorOpening> opening);

    World* m_world = nullptr;
    std::unique_ptr<EditorController> m_controller;
};
