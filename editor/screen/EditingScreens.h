#pragma once

// Makes the editor scene build the editing screen (its child 7) and the checkpoints strip (its child
// 37) of this library instead of the plain layers, with the screen's layers and icon panels.
void installEditingScreen();
