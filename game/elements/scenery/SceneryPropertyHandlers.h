#pragma once

#include <cstdint>
#include <string>

namespace q {

// The scenery's properties whose handlers are more than a row of the binding table:
// - the background graphic's colour choice (148): a tab with one choice per colour entry of the
//   graphic's definition, named "COLOR #1", "COLOR #2" and on; the chosen position (or a pushed
//   number truncated toward zero) becomes the colour id of every selected graphic, and the panel is
//   rebuilt;
// - the eyes' entry (47): the number the definition's bounds leave, truncated toward zero, names
//   the entry of "eyes.xml" to show; a number no entry carries, NaN among them, keeps the entry.
void installSceneryPropertyHandlers();

// The name of the choice at a position of the colour list (0 → "COLOR #1"); the text lives as long
// as the program.
const char* backgroundColourChoiceName(int32_t position);

} // namespace q
