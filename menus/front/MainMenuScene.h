#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"

#include <cstdint>

class World;
class WorldRenderLayer;

// The main menu's scene: a real level plays behind the menu as a living backdrop (a world with its
// render layer, updated every frame), and over it the main-menu layer, or at start-up the
// continue-or-main-menu popup when the save holds an unfinished story level.
//
// Children: the world's render layer (z 0, tag 8), the main-menu layer (z 1, tag 6) or the continue
// popup (z 1, tag 24) or the screens the menu opens in its place (tags 20, 21, 1000), and the keeper
// of a world the scene made itself.
class MainMenuScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kMenuLayerTag = 6;
    static constexpr int32_t kContinuePopupTag = 24;
    static constexpr int32_t kOptionsTag = 20;
    static constexpr int32_t kSocialTag = 21;
    static constexpr int32_t kAchievementsTag = 1000;
    static constexpr int32_t kPopupTag = 500;

    // The first main menu of a run, for the time of day (0 dawn .. 3 night), in a world of its own.
    static MainMenuScene* create(TimeOfDay timeOfDay);
    // The menu over a world that comes from the screen left (the loading scene gives it the world
    // after the scene is made). An options tag other than -1 shows the options hub with that tag in
    // place of the menu; an error kind other than -1 shows the server-error popup.
    static MainMenuScene* createWithWorld(World* world, int32_t optionsTag = -1, int32_t errorKind = -1);

    // The backdrop level for the time of day and the save's progress. Only the first menu of a run
    // (atStart) also turns to the dawn's late backdrop for a newly opened third pack.
    static int32_t backdropLevel(TimeOfDay timeOfDay, bool atStart);

    bool initWithTimeOfDay(TimeOfDay timeOfDay);
    bool initWithWorld(World* world, int32_t optionsTag, int32_t errorKind);

    void update(float dt) override;
    void onEnterTransitionFinished() override;
    // Asks the next frame to show the progress anew (after a merge of the cloud copy).
    void refresh() override;

    // The popup of a level download that failed (kind 1) or another server error.
    void showServerErrorPopup(int32_t kind);

    World* world() const { return m_world; }
    int32_t backdropLevelId() const { return m_backdropLevel; }
    bool refreshPending() const { return m_refresh; }
    WorldRenderLayer* renderLayer() const { return m_renderLayer; }

private:
    World* m_world = nullptr;
    int32_t m_backdropLevel = 0;
    bool m_refresh = false;
    WorldRenderLayer* m_renderLayer = nullptr;
    // The render layer keeps a pointer to the camera record it was given.
    WorldCamera m_camera;
};
