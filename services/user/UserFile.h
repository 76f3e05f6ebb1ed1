#pragma once

#include "services/user/UserFolder.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The largest file of the user folder read whole whose owner has no limit of its own (an editor
// slot's level, the editor's level index): a larger one is none the game wrote.
inline constexpr int32_t userFileSizeLimit = 64 << 20;

// How a UserFile opens its file.
enum UserFileMode : int {
    userFileRead = 0,      // binary read
    userFileWrite = 1,     // binary write, created or truncated
    userFileReadWrite = 2, // binary read and write of an existing file, else of a new empty one
};

// A file of the user data folder (or any path) opened by name, mode and location (UserFolder.h).
// It knows the file's size when opened for reading. The file closes with the handle at the latest.
class UserFile {
public:
    UserFile() = default;
    ~UserFile() { close(); }
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    // userFileInData and userFileInCache go through userFilePath (a name that is not plain fails); any other
    // location takes the name as the path. Modes 0 and 2 measure the size and rewind; a failed
    // open leaves the size unchanged.
    bool open(const std::string& name, int mode, UserFileLocation location);
    // Safe to call twice.
    void close();

    int32_t size = 0;
    std::FILE* file = nullptr;
};
