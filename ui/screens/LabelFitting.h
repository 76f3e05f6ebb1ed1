#pragma once

#include <string>

namespace engine {
class Node;
}

namespace engine::ui {

// Widens a button's background to its label plus a margin of 12 points on each side, at least 140
// points and at most `maxWidth`; a label too wide for the maximum is narrowed to fit inside it.
// Only the background's (and the label's) scale x changes. Nothing happens when a node is missing.
void fitButtonToLabel(Node* background, Node* label, float maxWidth);

// Puts a bitmap-font label of the text, in the current language's font, in the place of `label`:
// same parent, z-order, tag, position, scales, colour, opacity and anchor point; the old label is
// removed with clean-up and `label` becomes the new one. A label without a parent only gets the text.
// With a maximum width (not 0) a wider label is narrowed to it.
void replaceLabelWithBMFont(Node*& label, const std::string& text, float maxWidth);

} // namespace engine::ui
