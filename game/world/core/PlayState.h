#pragma once

#include <cstdint>

class World;

// Where the flow of the running level stands: its state (1 the intro, 2 ready, 3 playing, 9 the
// level done, 12 the level start screen, ...), whether play stands paused, a pause the frame is asked
// for, and the countdown of the start screens. The world runs the flow (World::setState,
// World::setPaused, World::setPausedWithMenu); the screens read it here.
class PlayState {
public:
    int32_t state() const { return m_state; }
    bool paused() const { return m_paused; }
    // The seconds left of the start screens' countdown; 0 when none runs.
    float countdown() const { return m_countdown; }
    // Ends the countdown at once (the start screens' wait is over).
    void endCountdown() { m_countdown = 0.0f; }
    void setCountdown(float seconds) { m_countdown = seconds; }
    // The next frame pauses play with the pause menu, if it still may then.
    bool pauseRequested() const { return m_pauseRequested; }
    void requestPause() { m_pauseRequested = true; }
    // The state or the pause flag alone, without the entry work of World::setState and
    // World::setPaused (a fixture that places the flow where it needs it).
    void assignState(int32_t state) { m_state = state; }
    void assignPaused(bool paused) { m_paused = paused; }

private:
    friend class World;
    int32_t m_state = 0;
    bool m_paused = false;
    bool m_pauseRequested = false;
    float m_countdown = 0.0f;
};
