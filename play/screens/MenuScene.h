#pragma once

#include "engine/scene/node/Scene.h"
#include "play/render/WorldRenderState.h"

#include <cstdint>

class World;
class WorldRenderLayer;

// The intro that a first start plays in place of the main menu: level 190 at night in a world of
// its own, with the in-game volume rising as the level runs and a cue at tick 210. It ends at tick
// 720 (12 s of world time), after 720 frames' worth of frame time (so also when its level cannot be
// read and the world never ticks), or at the third skip press (IntroSkipLayer), and then leaves through a
// 3 s fade for the loading scene with the slow reveal, which starts the first story level. Its end
// records in the save that the intro was shown, so later starts go to the main menu.
//
// Children: the world's render layer (z 0, tag 8), the skip layer (z 0, tag 666) and the keeper that
// owns the world until the loading scene takes it over.
class MenuScene : public engine::Scene {
public:
    static constexpr int32_t kIntroLevel = 190;
    static constexpr int32_t kEndTick = 720;
    // The frame time of the end tick's 720 frames at 60 frames a second.
    static constexpr double kEndSeconds = kEndTick / 60.0;
    static constexpr int32_t kCueTick = 210;
    static constexpr int32_t kCue = 93;
    static constexpr int32_t kSkipsToEnd = 3;
    static constexpr int32_t kRenderLayerTag = 8;
    static constexpr int32_t kSkipLayerTag = 666;

    static MenuScene* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionFinished() override;
    void update(float dt) override;
    // Ends the intro once: at the end tick or its frame time, or when the skips have reached three.
    void finish();
    // One skip press (a touch, a click or the fly button).
    void addSkip();

    World* world() const { return m_world; }
    bool finishing() const { return m_finishing; }
    bool cuePlayed() const { return m_cuePlayed; }
    int32_t skipCount() const { return m_skipCount; }
    // The frame time the intro has run.
    double frameTime() const { return m_frameTime; }

private:
    // The end tick is reached or the frame time of its frames has passed.
    bool timeIsUp() const;
    // One player with avatar 0 on the first level of the story pack at dawn, and the save told.
    void prepareWorldForPlay();

    World* m_world = nullptr; // owned by the keeper child
    WorldRenderLayer* m_renderLayer = nullptr;
    // The render layer keeps a pointer to the camera record it was given.
    WorldCamera m_camera;
    bool m_finishing = false;
    bool m_cuePlayed = false;
    int32_t m_skipCount = 0;
    double m_frameTime = 0.0;
};
