/*
 * Builds and runs a help bubble: a tinted pointer and panel, a text label inside a scroll view,
 * and optionally an icon to press. Creation assembles the parts, layoutPanel then sizes and places
 * them from the side, alignment and size settings, and setHelpShown switches their visibility.
 * Suppressing and pinning both work through setHelpShown, which refuses a change that contradicts
 * them. On entering a scene the bubble registers with the touch layer there, and it deregisters on
 * leaving.
 */
#include "editor/tools/HelpMenuItem.h"

#include "editor/popups/EditorSettings.h"
#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/actions/ActionEase.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/World.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/ScrollView.h"

namespace {

// Distance of a shifted panel's near edge from the pointer.
constexpr float kPanelMargin = 15.0f;
// The text's inset inside the panel.
constexpr float kTextPadding = 10.0f;
constexpr int32_t kScrollTouchPriority = -128;
constexpr float kPulseSeconds = 1.0f;
constexpr float kPulseScale = 1.1f;
constexpr engine::Color3B kScrollBarGrey{166, 166, 166};

constexpr int32_t kSideAbove = 0;
constexpr int32_t kSideRight = 1;
constexpr int32_t kSideBelow = 2;
constexpr int32_t kSideLeft = 3;

engine::Color3B panelGrey() {
    return engine::Color3B{HelpMenuItem::kPanelGrey[0], HelpMenuItem::kPanelGrey[1],
                           HelpMenuItem::kPanelGrey[2]};
}

// Clearing the field after the release makes a second call harmless, which onExit followed by the
// destructor relies on.
template <class T> void releaseField(T*& field) {
    if (field)
        field->release();
    field = nullptr;
}

} // namespace

HelpMenuItem* HelpMenuItem::create(World* world, engine::Sprite* pointer,
                                   engine::ui::Scale9Sprite* background, const std::string& text,
                                   const std::string& fontFile) {
    return engine::initAndAutorelease(new HelpMenuItem, [&](HelpMenuItem* item) {
        return item->initWithParts(world, pointer, background, text, fontFile, nullptr, nullptr, nullptr);
    });
}

HelpMenuItem* HelpMenuItem::createWithTarget(World* world, engine::Sprite* pointer,
                                             engine::ui::Scale9Sprite* background, const std::string& text,
                                             const std::string& fontFile, engine::Object* target,
                                             engine::MenuSelector selector, engine::Sprite* icon) {
    return engine::initAndAutorelease(new HelpMenuItem, [&](HelpMenuItem* item) {
        return item->initWithParts(world, pointer, background, text, fontFile, target, selector, icon);
    });
}

// A node that carries the tag but is of another class gives null through the cast, as do a missing
// world and a missing scene.
EditorTouchLayer* HelpMenuItem::editorTouchLayer() const {
    engine::Node* scene = m_world ? m_world->m_scene : nullptr;
    return scene ? dynamic_cast<EditorTouchLayer*>(scene->findChildByTag(EditorTouchLayer::kTag)) : nullptr;
}

HelpMenuItem::~HelpMenuItem() {
    // The touch layer lists bubbles by plain pointer, so an entry must not outlast the bubble.
    // After a normal onExit the field is already null and this does nothing.
    if (m_touchLayer)
        m_touchLayer->unregisterHelpBubble(this);
    releaseField(m_touchLayer);
    releaseField(m_pointer);
    releaseField(m_background);
    releaseField(m_textLabel);
    releaseField(m_icon);
}

