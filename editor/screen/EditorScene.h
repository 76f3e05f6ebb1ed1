#pragma once

#include "editor/model/EditorSceneHost.h"
#include "engine/scene/node/Scene.h"
#include "game/world/core/WorldServices.h"
#include "play/screens/GameHudLayer.h"

#include <cstdint>
#include <memory>
#include <optional>

class EditorController;
class World;

// The scene in which the player builds a level. The loading scene makes it for its editor target
// and hands it the world it prepared; the scene never deletes that world. It owns the editor's one
// controller, whose host it is (its children by tag: EditorSceneHost), and opens the world's play
// overlays (the pause menu, the result screen) during a test play; the world's scene changes do
// nothing here. During a test play the play HUD sees the editor through the scene's EditorHud.
class EditorScene : public engine::Scene, public WorldScreens, public EditorSceneHost {
public:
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

    // EditorSceneHost
    engine::Scene* hostScene() override { return this; }
    WorldScreens* hostScreens() override { return this; }
    void openPlayScreens(World& world) override;
    void mapInputSlots(bool multiplayer) override;
    void showPlayCounters(bool shown) override;
    void hidePlayHud() override;
    void syncRenderCamera(float x, float y) override;
    engine::Image* captureLevelPicture() override;
    void reloadStaleShaders() override;
    void showTimeOfDayChanger(TimeOfDay timeOfDay, int32_t background, int32_t foreground) override;
    void reopenEditor(EditorOpening opening, float fadeSeconds) override;
    void leaveEditor(float fadeSeconds) override;

private:
    // The editor as the play HUD and its overlays see it during a test play: the controller's modes,
    // masks, picture and name.
    class PlayView : public EditorHud {
    public:
        explicit PlayView(EditorScene& scene) : m_scene(scene) {}
        EditorMode mode() const override;
        int32_t hudMode() const override;
        EditorPublishPreview* publishLayer() override;
        void setMode(EditorMode mode) override;
        void setHudMode(int32_t mode) override;
        bool playLayersOnly() const override;
        void setPlayLayerMask(bool playLayersOnly) override;
        engine::Image* thumbnailImage() const override;
        void setThumbnailImage(engine::Image* image) override;
        std::string levelName() const override;

    private:
        EditorScene& m_scene;
    };

    bool initWithWorld(World* world, std::optional<EditorOpening> opening);

    World* m_world = nullptr;
    std::unique_ptr<EditorController> m_controller;
    PlayView m_playView{*this};
};
