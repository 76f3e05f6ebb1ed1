/*
 * Builds a short-lived notice from a box, an icon and a line of text, and lets one action sequence
 * run its whole life. init creates the parts at opacity 0, sizes the box once its contents are
 * measured and starts the sequence. The sequence's last step calls removeNotice, so the owner has
 * nothing to time or to remove.
 */
#include "editor/popups/EditorLowPerfWarningLayer.h"

#include "editor/popups/EditorSettings.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"

namespace {

constexpr float kLowPerfBoxHeight = 30.0f;
constexpr float kLowPerfFadeTime = 0.25f;
constexpr float kLowPerfHoldTime = 2.0f;

} // namespace

EditorLowPerfWarningLayer* EditorLowPerfWarningLayer::create() {
    return engine::initAndAutorelease(new EditorLowPerfWarningLayer,
                                      [](EditorLowPerfWarningLayer* layer) { return layer->init(); });
}

bool EditorLowPerfWarningLayer::init() {
    if (!Layer::init())
        return false;
    const engine::Size window = engine::engineWindowSize();
    const float scale = sEditorControlScale;

    m_box = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    if (!m_box)
        return false;
    // A provisional width: the final one is set below, when the icon and the label have been
    // measured.
    m_box->setContentSize(engine::Size(0.33f * window.width, kLowPerfBoxHeight));
    m_box->setPosition(engine::Point(window.width / 2, safeAreaTop() - 66.0f * scale));
    m_box->setOpacity(0);
    addChild(m_box);

    // The icon and the label may each be missing without failing the notice; their widths then
    // stay 0 in the sums below.
    float iconWidth = 0.0f;
    m_icon = engine::Sprite::createWithFrameName("editor/warning.png");
    if (m_icon) {
        m_icon->setPosition(engine::Point(0.0f, 15.0f));
        m_icon->setOpacity(0);
        m_box->addChild(m_icon);
        iconWidth = m_icon->getContentSize().width;
    }
    float labelWidth = 0.0f;
    if (engine::LabelBMFont* label =
            engine::LabelBMFont::create(localizedText("EDITOR_LOW_PERF_HEADER"), localizedFontFile())) {
        label->setScale(0.39f);
        label->setColor(engine::Color3B{255, 79, 49});
        label->setAnchorPoint(engine::Point(0.0f, 0.5f));
        // The icon stands at x 0, so the text starts 5 points past half its width: 15 for an icon
        // 20 wide, 5 without one.
        label->setPosition(engine::Point(iconWidth / 2 + 5.0f, 13.0f));
        label->setOpacity(0);
        m_box->addChild(label);
        // The bounding box includes the 0.39 scale, which the content size would leave out.
        labelWidth = label->getBoundingBox().size.width;
    }
    // For example, a label 100 wide and an icon 20 wide give a box of 130.
    m_box->setContentSize(engine::Size(labelWidth + 10.0f + iconWidth, kLowPerfBoxHeight));

    // The steps run one after another, about 2.5 seconds in all; the closing null ends the
    // argument list.
    runAction(engine::Sequence::create(
        engine::FadeInWithChildren::create(kLowPerfFadeTime), engine::DelayTime::create(kLowPerfHoldTime),
        engine::FadeOutWithChildren::create(kLowPerfFadeTime),
        engine::CallFunc::create(
            this, static_cast<engine::CallFuncSelector>(&EditorLowPerfWarningLayer::removeNotice)),
        nullptr));
    return true;
}

void EditorLowPerfWarningLayer::removeNotice() {
    // The parent's reference may be the last one, so nothing may use the notice after this call.
    removeFromParentWithCleanup(true);
}
