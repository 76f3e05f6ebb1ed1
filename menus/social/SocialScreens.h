#pragma once

// Installs this family's makers of the menus' hooks: the social menu, the achievements table in its
// large form and the statistics screen, through which the main menu and the options open them.
void installSocialScreens();
