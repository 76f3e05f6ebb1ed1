/*
 * Turns a file name and a location into a path under the writable folder, with the name check done
 * before any folder is touched.
 */
#include "services/user/UserFolder.h"

#include "engine/core/files/FileUtils.h"

#include <cstdio>
#include <sys/stat.h>

std::string userDataFolder() {
    return engine::FileUtils::instance()->getWritablePath();
}

bool isPlainUserFileName(const std::string& name) {
    // The explicit length 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           name.find("..") == std::string::npos && name != ".";
}

std::string userFilePath(const std::string& name, UserFileLocation location) {
    if (!isPlainUserFileName(name))
        return {};
    std::string folder = userDataFolder() + (location == userFileInData ? "data/" : "cache/");
    // The result is ignored because false also means that the folder already exists.
    createDirectoryIfMissing(folder);
    return folder + name;
}

bool createDirectoryIfMissing(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

void removeUserFile(const std::string& name, UserFileLocation location) {
    std::string path = userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (!path.empty())
        std::remove(path.c_str());
}
