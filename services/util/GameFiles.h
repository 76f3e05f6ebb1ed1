#pragma once

#include <cstddef>
#include <string>

// The whole file at the path that the engine's file utilities resolve for the name, opened
// without text translation, in a new block with a NUL byte after the content (delete[] by the
// caller); `size` receives the content's length. Null, with `size` untouched, when the file
// cannot be opened or read.
char* readWholeFile(const std::string& name, size_t* size);

// The texture of a sprite-sheet property list: the list's folder (up to and including its last
// "/", nothing without one) followed by the value of "textureFileName" inside "metadata". Empty
// when the list has no such value.
std::string plistTextureFileName(const std::string& plistPath);
