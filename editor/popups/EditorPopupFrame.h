#pragma once

// The frame the editor's full-window popups (settings, restore point, recovery, help) build around
// their layout.

#include <cstdint>
#include <string>

namespace engine {
class Layer;
class Node;
namespace ui {
class MenuAnimator;
}
} // namespace engine

// The popup's layout document in the middle of the window, its child at z 0 under `tag`, sliding in
// from 800 points above; null when the layout cannot be read.
engine::Node* addEditorPopupLayout(engine::Layer* popup, engine::ui::MenuAnimator& slide,
                                   const std::string& file, int32_t tag);
// The back icon in the window's top-left corner, 6 points in, on the layout (z 10): its menu takes
// touches at `touchPriority`, its button's hit area is a quarter larger on each side and its hint is
// hidden. Its button calls the popup's "backPressed:".
void addEditorPopupBackIcon(engine::Layer* popup, engine::Node* layout, int32_t touchPriority);
