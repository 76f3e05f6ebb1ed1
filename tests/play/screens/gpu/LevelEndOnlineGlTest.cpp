// The level end's road to the next level of an online pack: the stored copy loaded into the running
// world, and every failure leading to the pack's online level list with the players' setup.
#include "GameSceneFixture.h"

#include "engine/scene/transitions/TransitionScene.h"
#include "online/content/LevelStartContent.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "online/http/HttpTypes.h"
#include "online/http/ResponseStore.h"
#include "online/service/OnlineLevel.h"
#include "platform/CurlHttpTransport.h"
#include "play/router/LoadingScene.h"
#include "play/screens/LevelEndOverlay.h"
#include "save/progress/SaveManager.h"
#include "services/levels/LevelDatabase.h"
#include "services/user/UserFolder.h"
#include "tests/support/LevelServiceProcess.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The same number stands in the URLs of next and in kCopyName, so a change here has to be made
// there too.
constexpr int32_t kNextLevel = 1000003;
// Doubles as next.localLevelFile: storeCopy writes under this name and the download test reads the
// kept file back by it, so the level end has to use the same one.
const char* const kCopyName = "6_1000003.dat";

// A test calls start(), stores a copy or sets up a client, adjusts next and then calls
// endOnlineLevel(). The hook copies next at that moment, so a change made to next afterwards has
// no effect.
class LevelEndOnlineGlTest : public GameSceneFixture {
public:
    void SetUp() override {
        GameSceneFixture::SetUp();
        // A failed ASSERT in the fixture's SetUp leaves only that function, so the failure has to
        // be asked for here before going on.
        if (HasFatalFailure())
            return;
        const char* home = std::getenv("XDG_DATA_HOME");
        // Copied before the setenv below, which may invalidate the pointer that getenv returned.
        savedHome = home ? home : "";
        // Tells an unset variable from one set to an empty string; savedHome is empty for both,
        // and TearDown has to restore them differently.
        hadHome = home != nullptr;
        // The base folder for user data moves below the test's own folder, so a copy stored by one
        // test isn't found by the next and the real home stays untouched.
        setenv("XDG_DATA_HOME", (folder / "home").c_str(), 1);
        // The online content's next level: put into the session, as the online content does.
        WorldServices::prepareNextOnlineLevel = [this](int32_t, int32_t, bool) {
            ++asked;
            // A copy of the whole record, made when the world asks and not in SetUp, which is why
            // tests may still change the mode or the URL of next.
            LevelStartContent::installed().sessionLevel() = next;
            return true;
        };
        next.levelId = kNextLevel;
        next.packId = 6;
        next.gameMode = GameMode::SinglePlayer;
        next.timeOfDay = TimeOfDay::Dawn;
        next.thumbnailUrl = "https://static.test/online/1000003.jpg";
        next.dataUrl = "https://static.test/online/1000003.dat";
        next.localLevelFile = kCopyName;
    }
    void TearDown() override {
        // The hook captures this fixture, so it has to go before the fixture does.
        WorldServices::prepareNextOnlineLevel = nullptr;
        LevelStartContent::installed().sessionLevel().clear();
        if (hadHome)
            setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        GameSceneFixture::TearDown();
    }

