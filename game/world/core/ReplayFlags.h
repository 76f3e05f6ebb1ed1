#pragma once

// How the running attempt plays: as play or as the replay of the recorded attempt, with the replay's
// fast-forward, its speed and whether it slows down around its key moments.
class ReplayFlags {
public:
    // Whether the attempt replays the recording; the reset sets it, and leaving a replay clears it.
    bool playing() const { return m_playing; }
    void setPlaying(bool on) { m_playing = on; }
    bool fastForward() const { return m_fastForward; }
    // Switching the fast-forward on marks it used in this attempt.
    void setFastForward(bool on) {
        m_fastForward = on;
        m_fastForwardUsed = m_fastForwardUsed || on;
    }
    // Switches a running fast-forward off; false when none ran.
    bool endFastForward() {
        const bool was = m_fastForward;
        m_fastForward = false;
        return was;
    }
    // The fast-forward was switched on during this attempt (a multiplayer round's result after such a
    // replay opens on the round's totals); every reset forgets it.
    bool fastForwardUsed() const { return m_fastForwardUsed; }
    void newAttempt() { m_fastForwardUsed = false; }
    // The speed factor set by the HUD's speed slider: 0 stands still, 1 as recorded, 8 the fastest.
    float speed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    // The replay slows down around its key moments.
    bool keyMoments() const { return m_keyMoments; }
    void setKeyMoments(bool on) { m_keyMoments = on; }

private:
    bool m_playing = false;
    bool m_fastForward = false;
    bool m_fastForwardUsed = false;
    float m_speed = 1.0f;
    bool m_keyMoments = false;
};
