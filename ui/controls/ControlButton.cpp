/*
 * Draws a push button from one label and one nine-slice background and turns touches into control
 * events. Titles, colours, labels and backgrounds are kept in four tables keyed by state, and
 * their getters fall back to the normal entry. needsLayout ties it together: it looks up the
 * entries for m_state, moves them into the current slots, sizes the background and the button, and
 * shows just that pair. Setters of the shown state's entries run it at once, as do the flag
 * setters. The touch handlers change the highlight first and then send the event.
 */
#include "ui/controls/ControlButton.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/text/LabelTTF.h"
#include "ui/controls/Color3bObject.h"
#include "ui/controls/ControlUtils.h"
#include "ui/controls/Scale9Sprite.h"

namespace engine::ui {

namespace {

void setTable(Dictionary*& slot, Dictionary* table) {
    if (slot != table)
        assignRetained(slot, table);
}

} // namespace

ControlButton::~ControlButton() {
    releaseSlot(m_currentTitle);
    releaseSlot(m_titleLabel);
    releaseSlot(m_backgroundSprite);
    releaseSlot(m_titleDispatchTable);
    releaseSlot(m_titleColorDispatchTable);
    releaseSlot(m_titleLabelDispatchTable);
    releaseSlot(m_backgroundSpriteDispatchTable);
}

ControlButton* ControlButton::create() {
    return initAndAutorelease(new ControlButton(), [](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(Node* label, Scale9Sprite* background) {
    // Without a label or a background the button would be half built: none is made.
    return initAndAutorelease(new ControlButton(), [&](ControlButton* b) {
        return b->initWithLabelAndBackgroundSprite(label, background);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return initAndAutorelease(new ControlButton(), [&](ControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(Scale9Sprite* background) {
    return initAndAutorelease(new ControlButton(),
                              [&](ControlButton* b) { return b->initWithBackgroundSprite(background); });
}

bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(LabelTTF::create("", "Helvetica", 12),
                                            Scale9Sprite::createEmpty());
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(LabelTTF::create(title, fontName, fontSize),
                                            Scale9Sprite::createEmpty());
}

bool ControlButton::initWithBackgroundSprite(Scale9Sprite* background) {
    return initWithLabelAndBackgroundSprite(LabelTTF::create("", "Arial", 30), background);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* background) {
    if (!Control::init() || !label || !background)
        return false;
    // needsLayout does nothing until this is set, because Control::init already calls it before
    // the tables exist.
    m_parentInited = true;
    // The tables come first because the per-state setters use them without a null test.
    setTitleDispatchTable(Dictionary::create());
    setTitleColorDispatchTable(Dictionary::create());
    setTitleLabelDispatchTable(Dictionary::create());
    setBackgroundSpriteDispatchTable(Dictionary::create());

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    releaseSlot(m_currentTitle);

    m_adjustsBackgroundImage = true;
    needsLayout();
    setPreferredSize(Size());
    setIgnoreAnchorForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(background);

    setColor(whiteColor3B);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's own text and colour become the normal title and colour. A label without a text
    // interface gives an empty title, one without a colour interface gives white.
    auto* text = dynamic_cast<LabelProtocol*>(label);
    setTitleForState(String::create(text ? text->getText() : std::string()), ControlStateNormal);
    auto* rgba = dynamic_cast<RGBAProtocol*>(label);
    setTitleColorForState(rgba ? rgba->getColor() : whiteColor3B, ControlStateNormal);
    // The state is normal, so the two setters above have already run needsLayout, which emptied
    // m_titleLabel and m_backgroundSprite for lack of table entries; these two calls fill them
    // again.
    setTitleLabelForState(label, ControlStateNormal);
    setBackgroundSpriteForState(background, ControlStateNormal);

    setLabelAnchorPoint(Point(0.5f, 0.5f));
    needsLayout();
    return true;
}

void ControlButton::setTitleLabel(Node* label) {
    if (label != m_titleLabel)
        assignRetained(m_titleLabel, label);
}

void ControlButton::setBackgroundSprite(Scale9Sprite* sprite) {
    if (sprite != m_backgroundSprite)
        assignRetained(m_backgroundSprite, sprite);
}

void ControlButton::setTitleDispatchTable(Dictionary* table) {
    setTable(m_titleDispatchTable, table);
}
void ControlButton::setTitleColorDispatchTable(Dictionary* table) {
    setTable(m_titleColorDispatchTable, table);
}
void ControlButton::setTitleLabelDispatchTable(Dictionary* table) {
    setTable(m_titleLabelDispatchTable, table);
}
void ControlButton::setBackgroundSpriteDispatchTable(Dictionary* table) {
    setTable(m_backgroundSpriteDispatchTable, table);
}

// While the size follows the title, both margins widen the background around it; with a fixed size
// only the vertical one counts.
void ControlButton::setMargins(int32_t horizontal, int32_t vertical) {
    m_marginH = horizontal;
    m_marginV = vertical;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Point& anchor) {
    m_labelAnchorPoint = anchor;
    if (m_titleLabel)
        m_titleLabel->setAnchorPoint(anchor);
}

void ControlButton::setPreferredSize(const Size& size) {
    // Both sides must be 0 to return to a size that follows the title; 200 by 0 still counts as
    // fixed.
    if (size.width == 0 && size.height == 0) {
        m_adjustsBackgroundImage = true;
    } else {
        m_adjustsBackgroundImage = false;
        if (m_backgroundSpriteDispatchTable)
            for (DictionaryEntry* entry : *m_backgroundSpriteDispatchTable)
                static_cast<Scale9Sprite*>(entry->object)->setPreferredSize(size);
    }
    m_preferredSize = size;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // Set before the base call, which runs needsLayout and so picks the entries by this state.
    m_state = highlighted ? ControlStateHighlighted : ControlStateNormal;
    Control::setHighlighted(highlighted);
    // A zoom still running is stopped by its tag; otherwise two scale actions would work against
    // each other when changes follow within 0.05 seconds.
    if (Action* zoom = getActionByTag(kZoomActionTag))
        stopAction(zoom);
    needsLayout();
    if (m_zoomOnTouchDown) {
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? 1.1f : 1.0f;
        Action* action = ScaleTo::create(0.05f, scale);
        action->setTag(kZoomActionTag);
        runAction(action);
    }
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    // Hidden backgrounds get the opacity too, so the right one shows after a change of state.
    if (m_backgroundSpriteDispatchTable)
        for (DictionaryEntry* entry : *m_backgroundSpriteDispatchTable)
            static_cast<Scale9Sprite*>(entry->object)->setOpacity(opacity);
}

// An unset state falls back to the normal title, which may itself be null; only a missing table
// yields an empty string.
String* ControlButton::getTitleForState(int32_t state) {
    if (!m_titleDispatchTable)
        return String::create("");
    if (auto* title = static_cast<String*>(m_titleDispatchTable->objectForIntKey(state)))
        return title;
    return static_cast<String*>(m_titleDispatchTable->objectForIntKey(ControlStateNormal));
}

// A null title just drops the entry, after which a state other than normal uses the normal title
// again.
void ControlButton::setTitleForState(String* title, int32_t state) {
    m_titleDispatchTable->removeObjectForIntKey(state);
    if (title)
        m_titleDispatchTable->setObjectForIntKey(title, state);
    if (getState() == state)
        needsLayout();
}

// Tries the state, then normal, then white, so a colour always comes back.
Color3B ControlButton::getTitleColorForState(int32_t state) {
    if (!m_titleColorDispatchTable)
        return whiteColor3B;
    auto* color = static_cast<Color3bObject*>(m_titleColorDispatchTable->objectForIntKey(state));
    if (!color)
        color = static_cast<Color3bObject*>(m_titleColorDispatchTable->objectForIntKey(ControlStateNormal));
    return color ? color->value : whiteColor3B;
}

void ControlButton::setTitleColorForState(const Color3B& color, int32_t state) {
    m_titleColorDispatchTable->removeObjectForIntKey(state);
    m_titleColorDispatchTable->setObjectForIntKey(Color3bObject::create(color), state);
    if (getState() == state)
        needsLayout();
}

Node* ControlButton::getTitleLabelForState(int32_t state) {
    if (!m_titleLabelDispatchTable)
        return nullptr;
    if (auto* label = static_cast<Node*>(m_titleLabelDispatchTable->objectForIntKey(state)))
        return label;
    return static_cast<Node*>(m_titleLabelDispatchTable->objectForIntKey(ControlStateNormal));
}

void ControlButton::setTitleLabelForState(Node* label, int32_t state) {
    // Entries are children of the button as well, so replacing one also takes its node off the
    // button; each state therefore needs a node of its own.
    if (auto* previous = static_cast<Node*>(m_titleLabelDispatchTable->objectForIntKey(state))) {
        removeChildWithCleanup(previous, true);
        m_titleLabelDispatchTable->removeObjectForIntKey(state);
    }
    if (label) {
        m_titleLabelDispatchTable->setObjectForIntKey(label, state);
        // Hidden until needsLayout shows it for the current state; z 1 draws it above a background
        // added at the default order.
        label->setVisible(false);
        label->setAnchorPoint(Point(0.5f, 0.5f));
        addChildWithZ(label, 1);
    }
    if (getState() == state)
        needsLayout();
}

// Builds a new label with the state's title at size 12, so a size set earlier for the state is
// lost and setTitleTTFSizeForState has to come after this call.
void ControlButton::setTitleTTFForState(const std::string& fontName, int32_t state) {
    String* title = getTitleForState(state);
    setTitleLabelForState(LabelTTF::create(title ? title->str() : std::string(), fontName, 12), state);
}

std::string ControlButton::getTitleTTFForState(int32_t state) {
    auto* label = dynamic_cast<LabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontName() : std::string();
}

// Works on the label the state shows: without one of its own, that is the normal label, whose size
// then changes for every state sharing it. The button is not laid out here, so its box stays as it
// was until the next needsLayout.
void ControlButton::setTitleTTFSizeForState(float size, int32_t state) {
    if (auto* label = dynamic_cast<LabelTTF*>(getTitleLabelForState(state)))
        label->setFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(int32_t state) {
    auto* label = dynamic_cast<LabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, int32_t state) {
    String* title = getTitleForState(state);
    setTitleLabelForState(LabelBMFont::create(title ? title->str() : std::string(), fntFile), state);
}

std::string ControlButton::getTitleBMFontForState(int32_t state) {
    auto* label = dynamic_cast<LabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : std::string();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(int32_t state) {
    if (!m_backgroundSpriteDispatchTable)
        return nullptr;
    if (auto* sprite = static_cast<Scale9Sprite*>(m_backgroundSpriteDispatchTable->objectForIntKey(state)))
        return sprite;
    return static_cast<Scale9Sprite*>(m_backgroundSpriteDispatchTable->objectForIntKey(ControlStateNormal));
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, int32_t state) {
    if (auto* previous = static_cast<Node*>(m_backgroundSpriteDispatchTable->objectForIntKey(state))) {
        removeChildWithCleanup(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForIntKey(state);
    }
    if (sprite) {
        m_backgroundSpriteDispatchTable->setObjectForIntKey(sprite, state);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Point(0.5f, 0.5f));
        addChild(sprite);
        // A background added after setPreferredSize still gets the chosen size; with no size
        // chosen it keeps its own.
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            // Through a different size first, so that it rebuilds even at the same size.
            sprite->setPreferredSize(Size(m_preferredSize.width + 1, m_preferredSize.height + 1));
            sprite->setPreferredSize(m_preferredSize);
        }
    }
    if (getState() == state)
        needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* frame, int32_t state) {
    // A frame that yields no sprite leaves the state's background as it was.
    if (Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame))
        setBackgroundSpriteForState(sprite, state);
}

void ControlButton::needsLayout() {
    if (!m_parentInited)
        return;
    // The old pair is hidden first, because the new state may use other nodes and only the ones
    // picked below are shown again.
    if (m_titleLabel)
        m_titleLabel->setVisible(false);
    if (m_backgroundSprite)
        m_backgroundSprite->setVisible(false);
    setLabelAnchorPoint(m_labelAnchorPoint);

    String* title = getTitleForState(m_state);
    // The new title is retained before the old one is released, since both can be the same String;
    // the slot then takes over this reference.
    if (title)
        title->retain();
    releaseSlot(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(m_state);

    const Point centre(getContentSize().width / 2, getContentSize().height / 2);
    setTitleLabel(getTitleLabelForState(m_state));
    if (m_titleLabel) {
        // The title table wins over the label's own text: while there is a title, text set
        // directly on a label is overwritten at the next layout.
        if (auto* text = dynamic_cast<LabelProtocol*>(m_titleLabel); text && m_currentTitle)
            text->setText(m_currentTitle->str());
        if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_titleLabel))
            rgba->setColor(m_currentTitleColor);
        m_titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(m_state));
    if (m_backgroundSprite)
        m_backgroundSprite->setPosition(centre);

    const Size titleSize = m_titleLabel ? m_titleLabel->getBoundingBox().size : Size();
    if (m_backgroundSprite) {
        Size size;
        // A title of 80 by 24 with margins 10 and 5 gives a background of 100 by 34.
        if (m_adjustsBackgroundImage) {
            size = Size(titleSize.width + 2.0f * m_marginH, titleSize.height + 2.0f * m_marginV);
        } else {
            // A preferred size of 200 by 40 with a vertical margin of 5 becomes 200 by 50; the
            // horizontal margin is not used. A side that ends at 0 or less takes the title's
            // length.
            size = m_backgroundSprite->getPreferredSize();
            size.height += 2.0f * m_marginV;
            if (size.width <= 0)
                size.width = titleSize.width;
            if (size.height <= 0)
                size.height = titleSize.height;
        }
        m_backgroundSprite->setContentSize(size);
    }

    // With both parts anchored at their middle the boxes share a centre, so the union takes the
    // larger side each way: 80 by 24 and 100 by 34 make 100 by 34.
    const Rect labelBox = m_titleLabel ? m_titleLabel->getBoundingBox() : Rect();
    const Rect backgroundBox = m_backgroundSprite ? m_backgroundSprite->getBoundingBox() : Rect();
    setContentSize(ControlUtils::RectUnion(labelBox, backgroundBox).size);

    // The content size has just been set anew, so the centre used above may no longer hold and
    // both parts are placed again.
    const Point newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (m_titleLabel) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

bool ControlButton::onTouchBegan(Touch* touch, void*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    m_isPushed = true;
    // Highlighted before the event goes out, so handlers meet the button in its pressed state.
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, void*) {
    // A handler may disable or select the button in mid-touch; the highlight is then dropped and
    // no drag events are sent.
    if (!isEnabled() || !m_isPushed || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The highlight flag remembers whether the last position was inside. Pressing, sliding off,
    // moving on outside and coming back sends TouchDown, DragExit, DragOutside and DragEnter.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(ControlEventTouchDragEnter);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(ControlEventTouchDragInside);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(ControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(ControlEventTouchDragOutside);
    }
}

void ControlButton::onTouchEnded(Touch* touch, void*) {
    // The push and the highlight end before the event, so a handler sees a released button; one
    // event goes out, chosen by where the touch ended.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? ControlEventTouchUpInside
                                                     : ControlEventTouchUpOutside);
}

void ControlButton::onTouchCancelled(Touch*, void*) {
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEventTouchCancel);
}

} // namespace engine::ui
