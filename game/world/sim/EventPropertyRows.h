#pragma once

#include "game/world/sim/PropertyBindings.h"

namespace q {

// The properties of the events (how they run, their amounts and modes, the sound event's sound and
// parameters and the object it follows), of the item filter's count and of the angle value
// source's two objects.
PropertyRowFamily eventPropertyRows();

// Binds the rows on top of the tables, with the list choices of the sound (126) and the achievement
// (207) and the rotator's angle in degrees (134) on handlers of their own. It comes after the logic
// library's registration, whose own appliers of these ids it takes over.
void installEventPropertyRows();

// The sound event's preview after an edit: in the editor, outside its play modes and with a
// selection, the first member (a sound event) stops everything it plays and starts one instance
// from silence.
void previewEditedSound(const PropertyMembers& members);

} // namespace q
