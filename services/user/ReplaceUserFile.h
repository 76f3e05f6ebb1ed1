#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <sys/types.h>

// Replaces a file of the user data folder as a whole, so that a crash or a full disk never leaves
// it empty or cut short: the bytes go to a temporary file in the same folder, which is flushed to
// the disk and then renamed over the name, and the folder is flushed so that the rename lasts. The
// temporary name carries the process id and a number of its own per call, so two processes (or
// threads) replacing one file never write into each other's temporary file: the last rename wins.
// Every writer of progress, caches and settings goes through it.
//
// Location 1 is the "data/" sub-folder, any other the "cache/" one (UserFolder.h); a name that is
// not plain is refused. Returns true once the new file is in place. On any failure the old file (or
// its absence) stays as it was, the temporary file is removed, and false is returned with errno
// telling why.
bool replaceUserFile(const std::string& name, int location, std::span<const unsigned char> bytes);

// The write of the temporary file, as POSIX write(2): tests replace it to make a write fail part of
// the way through. Null restores the system's.
using ReplaceUserFileWrite = ssize_t (*)(int descriptor, const void* bytes, size_t count);
void setReplaceUserFileWrite(ReplaceUserFileWrite write);
