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
// Every number must fit its field (a float, an unsigned or signed 32-bit integer, a byte); floats
// that JSON numbers cannot carry are the texts "Infinity", "-Infinity", "NaN" and, for any other NaN,
// "NaN 0x<its 8 hex digits>"; a text that is not well-formed UTF-8 is {"bytes": "<hex digits>"}.
// Dumping gives every member that is not at its default, so compiling
// a dump gives the bytes that the writer gives for the document dumped.

// The document of a description, or a message saying where it is wrong.
std::optional<engine::ui::LayoutDocument> layoutFromJson(const std::string& text, std::string& error);
std::string layoutToJson(const engine::ui::LayoutDocument& document);

// The command line: "ccbi compile <in.json> <out.ccbi>" and "ccbi dump <in.ccbi>" (to standard
// output). Returns the exit status: 0, 1 for a file that cannot be read, converted or written (one
// line on `err` naming the file and what is wrong), 2 for wrong arguments (the usage line).
int runLayoutCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

// The whole file at `path`; false with "<path>: <what is wrong>" in `error` for a missing file, a
// folder or a read error.
bool readLayoutInput(const std::string& path, std::string& bytes, std::string& error);

// What is wrong with a document that did not read ("" when it did): empty, not a layout document,
// another version, or damaged.
std::string layoutReadProblem(const engine::ui::LayoutReadResult& result);

} // namespace tools
