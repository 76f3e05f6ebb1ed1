#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine::ui {

// The bytes of every layout document read or preloaded in this run, by name as asked, so that a
// document is read from disk once. A file that could not be read is kept as an empty entry, and
// reads of that name fail the same way for the rest of the run. Main thread only.

// The cached bytes of the name; on a miss, the file at `path` is read whole and cached (nothing is
// read for an empty path, which a refused name gives).
const std::vector<unsigned char>& layoutFileBytes(const std::string& name, const std::string& path);
// Reads a layout file into the cache unless it is there: ".ccbi" is appended when the name does
// not end in it; an empty name does nothing.
void preloadLayoutFile(const std::string& name);
// The number of files read from disk so far; tests count reads with it.
size_t layoutFileDiskReads();
// Empties the cache and the count (for tests).
void clearLayoutFileCache();

// The name with ".ccbi" appended unless it already ends in it (case matters).
std::string layoutFileName(const std::string& name);

} // namespace engine::ui
