#pragma once

// Installs the multiplayer level selection: the loading scene's maker of its target 6 and that
// scene's kind (asking the kinds installed before for any other scene). With no level to choose at
// all the maker gives the lobby in its place, so the players are never left on an empty screen.
void installMultiplayerLevelScreens();
