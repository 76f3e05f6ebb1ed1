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
// As replaceUserFile, for a file that holds a secret: it is created readable and writable by its owner
// alone (mode 0600, whatever the umask allows), from the temporary file on, and never wider.
bool replacePrivateUserFile(const std::string& name, UserFileLocation location,
                            std::span<const unsigned char> bytes);
// As replaceUserFile: the new file is whole on the disk and in place on return, but while flushes are
// deferred the flush of the folder, which makes the rename outlast a power cut, is left to the writer
// thread. For a record that must be in place before the next step while a power cut may find the
// one before it (the editor's load flag: it tells a crashed process from a finished load).
bool replaceUserFileFolderFlushLater(const std::string& name, UserFileLocation location,
                                     std::span<const unsigned char> bytes);

// Replaces a file of the user data folder as replaceUserFile does, but while flushes are deferred
// (setUserFileFlushesDeferred; off at the start, when this is replaceUserFile) without waiting for
// the disk: the bytes are written to the temporary file here, and a writer thread flushes it and
// renames it over the name, in the order of the calls; the folder is flushed once the thread has
// nothing else queued. A crash leaves the file as it was or as written, whole. The call returns once
// the file's earlier write is in place (renamed), so that a killed process leaves the file as the
// last write or the one before it; a power cut may find an older whole file, until the folder's flush.
// A replaceUserFile of the same file supersedes a write still queued here (its newer bytes are
// renamed in its place, never under it). False (errno set, the temporary file removed) when the
// temporary file cannot be written; a flush or rename that fails later keeps the old file and is
// logged. Reading the file through UserFile waits for its rename first; the program's exit waits
// for all, folders included.
bool replaceUserFileFlushingLater(const std::string& name, UserFileLocation location,
                                  std::span<const unsigned char> bytes);
// Whether replaceUserFileFlushingLater leaves the flush to the writer thread (the program turns it on;
// a process that reads its files back at once, as the tests do, leaves it off). Turning it off waits
// for the flushes still running.
void setUserFileFlushesDeferred(bool deferred);
// Waits until every write handed to the writer thread so far is on the disk (or failed), and the
// folders it renamed into are flushed.
void finishUserFileFlushes();
// Waits until no write of this path (userFilePath's) left to the writer thread waits for its rename.
void waitForUserFileFlush(const std::string& path);

// Removes the temporary files that processes no longer running left in the user data folder's "data/"
// and "cache/" (a process killed during a write leaves its "<name>.<process id>.<n>.tmp" behind for
// good). Those of a running process are left alone: it may still rename them. The program calls it at
// its start, before any write of its own; returns the number removed.
int removeLeftoverUserFileTemporaries();

// The write of the temporary file, as POSIX write(2): tests replace it to make a write fail part of
// the way through. Null restores the system's.
using ReplaceUserFileWrite = ssize_t (*)(int descriptor, const void* bytes, size_t count);
void setReplaceUserFileWrite(ReplaceUserFileWrite write);
// The flush of a temporary file to the disk, as POSIX fsync(2), on whichever thread flushes it: tests
// replace it to hold the writer thread at a write. Null restores the system's.
using ReplaceUserFileFlush = int (*)(int descriptor);
void setReplaceUserFileFlush(ReplaceUserFileFlush flush);
