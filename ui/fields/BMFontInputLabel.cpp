/*
 * Shows the text of an input field in a bitmap-font label and decides which typed bytes the field
 * takes. init creates the label and hands it to the base class, after which showText and
 * getLabelString work on it. The filter judges one byte at a time against the input kind and, for
 * numbers, against the text already entered.
 */
#include "ui/fields/BMFontInputLabel.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/text/LabelBMFont.h"

#include <cstring>

namespace engine::ui {

namespace {

bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Asked for only in init, so a field keeps the font it was made with.
std::string currentFontFile() {
    if (engineHooks().localizedFontFile)
        return engineHooks().localizedFontFile();
    return "font.fnt";
}

} // namespace

BMFontInputLabel* BMFontInputLabel::create(const Size& size) {
    return initAndAutorelease(new BMFontInputLabel(),
                              [&](BMFontInputLabel* field) { return field->init(size); });
}

bool BMFontInputLabel::init(const Size& size) {
    if (!InputLabel::init())
        return false;
    m_text.clear();
    m_committedText.clear();
    setContentSize(size);
    setIgnoreAnchorForPosition(false);
    setKeypadEnabled(true);
    LabelBMFont* label = LabelBMFont::create("", currentFontFile());
    if (!label)
        return false;
    setLabel(label);
    label->setAnchorPoint(Point(0.5f, 0.5f));
    label->setPosition(getPosition());
    addChild(label);
    countCharacters();
    return true;
}

std::string BMFontInputLabel::getLabelString() {
    // Any other kind of label is left to the base class to read.
    if (auto* label = dynamic_cast<LabelBMFont*>(m_label))
        return label->getText();
    return InputLabel::getLabelString();
}

void BMFontInputLabel::showText(const std::string& text) {
    InputLabel::showText(text);
    setLabelText(text);
}

bool BMFontInputLabel::isCharacterAllowed(const char* byte) {
    // Where char is signed, bytes from 0x80 up would be negative and slip past the next test. That
    // test refuses every byte of a multi-byte UTF-8 character.
    const auto c = static_cast<unsigned char>(*byte);
    if (c >= 0x80)
        return false;
    switch (m_inputKind) {
    case InputKindText:
    case InputKindPlainText:
    case InputKindUnderscore:
        return isAsciiLetter(c) || isAsciiDigit(c) || isAsciiSpace(c);
    case InputKindNumber:
        break;
    default:
        return false;
    }
    if (isAsciiDigit(c)) {
        // A negative m_decimals means no limit on the digits.
        if (m_decimals < 0)
            return true;
        size_t separator = m_text.find('.');
        if (separator == std::string::npos)
            separator = m_text.find(',');
        if (separator == std::string::npos)
            return true;
        // The difference counts the separator itself plus the digits after it. With two decimals,
        // "1.5" gives 3 - 1 = 2 and takes another digit, while "1.55" gives 3 and refuses.
        return static_cast<size_t>(m_decimals) >= m_text.size() - separator;
    }
    // Zero decimals rule the separator out altogether; a negative count permits it.
    if (std::strcmp(byte, ".") == 0 || std::strcmp(byte, ",") == 0)
        return m_decimals != 0 && m_text.find_first_of(".,") == std::string::npos;
    return std::strcmp(byte, "-") == 0;
}

} // namespace engine::ui
