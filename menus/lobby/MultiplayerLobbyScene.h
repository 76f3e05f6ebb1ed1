#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"
#include "services/start/GameSetup.h"

#include <cstdint>

class MultiplayerLobbyLayer;
class World;
class WorldRenderLayer;

// The multiplayer lobby's scene (the loading scene's target 5): the shared world's render layer
// (z 0, tag 8) darkened over a backdrop level of the world's time of day (dawn 167, day 172, dusk
// 175, night 180) and the MultiplayerLobbyLayer (z 1, tag 15). While it is up every player's
// configured keys reach that player's inputs; leaving binds the menu keys again.
class MultiplayerLobbyScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kLayerTag = 15;
    static constexpr int32_t kBackdropFade = 150;

    static MultiplayerLobbyScene* create(World* world, const GameSetup& setup);

    // The backdrop level of a time of day.
    static int32_t backdropLevel(TimeOfDay timeOfDay);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    World* world() const { return m_world; }
    MultiplayerLobbyLayer* layer() const;

private:
    MultiplayerLobbyScene() = default;
    bool initWith(World* world, const GameSetup& setup);

    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    // The render layer keeps a pointer to the camera record it is given.
    WorldCamera m_camera;
};
