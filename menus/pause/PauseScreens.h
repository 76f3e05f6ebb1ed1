#pragma once

// Installs the screens over a running level as the game scene's overlay makers: the pause menu, the
// mission brief and the skip-checkpoint question.
void installPauseScreens();
