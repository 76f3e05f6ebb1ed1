/*
 * Edits a line of UTF-8 text through the system keyboard and shows it on a label supplied from
 * outside. A tap attaches the keyboard, insertText and deleteBackward then change m_text, and
 * didDetachWithIME settles the result and sends ControlEventValueChanged. m_text is what has been
 * typed, while m_committedText is both the placeholder and the text restored when editing ends
 * empty. m_characterCount follows m_text through showText, so m_text has to be changed first. The
 * keyboard notifications keep m_keyboardOffset, which tells listeners how far the keyboard covers
 * the field.
 */
#include "ui/fields/InputLabel.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/KeyboardNotificationInfo.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/text/LabelProtocol.h"

#include <algorithm>
#include <cstring>

namespace engine::ui {

namespace {

bool isContinuationByte(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

} // namespace

// Counts the bytes that begin a character: "a" followed by the two bytes C3 A9 is 2 characters in
// 3 bytes.
int32_t utf8CharacterCount(const char* text, size_t length) {
    int32_t count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!isContinuationByte(static_cast<unsigned char>(text[i])))
            ++count;
    return count;
}

InputLabel::~InputLabel() {
    if (m_label)
        m_label->release();
}

bool InputLabel::init() {
    return Control::init();
}

void InputLabel::setLabel(Node* label) {
    // The new label is retained before the old one is released, so setting the same label again
    // cannot free it.
    if (label)
        label->retain();
    if (m_label)
        m_label->release();
    m_label = label;
}

// Takes the left edge and stores the middle: x = 20 with width 100 becomes 70. The content size
// must be set beforehand, and getPosition returns the shifted point.
void InputLabel::setPosition(const Point& position) {
    Control::setPosition(Point(position.x + getContentSize().width / 2, position.y));
}

// The field's own node enter and exit do not run. It is marked running all the same: a node that is
// not running gets no exit when it leaves the scene, and the field's touch handler would stay behind
// it (a removed field would go on taking taps, and a freed one would be called).
void InputLabel::onEnter() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->addTargetedDelegate(this, -428, false);
    m_running = true;
    updateLayout(true);
}

void InputLabel::onExit() {
    if (TouchDispatcher* dispatcher = engineTouchDispatcher())
        dispatcher->removeDelegate(this);
    m_running = false;
}

bool InputLabel::isTouchInside(Touch* touch) {
    const Point location = convertToNodeSpace(touch->getLocation());
    const Size size = getContentSize();
    const float grow = 2 * m_hitMargin + 1;
    const Rect box(-size.width / 2, -size.height / 2, size.width * grow, size.height * grow);
    return box.containsPoint(location);
}

bool InputLabel::onTouchBegan(Touch* touch, void*) {
    const bool inside = isTouchInside(touch);
    if (m_editable && inside)
        m_trackedTouch = touch;
    else if (!inside && m_attached)
        m_attached = !detachWithIME();
    // Touches outside are claimed too, so that their end also reaches onTouchEnded.
    return true;
}

void InputLabel::onTouchEnded(Touch* touch, void*) {
    // Editing starts only if the touch that began inside an editable field also ends inside. Any
    // other touch that ends closes the keyboard.
    if (touch == m_trackedTouch && isTouchInside(touch)) {
        if (!m_attached)
            m_attached = attachWithIME();
        return;
    }
    if (m_attached)
        detachWithIME();
    m_trackedTouch = nullptr;
}

// A cancelled touch was no tap: it starts no editing, and it ends none either.
void InputLabel::onTouchCancelled(Touch* touch, void*) {
    if (touch == m_trackedTouch)
        m_trackedTouch = nullptr;
}

std::string InputLabel::getLabelString() {
    return m_text;
}

void InputLabel::countCharacters() {
    m_characterCount = utf8CharacterCount(m_text.data(), m_text.size());
}

// Ignores its argument and recounts m_text; drawing the text is not done here.
void InputLabel::showText(const std::string&) {
    countCharacters();
}

void InputLabel::setLabelText(const std::string& text) {
    // The cast gives null both for a missing label and for one that cannot show text, and the call
    // is then skipped.
    if (auto* label = dynamic_cast<LabelProtocol*>(m_label))
        label->setText(text);
}

void InputLabel::setLabelColor(const Color3B& color) {
    if (auto* rgba = dynamic_cast<RGBAProtocol*>(m_label))
        rgba->setColor(color);
}

void InputLabel::setTextAndPlaceholder(const char* text, const std::string& placeholder) {
    m_committedText = placeholder;
    if (text) {
        m_text = text;
        setLabelColor(kTextColor);
        showText(m_text);
    } else {
        // The label keeps showing the placeholder; only the count follows the emptied text.
        m_text.clear();
        setLabelColor(kPlaceholderColor);
        setLabelText(placeholder);
        countCharacters();
    }
}

void InputLabel::setText(const std::string& text) {
    m_committedText = m_text = text;
    setLabelColor(kTextColor);
    showText(m_text);
}

void InputLabel::setTextColor(const Color3B& color) {
    setLabelColor(color);
}

// With this answer insertText turns down every character, so a class that accepts typing has to
// supply its own rule.
bool InputLabel::isCharacterAllowed(const char*) {
    return false;
}

