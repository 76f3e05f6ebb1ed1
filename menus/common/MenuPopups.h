#pragma once

#include "ui/reader/LayoutSelectorResolver.h"

#include <cstdint>

namespace engine {
class Node;
class Object;
namespace ui {
class PopupLayer;
}
} // namespace engine

// The name of the store platform in the texts that name it.
inline constexpr const char* kStorePlatformName = "QUILLOW STORE";
// The tag and z of a popup over a screen.
constexpr int32_t kMenuPopupTag = 500;
constexpr int32_t kMenuPopupZ = 100;

// The popup of the screens that need the store platform while the user is not signed in:
// "POP_NOT_SIGNED" and "POP_NOT_SIGNED_NOTE_LB" with the platform's name, its close button focused,
// dimmed, added to the parent at z 100, tag 500. The parent is not locked. Null when the popup
// cannot be made.
engine::ui::PopupLayer* showNotSignedInPopup(engine::Node* parent);

// The question asked before a multiplayer match is left (the pause menu and the result screen):
// "POP_MP_END_CONFIRM" with "POP_MP_END_CONFIRM_INFO", button 2 "EXIT" (focused) and button 0
// "CANCEL"; back closes it and calls the handler as a cancel (with no sender). Not dimmed, at
// (0, 0), added to the screen at z 100 with the tag. The caller locks its navigator and hides
// what it shows under the popup. Null when the popup cannot be made.
engine::ui::PopupLayer* showEndOfMatchConfirmation(engine::Node* screen, int32_t tag, engine::Object* target,
                                                   engine::ui::LayoutControlSelector handler);
// The handler's answer: true for EXIT (a sender with a tag other than 0), false for CANCEL or back.
bool endOfMatchConfirmed(engine::Object* sender);
