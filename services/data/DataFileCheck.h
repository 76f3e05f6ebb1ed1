#pragma once

#include <map>
#include <string>
#include <vector>

class DigestHasher;

// The start-up check of the game's definition files: every file of the digest table must be found
// under one of the resource roots and hash to its recorded SHA-512 digest. A missing or altered file
// does not stop the game; it stops progress saving and store statistics until the process ends.

// File name (relative to a resource root) to the expected digest, 128 lower-case hexadecimal
// digits, in byte order of the names. buildDataFileDigestTable() fills it from the digests that the
// build recorded for the data folder's files.
std::map<std::string, std::string>& dataFileDigests();
void buildDataFileDigestTable();

// The roots tried for each file, in order: "Resources/", then "../../Resources/", both relative to
// the working directory.
std::vector<std::string>& resourceSearchRoots();

// The text of the error box; "Files have been modified. Progress is not saved." until a check or
// the save reader replaces it.
extern std::string dataCheckMessage;
// Set by a failed check (and by the save reader on a damaged record); never cleared. While set, no
// progress is written and no statistics, scores or achievements are sent.
extern bool saveCorrupted;
// The error box has been shown: it is shown at most once per process.
extern bool dataErrorBoxShown;

// True when every file of the table is present and matches. At the first file that is missing,
// unreadable or different: records its message, sets saveCorrupted and returns false.
bool verifyDataFiles(DigestHasher& hasher);

// Shows dataCheckMessage in an error box titled "Quillow" unless one has been shown already.
void showDataErrorBoxOnce();

// Program entry's check: runs verifyDataFiles, and once more when it passed; when either run fails,
// shows the error box once. Returns whether both runs passed.
bool checkDataFilesAtStartup(DigestHasher& hasher);

// For tests: the initial message, flags, roots and table.
void resetDataFileCheck();
