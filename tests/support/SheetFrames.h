#pragma once

#include <string>

// Adds a sprite sheet's frames as SpriteFrameCache::addFramesFromFile does, for fixtures that load
// the same sheets before every test. The texture of the sheet's PNG picture beside the list ("x.plist",
// "x.png") is made once per test program and kept (every GL test of a program shares one context); in
// each later test the kept texture itself goes into that test's texture cache under the key a load of
// the file uses, with the texture parameters it had when it was made, before the frames are added.
// A picture whose file changed since it was kept is decoded and uploaded again and the old texture let
// go; a sheet without a PNG picture beside it is loaded as usual. Decoding and uploading the menus'
// sheets before every test took a large part of the menu programs' time under the sanitizers.
// A kept texture stays in GL when a test's cache drops it, and stays cached through a test's purge of
// unused textures, as one the test still used.
void addSheetFrames(const std::string& plist);

// Runs a loader that reads the same picture files into the texture cache whenever it runs in the
// program (the game's start-up sheets, which fixtures load before every test), with each PNG picture
// decoded and uploaded once per program. The first run keeps the textures of PNG files the loader
// added to the cache, with their parameters as the loader left them; before every later run the kept
// textures go into that test's texture cache under the keys the loader looks up, their parameters put
// back, so the loader finds them there and does everything else it does with them (frames, records,
// filtering) as usual. Files a later run adds are kept as well; a picture whose file changed is
// decoded again, as for addSheetFrames.
void loadWithKeptPictures(void (*loader)());
