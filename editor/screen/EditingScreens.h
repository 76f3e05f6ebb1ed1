#pragma once

// Makes the editor scene build the editing screen (its child 7) of this library instead of the plain
// layer.
void installEditingScreen();
