#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFolder.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <span>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds the writer thread inside its first flush until released; flushes on the test's own thread
// pass at once.
struct WriterGate {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id testThread = std::this_thread::get_id();
    bool holding = true;
    bool held = false;

    static WriterGate*& current() {
        static WriterGate* gate = nullptr;
        return gate;
    }
    static int flush(int descriptor) {
        WriterGate* gate = current();
        if (gate && std::this_thread::get_id() != gate->testThread) {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->held = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return !gate->holding; });
        }
        return ::fsync(descriptor);
    }
    void hold() {
        const std::lock_guard<std::mutex> lock(mutex);
        holding = true;
        held = false;
    }
    void waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        changed.notify_all();
    }
};

class ReplaceUserFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriterGate::current() = &gate;
        setReplaceUserFileFlush(WriterGate::flush);
        setUserFileFlushesDeferred(true);
    }
    void TearDown() override {
        gate.release();
        setUserFileFlushesDeferred(false);
        setReplaceUserFileFlush(nullptr);
        WriterGate::current() = nullptr;
    }
    static bool write(const std::string& name, const std::string& text,
                      bool (*replace)(const std::string&, UserFileLocation, std::span<const unsigned char>)) {
        return replace(name, userFileInData,
                       {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    }
    std::string read(const std::string& name) const {
        return TempTree::read(userFilePath(name, userFileInData));
    }
    int temporaryFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "data"))
            count += entry.path().extension() == ".tmp" ? 1 : 0;
        return count;
    }

    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    std::string folder = tree.path("xdg/Quillow/");
    WriterGate gate;
};

// A file replaced while an older write of it still waits behind another file's flush: the older write
// is superseded, never renamed over the newer bytes, and leaves no temporary file; the other file's
// write lands as it was handed over.
TEST_F(ReplaceUserFileTest, AWriteMadeAtOnceSupersedesAnOlderOneStillQueued) {
    struct Case {
        const char* name;
        bool (*replace)(const std::string&, UserFileLocation, std::span<const unsigned char>);
        bool inPlaceOnReturn;
    };
    const Case cases[] = {
        {"with the folder flushed at once", replaceUserFile, true},
        {"with the folder flushed later", replaceUserFileFolderFlushLater, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write("index.xml", "first", replaceUserFile));
        gate.hold();
        ASSERT_TRUE(write("slot.dat", "slot", replaceUserFileFlushingLater));
        gate.waitUntilHeld();
        ASSERT_TRUE(write("index.xml", "queued", replaceUserFileFlushingLater));

        ASSERT_TRUE(write("index.xml", "newest", c.replace));
        EXPECT_EQ(read("index.xml"), c.inPlaceOnReturn ? "newest" : "first")
            << "the writer thread still held";

        gate.release();
        finishUserFileFlushes();
        EXPECT_EQ(read("index.xml"), "newest");
        EXPECT_EQ(read("slot.dat"), "slot");
        EXPECT_EQ(temporaryFiles(), 0);
    }
}

// A deferred write hands its file over once the write before it is in place: reading the file after
// each call finds that write or the one before it, and the last one once the flushes are done.
TEST_F(ReplaceUserFileTest, DeferredWritesLandInTheOrderOfTheCalls) {
    gate.release();
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(write("slot.dat", std::to_string(i), replaceUserFileFlushingLater));
        ASSERT_TRUE(write("index.xml", std::to_string(i),
                          i % 3 == 0 ? replaceUserFileFolderFlushLater : replaceUserFileFlushingLater));
        // Before the first write lands there is no file, which reads as empty.
        const std::string before = i == 1 ? std::string() : std::to_string(i - 1);
        const std::string onDisk = TempTree::read(userFilePath("slot.dat", userFileInData));
        EXPECT_TRUE(onDisk == std::to_string(i) || onDisk == before) << i << ": " << onDisk;
    }
    finishUserFileFlushes();
    EXPECT_EQ(read("slot.dat"), "20");
    EXPECT_EQ(read("index.xml"), "20");
    EXPECT_EQ(temporaryFiles(), 0);
}

} // namespace

// A process killed while its writer thread holds a written file leaves the temporary file behind; the
// next start removes it, and leaves alone the temporary files of a process that still runs (this one)
// and the user's own files whose names only look alike.
TEST_F(ReplaceUserFileTest, TheTemporaryFilesOfAKilledWriterGoAtTheNextStart) {
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(written[0]);
        // The child's writer thread never gets past its first flush.
        gate.hold();
        const char done = write("save_1.bin", "new progress", replaceUserFileFlushingLater) ? 1 : 0;
        if (::write(written[1], &done, 1) != 1)
            _exit(1);
        ::pause();
        _exit(0);
    }
    ::close(written[1]);
    char done = 0;
    ASSERT_EQ(::read(written[0], &done, 1), 1);
    ::close(written[0]);
    ASSERT_EQ(done, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(temporaryFiles(), 1) << "the killed write left its temporary file";

    const std::string ours = "editor_save_1.dat." + std::to_string(::getpid()) + ".0.tmp";
    tree.write("xdg/Quillow/data/" + ours, "still being written");
    tree.write("xdg/Quillow/data/notes.v2.tmp", "the user's own");
    tree.write("xdg/Quillow/cache/thumb.png.999999999.3.tmp", "of a process long gone");
    EXPECT_EQ(removeLeftoverUserFileTemporaries(), 2);
    EXPECT_EQ(temporaryFiles(), 2);
    EXPECT_TRUE(std::filesystem::exists(folder + "data/" + ours));
    EXPECT_TRUE(std::filesystem::exists(folder + "data/notes.v2.tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "cache/thumb.png.999999999.3.tmp"));
}
