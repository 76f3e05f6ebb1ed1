/*
 * Keeps two end points for each node and blends between them by a weight taken from the running
 * time. Starting an animation swaps the end points, so one pair of maps serves both directions,
 * and starts have to alternate between in and out. Register nodes before the first in, or their
 * paths run opposite to the others.
 */
#include "ui/screens/MenuAnimator.h"

#include "engine/scene/node/Node.h"

#include <algorithm>

namespace engine::ui {

MenuAnimator::~MenuAnimator() {
    for (auto& [node, start] : m_starts)
        node->release();
}

void MenuAnimator::onMenuAnimationStarted(int) {}

void MenuAnimator::addAnimatedNode(Node* node, float dx, float dy) {
    // A second registration would take the displaced position for the home and retain the node
    // twice.
    if (!node || m_starts.count(node))
        return;
    const Point home = node->getPosition();
    const Point displaced(home.x + dx, home.y + dy);
    node->retain();
    node->setPosition(displaced);
    m_starts[node] = home;
    m_targets[node] = displaced;
}

void MenuAnimator::startMenuAnimation(float startTime, int direction) {
    m_time = startTime;
    m_direction = direction;
    for (auto& [node, start] : m_starts)
        std::swap(start, m_targets[node]);
    onMenuAnimationStarted(direction);
}

float MenuAnimator::stepMenuAnimation(float dt) {
    if (m_direction == kIdle)
        return m_time * 4.0f;
    float weight;
    if (m_direction == kIn) {
        const float d = std::clamp(m_time * 4.0f, 0.0f, 1.0f);
        weight = (2.0f - d) * d;
    } else {
        // The way out speeds up and is over after 0.1 s: at 0.05 s the weight is 0.25. The
        // animation itself still lasts the full duration.
        const float u = std::clamp(m_time / 0.1f, 0.0f, 1.0f);
        weight = u * u;
    }
    for (auto& [node, start] : m_starts) {
        const Point& target = m_targets[node];
        node->setPosition(Point(target.x * weight + start.x * (1.0f - weight),
                                target.y * weight + start.y * (1.0f - weight)));
    }
    // The nodes already stand at their ends when the callback runs. Frames of 0.125 s from 0
    // finish on the third step.
    if (m_time >= kDuration) {
        onMenuAnimationFinished(m_direction);
        // A start made by the callback does not survive: the animator ends idle.
        m_time = m_direction == kIn ? kDuration : 0.0f;
        m_direction = kIdle;
        return m_time * 4.0f;
    }
    m_time += dt;
    const float progress = m_direction == kIn ? 4.0f * m_time : 4.0f * (kDuration - m_time);
    return std::clamp(progress, 0.0f, 1.0f);
}

} // namespace engine::ui
