#pragma once

// Installs the option screens: the options hub as MenuLayers::optionsMenu, the credits as the loading
// scene's target 7 (and the end of a story pack as its finale), and the credits scene's kind for
// SceneMakers::kindOfScene (the function installed before keeps the other scenes).
void installOptionsScreens();
