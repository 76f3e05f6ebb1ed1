#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"
#include "services/start/GameSetup.h"

#include <cstdint>

class LevelSelectLayer;
class World;
class WorldRenderLayer;

// The level selection of one pack (the loading scene's target 4): the shared world's render layer
// (z 0, tag 8) darkened over a backdrop level of the world's time of day (packs 2 and 3: dawn 483,
// day 485, dusk 484, night 486; the others 142, 170, 174, 178), and the LevelSelectLayer (z 1,
// tag 14). Every frame it runs the world, follows its camera and the sound.
class LevelSelectScene : public engine::Scene {
public:
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kLayerTag = 14;
    static constexpr int32_t kBackdropFade = 150;

    // The screen opens on the group of the time of day; None lets it choose.
    static LevelSelectScene* create(World* world, int32_t packId, TimeOfDay group, const GameSetup& setup);

    static int32_t backdropLevel(int32_t packId, TimeOfDay timeOfDay);

    void update(float dt) override;

    World* world() const { return m_world; }
    const GameSetup& setup() const { return m_setup; }
    LevelSelectLayer* layer() const;

private:
    LevelSelectScene() = default;
    bool initWith(World* world, int32_t packId, TimeOfDay group, const GameSetup& setup);

    World* m_world = nullptr;
    WorldRenderLayer* m_renderLayer = nullptr;
    WorldCamera m_camera;
    GameSetup m_setup;
};
