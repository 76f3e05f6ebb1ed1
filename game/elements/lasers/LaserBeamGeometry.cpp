/*
 * Turns a traced beam into drawable geometry in two steps. blendBeam takes the current and the
 * previous trace in metres and picks the polyline, segment flags and glow places to show for one
 * frame, in points. buildBeamQuads takes such a polyline and widens its drawn segments into
 * textured quads. Neither function keeps state between calls, so the result depends on the
 * arguments alone.
 */
#include "game/elements/lasers/LaserBeamGeometry.h"

#include <cmath>

namespace q {

namespace {

constexpr float kBeamPointsPerMetre = 64.0f;
// Segments shorter than this (metres) are not normalised, which keeps the division by their length
// away from zero.
constexpr float kTinyBeamStep = 1.1920929e-7f;

engine::Point toPoints(const b2Vec2& v) {
    return engine::Point(v.x * kBeamPointsPerMetre, v.y * kBeamPointsPerMetre);
}

// A missing list and an index past its end both read as false.
bool flagAt(const std::vector<bool>* flags, size_t i) {
    return flags && i < flags->size() && (*flags)[i];
}

void appendCorner(std::vector<float>& out, float x, float y) {
    out.push_back(x);
    out.push_back(y);
}

} // namespace

BeamQuads buildBeamQuads(const std::vector<engine::Point>& points, const std::vector<bool>& drawn,
                         float flicker, bool rotated) {
    BeamQuads quads;
    for (size_t k = 1; k < points.size(); ++k) {
        if (k < drawn.size() && !drawn[k]) {
            continue;
        }
        const engine::Point& a = points[k - 1];
        const engine::Point& b = points[k];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two coinciding points keep this +x direction, which gives a quad of no length instead of
        // dividing by zero.
        float ux = 1.0f;
        float uy = 0.0f;
        if (length != 0.0f) {
            ux = dx / length;
            uy = dy / length;
        }
        // The normal to the right of the direction.
        const float rx = uy;
        const float ry = -ux;
        for (float w : {8.0f, 16.0f}) {
            // With a flicker of 0.5 the half-widths are 1.25 * 8 = 10 and 1.25 * 16 = 20 points.
            const float half = (flicker * 0.5f + 1.0f) * w;
            // The corners go round the quad (start left, start right, end right, end left). The
            // triangle fan needs that order, and the texture coordinates below follow it.
            appendCorner(quads.vertices, a.x - half * rx, a.y - half * ry);
            appendCorner(quads.vertices, a.x + half * rx, a.y + half * ry);
            appendCorner(quads.vertices, b.x + half * rx, b.y + half * ry);
            appendCorner(quads.vertices, b.x - half * rx, b.y - half * ry);
            if (!rotated) {
                appendCorner(quads.texCoords, 0.0f, length);
                appendCorner(quads.texCoords, 1.0f, length);
                appendCorner(quads.texCoords, 1.0f, 0.0f);
                appendCorner(quads.texCoords, 0.0f, 0.0f);
            } else {
                appendCorner(quads.texCoords, 0.0f, 0.0f);
                appendCorner(quads.texCoords, 0.0f, 1.0f);
                appendCorner(quads.texCoords, length, 1.0f);
                appendCorner(quads.texCoords, length, 0.0f);
            }
        }
        ++quads.segmentCount;
    }
    return quads;
}

BeamFrame blendBeam(const BeamFrameInput& input) {
    BeamFrame frame;
    static const std::vector<b2Vec2> none;
    const std::vector<b2Vec2>& cur = input.current ? *input.current : none;
    const std::vector<b2Vec2>& prev = input.previous ? *input.previous : none;
    const size_t n = cur.size();
    const size_t m = prev.size();
    auto add = [&](size_t i, const engine::Point& q, bool glow) {
        frame.points.push_back(q);
        // Without a flag list the segment is drawn, but a list that is too short gives false here,
        // unlike in buildBeamQuads.
        frame.drawn.push_back(flagAt(input.drawn, i) || !input.drawn);
        if (glow) {
            frame.glows.push_back(q);
        }
    };
    // An empty current trace ends up here too, so the growing branch below has at least one point.
    if (m >= n) {
        for (size_t i = 0; i < n; ++i) {
            engine::Point q;
            if (i == 0 && input.followsEmitter) {
                q = input.emitterStart;
            } else if (input.changed || i >= m) {
                q = toPoints(cur[i]);
            } else {
                const engine::Point p = toPoints(prev[i]);
                const engine::Point c = toPoints(cur[i]);
                // With alpha 0.25 and beta 0.75, an x going from 64 to 128 points shows at 80.
                q = engine::Point(p.x * input.beta + c.x * input.alpha, p.y * input.beta + c.y * input.alpha);
            }
            add(i, q, flagAt(input.hitMarks, i));
        }
        return frame;
    }
    // Growing: the beam reveals its new part along the path.
    std::vector<float> along(n, 0.0f);
    // along[i] is the path length from the first point to point i.
    for (size_t i = 1; i < n; ++i) {
        along[i] = along[i - 1] + (cur[i] - cur[i - 1]).Length();
    }
    const float total = along[n - 1];
    // The old beam's last segment started at point j, so its old length is measured along the new
    // path up to j plus that segment. Example: the old beam (0,0),(0,2) becomes (0,0),(0,4),(3,4).
    // The total is 7 and before is 2, so alpha 0.5 shows 4.5 metres and the tip lies at (0.5,4).
    const size_t j = m >= 2 ? m - 2 : 0;
    const float before = m >= 2 ? along[j] + (prev[j + 1] - cur[j]).Length() : along[j];
    const float shown = (total - before) * input.alpha + before;
    for (size_t i = 0; i < n; ++i) {
        engine::Point q;
        const bool cut = along[i] > shown;
        if (i == 0 && input.followsEmitter) {
            q = input.emitterStart;
        } else if (cut) {
            // With alpha from 0 to 1 the shown length is not negative, so the first point is not
            // cut and i - 1 exists.
            b2Vec2 u = cur[i] - cur[i - 1];
            const float length = u.Length();
            if (length >= kTinyBeamStep) {
                u *= 1.0f / length;
            }
            q = toPoints(cur[i - 1] + (shown - along[i - 1]) * u);
        } else {
            q = toPoints(cur[i]);
        }
        // A cut point is the moving tip, which has not reached the hit yet, so it gets no glow.
        add(i, q, !cut && flagAt(input.hitMarks, i));
        if (cut) {
            break;
        }
    }
    return frame;
}

} // namespace q
