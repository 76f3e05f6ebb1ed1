#pragma once

namespace q::SignalSystem {

// The angle source's zeroing (374) is an action: the panel shows a button for a selection that
// holds an angle source, and its applier (the binding table's row) measures and takes the offset
// away.
void installAngleSourcePropertyHandlers();

} // namespace q::SignalSystem
