/*
 * Fits labels into the room they have and words the age of a restore point. Both fitting helpers
 * compare the scaled bounding box with the room but work out the new scale from the unscaled
 * content size, so a scale set earlier is not counted twice. The age text picks a key by hours and
 * fills in a number where the key takes one.
 */
#include "editor/popups/EditorPopupText.h"

#include "engine/scene/node/Node.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

void fitEditorLabelWidth(engine::Node* label, float width) {
    if (!label)
        return;
    const float contentWidth = label->getContentSize().width;
    // A label with content 200 wide and room for 150 gets scale 0.75; one that already fits keeps
    // its scale. The test for 0 guards the division.
    if (label->getBoundingBox().size.width > width && contentWidth > 0.0f)
        label->setScale(width / contentWidth);
}

void layOutEditorMessage(engine::Node* container, engine::Node* label) {
    auto* text = dynamic_cast<engine::LabelBMFont*>(label);
    if (!container || !text)
        return;
    const engine::Size box = container->getContentSize();
    text->setLineBreakWithoutSpace(currentLanguage >= 6 && currentLanguage <= 8);
    text->setAlignment(1);
    text->setWidth(box.width);
    // Read after the width is set, since the line breaks decide the height.
    const float height = text->getContentSize().height;
    if (text->getBoundingBox().size.height > box.height && height > 0.0f)
        text->setScale(box.height / height);
}

std::string localizedTextWithNumber(const std::string& key, int32_t number) {
    std::string text = localizedText(key);
    // Other percent signs are passed over, and a text without a placeholder comes back unchanged.
    // The bound keeps a percent sign at the very end from being read past.
    for (size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
         at = text.find('%', at + 1)) {
        if (text[at + 1] == 'd' || text[at + 1] == 'i') {
            text.replace(at, 2, std::to_string(number));
            break;
        }
    }
    return text;
}

namespace {

// The age text's key and, for the texts that take one, its number.
struct RestorePointAgeWords {
    const char* key;
    bool counted;
    int32_t number;
};

// The ranges meet without gaps: 2 to 48 are told in hours, 49 to 168 in whole days, rounded down.
// So 49 hours give 2 days and 168 give 7, and the day count is never 1. A negative age ends up as
// unknown.
RestorePointAgeWords restorePointAgeWords(int32_t hours) {
    if (hours > 168)
        return {"EDITOR_OVER_WEEK_AGO", false, 0};
    if (hours >= 49)
        return {"EDITOR_DAYS_AGO", true, hours / 24};
    if (hours >= 2)
        return {"EDITOR_HOURS_AGO", true, hours};
    if (hours == 1)
        return {"EDITOR_HOUR_AGO", false, 0};
    if (hours == 0)
        return {"EDITOR_LESS_THAN_HOUR_AGO", false, 0};
    return {"EDITOR_UNKNOWN", false, 0};
}

} // namespace

std::string restorePointAgeText(int32_t hours) {
    const RestorePointAgeWords words = restorePointAgeWords(hours);
    return words.counted ? localizedTextWithNumber(words.key, words.number) : localizedText(words.key);
}
