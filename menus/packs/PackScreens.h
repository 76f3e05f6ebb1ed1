#pragma once

// Installs the level-pack and level-selection screens: the loading scene's makers of its targets 3
// and 4, and the scene kinds of those screens (asking the kinds installed before for any other
// scene).
void installPackScreens();
