#pragma once

// Reads the layout files of the menus, pause screens and in-game panels into the layout reader's
// cache at start, one name at a time in a fixed order, so that the first screen that needs one
// does not wait for the disk. A name already cached is not read again; a missing file is cached
// empty.
void preloadLayoutFiles();
