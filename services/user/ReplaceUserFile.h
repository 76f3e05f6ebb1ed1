#pragma once

#include "services/user/UserFolder.h"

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
// userFileInData is the "data/" sub-folder, any other the "cache/" one (UserFolder.h); a name that is
// not plain is refused. Returns true once the new file is in place. On any failure the old file (or
// its absence) stays as it was, the temporary file is removed, and false is returned with errno
// telling why.
bool replaceUserFile(const std::string& name, UserFileLocation location,
                     std::span<const unsigned char> bytes);

// Replaces a file of the user data folder as replaceUserFile does, but while flushes are deferred
// (setUserFileFlushesDeferred; off at the start, when this is replaceUserFile) without waiting for
// the disk: the bytes are written to the temporary file here, and a writer thread flushes it, renames
// it over the name and flushes the folder, in the order of the calls. A crash leaves the file as it
// was or as written, whole. A file whose earlier write is still being flushed waits for that one
// first, so that the file on disk is never older than the write before the last. False (errno set,
// the temporary file removed) when the temporary file cannot be written; a flush or rename that fails
// later keeps the old file and is logged. Reading the file through UserFile, and replacing it through
// replaceUserFile, wait for its flush first; the program's exit waits for all.
bool replaceUserFileFlushingLater(const std::string& name, UserFileLocation location,
                                  std::span<const unsigned char> bytes);
// Whether replaceUserFileFlushingLater leaves the flush to the writer thread (the program turns it on;
// a process that reads its files back at once, as the tests do, leaves it off). Turning it off waits
// for the flushes still running.
void setUserFileFlushesDeferred(bool deferred);
// Waits until every write handed to the writer thread so far is on the disk (or failed).
void finishUserFileFlushes();
// Waits until no write of this path (userFilePath's) is left to the writer thread.
void waitForUserFileFlush(const std::string& path);

// The write of the temporary file, as POSIX write(2): tests replace it to make a write fail part of
// the way through. Null restores the system's.
using ReplaceUserFileWrite = ssize_t (*)(int descriptor, const void* bytes, size_t count);
void setReplaceUserFileWrite(ReplaceUserFileWrite write);
