#pragma once

#include <algorithm>

// The level logic's camera and rule switches (camera, game-logic and enabler events), all set back
// by every reset: following the players (with its settings), the scroll speed the screen wall moves
// at (a factor of its speed, eased toward its target by 0.01 per tick), the players' action input,
// dying off screen, the suspension of the level-end checks and the level's normal completion.
class LogicSwitches {
public:
    bool following() const { return m_follow; }
    bool followsBackwards() const { return m_followBackwards; }
    float followOffset() const { return m_followOffset; }
    float followStiffness() const { return m_followStiffness; }
    // The camera follows the players (backwards too when asked) at the full scroll speed.
    void follow(bool backwards, float offset, float stiffness) {
        m_follow = true;
        m_followBackwards = backwards;
        m_followOffset = offset;
        m_followStiffness = stiffness;
        m_scrollSpeedTarget = 1.0f;
    }
    // The camera stops following and scrolls at the speed factor: eased toward it when smooth,
    // otherwise at once.
    void scrollAt(float speed, bool smooth) {
        m_follow = false;
        m_scrollSpeedTarget = speed;
        if (!smooth) {
            m_scrollSpeed = speed;
        }
    }
    float scrollSpeed() const { return m_scrollSpeed; }
    float scrollSpeedTarget() const { return m_scrollSpeedTarget; }
    // One tick of the easing toward the target.
    void easeScrollSpeed() {
        if (m_scrollSpeed < m_scrollSpeedTarget) {
            m_scrollSpeed = std::min(m_scrollSpeed + 0.01f, m_scrollSpeedTarget);
        } else if (m_scrollSpeed > m_scrollSpeedTarget) {
            m_scrollSpeed = std::max(m_scrollSpeed - 0.01f, m_scrollSpeedTarget);
        }
    }
    // While off the avatars get no action input.
    bool playerInputEnabled() const { return m_playerInput; }
    void setPlayerInputEnabled(bool on) { m_playerInput = on; }
    bool offscreenDeath() const { return m_offscreenDeath; }
    void setOffscreenDeath(bool on) { m_offscreenDeath = on; }
    bool levelEndSuspended() const { return m_levelEndSuspended; }
    void suspendLevelEnd(bool on) { m_levelEndSuspended = on; }
    // False once the level logic ended the level itself.
    bool normalCompletion() const { return m_normalCompletion; }
    void endByLogic() { m_normalCompletion = false; }
    // Every switch as a new attempt starts.
    void reset() { *this = LogicSwitches(); }

private:
    bool m_follow = false;
    bool m_followBackwards = false;
    float m_followOffset = 0.0f;
    float m_followStiffness = 0.0f;
    float m_scrollSpeedTarget = 1.0f;
    float m_scrollSpeed = 1.0f;
    bool m_playerInput = true;
    bool m_offscreenDeath = true;
    bool m_levelEndSuspended = false;
    bool m_normalCompletion = true;
};
