/*
 * Renders nodes into a texture through a framebuffer, shows the texture with a sprite and reads
 * its pixels back. The init builds texture, sprite and framebuffer, then restores the framebuffer
 * and renderbuffer bindings it found. begin saves the viewport and binding in members and pushes
 * both matrix stacks, and end undoes this, so calls must pair up and not nest on the same object.
 * beginWithClear, draw and readPixels build on begin. Nested use of different render textures
 * works because each object keeps its own saved state.
 */
#include "engine/scene/rendertexture/RenderTexture.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/gl/Configuration.h"
#include "engine/core/gl/GL.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/node/GridBase.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Image.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {

// Adreno drivers lose a framebuffer's contents unless another texture is attached and cleared
// first; their extension names start with this.
bool needsTextureCopy() {
    return Configuration::instance()->checkForGLExtension("GL_QCOM");
}

// Returns a texture whose single reference belongs to the caller, or null. A GL name of 0 counts
// as failure, because attaching name 0 to a framebuffer would detach the colour buffer instead.
Texture2D* newEmptyTexture(TexturePixelFormat format, uint32_t wide, uint32_t high, const Size& content) {
    auto* texture = new Texture2D();
    if (!texture->initWithData(nullptr, format, wide, high, content) || texture->getName() == 0) {
        texture->release();
        return nullptr;
    }
    return texture;
}

} // namespace

RenderTexture::~RenderTexture() {
    releaseFramebuffer();
}

RenderTexture* RenderTexture::create(int width, int height) {
    return createWithFormat(width, height, TexturePixelFormat::RGBA8888);
}

RenderTexture* RenderTexture::createWithFormat(int width, int height, TexturePixelFormat format) {
    return initAndAutorelease(new RenderTexture(), [&](RenderTexture* texture) {
        return texture->initWithWidthAndHeight(width, height, format, 0);
    });
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, TexturePixelFormat format,
                                           uint32_t depthStencilFormat) {
    if (width <= 0 || height <= 0 || !glHasFramebuffers())
        return false;
    const int maxSize = Configuration::instance()->getMaxTextureSize();
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);

    uint32_t wide = static_cast<uint32_t>(width);
    uint32_t high = static_cast<uint32_t>(height);
    // Without support for other sizes, 300 by 200 is allocated as 512 by 256, while the content
    // size below stays 300 by 200.
    if (!Configuration::instance()->getBool("gl.supports_NPOT", false)) {
        wide = nextPowerOfTwo(wide);
        high = nextPowerOfTwo(high);
    }
    // The rounded size is compared because that is what gets allocated. A limit of 0 or less skips
    // the check.
    if (maxSize > 0 && (wide > uint32_t(maxSize) || high > uint32_t(maxSize)))
        return false;

    m_pixelFormat = format;
    const Size content(static_cast<float>(width), static_cast<float>(height));
    Texture2D* texture = newEmptyTexture(format, wide, high, content);
    if (!texture)
        return false;
    if (needsTextureCopy()) {
        m_textureCopy = newEmptyTexture(format, wide, high, content);
        if (!m_textureCopy) {
            texture->release();
            return false;
        }
    }

    Sprite* sprite = Sprite::createWithTexture(texture);
    if (!sprite) {
        // A copy texture made above is already in its member, so the destructor releases it; the
        // local reference has to be dropped here.
        texture->release();
        return false;
    }
    setSprite(sprite);

    GLint previousRenderBuffer = 0;
    gl.getIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);
    GLuint framebuffer = 0;
    gl.genFramebuffers(1, &framebuffer);
    m_framebuffer = framebuffer;
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    if (depthStencilFormat != 0) {
        GLuint depth = 0;
        gl.genRenderbuffers(1, &depth);
        m_depthRenderBuffer = depth;
        gl.bindRenderbuffer(GL_RENDERBUFFER, m_depthRenderBuffer);
        // The depth buffer takes the rounded size, as OpenGL ES 2 requires attachments of equal
        // dimensions.
        gl.renderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, GLsizei(wide), GLsizei(high));
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        // The packed format holds depth and stencil in one render buffer, so the same buffer is
        // attached at both points.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8)
            gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       m_depthRenderBuffer);
    }
    // An incomplete framebuffer is not reported: drawing into it does nothing.
    gl.checkFramebufferStatus(GL_FRAMEBUFFER);

    texture->setSmoothFiltering();
    m_texture = texture;
    texture->release(); // the sprite holds it now
    // GL's rows run from the bottom: the sprite shows them turned back, and replaces what is below
    // it (blending off), alpha included.
    m_sprite->setScaleY(-1.0f);
    m_sprite->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});

    gl.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    // With auto draw off, draw does nothing and the texture changes just through explicit begin
    // and end calls.
    m_autoDraw = false;
    addChild(m_sprite);
    return true;
}

