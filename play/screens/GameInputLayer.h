#pragma once

#include "engine/core/input/InputEvent.h"
#include "engine/scene/node/Layer.h"

#include <array>
#include <cstdint>

class World;

// For each input player number (0 to 3) the index of the game player it steers, -1 for none. The
// multiplayer lobby fills it; a single-player game sets every entry to 0.
extern std::array<int32_t, 4> inputPlayerMap;

// The game scene's child (z 1, tag 1) that turns the input events of the keypad dispatcher into the
// world's input table during play: buttons and sticks steer and fly, triggers fly, B (and Start, and
// code 17) pauses, X restarts, and the first fly input ends the ready state. Keys reach it as
// button events through the key bindings the game scene applies.
//
// Input table columns are the players' positions in the world's player list (World::indexOfPlayer);
// the stick and trigger sources keep the largest value of the frame (the recorder clears them after
// the frame's ticks), the button sources hold until release.
class GameInputLayer : public engine::Layer {
public:
    static GameInputLayer* create(World* world);

    // Forgets the last fly press and empties the world's input table.
    void resetInput();
    void requestPause();
    // A fly input arrived: ends the ready state, or the start screens' countdown wait.
    void onPlayerActivity();

    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onAxisMoved(int player, int axis, float x, float y) override;

    World* world() const { return m_world; }
    double lastFlyPressTime() const { return m_lastFlyPressTime; }

private:
    bool initWithWorld(World* world);
    // The input table column of the event's player; -1 when the event is to be dropped.
    int32_t columnFor(int player) const;
    void restart();
    void setMood(int32_t column, int32_t mood, float effort);
    bool multiplayerOrCoop() const;

    World* m_world = nullptr;
    double m_lastFlyPressTime = -1.0;
    // The last value of each column's two triggers (axes 8 and 9).
    std::array<std::array<float, 2>, 4> m_triggerValues{};
};

// What the pad's buttons do in play.
namespace game_buttons {
using engine::PadButton;
inline bool isFly(PadButton button) {
    return button == PadButton::A || button == PadButton::LeftShoulder || button == PadButton::RightShoulder;
}
// Code 17 pauses as well, though no controller or bound key sends it.
constexpr PadButton kUnsentPause = engine::padButton(17);
inline bool isPause(PadButton button) {
    return button == PadButton::B || button == PadButton::Start || button == kUnsentPause;
}
constexpr PadButton kRestart = PadButton::X;
} // namespace game_buttons
