#pragma once

// Installs the community: the loading scene's maker of its target 10 and the scene kind of the
// community scene (asking the kinds installed before for any other scene).
void installCommunityScreens();
