#pragma once

#include <string>

namespace engine {
class Sprite;
}

// A button image of the editor: its plain button ("editor/9g-button.png") with the icon frame, tinted
// black, at its centre; null when a frame is missing.
engine::Sprite* editorButtonImage(const std::string& icon);
