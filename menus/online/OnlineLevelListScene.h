#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"
#include "services/start/GameSetup.h"

#include <cstdint>

class OnlineLevelListLayer;
class World;
class WorldRenderLayer;

// The online level list of one pack (the loading scene's target 13): the shared world's render
// layer (z 0, tag 8) over a backdrop level of the world's time of day (dawn 143, day 169, dusk 173,
// night 177) and the OnlineLevelListLayer (z 1, tag 42). Every frame it delivers the level service's
// replies, runs the world, follows its camera and the sound.
class OnlineLevelListScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kLayerTag = 42;

    static OnlineLevelListScene* create(World* world, int32_t packId, const GameSetup& setup);

    static int32_t backdropLevel(TimeOfDay timeOfDay);

    void update(float dt) override;

    World* world() const { return m_world; }
    int32_t packId() const { return m_packId; }
    const GameSetup& setup() const { return m_setup; }
    OnlineLevelListLayer* layer() const;

private:
    OnlineLevelListScene() = default;
    bool initWith(World* world, int32_t packId, const GameSetup& setup);

    int32_t m_packId = -1;
    GameSetup m_setup;
    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    WorldCamera m_camera;
};
