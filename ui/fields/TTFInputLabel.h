#pragma once

#include "engine/core/math/Size.h"
#include "ui/fields/InputLabel.h"

#include <string>

namespace engine::ui {

// A text field whose label is a TrueType label in the game's face, at the box height less 4. It
// takes every byte that is typed.
class TTFInputLabel : public InputLabel {
public:
    // Alignment of the label in the box.
    enum Alignment : int32_t { AlignLeft = 0, AlignCentre = 1, AlignRight = 2 };

    // A field showing `text`, which is also its placeholder.
    static TTFInputLabel* create(const std::string& text, int32_t alignment, const Size& size);
    // An empty centred field showing the placeholder in grey.
    static TTFInputLabel* createWithText(const std::string& placeholder, const Size& size);
    bool init(const char* placeholder, const char* text, int32_t alignment, const Size& size);

    void showText(const std::string& text) override;
    void setTextAndPlaceholder(const char* text, const std::string& placeholder) override;
    void setText(const std::string& text) override;
    bool isCharacterAllowed(const char*) override { return true; }
};

} // namespace engine::ui
