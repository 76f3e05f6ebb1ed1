#pragma once

#include "engine/core/math/Size.h"
#include "ui/fields/InputLabel.h"

namespace engine::ui {

// A text field whose label is a bitmap-font label in the current language's font (the game's
// localisation names it; without one, "font.fnt"). Its filter takes ASCII only: letters, digits and
// white space, or for number fields digits, one separator and the sign.
class BMFontInputLabel : public InputLabel {
public:
    // An empty field of the given box size; null when it cannot be made.
    static BMFontInputLabel* create(const Size& size);
    bool init(const Size& size);

    // What the label shows, the placeholder included.
    std::string getLabelString() override;
    void showText(const std::string& text) override;
    // Number fields: a digit while the decimals allow one more after the separator in the text;
    // "." or "," when decimals are allowed and the text has no separator yet; "-". The separator
    // and the sign count only as the last byte of the inserted text.
    bool isCharacterAllowed(const char* byte) override;
};

} // namespace engine::ui
