/*
 * Sets up a text field around a TrueType label and keeps the label in step with the field's text.
 * Both factories go through init, where a null text marks an empty field whose label shows the
 * placeholder. The later setters change the text first and refit the label last, because the fit
 * depends on the text shown. They refit with notify off, so they do not ask for event 1.
 */
#include "ui/fields/TTFInputLabel.h"

#include "engine/core/base/Create.h"
#include "engine/scene/text/LabelTTF.h"

namespace engine::ui {

namespace {

constexpr const char* kFieldFont = "fonts/American Captain.ttf";

} // namespace

TTFInputLabel* TTFInputLabel::create(const std::string& text, int32_t alignment, const Size& size) {
    return initAndAutorelease(new TTFInputLabel(), [&](TTFInputLabel* field) {
        return field->init(text.c_str(), text.c_str(), alignment, size);
    });
}

TTFInputLabel* TTFInputLabel::createWithText(const std::string& placeholder, const Size& size) {
    return initAndAutorelease(new TTFInputLabel(), [&](TTFInputLabel* field) {
        return field->init(placeholder.c_str(), nullptr, AlignCentre, size);
    });
}

bool TTFInputLabel::init(const char* placeholder, const char* text, int32_t alignment, const Size& size) {
    if (!InputLabel::init())
        return false;
    m_committedText = placeholder ? placeholder : "";
    m_text = text ? text : "";
    setContentSize(size);
    setIgnoreAnchorForPosition(false);
    // The font size follows the box: a height of 30 gives 26. With no placeholder the label starts
    // with the text.
    LabelTTF* label = LabelTTF::create(placeholder ? placeholder : m_text, kFieldFont, size.height - 4);
    if (!label)
        return false;
    setLabel(label);
    const Point at = getPosition();
    // The anchor sits on the edge that must stay fixed, so the label grows away from it: with at.x
    // 0 and a width of 200, left-aligned text starts at -100 and right-aligned text ends at 100.
    // An unknown alignment is centred.
    switch (alignment) {
    case AlignLeft:
        label->setAnchorPoint(Point(0, 0.5f));
        label->setPosition(Point(at.x - size.width / 2, at.y));
        break;
    case AlignRight:
        label->setAnchorPoint(Point(1, 0.5f));
        label->setPosition(Point(at.x + size.width / 2, at.y));
        break;
    default:
        label->setAnchorPoint(Point(0.5f, 0.5f));
        label->setPosition(at);
        break;
    }
    addChild(label);
    // The count is of the text: a placeholder takes none of the room that the maximum length gives.
    countCharacters();
    if (!text)
        label->setColor(kPlaceholderColor);
    return true;
}

void TTFInputLabel::showText(const std::string& text) {
    InputLabel::showText(text);
    setLabelText(text);
    updateLayout(false);
}

void TTFInputLabel::setTextAndPlaceholder(const char* text, const std::string& placeholder) {
    InputLabel::setTextAndPlaceholder(text, placeholder);
    updateLayout(false);
}

void TTFInputLabel::setText(const std::string& text) {
    m_committedText = m_text = text;
    // The label may still be grey from showing a placeholder.
    setLabelColor(kTextColor);
    setLabelText(text);
    countCharacters();
    updateLayout(false);
}

} // namespace engine::ui
