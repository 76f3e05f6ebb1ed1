#pragma once

// Makes the editor build its menus from this library: the editor menu (scene child 9), with the
// new-level wizard, the help menu and the publish flow it opens.
void installEditorMenus();
