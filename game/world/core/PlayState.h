#pragma once

#include <cstdint>

class World;

// Where the running level's flow stands.
enum class PlayState : int32_t {
    None = 0,             // no level runs (or it was left for the main menu)
    Intro = 1,            // the camera flies over the level before the start
    Ready = 2,            // the avatars wait at the start or the checkpoint; the first press plays
    Playing = 3,          // the level runs
    Dying = 4,            // no avatar left: the death wait and its fade
    SkipOffer = 5,        // the checkpoint-skip popup asks
    RestartFade = 6,      // the fade back in after a restart
    EndFade = 7,          // the level's end fades to the result
    RoundFade = 8,        // the fade into the next multiplayer round
    Done = 9,             // the level is done; the result shows
    Finished = 10,        // the result was left: the play controls are hidden
    NextLevel = 11,       // the story goes on to its next level
    StartScreen = 12,     // the level start screen
    CheckpointSkip = 13,  // the flight over skipped checkpoints
    ModalPopup = 14,      // a popup holds the level as a menu does
    CheckpointFlight = 15 // the camera's flight back to the checkpoint restarted from
};

// The flow of the running level: its state, whether play stands paused, a pause the frame is asked
// for, and the countdown of the start screens. The world runs the flow (World::setState,
// World::setPaused, World::setPausedWithMenu); the screens read it here.
class PlayFlow {
public:
    PlayState state() const { return m_state; }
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
    void assignState(PlayState state) { m_state = state; }
    void assignPaused(bool paused) { m_paused = paused; }

private:
    friend class World;
    PlayState m_state = PlayState::None;
    bool m_paused = false;
    bool m_pauseRequested = false;
    float m_countdown = 0.0f;
};
