#pragma once

#include "engine/core/math/Point.h"

#include <map>

namespace engine {
class Node;
}

namespace engine::ui {

// Slides a screen's registered nodes between their home positions and positions displaced by a
// fixed offset, in 0.25 s: in when the screen opens, out when it closes. The owner steps it once a
// frame and is told when an animation has run its course. Screens inherit it beside their layer.
class MenuAnimator {
public:
    static constexpr int kIn = 0;
    static constexpr int kOut = 1;
    static constexpr int kIdle = 2;
    // The length of every animation, in seconds.
    static constexpr float kDuration = 0.25f;

    MenuAnimator() = default;
    MenuAnimator(const MenuAnimator&) = delete;
    MenuAnimator& operator=(const MenuAnimator&) = delete;
    // Releases every registered node.
    virtual ~MenuAnimator();

    // Called on the step that ends an animation, before the animator turns idle.
    virtual void onMenuAnimationFinished(int direction) = 0;
    virtual void onMenuAnimationStarted(int direction);

    // Registers (and retains) the node: its current position is its home; it moves at once to the
    // home moved by (dx, dy), which becomes the end of the current path.
    void addAnimatedNode(Node* node, float dx, float dy);
    // Starts an animation at `startTime` seconds: every node's path is reversed (so an in after
    // registration runs displaced to home, the next out home to displaced).
    void startMenuAnimation(float startTime, int direction);
    // One frame: places the nodes with the time before dt and returns the progress, 0 to 1 (1 means
    // fully in). The finished callback comes on the first step starting at 0.25 s or later.
    float stepMenuAnimation(float dt);

    int menuAnimationDirection() const { return m_direction; }
    float menuAnimationTime() const { return m_time; }

private:
    std::map<Node*, Point> m_targets;
    std::map<Node*, Point> m_starts;
    float m_time = 0.0f;
    int m_direction = kIdle;
};

} // namespace engine::ui
