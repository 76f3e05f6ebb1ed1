#include "services/user/ReplaceUserFile.h"

#include "services/user/UserFolder.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

ReplaceUserFileWrite g_write = nullptr;

bool writeAll(int descriptor, std::span<const unsigned char> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = g_write ? g_write(descriptor, bytes.data() + done, bytes.size() - done)
                                  : ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC; // a write that takes nothing is a full disk
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// Flushes the folder's entry list, so that a rename inside it survives a power cut. A folder that
// cannot be opened or flushed is not an error: the file itself is already complete on the disk.
void syncFolder(const std::string& path) {
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// "<path>.<process id>.<call number>.tmp": two processes, or two threads of one, never share a
// temporary file, and a rename only ever moves a file its writer finished.
std::string temporaryPath(const std::string& path) {
    static std::atomic<uint64_t> calls{0};
    return path + "." + std::to_string(::getpid()) + "." + std::to_string(calls.fetch_add(1)) + ".tmp";
}

// Removes the temporary file without losing the errno of the failure.
bool fail(const std::string& temporary) {
    const int reason = errno;
    std::remove(temporary.c_str());
    errno = reason;
    return false;
}

} // namespace

bool replaceUserFile(const std::string& name, int location, std::span<const unsigned char> bytes) {
    const std::string path = userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string temporary = temporaryPath(path);
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    int reason = errno;
    // A failed close may report a write that failed late.
    if (::close(descriptor) != 0 && written) {
        written = false;
        reason = errno;
    }
    errno = reason;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(temporary);
    syncFolder(path);
    return true;
}

void setReplaceUserFileWrite(ReplaceUserFileWrite write) {
    g_write = write;
}
