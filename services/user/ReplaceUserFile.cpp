#include "services/user/ReplaceUserFile.h"

#include "services/user/UserFolder.h"

#include "engine/core/base/EngineLog.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

ReplaceUserFileWrite g_write = nullptr;
ReplaceUserFileFlush g_flush = nullptr;

int flushToDisk(int descriptor) {
    return g_flush ? g_flush(descriptor) : ::fsync(descriptor);
}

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

// Flushes a folder's entry list (the folder's path, ending in "/"), so that a rename inside it
// survives a power cut. A folder that cannot be opened or flushed is not an error: the file itself is
// already complete on the disk.
void syncFolder(const std::string& folder) {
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

// The path of the user file and a new temporary file beside it, open for writing; -1 with errno set
// when there is none. Writes of the file handed to the writer thread may still be waiting: the caller
// puts its rename after theirs.
int openTemporaryFor(const std::string& name, UserFileLocation location, std::string& path,
                     std::string& temporary, mode_t mode = 0644) {
    path = userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (path.empty()) {
        errno = EINVAL;
        return -1;
    }
    temporary = temporaryPath(path);
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// A temporary file written whole, its descriptor still open, waiting to be flushed and renamed.
struct PendingFlush {
    int descriptor = -1;
    std::string temporary;
    std::string path;
};

// Drops a write that will never be renamed: its temporary file goes.
void discard(PendingFlush& flush) {
    ::close(flush.descriptor);
    std::remove(flush.temporary.c_str());
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('/') + 1);
}

// The writer thread and the flushes left to it, in the order they were handed over. A write counts as
// pending for its path until its rename; the folders' flushes that make the renames outlast a power
// cut come after, once nothing else is queued (a later flush of the disk carries them on most file
// systems anyway), and the program's exit waits for them as for the writes.
class Flusher {
public:
    Flusher() : m_thread([this] { run(); }) {}

    // Hands a written temporary file over, once the last write of its path is in place: the file on
    // disk is never older than the write before the last one handed over.
    void push(PendingFlush flush) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return !pendingFor(flush.path); });
            if (!m_stopping) {
                m_queue.push_back(std::move(flush));
                m_changed.notify_all();
                return;
            }
        }
        // The thread has ended (the program is ending): the write is finished here.
        if (flushAndRename(flush))
            syncFolder(folderOf(flush.path));
    }
    // Renames a temporary file already flushed over its path now, after the write of the path still
    // running: a write of the path only queued is superseded (it is older, and never renamed over
    // this one). The folder's flush is left to the thread when `folderLater`.
    bool renameNow(const std::string& temporary, const std::string& path, bool folderLater) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            dropQueued(path);
            m_changed.wait(lock, [&] { return m_busyPath != path; });
            if (std::rename(temporary.c_str(), path.c_str()) != 0)
                return false;
            if (folderLater && !m_stopping) {
                noteFolder(folderOf(path));
                m_changed.notify_all();
                return true;
            }
        }
        syncFolder(folderOf(path));
        return true;
    }
    void waitFor(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !pendingFor(path); });
    }
    void waitForAll() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return idle(); });
    }
    // Flushes what is left, then ends the thread.
    void stop() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    bool pendingFor(const std::string& path) const {
        if (m_busyPath == path)
            return true;
        for (const PendingFlush& flush : m_queue)
            if (flush.path == path)
                return true;
        return false;
    }
    // Under the lock: the writes of the path not started yet never land.
    void dropQueued(const std::string& path) {
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->path == path) {
                discard(*it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool idle() const { return m_queue.empty() && m_busyPath.empty() && m_folders.empty() && !m_syncing; }
    void noteFolder(const std::string& folder) {
        for (const std::string& each : m_folders)
            if (each == folder)
                return;
        m_folders.push_back(folder);
    }
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty() || !m_folders.empty(); });
            if (!m_queue.empty()) {
                PendingFlush flush = std::move(m_queue.front());
                m_queue.pop_front();
                m_busyPath = flush.path;
                lock.unlock();
                const bool renamed = flushAndRename(flush);
                lock.lock();
                if (renamed)
                    noteFolder(folderOf(flush.path));
                m_busyPath.clear();
                m_changed.notify_all();
            } else if (!m_folders.empty()) {
                std::vector<std::string> folders;
                folders.swap(m_folders);
                m_syncing = true;
                lock.unlock();
                for (const std::string& folder : folders)
                    syncFolder(folder);
                lock.lock();
                m_syncing = false;
                m_changed.notify_all();
            } else {
                return; // stopping, nothing left
            }
        }
    }
    // A failure leaves the old file as it was, and the log says so.
    static bool flushAndRename(const PendingFlush& flush) {
        bool flushed = flushToDisk(flush.descriptor) == 0;
        if (::close(flush.descriptor) != 0)
            flushed = false;
        if (!flushed || std::rename(flush.temporary.c_str(), flush.path.c_str()) != 0) {
            engine::engineLog("%s could not be replaced (%s); the file is kept as it was", flush.path.c_str(),
                              std::strerror(errno));
            fail(flush.temporary);
            return false;
        }
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PendingFlush> m_queue;
    std::string m_busyPath;             // the path whose flush runs, empty when none
    std::vector<std::string> m_folders; // folders renamed into and not flushed since
    bool m_syncing = false;             // the thread flushes folders
    bool m_stopping = false;
    std::thread m_thread;
};

// The process's writer thread, made at the first deferred write. A child made by fork has no thread
// of its parent's: it makes its own, and leaves the parent's alone.
std::atomic<Flusher*> g_flusher{nullptr};
std::atomic<pid_t> g_flusherOwner{0};