bool HelpMenuItem::initWithParts(World* world, engine::Sprite* pointer, engine::ui::Scale9Sprite* background,
                                 const std::string& text, const std::string& fontFile, engine::Object* target,
                                 engine::MenuSelector selector, engine::Sprite* icon) {
    if (!world || !world->m_editor)
        return false;
    m_world = world;
    // Both target and selector are needed for a pressable item; with either one missing it is set
    // up as a plain menu item.
    const bool initialised = target && selector ? initWithTarget(target, selector) : MenuItem::init();
    if (!initialised)
        return false;
    if (pointer) {
        m_pointer = pointer;
        // The parts are retained besides being added as children, because the item keeps using its
        // own pointers to them and releases them in the destructor.
        m_pointer->retain();
        m_pointer->setColor(panelGrey());
        addChild(m_pointer);
    }
    if (background) {
        m_background = background;
        m_background->retain();
        m_background->setColor(panelGrey());
        addChild(m_background);
        m_textLabel = engine::LabelBMFont::create(text, fontFile);
        if (m_textLabel) {
            m_textLabel->retain();
            // Anchored at its top left corner, so layoutPanel can fix the top line and let longer
            // text grow downwards.
            m_textLabel->setAnchorPoint(engine::Point(0.0f, 1.0f));
        }
        m_container = engine::Layer::create();
        m_scrollView =
            m_container
                ? engine::ui::ScrollView::create(engine::Size(m_panelWidth, m_maxPanelHeight), m_container)
                : nullptr;
        if (m_scrollView) {
            m_scrollView->setPosition(engine::Point(0.0f, 5.0f));
            m_scrollView->setDirection(engine::ui::ScrollView::kDirectionVertical);
            m_scrollView->setDelegate(this);
            // The scroll view gets its own touch priority and swallows what it claims, so dragging
            // the text does not also reach listeners that come later.
            m_scrollView->setTouchPriority(kScrollTouchPriority);
            m_scrollView->swallowsTouches = true;
            if (m_textLabel)
                m_container->addChild(m_textLabel);
            // The scroll view hangs under the panel and not under the item, so it moves with the
            // panel and is hidden along with it.
            m_background->addChild(m_scrollView);
        }
    }
    if (icon) {
        m_icon = icon;
        m_icon->retain();
        m_icon->setScale(sEditorControlScale);
        m_icon->setAnchorPoint(engine::Point(1.0f, 0.5f));
        addChild(m_icon);
        // The item takes the size of the scaled icon, since the icon is what gets pressed;
        // layoutPanel later moves the hit area to where the icon stands.
        setContentSize(m_icon->getBoundingBox().size);
    }
    // Checked last, so a missing pointer, panel, label or scroll view makes creation fail, while
    // the icon may be absent. The destructor releases whatever was retained up to here.
    if (!m_background || !m_textLabel || !m_pointer || !m_scrollView)
        return false;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void HelpMenuItem::setHelpShown(bool show) {
    // Suppression blocks showing, a pin blocks hiding, and a repeated state is skipped. m_shown
    // starts as true, so a new bubble has to be hidden explicitly.
    if ((show && m_suppressed) || (!show && m_pinned) || m_shown == show)
        return;
    m_shown = show;
    if (engine::Array* children = getChildren()) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
            // The icon stays visible in both states, as it is the button that opens the bubble
            // again.
            if (child != m_icon)
                child->setVisible(show);
        }
    }
    if (!m_scrollView)
        return;
    // A hidden scroll view would otherwise go on taking touches, so it is switched off with the
    // panel.
    if (!show) {
        m_scrollView->setTouchEnabled(false);
        return;
    }
    if (m_container)
        m_container->setPosition(engine::Point(0.0f, 0.0f));
    if (m_scrollBar)
        m_scrollBar->updateThumb(m_scrollView);
    const float textHeight =
        m_textLabel ? m_textLabel->getContentSize().height * m_textLabel->getScaleY() : 0.0f;
    // This agrees with the sizes set by layoutPanel. With a maximum of 50, text 60 high gets a
    // panel of 50 and scrolls, while text 45 high gets a panel of 55 and does not.
    const bool scrolls = m_background && textHeight >= m_background->getContentSize().height;
    m_scrollView->setTouchEnabled(scrolls);
    if (m_scrollBar)
        m_scrollBar->setVisible(scrolls);
}

void HelpMenuItem::limitTextScale() {
    if (m_textLabel && m_textLabel->getScale() > m_textScaleLimit)
        m_textLabel->setScale(m_textScaleLimit);
}