    // The stream is a temporary: it is closed at the end of the statement, so the bytes are on
    // disk before the level end looks for them. An existing file is overwritten.
    void storeCopy(const std::string& bytes) {
        std::ofstream(userFilePath(kCopyName, userFileInCache), std::ios::binary) << bytes;
    }
    // Reads a level file from the fixture's folder as raw bytes. A file that can't be opened gives
    // an empty string and no error.
    std::string levelBytes(int32_t number) {
        std::ifstream in(folder / "levels" / ("level" + std::to_string(number) + ".dat"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A level of the online pack 6 has ended; the overlay is up and the world looks for the next.
    LevelEndOverlay* endOnlineLevel(int32_t mode = 0) {
        // Mode, pack and overlay have to be in place before the state changes: setting NextLevel
        // asks for the next level at once, within the call, and the tests read the outcome without
        // running a frame.
        world->levelInfo()->setMode(gameModeFrom(mode));
        world->levelInfo()->setPackId(6);
        hud()->showLevelEndOverlay();
        world->setState(PlayState::NextLevel);
        // Null stays null through the cast, so callers that use the overlay assert it first.
        return static_cast<LevelEndOverlay*>(hud()->levelEndOverlay());
    }
    // The director fades to the online list of pack 6 with the players' setup.
    void expectOnlineList(bool coop) {
        // An ASSERT in this helper ends the helper only; the calling test goes on.
        auto* overlay = static_cast<LevelEndOverlay*>(hud()->levelEndOverlay());
        ASSERT_NE(overlay, nullptr);
        EXPECT_FALSE(overlay->downloadPending());
        // StartScreen would mean that the next level had been loaded into the world after all.
        EXPECT_NE(world->playState().state(), PlayState::StartScreen);
        LoadingScene* list = nextLoadingScene();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->targetKind(), SceneKind::OnlineLevelList);
        EXPECT_EQ(list->index(), 6);
        EXPECT_EQ(list->listTimeOfDay(), TimeOfDay::None);
        EXPECT_EQ(list->setup().packId, 6);
        EXPECT_EQ(list->setup().coop, coop);
        EXPECT_EQ(list->setup().avatarIds[0], world->m_activePlayers.front()->avatarId);
    }
    // The loading scene the director fades to next, or null.
    LoadingScene* nextLoadingScene() const {
        // Null covers three cases: no next scene, a next scene that isn't a transition, and a
        // transition to something other than a loading scene. A null dynamic_cast operand gives
        // null, so no check is needed.
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        return fade ? dynamic_cast<LoadingScene*>(fade->getInScene()) : nullptr;
    }

    // What the hook hands out as the next level; SetUp fills in a single player level of pack 6.
    OnlineLevel next;
    int asked = 0;
    std::string savedHome;
    bool hadHome = false;
};

TEST_F(LevelEndOnlineGlTest, AStoredCopyStartsInTheRunningWorldWithoutARequest) {
    start();
    storeCopy(levelBytes(71));
    LevelEndOverlay* overlay = endOnlineLevel();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(asked, 1);
    // False straight after the state change, with no update in between: the stored copy is used
    // within the same call.
    EXPECT_FALSE(overlay->downloadPending());
    EXPECT_EQ(world->playState().state(), PlayState::StartScreen) << "the next level's start screen";
    EXPECT_EQ(world->levelId(), kNextLevel);
    // The expected pack id is derived from the level number, not taken from the pack id 6 in next.
    EXPECT_EQ(world->levelInfo()->packId(), packIdOfLevel(kNextLevel));
    EXPECT_EQ(nextLoadingScene(), nullptr) << "the game scene stays";
    EXPECT_EQ(director()->getRunningScene(), scene);
    EXPECT_EQ(LevelStartContent::installed().sessionLevelData().size(), levelBytes(71).size());
}

TEST_F(LevelEndOnlineGlTest, WithoutACopyTheLevelIsDownloadedCheckedKeptAndStarted) {
    LevelServiceProcess service;
    // Port 0 means that the service didn't start; problem then holds the reason.
    ASSERT_NE(service.port, 0) << service.problem;
    start();
    const std::string bytes = levelBytes(71);
    service.tree.write("static/online/1000003.dat", bytes);
    // Declared after service and so destroyed before it, while the service still exists.
    HttpClient http;
    http.setup(std::make_unique<ResponseStore>(), std::make_unique<CurlHttpTransport>(service.settings()));
    HttpClient* const saved = theHttpClient;
    // The level end downloads through this global, so it has to point to the local client before
    // endOnlineLevel() and be put back before http goes out of scope.
    theHttpClient = &http;
    LevelEndOverlay* overlay = endOnlineLevel();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->downloadPending());
    EXPECT_FALSE(overlay->isDone()) << "the download holds the level end";
    // Each poll also updates the overlay, since the finished download is taken up there. The step
    // of 0 seconds keeps the overlay's own time still.
    EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
        overlay->update(0.0f);
        return !overlay->downloadPending();
    }));
    theHttpClient = saved;
    EXPECT_EQ(world->playState().state(), PlayState::StartScreen);
    EXPECT_EQ(world->levelId(), kNextLevel);
    EXPECT_EQ(nextLoadingScene(), nullptr);
    // The copy is kept in the cache folder for the next time.
    std::ifstream kept(userFilePath(kCopyName, userFileInCache), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), bytes);
    int fetched = 0;
    // Each comparison adds 0 or 1, so the sum counts the requests begun for this file. Exactly 1
    // rules out a second fetch.
    for (const Json::Value& line : service.log())
        fetched += line["event"].asString() == "begin" && line["path"].asString() == "/online/1000003.dat";
    EXPECT_EQ(fetched, 1);
}

TEST_F(LevelEndOnlineGlTest, BytesThatAreNoLevelLeadToThePacksOnlineList) {
    start();
    storeCopy("not a level");
    // The returned overlay isn't needed, as expectOnlineList fetches and checks it itself.
    endOnlineLevel();
    expectOnlineList(false);
}

TEST_F(LevelEndOnlineGlTest, ALevelOfAnotherGameModeLeadsToThePacksOnlineList) {
    start();
    storeCopy(levelBytes(71));
    // The bytes are those that start in the first test; only the announced mode differs, so the
    // refusal can come from nothing else.
    next.gameMode = GameMode::Coop;
    endOnlineLevel();
    // The list opens without co-op although next says Coop: the setup goes with the level that
    // ended, which has mode 0.
    expectOnlineList(false);
}

