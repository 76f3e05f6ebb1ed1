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

// Runs a loader that reads the same picture files into the texture cache whenever it runs in the
// program (the game's start-up sheets, which fixtures load before every test), with each PNG picture
// decoded once per program. The first run notes the PNG files whose textures the loader added to the
// cache and keeps their pictures; before every later run their textures are made anew from the kept
// pictures, into that test's texture cache under the keys the loader looks up, so the loader finds
// them there and does everything else it does with them (frames, records, filtering) as usual. Files
// a later run adds are noted and kept as well; a picture whose file changed is decoded again, as for
// addSheetFrames.
void loadWithKeptPictures(void (*loader)());
