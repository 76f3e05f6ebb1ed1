/*
 * Builds the busy overlay and drives its turning and fading by hand, one step call a frame. show
 * only records what is wanted; step then advances the angle and lets stepFade work on the delay
 * and opacity, writing the opacity to the whole node tree only when it changed. The angle lives
 * with the owner, so that float must outlive the stepping of the overlay.
 */
#include "ui/screens/BusySpinner.h"

#include "engine/core/base/Create.h"
#include "engine/scene/node/NodeTreeOpacity.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "ui/screens/LabelFitting.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

constexpr float kLabelScale = 0.65f;
constexpr float kMaximumWidth = 1000.0f;

} // namespace

Sprite* BusySpinner::createShredder(float scale) {
    Sprite* shredder = Sprite::createWithFrameName(kFrame);
    if (shredder)
        shredder->setScale(scale);
    return shredder;
}

// An action does the turning here, so no step calls are needed; 1000 degrees in 10 seconds matches
// the 100 degrees a second of step.
void BusySpinner::turnForever(Node* node) {
    if (node)
        if (auto* turn = RotateBy::create(10.0f, 1000.0f))
            node->runAction(RepeatForever::create(turn));
}

BusySpinner* BusySpinner::createOverlay(const Size& window, const std::string& text,
                                        const std::string& fontFile, float& angle, float firstDelay) {
    return initAndAutorelease(new BusySpinner(), [&](BusySpinner* spinner) {
        spinner->m_angle = &angle;
        spinner->m_delay = firstDelay;
        return spinner->initOverlay(window, text, fontFile);
    });
}

bool BusySpinner::initOverlay(const Size& window, const std::string& text, const std::string& fontFile) {
    if (!init())
        return false;
    setContentSize(window);
    setAnchorPoint(Point(0.5f, 0.5f));
    setPosition(Point(window.width * 0.5f, window.height * 0.5f));
    const Point centre(window.width * 0.5f, window.height * 0.5f);
    if ((m_shredder = createShredder(2.0f))) {
        m_shredder->setPosition(centre);
        m_shredder->setColor(Color3B{0, 0, 0});
        addChild(m_shredder);
    }
    if ((m_background = Sprite::createWithFrameName("UI Assets/button-bg.png"))) {
        m_background->setPosition(centre);
        addChild(m_background);
    }
    if ((m_label = LabelBMFont::create(text, fontFile))) {
        m_label->setScale(kLabelScale);
        m_label->setPosition(centre);
        addChild(m_label);
    }
    fitButtonToLabel(m_background, m_label, kMaximumWidth);
    // The opacity is still 0, so the children just added start out transparent like the overlay
    // itself.
    setNodeTreeOpacity(this, static_cast<uint8_t>(m_opacity));
    return true;
}

bool BusySpinner::stepFade(bool visible, float& delay, int32_t& opacity, float dt) {
    // A frame of 0.25 s gives a step of 250, so two frames reach 255; a frame shorter than a
    // millisecond gives 0 and changes nothing.
    const int32_t step = static_cast<int32_t>(std::trunc(dt * 1000.0f));
    const int32_t before = opacity;
    if (visible) {
        // With a delay of 0.5 and frames of 0.25 s, two frames only wait and the third starts the
        // fade. Hiding leaves the delay as it is.
        if (delay > 0.0f) {
            delay -= dt;
            return false;
        }
        delay = 0.0f;
        if (opacity < 255) {
            opacity = std::min(255, opacity + step);
        }
    } else if (opacity > 0) {
        opacity = std::max(0, opacity - step);
    }
    return opacity != before;
}

void BusySpinner::show(bool visible, bool now) {
    m_shown = visible;
    if (visible && now)
        m_delay = 0.0f;
}

void BusySpinner::setText(const std::string& text) {
    if (!m_label)
        return;
    m_label->setText(text);
    fitButtonToLabel(m_background, m_label, kMaximumWidth);
    // The extra width does not add up over several texts, because each fit first works out the
    // scale anew from the wanted width.
    if (m_background)
        m_background->setScaleX(m_background->getScaleX() + 0.1f);
    // The label and the background were made again at full opacity: keep the fade's.
    setNodeTreeOpacity(this, static_cast<uint8_t>(m_opacity));
}

// The angle runs on even while the overlay is hidden.
void BusySpinner::step(float dt) {
    *m_angle += dt * 100.0f;
    if (m_shredder)
        m_shredder->setRotation(*m_angle);
    if (stepFade(m_shown, m_delay, m_opacity, dt))
        setNodeTreeOpacity(this, static_cast<uint8_t>(m_opacity));
}

} // namespace engine::ui
