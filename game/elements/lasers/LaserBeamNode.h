#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Node.h"
#include "game/elements/lasers/LaserBeamGeometry.h"

#include <cstdint>
#include <vector>

namespace engine {
class GLProgram;
class Texture2D;
} // namespace engine

namespace q {

// The band of one laser's beam: two textured quads per drawn segment, each drawn as a triangle fan
// with the beam texture repeated along the band and tinted by a colour uniform. The texture is the
// one of "obstacles/lazer-beam.plist", a sheet of its own (the band runs over the whole texture
// across, so an atlas page would show every frame).
class LaserBeamNode : public engine::Node {
public:
    ~LaserBeamNode() override;

    // Null when init fails.
    static LaserBeamNode* create();
    bool init() override;

    // The polyline in points; flags[i] says whether the segment ending at point i is drawn. The
    // quads are widened by the node's current flicker.
    void setGeometry(const std::vector<engine::Point>& points, const std::vector<bool>& flags);
    void draw() override;
    engine::Rect getBoundingBox() override;

    const std::vector<engine::Point>& points() const { return m_points; }
    const BeamQuads& quads() const { return m_quads; }
    bool rotated() const { return m_rotated; }
    engine::Texture2D* texture() const { return m_texture; }

    // Width factor in [0, 1).
    float flicker = 0.0f;
    uint8_t color[3] = {255, 255, 255};

private:
    std::vector<engine::Point> m_points;
    engine::Texture2D* m_texture = nullptr;
    BeamQuads m_quads;
    bool m_rotated = false;
    engine::GLProgram* m_shader = nullptr;
    int32_t m_colorUniform = -1;
};

} // namespace q
