/*
 * Draws one laser's beam as textured quads tinted with the node's colour. init reads the sheet for
 * the texture and its rotation and looks up the shader; setGeometry stores the polyline and builds
 * the quads; draw sends them to OpenGL one by one. The flicker is baked into the quads, so it has
 * to be set before setGeometry. A node that lacks texture or shader still initialises and draws
 * nothing.
 */
#include "game/elements/lasers/LaserBeamNode.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/core/gl/GLProgram.h"
#include "engine/core/gl/GLStateCache.h"
#include "engine/core/gl/ShaderCache.h"
#include "engine/scene/textures/DrawCallCount.h"
#include "engine/scene/textures/Texture2D.h"
#include "engine/scene/textures/TextureCache.h"

#include <algorithm>
#include <string>

namespace q {

namespace {

constexpr const char* kBeamSheet = "obstacles/lazer-beam.plist";

// Reads a flag kept as text. The comparison is exact, so any other word, \"False\" included,
// counts as true.
bool textIsTrue(const engine::String* text) {
    if (!text) {
        return false;
    }
    const std::string& s = text->str();
    return !(s.empty() || s == "0" || s == "false");
}

} // namespace

// Gives back the reference that init took on the texture.
LaserBeamNode::~LaserBeamNode() {
    if (m_texture) {
        m_texture->release();
    }
}

LaserBeamNode* LaserBeamNode::create() {
    return engine::initAndAutorelease(new LaserBeamNode(), [](LaserBeamNode* node) { return node->init(); });
}

bool LaserBeamNode::init() {
    if (!Node::init()) {
        return false;
    }
    engine::FileUtils* files = engine::FileUtils::instance();
    // A missing or damaged sheet leaves a beam without texture, which draws nothing.
    if (engine::Dictionary* sheet = engine::Dictionary::createWithContentsOfFileNoAutorelease(
            files->fullPathForFilename(kBeamSheet))) {
        // The casts give null for a missing key as well as for a value of another type, so a
        // damaged sheet just skips its part.
        if (auto* frames = dynamic_cast<engine::Dictionary*>(sheet->objectForKey("frames"))) {
            if (auto* frame = dynamic_cast<engine::Dictionary*>(frames->objectForKey("lazer-beam.png"))) {
                m_rotated = textIsTrue(frame->textForKey("rotated"));
            }
        }
        if (auto* metadata = dynamic_cast<engine::Dictionary*>(sheet->objectForKey("metadata"))) {
            if (const engine::String* name = metadata->textForKey("textureFileName")) {
                // The texture name is resolved relative to the sheet's own path.
                const std::string path =
                    files->fullPathFromRelativeFile(name->str(), files->fullPathForFilename(kBeamSheet));
                m_texture = engine::TextureCache::instance()->loadTexture(path);
                if (m_texture) {
                    m_texture->retain();
                }
            }
        }
        // Released last, because `frames`, `metadata` and `name` belong to the sheet.
        sheet->release();
    }
    flicker = 0.0f;
    if (engine::ShaderCache* shaders = engine::ShaderCache::instance()) {
        m_shader = shaders->findProgram(engine::ShaderPositionTextureUColor);
    }
    if (m_shader) {
        m_colorUniform = m_shader->getUniformLocation("u_color");
    }
    return true;
}

void LaserBeamNode::setGeometry(const std::vector<engine::Point>& points, const std::vector<bool>& flags) {
    m_points = points;
    // Uses the flicker of this moment; a later change of it shows after the next call.
    m_quads = buildBeamQuads(points, flags, flicker, m_rotated);
}

void LaserBeamNode::draw() {
    if (m_points.size() < 2 || !m_shader || !m_texture || m_quads.segmentCount == 0) {
        return;
    }
    m_shader->use();
    m_shader->applyBuiltinUniforms();
    m_shader->setUniformVec4(m_colorUniform, color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f, 1.0f);
    // Three drawn segments make six quads, a narrow and a wide one for each.
    const int32_t quads = 2 * m_quads.segmentCount;
    for (int32_t i = 0; i < quads; ++i) {
        // The wrap mode belongs to the bound texture, so the bind comes first. Repeating is needed
        // because the coordinate along the band goes far beyond 1.
        engine::glStateBindTexture2D(m_texture->getName());
        engine::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        engine::gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // This blend expects colours already multiplied by their alpha.
        engine::glStateBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        engine::glStateEnableVertexAttribs(engine::VertexAttribFlagPosition |
                                           engine::VertexAttribFlagTexCoords);
        // A quad takes 4 corners * 2 floats = 8 floats, so quad 3 starts at float 24. The pointers
        // lead straight into the vectors, which requires that no array buffer is bound.
        engine::gl.vertexAttribPointer(engine::VertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0,
                                       m_quads.vertices.data() + static_cast<size_t>(i) * 8);
        engine::gl.vertexAttribPointer(engine::VertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0,
                                       m_quads.texCoords.data() + static_cast<size_t>(i) * 8);
        engine::gl.drawArrays(GL_TRIANGLE_FAN, 0, 4);
        ++engine::drawCallCount;
    }
}

// Encloses the points of the polyline without the width of the band, so a straight upright beam
// gives a box of width 0.
engine::Rect LaserBeamNode::getBoundingBox() {
    if (m_points.size() < 2) {
        return engine::Rect();
    }
    float minX = m_points[0].x;
    float minY = m_points[0].y;
    float maxX = minX;
    float maxY = minY;
    for (const engine::Point& p : m_points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace q