Flusher* runningFlusher() {
    Flusher* flusher = g_flusher.load();
    return flusher && g_flusherOwner.load() == ::getpid() ? flusher : nullptr;
}

void stopFlusherAtExit() {
    if (Flusher* flusher = runningFlusher())
        flusher->stop();
}

Flusher& flusher() {
    static std::mutex made;
    const std::lock_guard<std::mutex> lock(made);
    if (Flusher* running = runningFlusher())
        return *running;
    static const bool stopsAtExit = std::atexit(stopFlusherAtExit) == 0;
    (void)stopsAtExit;
    auto* created = new Flusher();
    g_flusherOwner.store(::getpid());
    g_flusher.store(created);
    return *created;
}

std::atomic<bool> g_deferred{false};

// Writes the bytes to a new temporary file of the path and flushes it to the disk; false (errno set,
// the temporary file removed) on failure.
bool writeFlushed(const std::string& name, UserFileLocation location, std::span<const unsigned char> bytes,
                  std::string& path, std::string& temporary, mode_t mode = 0644) {
    const int descriptor = openTemporaryFor(name, location, path, temporary, mode);
    if (descriptor < 0)
        return false;
    bool written = writeAll(descriptor, bytes) && flushToDisk(descriptor) == 0;
    int reason = errno;
    // A failed close may report a write that failed late.
    if (::close(descriptor) != 0 && written) {
        written = false;
        reason = errno;
    }
    errno = reason;
    return written || fail(temporary);
}

bool replaceNow(const std::string& name, UserFileLocation location, std::span<const unsigned char> bytes,
                bool folderLater, mode_t mode = 0644) {
    std::string path;
    std::string temporary;
    if (!writeFlushed(name, location, bytes, path, temporary, mode))
        return false;
    if (Flusher* running = runningFlusher()) {
        // Written and flushed beside whatever the thread still holds for the path: only the rename
        // takes its turn.
        if (!running->renameNow(temporary, path, folderLater && g_deferred.load()))
            return fail(temporary);
        return true;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(temporary);
    syncFolder(folderOf(path));
    return true;
}

} // namespace

bool replaceUserFile(const std::string& name, UserFileLocation location,
                     std::span<const unsigned char> bytes) {
    return replaceNow(name, location, bytes, false);
}

bool replacePrivateUserFile(const std::string& name, UserFileLocation location,
                            std::span<const unsigned char> bytes) {
    return replaceNow(name, location, bytes, false, 0600);
}

bool replaceUserFileFolderFlushLater(const std::string& name, UserFileLocation location,
                                     std::span<const unsigned char> bytes) {
    return replaceNow(name, location, bytes, true);
}

void setUserFileFlushesDeferred(bool deferred) {
    g_deferred.store(deferred);
    if (!deferred)
        finishUserFileFlushes();
}

bool replaceUserFileFlushingLater(const std::string& name, UserFileLocation location,
                                  std::span<const unsigned char> bytes) {
    if (!g_deferred.load())
        return replaceUserFile(name, location, bytes);
    std::string path;
    std::string temporary;
    // Written before the turn of the path comes: only the hand-over waits for the write before.
    const int descriptor = openTemporaryFor(name, location, path, temporary);
    if (descriptor < 0)
        return false;
    if (!writeAll(descriptor, bytes)) {
        const int reason = errno;
        ::close(descriptor);
        errno = reason;
        return fail(temporary);
    }
    flusher().push(PendingFlush{descriptor, temporary, path});
    return true;
}

void finishUserFileFlushes() {
    if (Flusher* running = runningFlusher())
        running->waitForAll();
}

void waitForUserFileFlush(const std::string& path) {
    if (Flusher* running = runningFlusher())
        running->waitFor(path);
}

namespace {

// The process id in "<name>.<process id>.<n>.tmp", or 0 when the file name is not of that form.
pid_t temporaryOwner(const std::string& fileName) {
    static const std::string suffix = ".tmp";
    if (fileName.size() <= suffix.size() ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string stem = fileName.substr(0, fileName.size() - suffix.size());
    const size_t numberDot = stem.find_last_of('.');
    if (numberDot == std::string::npos || numberDot + 1 == stem.size() ||
        stem.find_first_not_of("0123456789", numberDot + 1) != std::string::npos)
        return 0;
    const size_t pidDot = stem.find_last_of('.', numberDot - 1);
    if (pidDot == std::string::npos || pidDot == 0 || pidDot + 1 == numberDot)
        return 0;
    const std::string digits = stem.substr(pidDot + 1, numberDot - pidDot - 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

bool processRuns(pid_t process) {
    return process == ::getpid() || ::kill(process, 0) == 0 || errno != ESRCH;
}

} // namespace

int removeLeftoverUserFileTemporaries() {
    int removed = 0;
    for (const char* sub : {"data/", "cache/"}) {
        const std::string folder = userDataFolder() + sub;
        std::error_code error;
        std::vector<std::string> leftovers;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const pid_t owner = temporaryOwner(name);
            if (owner > 0 && !processRuns(owner) && entry.is_regular_file(error))
                leftovers.push_back(folder + name);
        }
        for (const std::string& path : leftovers)
            if (std::remove(path.c_str()) == 0)
                ++removed;
    }
    if (removed > 0)
        engine::engineLog("%d temporary file%s of an interrupted write removed from the user folder", removed,
                          removed == 1 ? "" : "s");
    return removed;
}

void setReplaceUserFileWrite(ReplaceUserFileWrite write) {
    g_write = write;
}

void setReplaceUserFileFlush(ReplaceUserFileFlush flush) {
    g_flush = flush;
}
