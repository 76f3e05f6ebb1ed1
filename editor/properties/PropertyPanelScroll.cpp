/*
 * Turns touch moves into scroll velocities and, frame by frame, into the distance a list moves. A
 * touch runs through begin, sample and release, or cancel. m_lastMove holds it while it scrolls,
 * and its entry in m_flings outlives the release so that step can glide it. The caller applies
 * step's result to y.
 */
#include "editor/properties/PropertyPanelScroll.h"

#include <algorithm>
#include <cmath>

float PropertyPanelScroll::lowerLimit(float contentHeight, float clipHeight) {
    return std::max(0.0f, contentHeight - clipHeight);
}

float PropertyPanelScroll::resisted(float dy, float y, float contentHeight, float clipHeight) {
    if (clipHeight <= 0.0f) {
        return dy;
    }
    const float limit = lowerLimit(contentHeight, clipHeight);
    if (y < 0.0f) {
        // With a window of 200, a drag of 10 at y -50 gives 10 * (1 - 50 / 200) = 7.5.
        return dy * (1.0f - (-y) / clipHeight);
    }
    if (y > limit) {
        return dy * (1.0f - (y - limit) / clipHeight);
    }
    return dy;
}

void PropertyPanelScroll::begin(intptr_t touch, double nowMs) {
    m_lastMove[touch] = nowMs;
    m_flings[touch] = Fling{};
}

void PropertyPanelScroll::sample(intptr_t touch, float dy, double nowMs) {
    auto last = m_lastMove.find(touch);
    if (last == m_lastMove.end()) {
        return;
    }
    const double elapsed = nowMs - last->second;
    // Two events with one time stamp would divide by zero.
    if (!(elapsed > 0.0)) {
        return;
    }
    const float velocity = static_cast<float>(1000.0 * dy / elapsed);
    Fling& fling = m_flings[touch];
    // From rest, 10 points in 20 ms are 500 points per second, and the first smoothed value is
    // 300.
    fling.velocity = 0.6f * velocity + 0.4f * fling.velocity;
    last->second = nowMs;
}

void PropertyPanelScroll::release(intptr_t touch, float dy, double nowMs) {
    // The sample comes before the erase below, since it needs the touch's last time.
    sample(touch, dy, nowMs);
    auto fling = m_flings.find(touch);
    if (fling != m_flings.end()) {
        fling->second.released = true;
    }
    m_lastMove.erase(touch);
}

void PropertyPanelScroll::cancel(intptr_t touch) {
    m_flings.erase(touch);
    m_lastMove.erase(touch);
}

float PropertyPanelScroll::step(float dt, float y, float contentHeight, float clipHeight, bool springBack) {
    float sum = 0.0f;
    for (auto it = m_flings.begin(); it != m_flings.end();) {
        if (!it->second.released) {
            ++it;
            continue;
        }
        sum += it->second.velocity;
        it->second.velocity *= 0.9f;
        if (std::fabs(it->second.velocity) < 0.001f) {
            it = m_flings.erase(it);
        } else {
            ++it;
        }
    }
    float move = sum * dt;
    if (springBack && m_lastMove.empty() && extraTarget <= 0.0f) {
        const float limit = lowerLimit(contentHeight, clipHeight);
        if (y < 0.0f) {
            move += (0.0f - y) * 0.2f;
        } else if (y > limit) {
            move += (limit - y) * 0.2f;
        }
    }
    if (extra != extraTarget) {
        // With 100 points to go and a dt of 0.02 the frame covers 10 of them.
        const float change = (extraTarget - extra) * dt * 5.0f;
        extra += change;
        move += change;
        if (std::fabs(extraTarget - extra) <= 1.0f) {
            extra = extraTarget;
        }
    }
    return move;
}
