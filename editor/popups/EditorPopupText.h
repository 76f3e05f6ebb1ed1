#pragma once

// Text helpers shared by the editor's recovery and restore-point popups.

#include <cstdint>
#include <string>

namespace engine {
class Node;
}

// The label scaled down uniformly so that its bounding box is no wider than the width.
void fitEditorLabelWidth(engine::Node* label, float width);
// A bitmap-font message in its container: lines as wide as the container, centred, breaking
// between any two characters in Chinese, Japanese and Korean, scaled down when the text is taller
// than the container.
void layOutEditorMessage(engine::Node* container, engine::Node* label);
// The localised text of the key, a format with one integer ("%d" or "%i"), with the number in place.
std::string localizedTextWithNumber(const std::string& key, int32_t number);
// How old a restore point of `hours` whole hours is, in words.
std::string restorePointAgeText(int32_t hours);
