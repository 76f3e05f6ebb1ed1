#pragma once

#include "engine/core/math/Point.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

namespace q {

// The band of a laser beam as plain arrays: two quads per drawn segment (the narrow one first),
// four corners per quad, two floats per corner, in points.
struct BeamQuads {
    std::vector<float> vertices;
    std::vector<float> texCoords;
    int32_t segmentCount = 0;
};

// The quads of the polyline (points, in points). drawn[i] says whether the segment from point
// i - 1 to point i is drawn (false marks the jump from a portal's entry to its partner; a missing
// flag counts as drawn). The half-widths are 8 and 16 points widened by flicker / 2. Along the band
// the texture coordinate runs over the segment's length in points, across it from 0 to 1; rotated
// swaps the two (the frame is stored turned in its sheet).
BeamQuads buildBeamQuads(const std::vector<engine::Point>& points, const std::vector<bool>& drawn,
                         float flicker, bool rotated);

// One frame's picture of a traced beam, between its last snapshot and now.
struct BeamFrameInput {
    // The trace now and at the snapshot, metres.
    const std::vector<b2Vec2>* current = nullptr;
    const std::vector<b2Vec2>* previous = nullptr;
    // One flag per point of the current trace: a glow here; the segment ending here is drawn.
    const std::vector<bool>* hitMarks = nullptr;
    const std::vector<bool>* drawn = nullptr;
    // The beam jumped at the last trace: no blending between the two traces.
    bool changed = false;
    // The first point follows the emitter's display (in points) when there is one.
    bool followsEmitter = false;
    engine::Point emitterStart;
    // Weights of the current and the previous trace.
    float alpha = 1.0f;
    float beta = 0.0f;
};

struct BeamFrame {
    // The polyline to draw (points) with its segment flags, and where the glows go.
    std::vector<engine::Point> points;
    std::vector<bool> drawn;
    std::vector<engine::Point> glows;
};

// A beam that gained points since the snapshot grows along its new path by the weight; otherwise
// its points blend between the two traces.
BeamFrame blendBeam(const BeamFrameInput& input);

} // namespace q
