#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"
#include "services/start/GameSetup.h"

#include <cstdint>

class LevelPackLayer;
class World;
class WorldRenderLayer;

// The level-pack screen (the loading scene's target 3): the shared world's render layer (z 0, tag 8)
// darkened over a backdrop level of the world's time of day (dawn 143, day 169, dusk 173, night 177),
// and the LevelPackLayer (z 1, tag 13) opened on the requested pack. Every frame it runs the world,
// follows its camera, the sound and the HTTP client's replies.
class LevelPackScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kLayerTag = 13;
    static constexpr int32_t kBackdropFade = 150;

    static LevelPackScene* create(World* world, int32_t packId, const GameSetup& setup);

    // The backdrop level of a time of day.
    static int32_t backdropLevel(TimeOfDay timeOfDay);

    void update(float dt) override;

    World* world() const { return m_world; }
    const GameSetup& setup() const { return m_setup; }
    LevelPackLayer* layer() const;

private:
    LevelPackScene() = default;
    bool initWith(World* world, int32_t packId, const GameSetup& setup);

    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    // The render layer keeps a pointer to the camera record it is given.
    WorldCamera m_camera;
    GameSetup m_setup;
};
