#pragma once

#include <cstdint>
#include <map>

// The property panel's scrolling, apart from any node: drags with resistance past the ends, a fling
// that glides on after the release and a spring back into range. Positions are the list's y in
// points (0 shows its top; the list reaches down by contentHeight in a window of clipHeight).
class PropertyPanelScroll {
public:
    struct Fling {
        float velocity = 0.0f; // points per second
        bool released = false;
    };

    // The largest y that keeps the list's bottom in the window (0 for a list that fits).
    static float lowerLimit(float contentHeight, float clipHeight);
    // A drag of dy at y: the farther past an end, the less it moves.
    static float resisted(float dy, float y, float contentHeight, float clipHeight);

    // A touch starts scrolling at the time (milliseconds).
    void begin(intptr_t touch, double nowMs);
    // A move by dy: a velocity sample, smoothed. A sample no later than the previous one is ignored.
    void sample(intptr_t touch, float dy, double nowMs);
    // The release: a last sample; the touch's fling glides from now on.
    void release(intptr_t touch, float dy, double nowMs);
    void cancel(intptr_t touch);
    bool scrolling(intptr_t touch) const { return m_lastMove.count(touch) != 0; }
    bool anyScrolling() const { return !m_lastMove.empty(); }

    // The frame's move: the released flings (each slowed to 0.9 and dropped below 0.001), the
    // spring back when no touch scrolls and springBack is set, and the extra scroll towards its
    // target.
    float step(float dt, float y, float contentHeight, float clipHeight, bool springBack);

    float extraTarget = 0.0f;
    float extra = 0.0f;
    const std::map<intptr_t, Fling>& flings() const { return m_flings; }

private:
    std::map<intptr_t, Fling> m_flings;
    std::map<intptr_t, double> m_lastMove;
};
