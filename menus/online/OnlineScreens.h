#pragma once

// Installs the online level list: the loading scene's maker of its target 13 and the scene kind of
// that screen (asking the kinds installed before for any other scene).
void installOnlineScreens();
