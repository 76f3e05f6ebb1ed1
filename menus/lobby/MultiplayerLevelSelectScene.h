#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"
#include "services/start/GameSetup.h"

#include <cstdint>

class MultiplayerLevelSelectLayer;
class World;
class WorldRenderLayer;

// The multiplayer level selection (the loading scene's target 6): the shared world's render layer
// (z 0, tag 8) darkened over a backdrop level of the world's time of day (dawn 168, day 171, dusk
// 176, night 179) and the MultiplayerLevelSelectLayer (z 1, tag 16). Every frame it runs the world,
// follows its camera and the sound, and moves the HTTP client's replies (the cards' thumbnails).
// Opening it clears the save's marks of newly unlocked multiplayer levels.
class MultiplayerLevelSelectScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kLayerTag = 16;
    static constexpr int32_t kBackdropFade = 150;

    // Null when the world is missing or there is no level to choose.
    static MultiplayerLevelSelectScene* create(World* world, const GameSetup& setup);
    static int32_t backdropLevel(TimeOfDay timeOfDay);

    void update(float dt) override;

    World* world() const { return m_world; }
    const GameSetup& setup() const { return m_setup; }
    MultiplayerLevelSelectLayer* layer() const;

private:
    MultiplayerLevelSelectScene() = default;
    bool initWith(World* world, const GameSetup& setup);

    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    WorldCamera m_camera;
    GameSetup m_setup;
};
