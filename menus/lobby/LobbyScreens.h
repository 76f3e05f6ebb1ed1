#pragma once

// Installs the multiplayer lobby: the loading scene's maker of its target 5 and the scene kind of
// the lobby (asking the kinds installed before for any other scene).
void installLobbyScreens();
