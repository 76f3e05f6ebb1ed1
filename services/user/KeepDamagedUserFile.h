#pragma once

#include "services/user/UserFolder.h"

#include <cstdint>
#include <string>

// Keeps a file of the user data folder that cannot be read whole beside it, before anything writes
// over it. Every owner of a file the game writes for the user (the save, the store, the community
// progress) takes this one road when its reader finds the file damaged, goes on with what could be
// read, and writes the file again only once this returned true.
//
// The file as it was goes to "<name>.damaged-<n>" in its folder, n one above the highest number
// there: no kept copy is ever written over, and keptDamagedUserFileCopies stay: the oldest (the
// file as it was when things first went wrong) and the newest ones. A
// regular file of at most sizeLimit bytes is copied (flushed before it counts), so that it stays
// where it is until the next write replaces it; anything else (larger, not a regular file,
// unreadable) is moved aside whole. A file whose bytes equal the newest copy was kept by an earlier
// run and is not copied again. The copy made is logged in one line with the reason.
//
// userFileInData is the "data/" sub-folder, any other the "cache/" one (UserFolder.h). True when the file
// is kept, or when there is none any more; copyName then gets the name of the copy made now (empty
// when none was made). False, with errno telling why, when it could not be kept: the file must not be
// written over yet.
inline constexpr int keptDamagedUserFileCopies = 4;
bool keepDamagedUserFile(const std::string& name, UserFileLocation location, uint64_t sizeLimit,
                         const std::string& reason, std::string* copyName = nullptr);
