#include "app/AppDelegate.h"
#include "tests/support/FakeViewFixture.h"

#include <filesystem>
#include <unistd.h>

#include "engine/core/files/FileUtils.h"
#include "engine/core/gl/GL.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"
#include "online/http/HttpClient.h"
#include "platform/NullAudioBackend.h"
#include "services/gamedata/GameData.h"
#include "tests/support/LevelServiceProcess.h"

using namespace engine;
using platform::EventType;

namespace {

using Log = std::vector<std::string>;

// A node that notes the director's purge reaching it.
class PurgeNote : public Node {
public:
    explicit PurgeNote(Log* log) : m_log(log) {}
    ~PurgeNote() override { m_log->push_back("destroyed"); }
    void onExit() override {
        m_log->push_back("exit");
        Node::onExit();
    }
    void cleanup() override {
        m_log->push_back("cleanup");
        Node::cleanup();
    }

private:
    Log* m_log;
};

// The program's run from its launch to its exit over the fake window system, with the engine's own
// director: the window made as the program entry makes it, the game's application, one pass of the
// loop per millisecond (a frame every 17 passes).
class ProgramExitTest : public FakeViewTest {
protected:
    void SetUp() override {
        FakeViewTest::SetUp();
        // The launch loads the game's data: it runs in a folder that holds the sample data, with a
        // silent mixer.
        home = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("quillow-exit-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(QUILLOW_SAMPLE_RESOURCES, folder / "Resources");
        std::filesystem::current_path(folder);
        FileUtils::purgeFileUtils();
        GameData::setAudioBackendFactory(
            [](const platform::LowLevelSettings&) { return std::make_unique<platform::NullAudioBackend>(); });
        installEngineHooks();
        makeHeadlessView();
        system.fakeEvents.onPoll = [this] {
            clock.advanceMilliseconds(1);
            const auto& queue = system.fakeEvents.queue;
            if (!queue.empty() && queue.front().type == EventType::Quit)
                log.push_back("quit");
            ++passes;
            if (onPass)
                onPass(passes);
            if (passes > 10000) // the run should have ended long before
                system.fakeEvents.postQuit(99);
        };
    }

    // The view as the program entry makes it; the director draws headless.
    void makeHeadlessView() {
        ASSERT_NE(makeView(1280, 720), nullptr);
        resetGLFunctions();
    }

    // Puts a purge note into the running scene.
    void notePurge() {
        auto* note = new PurgeNote(&log);
        Director::instance()->getRunningScene()->addChild(note);
        note->release();
    }

    void TearDown() override {
        FakeViewTest::TearDown();
        GameData::destroyInstance();
        GameData::setAudioBackendFactory(nullptr);
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
        FileUtils::purgeFileUtils();
    }

    std::filesystem::path home;
    std::filesystem::path folder;
    AppDelegate application;
    int passes = 0;
    std::function<void(int pass)> onPass;
};

TEST_F(ProgramExitTest, DirectorIsPurgedAndEndsTheViewOnceHoweverTheGameEnds) {
    struct Case {
        const char* name;
        std::function<void(platform::FakeWindowSystem&)> end;
        Log expected;
    };
    const Case cases[] = {
        // The purge ends the view, which asks to quit.
        {"the game ends through the director",
         [](platform::FakeWindowSystem&) { Director::instance()->end(); },
         {"exit", "cleanup", "destroyed", "quit"}},
        // The window asks the director to end and to quit; the loop stops before the next frame.
        {"the window is closed",
         [](platform::FakeWindowSystem& windows) {
             windows.fakeEvents.push(windowEvent(EventType::WindowClose));
         },
         {"quit", "exit", "cleanup", "destroyed"}},
    };
    for (const Case& c : cases) {
        if (!view)
            makeHeadlessView();
        log.clear();
        passes = 0;
        unsigned windowsBefore = system.windowsDestroyed;
        unsigned quitsBefore = system.fakeEvents.quitsPosted;
        onPass = [this, &c](int pass) {
            if (pass == 100) // some frames in
                notePurge();
            if (pass == 200)
                c.end(system);
        };
        EXPECT_EQ(application.run(), 0) << c.name;
        view = nullptr; // ended by the director
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(system.windowsDestroyed - windowsBefore, 1u) << c.name;
        EXPECT_EQ(system.fakeEvents.quitsPosted - quitsBefore, 1u) << c.name;
        EXPECT_EQ(system.window, nullptr) << c.name;
        // No view is left behind: asking for one makes a new window.
        unsigned windowsMade = system.windowsCreated;
        ASSERT_NE(makeView(), nullptr) << c.name;
        EXPECT_EQ(system.windowsCreated, windowsMade + 1) << c.name;
        view->end();
        view = nullptr;
        drainEvents(); // the quit that ending it asks for
    }
}

// The launch makes the HTTP client over the services of services.ini; the application's end stops a
// transfer still running and waits for its worker before the client goes.
TEST_F(ProgramExitTest, TheHttpClientLivesFromTheLaunchToTheApplicationsEnd) {
    LevelServiceProcess service;
    ASSERT_NE(service.port, 0) << service.problem;
    std::string connectTo;
    for (const std::string& entry : service.settings().connectTo)
        connectTo += entry + " ";
    dataTree.write("xdg/Quillow/services.ini",
                   "[services]\nca_file = " + service.caFile + "\nconnect_to = " + connectTo + "\n");

    class Silent : public k::NetworkDataListener {
    public:
        void onDataReceived(const HttpResponse&) override { ++calls; }
        void onRequestFailed(const RequestInfo&, const HttpError&) override { ++calls; }
        int calls = 0;
    } listener;
    auto delegate = std::make_unique<AppDelegate>();
    HttpClient* client = nullptr;
    onPass = [&](int pass) {
        if (pass == 100) {
            client = theHttpClient;
            ASSERT_NE(client, nullptr);
            client->enqueue(&listener, RequestInfo{}, 255, "https://levels.test/hook/hold?name=never&size=1");
            client->pump();
        }
        if (pass == 200)
            Director::instance()->end();
    };
    EXPECT_EQ(delegate->run(), 0);
    view = nullptr;
    ASSERT_EQ(theHttpClient, client);
    ASSERT_TRUE(LevelServiceProcess::waitFor([&] { return !service.begun("name=never").empty(); }));
    EXPECT_EQ(client->activeWorkers(), 1);

    delegate.reset();
    EXPECT_EQ(theHttpClient, nullptr);
    EXPECT_EQ(listener.calls, 0);
}

} // namespace
