#pragma once

namespace q {

// Gives the level logic's events the simulation's camera moves, shake, level end, state changes
// and time stop.
void installLogicWorldActions();

} // namespace q