// Call this after the placement, panel size, icon offset or text scale has changed, since the
// setters only store values. Text width comes first, because the wrapped height decides the panel
// size, and that in turn decides the centre and the scroll area.
void HelpMenuItem::layoutPanel() {
    if (m_pointer) {
        m_pointer->setFlipX(m_side == kSideAbove || m_side == kSideLeft);
        m_pointer->setRotation(m_side == kSideAbove || m_side == kSideBelow ? 90.0f : 0.0f);
    }
    if (!m_background || !m_textLabel || !m_scrollView)
        return;

    // Language indices 6 to 8 may break a line where there is no space.
    m_textLabel->setLineBreakWithoutSpace(currentLanguage >= 6 && currentLanguage <= 8);
    m_textLabel->setWidth(m_panelWidth - kTextPadding);
    const engine::Size textSize = m_textLabel->getContentSize();
    const engine::Size box(textSize.width * m_textLabel->getScaleX(),
                           textSize.height * m_textLabel->getScaleY());
    // Only text above the limit gets the fixed panel size; shorter text shrinks the panel to its
    // scaled box plus 10 each way.
    const bool scrolls = box.height > m_maxPanelHeight;
    const engine::Size panel = scrolls ? engine::Size(m_panelWidth, m_maxPanelHeight)
                                       : engine::Size(box.width + kTextPadding, box.height + kTextPadding);
    m_background->setContentSize(panel);

    const float w = panel.width;
    const float h = panel.height;
    const float m = kPanelMargin;
    engine::Point centre(0.0f, 0.0f);
    // The panel's near edge touches the item's origin, and the alignment slides it along that
    // edge, keeping 15 points beyond the origin. Above, with a width of 100, alignment 3 gives 15
    // - 50 = -35, so the panel runs from -85 to 15; alignment 1 gives 35, from -15 to 85. Below, 1
    // and 3 are swapped. On the right or left, 0 moves the panel down and 2 up, and other values
    // centre it.
    switch (m_side) {
    case kSideAbove:
        centre = engine::Point(m_alignment == 3 ? m - w / 2 : m_alignment == 1 ? w / 2 - m : 0.0f, h / 2);
        break;
    case kSideRight:
        centre = engine::Point(w / 2, m_alignment == 0 ? m - h / 2 : m_alignment == 2 ? h / 2 - m : 0.0f);
        break;
    case kSideBelow:
        centre = engine::Point(m_alignment == 3 ? w / 2 - m : m_alignment == 1 ? m - w / 2 : 0.0f, -h / 2);
        break;
    case kSideLeft:
        centre = engine::Point(-w / 2, m_alignment == 0 ? m - h / 2 : m_alignment == 2 ? h / 2 - m : 0.0f);
        break;
    default:
        break;
    }
    m_background->setPosition(centre);

    if (m_container)
        m_container->setPosition(engine::Point(0.0f, 0.0f));
    // The text's top at the top of the scroll view (which stands 5 points up and is h − 10 high):
    // a text that does not scroll then fills the view exactly, its last line inside the panel.
    m_textLabel->setPosition(engine::Point(5.0f, h - kTextPadding));
    // The view first: the content size sets the scroll limits from it.
    m_scrollView->setViewSize(engine::Size(w, h - kTextPadding));
    // The content size is the scaled text box, not the label's unscaled size, so scrolling ends
    // with the visible text.
    m_scrollView->setContentSize(box);

    // Made at the first layout that overflows and reused afterwards; setHelpShown decides when it
    // is visible. Without the thumb image the text still scrolls, just without a bar.
    if (scrolls && !m_scrollBar) {
        if (engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
            thumb->setColor(kScrollBarGrey);
            m_scrollBar = engine::ui::ScrollBar::create(thumb);
            if (m_scrollBar)
                m_scrollBar->attachToScrollView(m_scrollView, 0.0f, 10.0f, 5.0f, 0.0f);
        }
    }

    if (m_icon && m_pointer) {
        engine::Point at = m_pointer->getPosition();
        // The icon moves from the pointer away from the panel: a panel above puts it lower, a
        // panel on the right puts it further left.
        switch (m_side) {
        case kSideAbove:
            at.y -= m_iconOffset;
            break;
        case kSideRight:
            at.x -= m_iconOffset;
            break;
        case kSideBelow:
            at.y += m_iconOffset;
            break;
        case kSideLeft:
            at.x += m_iconOffset;
            break;
        default:
            break;
        }
        m_icon->setPosition(at);
        setHitRect(m_icon->getBoundingBox());
    }
}

void HelpMenuItem::setSuppressed(bool on) {
    if (m_suppressed == on)
        return;
    // The flag changes before setHelpShown is called, because that method reads it and would
    // refuse to show a bubble still marked as suppressed.
    m_suppressed = on;
    if (on) {
        setHelpShown(false);
        return;
    }
    EditorTouchLayer* touchLayer = editorTouchLayer();
    // Once released, the bubble returns only if the layer's current mode equals its own group.
    // Without a touch layer the mode counts as 0, so a bubble of group 1 stays hidden.
    setHelpShown((touchLayer ? touchLayer->groupMode() : 0) == m_helpGroup);
}

// The pin lasts for the item's life, as nothing here clears it. A suppressed bubble stays hidden
// for now but remains pinned.
void HelpMenuItem::pinOpen() {
    m_pinned = true;
    setHelpShown(true);
}

void HelpMenuItem::startPulse() {
    if (m_pulsing)
        return;
    m_pulsing = true;
    // The reverse undoes the factor of 1.1, so each round ends at the starting scale and the
    // endless repeat does not drift.
    engine::ScaleBy* swell = engine::ScaleBy::create(kPulseSeconds, kPulseScale);
    auto* back = dynamic_cast<engine::IntervalAction*>(swell->reverse());
    if (!back)
        return;
    runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
        engine::EaseBackIn::create(swell), engine::EaseBackOut::create(back))));
}

void HelpMenuItem::onEnter() {
    MenuItem::onEnter();
    EditorTouchLayer* touchLayer = editorTouchLayer();
    if (!touchLayer || touchLayer == m_touchLayer)
        return;
    // Entering a scene with a different touch layer leaves the old one first, so the bubble is
    // listed in one layer at a time.
    if (m_touchLayer)
        m_touchLayer->unregisterHelpBubble(this);
    releaseField(m_touchLayer);
    m_touchLayer = touchLayer;
    // Retained so the layer is still there to deregister from in onExit, even if its scene has
    // dropped it.
    m_touchLayer->retain();
    m_touchLayer->registerHelpBubble(this);
}

void HelpMenuItem::onExit() {
    MenuItem::onExit();
    // The layer it joined, even when the editor's world went first.
    if (m_touchLayer)
        m_touchLayer->unregisterHelpBubble(this);
    releaseField(m_touchLayer);
}
