#include "services/user/KeepDamagedUserFile.h"

#include "services/user/UserFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The number n of "<name>.damaged-<n>", or 0 when the file name is no such copy.
uint64_t copyNumber(const std::string& fileName, const std::string& prefix) {
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.size() - prefix.size() > 9)
        return 0;
    uint64_t number = 0;
    for (size_t i = prefix.size(); i < fileName.size(); ++i) {
        if (fileName[i] < '0' || fileName[i] > '9')
            return 0;
        number = number * 10 + static_cast<uint64_t>(fileName[i] - '0');
    }
    return number;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWhole(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool whole = std::ferror(file) == 0;
    std::fclose(file);
    if (!whole)
        return std::nullopt;
    return bytes;
}

// Writes a new file that must not exist yet, readable by no more than the mode allows; nothing is left
// behind on failure.
bool writeNewFile(const std::string& path, const std::string& bytes, mode_t mode) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    const bool complete = done == bytes.size() && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (complete && closed)
        return true;
    const int reason = errno;
    std::remove(path.c_str());
    errno = reason;
    return false;
}

bool keep(const std::string& name, UserFileLocation location, uint64_t sizeLimit, std::string& copyName) {
    const std::string path =
        userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    struct stat current {};
    if (::lstat(path.c_str(), &current) != 0)
        return errno == ENOENT; // nothing left to write over
    const std::string folder = path.substr(0, path.size() - name.size());
    const std::string prefix = name + ".damaged-";
    std::vector<uint64_t> numbers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (const uint64_t number = copyNumber(entry.path().filename().string(), prefix))
            numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    const uint64_t newest = numbers.empty() ? 0 : numbers.back();
    const uint64_t number = newest + 1;
    const std::string copy = folder + prefix + std::to_string(number);

    std::optional<std::string> bytes;
    if (S_ISREG(current.st_mode) && static_cast<uint64_t>(current.st_size) <= sizeLimit)
        bytes = readWhole(path);
    if (bytes) {
        if (newest != 0 && readWhole(folder + prefix + std::to_string(newest)) == bytes)
            return true; // kept by an earlier run, and not written over since
        // The copy is no more readable than the file was: a private file stays private.
        if (!writeNewFile(copy, *bytes, current.st_mode & 0777))
            return false;
    } else if (::rename(path.c_str(), copy.c_str()) != 0) {
        return false;
    }
    // The first copy may be the only one that holds what the player had before things went wrong:
    // it stays, with the newest ones beside it.
    for (const uint64_t old : numbers)
        if (old != numbers.front() && old + keptDamagedUserFileCopies <= number + 1)
            std::remove((folder + prefix + std::to_string(old)).c_str());
    copyName = prefix + std::to_string(number);
    return true;
}

} // namespace

bool keepDamagedUserFile(const std::string& name, UserFileLocation location, uint64_t sizeLimit,
                         const std::string& reason, std::string* copyName) {
    std::string made;
    if (!keep(name, location, sizeLimit, made)) {
        const int error = errno;
        std::fprintf(stderr,
                     "Quillow: %s cannot be used as it is (%s) and could not be kept aside yet (%s); it is "
                     "not written over.\n",
                     name.c_str(), reason.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    if (!made.empty())
        std::fprintf(stderr, "Quillow: %s cannot be used as it is (%s); the file as it was is kept as %s.\n",
                     name.c_str(), reason.c_str(), made.c_str());
    if (copyName)
        *copyName = made;
    return true;
}