// Each name or pointer is cleared once released, so cleanup followed by the destructor frees
// nothing twice.
void RenderTexture::releaseFramebuffer() {
    if (m_framebuffer) {
        GLuint name = m_framebuffer;
        gl.deleteFramebuffers(1, &name);
        m_framebuffer = 0;
    }
    if (m_depthRenderBuffer) {
        GLuint name = m_depthRenderBuffer;
        gl.deleteRenderbuffers(1, &name);
        m_depthRenderBuffer = 0;
    }
    if (m_sprite) {
        m_sprite->release();
        m_sprite = nullptr;
    }
    // Without the sprite's reference the texture is no longer ours to read.
    m_texture = nullptr;
    if (m_textureCopy) {
        m_textureCopy->release();
        m_textureCopy = nullptr;
    }
}

// Afterwards the node has no texture to read, and both image methods return null.
void RenderTexture::cleanup() {
    releaseFramebuffer();
}

void RenderTexture::setSprite(Sprite* sprite) {
    assignRetained(m_sprite, sprite);
}

void RenderTexture::begin() {
    // Must be read before the viewport is changed below, as end may need it.
    gl.getIntegerv(GL_VIEWPORT, m_previousViewport);
    selectMatrixStack(MatrixModeProjection);
    pushMatrix();
    selectMatrixStack(MatrixModeModelView);
    pushMatrix();
    engineSetProjection(engineProjection());

    if (m_texture) {
        // The viewport covers the content, not the rounded allocation: 300 by 200 inside a 512 by
        // 256 texture.
        const Size& size = m_texture->getContentSizeInPixels();
        gl.viewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    }
    // Ratio 1 gives an extent of 1 and leaves x and y unscaled; ratio 2 gives 0.5, which the
    // orthographic matrix stretches to 1, doubling the drawing. The ratio must not be 0.
    const float extent = 1.0f / m_projectionRatio;
    Matrix4 ortho;
    matrixOrthographic(&ortho, -extent, extent, -extent, extent, -1.0f, 1.0f);
    multiplyMatrix(&ortho);

    // Read anew at each begin, since the target in force may be another render texture's
    // framebuffer and not the one found at init.
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    if (m_textureCopy && m_texture) {
        // The clear has to fall between the two attachments: it then wipes the copy, and the
        // colours already in the real texture stay.
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureCopy->getName(),
                                0);
        gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    }
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    // The clear colour is global GL state, so it is saved and put back for whoever clears next.
    GLfloat saved[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, saved);
    gl.clearColor(r, g, b, a);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.clearColor(saved[0], saved[1], saved[2], saved[3]);
}

void RenderTexture::end() {
    gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previousFramebuffer));
    // A framebuffer other than 0 means this ran inside another render target, whose own viewport
    // is restored; for framebuffer 0 the engine sets the window's viewport.
    if (m_previousFramebuffer != 0)
        gl.viewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2],
                    m_previousViewport[3]);
    else
        engineSetViewport();
    selectMatrixStack(MatrixModeProjection);
    popMatrix();
    // The model-view stack is popped last so that it is the one left selected for the drawing that
    // follows.
    selectMatrixStack(MatrixModeModelView);
    popMatrix();
}

