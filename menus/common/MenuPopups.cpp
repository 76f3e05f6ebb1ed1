/*
 * Builds two ready-made popups from localised texts, hangs them over a screen, and reads the
 * answer given to the second. Both makers return null and add nothing when the parent is null or
 * the popup cannot be made. The button tags chosen in showEndOfMatchConfirmation are what
 * endOfMatchConfirmed tells apart, so the two have to change together.
 */
#include "menus/common/MenuPopups.h"

#include "engine/scene/node/Node.h"
#include "services/localisation/Localisation.h"
#include "ui/screens/PopupLayer.h"

#include <string>

namespace {

// The localised text with its first "%s" replaced by the value and "%%" read as "%": the text comes
// from a data file, so it is never handed to printf as a format.
std::string fillTextPlaceholder(const std::string& text, const std::string& value) {
    // With the value "X", "100%% of %s" becomes "100% of X". A second "%s", a lone "%" at the end
    // and other sequences are copied as written. The inserted value is not scanned again, so a
    // percent sign within it survives.
    std::string out;
    out.reserve(text.size() + value.size());
    bool filled = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (text[i + 1] == 's' && !filled) {
                out += value;
                filled = true;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

engine::ui::PopupLayer* showNotSignedInPopup(engine::Node* parent) {
    if (!parent)
        return nullptr;
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        fillTextPlaceholder(localizedText("POP_NOT_SIGNED"), kStorePlatformName),
        fillTextPlaceholder(localizedText("POP_NOT_SIGNED_NOTE_LB"), kStorePlatformName), nullptr, nullptr,
        true);
    if (!popup)
        return nullptr;
    popup->setPosition(engine::Point(0.0f, 0.0f));
    popup->linkButtons(1);
    parent->addChildWithZAndTag(popup, kMenuPopupZ, kMenuPopupTag);
    return popup;
}

engine::ui::PopupLayer* showEndOfMatchConfirmation(engine::Node* screen, int32_t tag, engine::Object* target,
                                                   engine::ui::LayoutControlSelector handler) {
    if (!screen)
        return nullptr;
    engine::ui::PopupLayer* popup =
        engine::ui::PopupLayer::create(localizedText("POP_MP_END_CONFIRM"),
                                       localizedText("POP_MP_END_CONFIRM_INFO"), target, handler, false);
    if (!popup)
        return nullptr;
    popup->addButton(localizedText("EXIT"), 2);
    // Tag 0 marks the refusal; a further button with another tag would count as a confirmation.
    popup->addButton(localizedText("CANCEL"), 0);
    popup->backCloses = true;
    popup->backCallsBack = true;
    popup->setPosition(engine::Point(0.0f, 0.0f));
    screen->addChildWithZAndTag(popup, kMenuPopupZ, tag);
    popup->linkButtons(2);
    return popup;
}

bool endOfMatchConfirmed(engine::Object* sender) {
    // The cast gives null for a null sender as well as for one that is no node, so both count as a
    // refusal.
    auto* button = dynamic_cast<engine::Node*>(sender);
    return button && button->getTag() != 0;
}
