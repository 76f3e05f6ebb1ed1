#pragma once

// Installs the result screen as the game scene's result overlay, with the share layer's stand-in.
// A multiplayer match's result keeps the overlay installed before this until the match's result
// pages are built.
void installResultScreens();
