#pragma once

#include "online/service/OnlineLevel.h"
#include "services/bytes/ByteBuffer.h"

#include <optional>

// The level the editor opens once its scene is entered, handed on with the change of screen: the
// record that describes it and, for a level from outside the editor's slots (a file given on the
// command line, a downloaded level taken as a copy, a slot's restore point or backup), its bytes. A
// record of one of the editor's own slots (slot number above 0) without bytes opens that slot: the
// editor reads the slot's file itself. A change of screen to the editor without an opening starts a
// new level.
struct EditorOpening {
    OnlineLevel record;
    std::optional<ByteBuffer> bytes;
};