TEST_F(LevelEndOnlineGlTest, TheNextLevelOfACoopPackStartsInCoopWithBothPlayers) {
    // The online content chooses the next level itself, from its co-op list: pack 6 holds the level
    // just played and the next one, whose copy is stored.
    OnlineContent online;
    SaveManager progress;
    online.setSaveManager(&progress);
    // Builds one level entry. Its version 1 returns in the name of the stored copy below.
    const auto listed = [](int32_t id) {
        const std::string number = std::to_string(id);
        return "<level id=\"" + number +
               "\" version=\"1\" name=\"L\" author=\"A\" thumb_url=\"https://static.test/" + number +
               ".jpg\" data_url=\"https://static.test/" + number + ".dat\"/>";
    };
    // Two neighbours in one list, 1000002 and 1000003, so that the second follows the one just
    // played.
    ASSERT_TRUE(online.parseOnlineLevels("<online><coop_levels><pack id=\"6\"><dawn>" +
                                         listed(kNextLevel - 1) + listed(kNextLevel) +
                                         "</dawn></pack></coop_levels></online>"));
    // Clears the services on every way out, a failed ASSERT included. It is declared after online
    // and progress, so its destructor runs while both still exist.
    struct Hooks {
        ~Hooks() {
            WorldServices::prepareNextOnlineLevel = nullptr;
            setOnlineLevelsProvider(nullptr);
            SaveManager::saveCommunityProgress = nullptr;
            SaveManager::communityClonesTotal = nullptr;
        }
    } hooks;
    // Replaces the hook from SetUp, so next and asked play no part in this test.
    online.installServices();
    // The program's level start reads the online content's session level.
    const auto choose = WorldServices::prepareNextOnlineLevel;
    // Wraps the installed hook: the session level is filled only after a choice has succeeded,
    // because currentLevel() is the result of that choice.
    WorldServices::prepareNextOnlineLevel = [&](int32_t levelId, int32_t packId, bool coop) {
        if (!choose(levelId, packId, coop))
            return false;
        LevelStartContent::installed().sessionLevel() = online.currentLevel();
        return true;
    };
    // A co-op level's file says so.
    writeLevel(72, 2);
    start();
    // The name is level id and version, 1000003_1.dat, not kCopyName: here the online content
    // makes the level's record from the list.
    std::ofstream(userFilePath(std::to_string(kNextLevel) + "_1.dat", userFileInCache), std::ios::binary)
        << levelBytes(72);
    // The second player has to be there before the level ends, as the test checks that both are
    // carried into the next level.
    world->setupPlayersInOrder(2);
    // Makes the running level 1000002, the first in the list, so that 1000003 is the one to
    // follow.
    world->m_level->levelNumber = kNextLevel - 1;
    LevelEndOverlay* overlay = endOnlineLevel(2);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->downloadPending());
    EXPECT_EQ(LevelStartContent::installed().sessionLevel().gameMode, GameMode::Coop);
    EXPECT_EQ(world->playState().state(), PlayState::StartScreen) << "the next level's start screen";
    EXPECT_EQ(world->levelId(), kNextLevel);
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::Coop);
    EXPECT_EQ(world->m_activePlayers.size(), 2u);
    EXPECT_EQ(nextLoadingScene(), nullptr) << "the game scene stays";
}

TEST_F(LevelEndOnlineGlTest, AFailedDownloadLeadsToThePacksOnlineList) {
    start();
    // No stored copy: the download goes to a host that does not exist.
    HttpClient http;
    // Default settings, without the local service that the download test uses.
    http.setup(std::make_unique<ResponseStore>(),
               std::make_unique<CurlHttpTransport>(HttpTransportSettings{}));
    HttpClient* const saved = theHttpClient;
    theHttpClient = &http;
    // The .invalid domain is reserved and never resolves, so the download fails with or without a
    // network. It has to be set before the level end copies next.
    next.dataUrl = "https://static.invalid/online/1000003.dat";
    LevelEndOverlay* overlay = endOnlineLevel();
    ASSERT_NE(overlay, nullptr);
    // Even a download that is bound to fail starts as pending; the failure arrives through
    // update().
    EXPECT_TRUE(overlay->downloadPending());
    EXPECT_FALSE(overlay->isDone()) << "the download holds the level end";
    // At most 6000 rounds with a sleep of 1 ms, so at least 6 seconds before giving up. If the
    // download still hangs then, expectOnlineList reports it as pending.
    for (int i = 0; i < 6000 && overlay->downloadPending(); ++i) {
        overlay->update(0.0f);
        usleep(1000);
    }
    expectOnlineList(false);
    theHttpClient = saved;
}

} // namespace
