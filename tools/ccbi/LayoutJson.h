#pragma once

#include "ui/reader/LayoutFormat.h"

#include <optional>
#include <ostream>
#include <string>

namespace tools {

// The readable description of a ".ccbi" layout document, as JSON:
//
//   { "autoPlay": 0,                      (-1, the default, for none)
//     "timelines": [ { "id": 0, "name": "intro", "duration": 2, "chainedId": -1,
//                      "callbacks": [ { "time": 0.5, "handler": "onBeat:", "target": 2 } ],
//                      "sounds": [ { "time": 1, "file": "tick.wav", "pitch": 1, "pan": 0, "gain": 1 } ] } ],
//     "root": { "class": "CCNode", "member": { "type": 2, "name": "title" },
//               "properties": [ { "name": "position", "type": "position", "value": [50, 50, 4] } ],
//               "extraProperties": [ ... ],
//               "timelines": [ { "id": 0, "tracks": [ { "name": "rotation", "type": "degrees",
//                   "keyframes": [ { "time": 0, "easing": 1, "value": [350] } ] } ] } ],
//               "children": [ ... ] } }
//
// A property's "type" is the label of its type id (layoutPropertyTypeLabel) and its "value" the
// items of that type's shape in order: numbers for floats and integers, texts for string
// references. Optional members: "version" (5), "scriptControlled" and a node's "controller",
// "platform" (0), a keyframe's "easing" (1) and "option" (0, written for easing types 2 to 7).
// Dumping gives every member that is not at its default, so compiling a dump gives the same bytes.

// The document of a description, or a message saying where it is wrong.
std::optional<engine::ui::LayoutDocument> layoutFromJson(const std::string& text, std::string& error);
std::string layoutToJson(const engine::ui::LayoutDocument& document);

// The command line: "ccbi compile <in.json> <out.ccbi>" and "ccbi dump <in.ccbi>" (to standard
// output). Returns the exit status; messages go to `err`.
int runLayoutCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace tools