void RenderTexture::visit() {
    if (!m_visible)
        return;
    pushMatrix();
    GridBase* grid = beginGridVisit(true);
    transform();
    if (m_sprite)
        m_sprite->visit();
    // This comes after the sprite, so with auto draw on the sprite shows what the texture held
    // before this visit's update.
    draw();
    endGridVisit(grid);
    popMatrix();
    m_arrivalOrder = 0;
}

void RenderTexture::draw() {
    if (!m_autoDraw)
        return;
    begin();
    if (m_clearFlags) {
        GLfloat savedColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        GLfloat savedDepth = 0.0f;
        // Clear values are swapped for just the buffers being cleared, and the same tests guard
        // their restoring below, so an unsaved value is never written back.
        if (m_clearFlags & GL_COLOR_BUFFER_BIT) {
            gl.getFloatv(GL_COLOR_CLEAR_VALUE, savedColor);
            gl.clearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
        }
        if (m_clearFlags & GL_DEPTH_BUFFER_BIT) {
            gl.getFloatv(GL_DEPTH_CLEAR_VALUE, &savedDepth);
            gl.clearDepth(m_clearDepth);
        }
        // The stencil clears with the value GL has: the GL table has no clear-stencil entry.
        gl.clear(m_clearFlags);
        if (m_clearFlags & GL_COLOR_BUFFER_BIT)
            gl.clearColor(savedColor[0], savedColor[1], savedColor[2], savedColor[3]);
        if (m_clearFlags & GL_DEPTH_BUFFER_BIT)
            gl.clearDepth(savedDepth);
    }
    sortChildren();
    if (m_children) {
        for (uint32_t i = 0; i < m_children->count(); ++i) {
            auto* child = static_cast<Node*>(m_children->objectAtIndex(i));
            // The sprite samples the texture that is the render target here, and GL leaves reading
            // and writing one texture at once undefined.
            if (child != m_sprite)
                child->visit();
        }
    }
    end();
}

Image* RenderTexture::newImage(bool flip) {
    if (!m_texture)
        return nullptr;
    const Size& size = m_texture->getContentSizeInPixels();
    return readPixels(0, 0, static_cast<int>(size.width), static_cast<int>(size.height), flip);
}

Image* RenderTexture::newImageFromRect(const Rect& rect, bool flip) {
    if (!m_texture)
        return nullptr;
    const Size& size = m_texture->getContentSizeInPixels();
    // The casts cut fractions toward zero, so a width of 0.9 becomes 0 and is refused below. y
    // counts from GL's bottom row, whatever flip says.
    const int x = static_cast<int>(rect.origin.x);
    const int y = static_cast<int>(rect.origin.y);
    const int width = static_cast<int>(rect.size.width);
    const int height = static_cast<int>(rect.size.height);
    // The whole rectangle must lie inside the content: GL leaves pixels outside undefined.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > static_cast<int>(size.width) ||
        y + height > static_cast<int>(size.height))
        return nullptr;
    return readPixels(x, y, width, height, flip);
}

Image* RenderTexture::readPixels(int x, int y, int width, int height, bool flip) {
    // Four bytes per pixel hold for any texture format, because the read below asks for RGBA
    // bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> read(rowBytes * static_cast<size_t>(height));
    std::vector<unsigned char> pixels(read.size());

    // Binds the framebuffer so that the read takes its pixels from the texture; end then restores
    // the earlier target.
    begin();
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    end();

    if (flip) {
        // Copies the rows in reverse: with height 3, output rows 0, 1 and 2 come from read rows 2,
        // 1 and 0.
        for (int row = 0; row < height; ++row)
            std::memcpy(&pixels[static_cast<size_t>(row) * rowBytes],
                        &read[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    } else {
        pixels.swap(read);
    }
    auto* image = new Image();
    if (!image->initWithRawData(pixels.data(), static_cast<int>(pixels.size()), width, height, 8, false)) {
        image->release();
        return nullptr;
    }
    return image;
}

} // namespace engine
