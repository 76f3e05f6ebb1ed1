#include "game/world/core/KeyframeCameraPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Point = KeyframeCameraPath::Point;

// How far before a keyframe camera its key point lies, and how far below.
constexpr float keyLead = 7.5f;
constexpr float keyDrop = 5.0f;
// The spacing of the points at height 0, and the widest gap two keyframes still blend across.
constexpr float flatStep = 8.0f;
constexpr float blendGap = 64.0f;
constexpr float tangentScale = 0.3f;
constexpr int32_t maxFlatRun = 1024;

float distance(const Point& a, const Point& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

std::vector<Point> KeyframeCameraPath::keyPoints(std::vector<Point> cameras) {
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Point& a, const Point& b) { return a.x < b.x; });
    std::vector<Point> keys;
    if (cameras.empty()) {
        return keys;
    }
    const float h0 = cameras.front().x - keyLead;
    for (float back : {24.0f, 16.0f, 8.0f}) {
        keys.push_back(Point{h0 - back, 0.0f});
    }
    for (const Point& camera : cameras) {
        const float h = camera.x - keyLead;
        float last = keys.back().x;
        // A long gap: flat points every 8 m, then the six that lead into the keyframe. Far inside
        // a long run every neighbour is flat, so the curve is 0 there however the points are
        // spaced: a run of more than a thousand points takes one long stride instead (a level
        // whose keyframes lie kilometres apart stays small), and a position so far out that 8 m
        // no longer changes the float ends the run.
        if (h - last > blendGap) {
            int32_t run = 0;
            do {
                float next = last + flatStep;
                if (++run == maxFlatRun) {
                    const float stride = std::floor((h - last - blendGap) / flatStep) * flatStep - flatStep;
                    next = std::max(next, last + stride);
                }
                if (!(next > last)) {
                    break;
                }
                keys.push_back(Point{next, 0.0f});
                last = keys.back().x;
                if (h - last < blendGap) {
                    for (float back : {48.0f, 40.0f, 32.0f, 24.0f, 16.0f, 8.0f}) {
                        keys.push_back(Point{h - back, 0.0f});
                    }
                    last = keys.back().x;
                }
            } while (h - last > blendGap);
        }
        keys.push_back(Point{h, camera.y - keyDrop});
    }
    for (int i = 0; i < 3; ++i) {
        keys.push_back(Point{keys.back().x + flatStep, 0.0f});
    }
    return keys;
}

void KeyframeCameraPath::rebuild(const std::vector<q::GameObject*>& cameras) {
    std::vector<Point> positions;
    for (q::GameObject* camera : cameras) {
        camera->reset();
        const q::Position p = camera->position();
        if (std::isfinite(p.x) && std::isfinite(p.y)) {
            positions.push_back(Point{p.x, p.y});
        }
    }
    m_path.clear();
    const std::vector<Point> keys = keyPoints(std::move(positions));
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = keys[i];
        const Point& prev = keys[i == 0 ? 0 : i - 1];
        const Point& next = keys[i + 1 < n ? i + 1 : i];
        Point d{next.x - prev.x, next.y - prev.y};
        const float length = std::hypot(d.x, d.y);
        if (length >= 1.1920929e-7f) {
            d = Point{d.x / length, d.y / length};
        } else if (length == 0.0f) {
            d = Point{1.0f, 0.0f};
        }
        const float s = tangentScale * std::min(distance(p, next), distance(prev, p));
        if (i > 0) {
            m_path.push_back(Point{p.x - d.x * s, p.y - d.y * s});
        }
        m_path.push_back(p);
        if (i + 1 < n) {
            m_path.push_back(Point{p.x + d.x * s, p.y + d.y * s});
        }
    }
}

float KeyframeCameraPath::heightAt(float x) const {
    if (m_path.empty() || !(x >= m_path.front().x) || !(x <= m_path.back().x)) {
        return 0.0f;
    }
    size_t i = 0;
    for (size_t start = 0; start + 3 < m_path.size(); start += 3) {
        if (m_path[start].x <= x && x <= m_path[start + 3].x) {
            i = start;
            break;
        }
    }
    if (i + 3 >= m_path.size()) {
        return 0.0f; // a single point: no segment
    }
    const float span = m_path[i + 3].x - m_path[i].x;
    const float t = span > 0.0f ? (x - m_path[i].x) / span : 0.0f;
    const float u = 1.0f - t;
    return u * u * u * m_path[i].y + 3.0f * u * u * t * m_path[i + 1].y + 3.0f * u * t * t * m_path[i + 2].y +
           t * t * t * m_path[i + 3].y;
}
