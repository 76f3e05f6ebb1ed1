#pragma once

#include "engine/core/math/Rect.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/textures/Texture2D.h"

#include <cstdint>

namespace engine {

class Image;
class Sprite;

// A node that owns a framebuffer with a texture. Whatever is visited between begin and end is drawn
// into the texture instead of the window; the node itself shows the texture through its sprite,
// centred on the node. The pixels can be read back as an image (thumbnails, screen captures).
//
// While rendering into the texture the director's projection is used with the texture as the
// viewport, scaled by the projection ratio: a texture of the window's size takes the window's
// drawing pixel for pixel.
class RenderTexture : public Node {
public:
    ~RenderTexture() override;

    // An RGBA 8888 texture of the size without a depth buffer; null when the framebuffer cannot be
    // made. The size is in pixels.
    static RenderTexture* create(int width, int height);
    static RenderTexture* createWithFormat(int width, int height, TexturePixelFormat format);

    // Makes the texture (rounded up to powers of two where the driver needs them; the content keeps
    // the size asked for) and the framebuffer, with a depth render buffer of depthStencilFormat
    // unless it is 0.
    bool initWithWidthAndHeight(int width, int height, TexturePixelFormat format,
                                uint32_t depthStencilFormat = 0);

    // Drops the framebuffer, the depth buffer and the sprite; actions and timers are left alone.
    void cleanup() override;
    // Draws the children into the texture while auto draw is on; nothing otherwise.
    void draw() override;
    // Draws the sprite only; the other children appear through the texture.
    void visit() override;

    virtual Sprite* getSprite() const { return m_sprite; }
    // Retained; also the child that shows the texture.
    virtual void setSprite(Sprite* sprite);

    // Drawing goes into the texture until end.
    void begin();
    // begin, then the texture is cleared to the colour.
    void beginWithClear(float r, float g, float b, float a);
    void end();

    // The content's pixels as RGBA 8888, owned by the caller; with flip the rows run from the top
    // (as image files have them), otherwise from the bottom as GL reads them. Null without a texture.
    Image* newImage(bool flip = true);
    // The pixels of the rectangle, which must lie inside the content; null otherwise.
    Image* newImageFromRect(const Rect& rect, bool flip = true);

    // Divides the extent of the projection while drawing into the texture: 2 draws everything twice
    // as large, away from the window's origin.
    void setProjectionRatio(float ratio) { m_projectionRatio = ratio; }
    float getProjectionRatio() const { return m_projectionRatio; }

    Texture2D* getTexture() const { return m_texture; }

protected:
    RenderTexture() = default;

private:
    void releaseFramebuffer();
    Image* readPixels(int x, int y, int width, int height, bool flip);

    Sprite* m_sprite = nullptr;
    uint32_t m_framebuffer = 0;
    uint32_t m_depthRenderBuffer = 0;
    int32_t m_previousFramebuffer = 0;
    // The viewport in force when begin ran: a render texture drawn inside another one gives that
    // one's viewport back, not the screen's.
    int32_t m_previousViewport[4] = {0, 0, 0, 0};
    Texture2D* m_texture = nullptr;     // held through the sprite
    Texture2D* m_textureCopy = nullptr; // owned; only on drivers that need it
    TexturePixelFormat m_pixelFormat = TexturePixelFormat::RGBA8888;
    uint32_t m_clearFlags = 0;
    float m_clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 0.0f;
    int32_t m_clearStencil = 0;
    bool m_autoDraw = false;
    float m_projectionRatio = 1.0f;
};

} // namespace engine
