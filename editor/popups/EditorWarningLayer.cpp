/*
 * Builds and drives the editor's short notice. show() checks that the scene is free, create()
 * makes the layer and initWithTexts() lays out the box with its two labels and starts the slide in
 * and the frame updates. From then on update() moves the slide and counts the time, and starts the
 * slide out when the time is up. The end of that slide comes back through
 * onMenuAnimationFinished(), which takes the layer out of its parent.
 */
#include "editor/popups/EditorWarningLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>

namespace {

constexpr float kWarningBoxHeight = 140.0f;
constexpr uint8_t kWarningBoxOpacity = 200;
constexpr float kWarningSlideOffset = -800.0f;

} // namespace

EditorWarningLayer* EditorWarningLayer::create(const std::string& title, const std::string& message) {
    return engine::initAndAutorelease(new EditorWarningLayer, [&](EditorWarningLayer* layer) {
        return layer->initWithTexts(title, message);
    });
}

EditorWarningLayer* EditorWarningLayer::show(engine::Node* scene, const std::string& title,
                                             const std::string& message) {
    // Null means three things to a caller: no scene, a notice already showing, or a notice that
    // could not be built.
    if (!scene || scene->findChildByTag(kTag))
        return nullptr;
    EditorWarningLayer* notice = create(title, message);
    if (notice)
        scene->addChildWithZAndTag(notice, kZOrder, kTag);
    return notice;
}

bool EditorWarningLayer::initWithTexts(const std::string& title, const std::string& message) {
    if (!Layer::init())
        return false;
    const engine::Size window = engine::engineWindowSize();
    setContentSize(window);
    // A window 960 wide gives a box of 316.8 and a text width of 296.8.
    const float boxWidth = 0.33f * window.width;
    const float textWidth = boxWidth - 20.0f;

    m_box = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    if (!m_box)
        return false;
    m_box->setContentSize(engine::Size(boxWidth, kWarningBoxHeight));
    m_box->setPosition(engine::Point(window.width / 2, window.height / 2));
    m_box->setOpacity(kWarningBoxOpacity);
    addChild(m_box);
    addAnimatedNode(m_box, 0.0f, kWarningSlideOffset);

    if (engine::LabelBMFont* label = engine::LabelBMFont::create(title, localizedFontFile())) {
        label->setScale(0.48f);
        label->setColor(engine::Color3B{0, 0, 0});
        label->setAnchorPoint(engine::Point(0.5f, 1.0f));
        const float wide = label->getBoundingBox().size.width;
        // A title too wide at 0.48 gets the exact fitting scale instead: 742 wide unscaled would
        // show at about 356, so with 296.8 to fill it gets 0.4.
        if (wide > textWidth && label->getContentSize().width > 0.0f)
            label->setScale(textWidth / label->getContentSize().width);
        label->setPosition(engine::Point(boxWidth / 2, 130.0f));
        m_box->addChild(label);
        m_title = label;
    }
    if (engine::LabelBMFont* label = engine::LabelBMFont::createWithWidth(
            message, localizedFontFile(), textWidth, engine::LabelBMFont::alignmentCenter)) {
        label->setScale(0.39f);
        label->setColor(engine::Color3B{88, 88, 88});
        label->setAnchorPoint(engine::Point(0.5f, 1.0f));
        label->setPosition(engine::Point(boxWidth / 2, 90.0f));
        m_box->addChild(label);
        m_message = label;
    }

    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

void EditorWarningLayer::update(float dt) {
    dt = std::min(dt, kLongestFrame);
    // The end of the slide out removes the layer: it stays alive to the end of this step.
    retain();
    stepMenuAnimation(dt);
    // No parent means the step above has just ended the slide out and removed the layer, so no new
    // slide may start.
    if (getParent()) {
        elapsed += dt;
        // Waiting for kIdle keeps the slide in from being cut short and a running slide out from
        // being started again.
        if (elapsed >= duration && menuAnimationDirection() == kIdle)
            startMenuAnimation(0.0f, kOut);
    }
    release();
}

void EditorWarningLayer::onMenuAnimationFinished(int direction) {
    if (direction == kOut)
        removeFromParentWithCleanup(true);
}
