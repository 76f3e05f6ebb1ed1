#pragma once

namespace q {

// The label object's text in the editor's property panel: a button that opens text entry (388),
// whose applier writes the entered text, or the whole number a value source pushes, into every
// selected label.
void installLabelPropertyHandlers();

} // namespace q
