#pragma once

#include "engine/scene/node/Scene.h"

#include <cstdint>

// The first scene of a level asked for on the command line. Its first frame shows the sky colour of
// the level's time of day at once; on the next frame (the sky is on screen) it loads what the splash
// would have loaded on its way, records how long the window waited for that first frame among the
// start-up steps ("first level frame after entry") and hands over to the level's game scene.
class LevelLaunchScene : public engine::Scene {
public:
    static LevelLaunchScene* create(int32_t levelNumber);

    void update(float dt) override;

    int32_t levelNumber() const { return m_levelNumber; }
    // Whether the loads ran and the level's scene took over.
    bool handedOver() const { return m_handedOver; }

private:
    bool initWithLevel(int32_t levelNumber);

    int32_t m_levelNumber = 0;
    int32_t m_frames = 0;
    bool m_handedOver = false;
};
