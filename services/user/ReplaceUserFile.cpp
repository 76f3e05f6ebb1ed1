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
#include <mutex>
#include <string>
#include <thread>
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

// The path of the user file and a new temporary file beside it, open for writing, once an earlier
// write of the file still being flushed has ended (it would otherwise be renamed over this one);
// -1 with errno set when there is none.
int openTemporaryFor(const std::string& name, UserFileLocation location, std::string& path,
                     std::string& temporary) {
    path = userFilePath(name, location == userFileInData ? userFileInData : userFileInCache);
    if (path.empty()) {
        errno = EINVAL;
        return -1;
    }
    waitForUserFileFlush(path);
    temporary = temporaryPath(path);
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

} // namespace

bool replaceUserFile(const std::string& name, UserFileLocation location,
                     std::span<const unsigned char> bytes) {
    std::string path;
    std::string temporary;
    const int descriptor = openTemporaryFor(name, location, path, temporary);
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

namespace {

// A temporary file written whole, its descriptor still open, waiting to be flushed and renamed.
struct PendingFlush {
    int descriptor = -1;
    std::string temporary;
    std::string path;
};

// The writer thread and the flushes left to it, in the order they were handed over.
class Flusher {
public:
    Flusher() : m_thread([this] { run(); }) {}

    void push(PendingFlush flush) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_stopping) {
                m_queue.push_back(std::move(flush));
                m_changed.notify_all();
                return;
            }
        }
        // The thread has ended (the program is ending): the write is finished here.
        flushAndRename(flush);
    }
    void waitFor(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !pendingFor(path); });
    }
    void waitForAll() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queue.empty() && m_busyPath.empty(); });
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
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            PendingFlush flush = std::move(m_queue.front());
            m_queue.pop_front();
            m_busyPath = flush.path;
            lock.unlock();
            flushAndRename(flush);
            lock.lock();
            m_busyPath.clear();
            m_changed.notify_all();
        }
    }
    // A failure leaves the old file as it was, and the log says so.
    static bool flushAndRename(const PendingFlush& flush) {
        bool flushed = ::fsync(flush.descriptor) == 0;
        if (::close(flush.descriptor) != 0)
            flushed = false;
        if (!flushed || std::rename(flush.temporary.c_str(), flush.path.c_str()) != 0) {
            engine::engineLog("%s could not be replaced (%s); the file is kept as it was", flush.path.c_str(),
                              std::strerror(errno));
            fail(flush.temporary);
            return false;
        }
        syncFolder(flush.path);
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PendingFlush> m_queue;
    std::string m_busyPath; // the path whose flush runs, empty when none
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

} // namespace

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

void setReplaceUserFileWrite(ReplaceUserFileWrite write) {
    g_write = write;
}
