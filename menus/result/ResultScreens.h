#pragma once

// Installs the result screen as the game scene's result overlay, with the share layer's stand-in.
void installResultScreens();
