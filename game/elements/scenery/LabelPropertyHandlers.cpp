/*
 * Connects the label's text property to the editor's panel: one function supplies the button, the
 * other writes the entered text or a pushed number into the selected labels.
 */
#include "game/elements/scenery/LabelPropertyHandlers.h"

#include "game/elements/scenery/LabelObject.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyButton.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace q {

namespace {

constexpr int32_t kLabelTextProperty = 388;

std::unique_ptr<ObjectProperty> labelTextWidget(const std::vector<GameObject*>& members, int32_t id) {
    // One label among the members is enough for the button; without any there is no widget.
    for (const GameObject* member : members) {
        if (dynamic_cast<const LabelObject*>(member)) {
            return std::make_unique<ObjectPropertyButton>(id);
        }
    }
    return nullptr;
}

// The typed text, or a pushed number as a whole number.
void applyLabelText(const std::vector<GameObject*>& members, int32_t, float value) {
    std::string text = sPropertyTextValue;
    // The marker means that the text was typed; any other value replaces it. 12.7 becomes "13",
    // and NaN or an infinity becomes "0". The largest float has 39 digits, so 64 characters are
    // enough.
    if (value != kPropertyTextMarker) {
        char number[64];
        const double shown = std::isfinite(value) ? static_cast<double>(value) : 0.0;
        std::snprintf(number, sizeof number, "%.0f", shown);
        text = number;
    }
    for (GameObject* member : members) {
        if (auto* label = dynamic_cast<LabelObject*>(member)) {
            label->setText(text);
        }
    }
}

} // namespace

void installLabelPropertyHandlers() {
    setPropertyWidgetCreator(kLabelTextProperty, labelTextWidget);
    setPropertyValueApplier(kLabelTextProperty, applyLabelText);
}

} // namespace q
