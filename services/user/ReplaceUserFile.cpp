#include "services/user/ReplaceUserFile.h"

#include "services/user/UserFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

} // namespace

bool replaceUserFile(const std::string& name, int location, std::span<const unsigned char> bytes) {
    const std::string path = userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (path.empty())
        return false;
    const std::string temporary = path + ".tmp";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    // A failed close may report a write that failed late.
    written = ::close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    syncFolder(path);
    return true;
}

void setReplaceUserFileWrite(ReplaceUserFileWrite write) {
    g_write = write;
}
