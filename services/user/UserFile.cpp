#include "services/user/UserFile.h"

#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include <limits>

bool UserFile::open(const std::string& name, int mode, UserFileLocation location) {
    close();
    std::string path = name;
    if (location == userFileInData || location == userFileInCache) {
        path = userFilePath(name, location);
        if (path.empty())
            return false;
    }
    // A replacement of the file still being flushed is what any reader or writer must find.
    waitForUserFileFlush(path);
    switch (mode) {
    case userFileRead:
        file = std::fopen(path.c_str(), "rb");
        break;
    case userFileWrite:
        file = std::fopen(path.c_str(), "wb");
        break;
    case userFileReadWrite:
        file = std::fopen(path.c_str(), "r+b");
        if (!file)
            file = std::fopen(path.c_str(), "w+b");
        break;
    default:
        return false;
    }
    if (!file)
        return false;
    if (mode != userFileWrite) {
        std::fseek(file, 0, SEEK_END);
        long length = std::ftell(file);
        std::rewind(file);
        if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
            // Too large for the size field: treat it as a file that cannot be opened.
            close();
            return false;
        }
        size = static_cast<int32_t>(length);
    }
    return true;
}

void UserFile::close() {
    if (file)
        std::fclose(file);
    file = nullptr;
}
