#pragma once

#include <string>

// Adds a sprite sheet's frames as SpriteFrameCache::addFramesFromFile does, for fixtures that load
// the same sheets before every test. The sheet's PNG picture beside the list ("x.plist", "x.png") is
// decoded once per test program and its pixels kept; in each test its texture is made anew from them,
// into that test's texture cache under the key a load of the file uses, before the frames are added.
// A picture whose file changed since it was kept is decoded again; a sheet without a PNG picture
// beside it is loaded as usual. Decoding the menus' sheets before every test took a large part of the
// menu programs' time under the sanitizers.
void addSheetFrames(const std::string& plist);
