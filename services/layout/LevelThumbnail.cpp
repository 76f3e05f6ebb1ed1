#include "services/layout/LevelThumbnail.h"

#include "engine/core/base/Create.h"
#include "engine/core/runtime/EGLViewProtocol.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/rendertexture/RenderTexture.h"
#include "engine/scene/textures/Image.h"
#include "services/audio/SoundEvents.h"
#include "services/layout/WorldRenderControl.h"
#include "services/start/StartState.h"

#include <algorithm>

namespace {

constexpr int32_t kCameraSound = 134;
constexpr int32_t kFlashZOrder = 1000;

// Turns the world's light tint and the bloom off for the capture and back on afterwards.
class CaptureLook {
public:
    explicit CaptureLook(engine::Node* node) : m_layer(dynamic_cast<WorldRenderControl*>(node)) {
        m_tinted = m_layer && m_layer->lightTintActive();
        if (m_tinted)
            m_layer->setLightTintStrength(0.0f);
        m_bloom = bloomEnabled == 1;
        if (m_bloom)
            bloomEnabled = 0;
    }
    ~CaptureLook() {
        if (m_tinted)
            m_layer->setLightTintStrength(1.0f);
        if (m_bloom)
            bloomEnabled = 1;
    }
    CaptureLook(const CaptureLook&) = delete;
    CaptureLook& operator=(const CaptureLook&) = delete;

private:
    WorldRenderControl* m_layer;
    bool m_tinted = false;
    bool m_bloom = false;
};

} // namespace

engine::Image* captureLevelThumbnail(engine::Node* node, bool flash, bool large) {
    engine::Director* director = engine::Director::instance();
    if (!node || !director)
        return nullptr;
    engine::Scene* running = director->getRunningScene();
    if (running && running->findChildByTag(kCaptureFlashTag))
        return nullptr;
    director->setNextDeltaTimeZero(true);

    const int height = large ? 384 : 192;
    const int width = large ? 512 : 256;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    director->getFrameSize(frameWidth, frameHeight);
    if (frameWidth == 0 || frameHeight == 0)
        return nullptr;
    const float fw = static_cast<float>(frameWidth);
    const float fh = static_cast<float>(frameHeight);
    const float extra = extraDesignHeight;
    const int skipped = extra > 0.0f ? static_cast<int>(height / fh * extra + 0.5f) : 0;
    const float scale = std::max(width / fw, (height + skipped) / fh);
    const int renderWidth = static_cast<int>(fw * scale + 0.5f);
    const int renderHeight = static_cast<int>(fh * scale + 0.5f);

    // Code that sizes itself by the frame sees the render's size during the capture.
    engine::EGLViewProtocol* view = director->getView();
    if (view)
        view->setFrameSize(static_cast<uint32_t>(renderWidth), static_cast<uint32_t>(renderHeight));
    engine::RenderTexture* target = engine::RenderTexture::create(renderWidth, renderHeight);
    if (!target) {
        if (view)
            view->setFrameSize(frameWidth, frameHeight);
        return nullptr;
    }
    {
        CaptureLook look(node);
        target->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
        node->visit();
        target->end();
    }
    if (view)
        view->setFrameSize(frameWidth, frameHeight);

    if (flash) {
        playSoundEvent(kCameraSound);
        if (running) {
            if (CaptureFlashLayer* layer = CaptureFlashLayer::create(node))
                running->addChildWithZAndTag(layer, kFlashZOrder, kCaptureFlashTag);
        }
    }
    return target->newImageFromRect(engine::Rect(0.0f, static_cast<float>(skipped / 2),
                                                 static_cast<float>(width), static_cast<float>(height)),
                                    true);
}

CaptureFlashLayer* CaptureFlashLayer::create(engine::Node* captured) {
    return engine::initAndAutorelease(new CaptureFlashLayer(), [&](CaptureFlashLayer* layer) {
        layer->m_captured = captured;
        return layer->init();
    });
}

bool CaptureFlashLayer::init() {
    if (!Layer::init())
        return false;
    const engine::Size size = engine::Director::instance()->getWindowSize();
    m_colour =
        engine::LayerColor::createWithSize(engine::Color4B{255, 255, 255, 255}, size.width, size.height);
    if (!m_colour)
        return false;
    m_colour->setPosition(engine::Point(0.0f, 0.0f));
    m_colour->setAnchorPoint(engine::Point(0.0f, 0.0f));
    addChild(m_colour);
    scheduleUpdate();
    return true;
}

void CaptureFlashLayer::update(float dt) {
    m_colour->setOpacity(static_cast<uint8_t>(std::clamp(static_cast<int>(remaining * 255.0f), 0, 255)));
    remaining -= dt;
    if (remaining <= 0.0f)
        removeFromParentWithCleanup(true);
}