void InputLabel::updateLayout(bool notify) {
    if (m_fitLabel && m_label) {
        const Rect box = m_label->getBoundingBox();
        // An empty label has no size to divide by.
        if (box.size.width > 0 && box.size.height > 0) {
            const Size size = getContentSize();
            const float k = std::min(size.height / box.size.height, size.width / box.size.width);
            // The bounding box already includes the current scale, so k corrects that scale. A
            // field of 200 by 40 and a box of 400 by 50 give min(0.8, 0.5) = 0.5; on the next call
            // k is 1 and nothing changes. Small labels are enlarged too.
            const float scale = m_label->getScale() * k;
            if (scale != m_label->getScale())
                m_label->setScale(scale);
        }
    }
    if (notify)
        sendActionsForControlEvents(ControlEventTouchDown);
}

void InputLabel::clampLabelScale() {
    if (m_label && m_label->getScale() > m_maximumLabelScale)
        m_label->setScale(m_maximumLabelScale);
}

void InputLabel::didAttachWithIME() {
    m_attached = true;
    m_trackedTouch = nullptr;
    if (m_replaceOnEdit && !m_text.empty()) {
        // A copy is needed: setTextAndPlaceholder clears m_text before it shows the placeholder,
        // so passing m_text itself would show nothing.
        const std::string shown = m_text;
        setTextAndPlaceholder(nullptr, shown);
    }
}

void InputLabel::didDetachWithIME() {
    m_attached = false;
    if (!m_text.empty())
        m_committedText = m_text;
    else
        m_text = m_committedText;
    setLabelColor(kTextColor);
    m_trackedTouch = nullptr;
    if (m_keyboardOffset != 0) {
        // Cleared before the event, so a listener that reads the offset finds 0.
        m_keyboardOffset = 0;
        sendActionsForControlEvents(ControlEventTouchUpInside);
    }
    sendActionsForControlEvents(ControlEventValueChanged);
}

void InputLabel::insertText(const char* text, int length) {
    if (!text || length <= 0)
        return;
    const std::string inserted(text, static_cast<size_t>(length));
    if (!m_multiLine && inserted.find_first_of("\n\r") != std::string::npos) {
        detachWithIME();
        return;
    }
    // All or nothing: one refused character drops the whole insert. The check gets a pointer to
    // each byte in turn, not to each character.
    for (size_t i = 0; i < inserted.size(); ++i)
        if (!isCharacterAllowed(inserted.c_str() + i))
            return;
    // A negative maximum means no limit. Length is counted in characters, not bytes.
    if (m_maximumLength >= 0 &&
        m_characterCount + utf8CharacterCount(inserted.data(), inserted.size()) > m_maximumLength)
        return;
    // A minus typed after other text flips the sign: "12" becomes "-12", and a second minus makes
    // it "12" again. In an empty field it is simply added.
    if (m_inputKind == InputKindNumber && inserted == "-" && !m_text.empty()) {
        if (m_text[0] == '-')
            m_text.erase(0, 1);
        else
            m_text.insert(0, "-");
    } else if (m_inputKind == InputKindUnderscore && inserted == " ") {
        m_text += "_";
    } else {
        m_text += inserted;
    }
    setLabelColor(kTextColor);
    showText(m_text);
    updateLayout(true);
}

void InputLabel::deleteBackward() {
    if (m_text.empty())
        return;
    // Steps back over continuation bytes to remove a whole character: from 61 C3 A9 both last
    // bytes go and 61 stays.
    size_t end = m_text.size() - 1;
    while (end > 0 && isContinuationByte(static_cast<unsigned char>(m_text[end])))
        --end;
    m_text.erase(end);
    showText(m_text);
    updateLayout(true);
    if (m_text.empty()) {
        setLabelColor(kPlaceholderColor);
        setLabelText(m_committedText);
        // The label now holds the placeholder, whose size differs, so it is fitted again.
        updateLayout(true);
    }
}

void InputLabel::keyboardWillShow(KeyboardNotificationInfo& info) {
    if (!m_attached)
        return;
    const Point world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    // The keyboard's shorter side counts as its height, whichever way round the rectangle is
    // reported.
    const float k = std::min(info.end.size.width, info.end.size.height) / engineContentScaleFactor();
    const float covered = world.y - 2 * getContentSize().height;
    if (k > covered) {
        // With k = 300, world.y = 200 and a field 40 high, covered is 120 and the offset 180. It
        // is stored before the event so listeners can read it.
        m_keyboardOffset = k - covered;
        sendActionsForControlEvents(ControlEventTouchUpOutside);
    }
}

void InputLabel::keyboardWillHide(KeyboardNotificationInfo&) {
    if (!m_attached || m_keyboardOffset == 0)
        return;
    // Clearing it here also keeps didDetachWithIME from sending the same event again.
    m_keyboardOffset = 0;
    sendActionsForControlEvents(ControlEventTouchUpInside);
}

void InputLabel::keyboardDidHide(KeyboardNotificationInfo&) {
    // Ends editing when the keyboard was closed without the field being detached.
    if (m_attached)
        detachWithIME();
}

} // namespace engine::ui
