#pragma once

// What the editor's scrolling pages (the settings panel, the editor menu's settings view) share to
// tell a drag of the page from a tap on one of its controls.

namespace engine {
class Node;
class Touch;
class TouchDelegate;
} // namespace engine

// The touch the delegate's targeted handler holds, or null.
engine::Touch* claimedTouchOf(engine::TouchDelegate* delegate);

// Every touch the controls among `rows`' children hold is cancelled and taken from them: the page's
// drag owns it now.
void cancelControlTouches(engine::Node* rows);
