#pragma once

namespace q::SignalSystem {

// The editor's widget makers and link handlers of the logic objects' properties that the property
// panel offers so far (the switch of every logic object, the area trigger's listed objects, the
// random value source's lower bound and the enabler's mode), the apply-value handler of the switch,
// and the group's value-source linker.
void installLogicPropertyHandlers();

} // namespace q::SignalSystem
