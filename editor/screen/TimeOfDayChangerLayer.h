#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/levels/GameMode.h"

#include "engine/scene/node/Layer.h"

#include <cstdint>

class EditorController;

namespace engine {
class LayerColor;
}

// Hides a heavy change of the edited level behind a fade: the screen darkens to opacity 200 in
// 0.4 s, the time of day, the background and/or the foreground change in one frame, and the screen
// brightens again in 0.4 s, after which the changer removes itself. Each frame advances a fade by at
// most 0.05 s, so a long frame (the switch itself) never skips a fade.
//
// -1 keeps the time of day or a layer's content; background 0 empties the background layers,
// foreground 0 the gameplay layer; a number above 0 applies that template.
//
// Added to the editor scene at z 6000; while it exists it claims every touch, so nothing below it
// (the wizard included) can start another change.
class TimeOfDayChangerLayer : public engine::Layer {
public:
    static constexpr int32_t kTouchPriority = -2000;
    static constexpr float kFadeSeconds = 0.4f;
    static constexpr float kLongestStep = 0.05f;
    static constexpr uint8_t kDarkest = 200;

    static TimeOfDayChangerLayer* create(EditorController* controller, TimeOfDay timeOfDay,
                                         int32_t background, int32_t foreground);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool onTouchBegan(engine::Touch*, void*) override { return true; }
    // The change itself (the frame between the fades).
    void apply();

    // 0 darkening, 1 switching, 2 brightening.
    int32_t phase() const { return m_phase; }
    uint8_t fadeOpacity() const;

private:
    bool initWithTargets(EditorController* controller, TimeOfDay timeOfDay, int32_t background,
                         int32_t foreground);

    EditorController* m_controller = nullptr;
    engine::LayerColor* m_fade = nullptr;
    TimeOfDay m_timeOfDay = TimeOfDay::None;
    int32_t m_background = -1;
    int32_t m_foreground = -1;
    float m_elapsed = 0.0f;
    int32_t m_phase = 0;
};

// The level's game mode by the pickers' order (0 single player, 1 co-op, 2 versus): the players, the
// checkpoints' starts, the input slots and the avatars' links follow; run logic goes on. No world
// reset and no undo snapshot.
void setEditorGameModeIndex(EditorController& controller, int32_t index);
// The level record's mode for a picker index (0 single player, 1 co-op, 2 versus), and back.
GameMode editorGameModeForIndex(int32_t index);
int32_t editorGameModeIndex(GameMode mode);
