#pragma once

#include <string>

// The user data folder: $XDG_DATA_HOME/Quillow/ (default ~/.local/share/Quillow/), with "data/" for
// settings, progress and the user's levels and "cache/" for downloaded and regenerable content.

// Where a file name lives.
enum UserFileLocation : int {
    userFileUnchanged = 0, // any value other than the two below: the name is used as it is
    userFileInData = 1,
    userFileInCache = 2,
};

// The user data folder, ending in "/"; created when missing.
std::string userDataFolder();

// A name that may be joined with "data/" or "cache/": not empty, no "/", "\\", ".." or NUL.
bool isPlainUserFileName(const std::string& name);

// The user data folder, then "data/" for userFileInData and "cache/" for any other location, then the
// name; the sub-folder is created when missing. Empty for a name that is not plain.
std::string userFilePath(const std::string& name, UserFileLocation location);

// Creates the directory (not its parents) and returns true; false when it already existed or
// cannot be made.
bool createDirectoryIfMissing(const std::string& path);

// Deletes the name from "data/" (userFileInData) or "cache/" (any other location). A missing file or
// a name that is not plain is ignored.
void removeUserFile(const std::string& name, UserFileLocation location);
