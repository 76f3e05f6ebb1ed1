#pragma once

// Installs the main menu: the splash's first main menu, the loading scene's main menu (kinds 1 and
// 11), the menus' hook that puts a main-menu layer back, and the scene kind of the main-menu scene
// (chained before the makers installed earlier).
void installFrontScreens();
