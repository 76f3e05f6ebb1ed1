// The loading scene over a level list of our own: its factories, the kind of the running scene, the
// timing of its fades against the engine's clock, the story level start with its fall back to the
// main menu and its checkpoint resume, online-pack levels from their local copy or the local level
// service (and a download that outlives its scene), community levels downloaded from the level
// service and the rating a finished one owes, what the entering's end does in order, the loading
// layer's tips, and the layout preload.
#include "tests/play/screens/gpu/GameSceneFixture.h"

#include "tests/online/service/ServiceTestSupport.h"
#include "tests/support/CheckpointLevel.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include "engine/core/input/InputEvent.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionScene.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/LevelStartContent.h"
#include "online/http/HttpClient.h"
#include "online/http/ResponseStore.h"
#include "online/service/OnlineLevel.h"
#include "online/service/WebServiceClient.h"
#include "platform/CurlHttpTransport.h"
#include "play/render/WorldRenderState.h"
#include "play/router/LoadingLayer.h"
#include "play/router/LoadingScene.h"
#include "play/screens/LayoutPreload.h"
#include "play/screens/SceneMakers.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/social/AchievementCache.h"
#include "services/user/UserFolder.h"
#include "tests/services/social/SocialTestPlatform.h"
#include "ui/reader/LayoutFileCache.h"

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Pack 0 has no dawn levels; level 75 has five checkpoints, 76 no file, 74 a damaged one.
const char kLevelList[] = R"(<levels>
  <sp_levels>
    <pack id="0"><dawn/><day><level id="77"/><level id="71"/></day></pack>
    <pack id="1"><dawn><level id="75"/><level id="76"/><level id="74"/></dawn></pack>
  </sp_levels>
  <coop_levels/>
  <mp_levels/>
</levels>)";

// The screens that stand in for the loading scene's targets, by name, with their kinds.
const std::map<std::string, SceneKind> kScreenKinds = {
    {"MainMenuScene", SceneKind::MainMenu},
    {"EditorScene", SceneKind::Editor},
    {"LevelPackScene", SceneKind::LevelPacks},
    {"LevelSelectScene", SceneKind::LevelSelect},
    {"MultiplayerLobbyScene", SceneKind::Lobby},
    {"MultiplayerLevelSelectScene", SceneKind::MultiplayerLevelSelect},
    {"CreditsScene", SceneKind::Credits},
    {"MenuScene", SceneKind::Intro},
    {"CommunityScene", SceneKind::Community},
    {"SplashScene", SceneKind::Splash},
    {"OnlineLevelListScene", SceneKind::OnlineLevelList}};

// A test asks worldFor for a world on a running scene, makes a loading scene for it and passes
// that to enter(). It then steps until untilFade returns the transition and looks up the
// transition's incoming scene in names to learn which screen was built. enter() takes a reference
// that TearDownLoading gives back, so the two belong together, once per loading scene.
class LoadingSceneGlTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The parser works in place: it writes into this text and the document keeps pointers into
        // it, so the list is copied to a member that lasts as long as the test. std::end takes in
        // the array's closing zero, at which the parser stops.
        m_levelsText.assign(std::begin(kLevelList), std::end(kLevelList));
        levelsDocument.parse<0>(m_levelsText.data());
        writeCheckpointLevel(75, 5);
        // Begins like a level file but holds no level, so reading it fails later than a missing
        // file does.
        std::ofstream(folder / "levels" / "level74.dat", std::ios::binary) << "QLVL not a level at all";
        // The screens after the loading scene are plain scenes here, known by the name they stand for.
        const auto maker = [this](const char* name) {
            // The makers take different arguments, so one generic lambda accepts whatever comes
            // and ignores it. The name is kept as a plain pointer and must therefore be a literal.
            return [this, name](auto&&...) -> engine::Scene* { return makeScene(name); };
        };
        SceneMakers::mainMenu = maker("MainMenuScene");
        SceneMakers::editor = maker("EditorScene");
        SceneMakers::levelPacks = maker("LevelPackScene");
        SceneMakers::levelSelect = maker("LevelSelectScene");
        SceneMakers::multiplayerLobby = maker("MultiplayerLobbyScene");
        SceneMakers::multiplayerLevelSelect = maker("MultiplayerLevelSelectScene");
        SceneMakers::credits = maker("CreditsScene");
        SceneMakers::community = maker("CommunityScene");
        SceneMakers::onlineLevelList = maker("OnlineLevelListScene");
        SceneMakers::kindOfScene = [this](const engine::Scene* scene) -> std::optional<SceneKind> {
            if (dynamic_cast<const GameScene*>(scene))
                return SceneKind::Game;
            const auto name = names.find(scene);
            if (name == names.end())
                return std::nullopt;
            return kScreenKinds.at(name->second);
        };
        // The save manager is one object for the whole process, so progress left by an earlier
        // test is wiped.
        SaveManager::instance().reset();
    }
    void TearDown() override {
        // The makers hold a pointer to this fixture, so they are dropped before it goes.
        SceneMakers::clear();
        GameSceneFixture::TearDown();
        menuBackdropMode = 0;
    }

    engine::Scene* makeScene(const std::string& name) {
        engine::Scene* scene = engine::Scene::create();
        // Assigned and not inserted: a new scene may get the address of one already freed, and
        // must then replace its name.
        names[scene] = name;
        made.push_back(name);
        return scene;
    }
    // Gives an empty string for a scene that makeScene did not make, such as a real game scene or
    // a transition still running.
    std::string runningName() const {
        const auto found = names.find(director()->getRunningScene());
        return found == names.end() ? std::string() : found->second;
    }

    // A world of its own, owned by a plain running scene, set for a story level.
    void worldFor(int32_t packId, int32_t timeOfDay, int32_t levelIndex) {
        // One world and render layer at a time: the last test's goes with its screen first.
        if (director()->getRunningScene()) {
            // A scene change takes effect in the frames after it is asked for, so two are run
            // before the new render layer is made.
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
        }
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        holder = engine::Scene::create();
        // This local hides the fixture's list of made screens, which has the same name.
        auto made = std::make_unique<World>(holder, layer, new LevelInfo(timeOfDayFrom(timeOfDay)));
        // The plain pointer is taken before the world is moved to its keeper. From then on the
        // scene's keeper owns it, and world is good only as long as that keeper has it.
        world = made.get();
        world->setupSinglePlayer(packId);
        world->levelInfo()->setPackId(packId);
        world->levelInfo()->setLevelIndex(levelIndex);
        WorldKeeperForTest::give(holder, std::move(made));
        // replaceScene needs a scene to replace; the first world of a test has none and starts the
        // director instead.
        if (director()->getRunningScene())
            director()->replaceScene(holder);
        else
            director()->runWithScene(holder);
        frame();
        // As the menus hand it over: a backdrop world, dimmed behind the menu.
        world->m_menuLevel = true;
        // Both values are the opposite of what expectPlayedLevel asks for, so a level start that
        // leaves either of them alone is noticed.
        layer->setFadeAlpha(150);
    }

    // The started level is played, not shown as a backdrop: its deaths restart, its end ends it,
    // and it is drawn at full brightness.
    void expectPlayedLevel(const char* what) {
        EXPECT_FALSE(world->m_menuLevel) << what;
        // Guards the next line. It leaves this helper and not the test that called it.
        ASSERT_NE(g_worldRenderState, nullptr) << what;
        EXPECT_EQ(g_worldRenderState->fadeLevel, 255) << what;
    }

    // Runs the loading scene in place of the running one; it has entered and stepped once.
    void enter(LoadingScene* loading) {
        ASSERT_NE(loading, nullptr);
        // Tests read the loading scene after the director has let go of it, so a reference of
        // their own is taken before it is handed over.
        this->loading = loading;
        loading->retain();
        director()->replaceScene(loading);
        step();
    }
    // Moves time by the given milliseconds and runs the engine on; the default of 16 is about one
    // frame at 60 a second.
    void step(uint64_t ms = 16) { advance(ms); }
    // Frames until the loading scene fades to its target (or a bound of frames).
    engine::TransitionScene* untilFade(int frames = 600) {
        // A requested change waits as the next scene before it becomes the running one, so both
        // places are searched. The search comes before the step: a fade already there costs no
        // time, and whatever the last step brings about is not seen. untilFade(1) thus looks once
        // and steps once.
        for (int i = 0; i < frames; ++i) {
            if (auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene()))
                return fade;
            if (auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getRunningScene()))
                return fade;
            step();
        }
        return nullptr;
    }
    void finishFade() {
        // The first loop brings a waiting transition onto the screen and ends at once when one is
        // running or nothing waits. The second lasts until the transition has given way to its
        // target. 400 steps of 16 ms are 6.4 seconds, longer than the longest fade in these tests,
        // which takes 4.
        for (int i = 0;
             i < 400 && dynamic_cast<engine::TransitionScene*>(director()->getRunningScene()) == nullptr &&
             director()->getNextScene();
             ++i)
            step();
        for (int i = 0; i < 400 && dynamic_cast<engine::TransitionScene*>(director()->getRunningScene()); ++i)
            step();
    }
    void TearDownLoading() {
        // Does nothing when no loading scene is held, so a second call is harmless.
        if (loading) {
            loading->release();
            loading = nullptr;
        }
    }

    // The level's checkpoints 20 m apart from x = 10, each with its spawn point.
    void writeCheckpointLevel(int32_t number, int32_t checkpoints) {
        CheckpointLevel level;
        // The level starts with checkpoints of its own, which are removed first. Five then lie at
        // 10, 30, 50, 70 and 90, and the right border at 110, which is 20 past the last.
        level.checkpoints.clear();
        for (int32_t i = 0; i < checkpoints; ++i)
            level.checkpoints.push_back(10.0f + 20.0f * i);
        level.rightBorder = 20.0f * checkpoints + 10.0f;
        level.spawns = CheckpointLevel::Spawns::AtEach;
        level.write(folder / "levels" / ("level" + std::to_string(number) + ".dat"));
    }

    // The keys are addresses used for looking up names; the map keeps no scene alive.
    std::map<const engine::Scene*, std::string> names;
    // The names asked of makeScene, in order and including screens gone since. Tests that expect
    // no further screen compare this list.
    std::vector<std::string> made;
    engine::Scene* holder = nullptr;
    LoadingScene* loading = nullptr;
    // Declared before dataHome, whose initialiser asks it for a path: members are made in the
    // order they are declared. The variable is thus set before SetUp runs, and user files land in
    // the temporary tree.
    TempTree userTree;
    ScopedEnv dataHome{"XDG_DATA_HOME", userTree.path("xdg").c_str()};

    // Only declared at this point, so that worldFor can call it; the body follows once the
    // keeper's header has been included.
    struct WorldKeeperForTest {
        static void give(engine::Scene* scene, std::unique_ptr<World> world);
    };

private:
    std::vector<char> m_levelsText;
};

} // namespace

#include "play/screens/WorldKeeper.h"

// The unnamed namespace was closed before the include, so that the header's own declarations do
// not end up inside it. The class is still visible here because the file is the same.
void LoadingSceneGlTest::WorldKeeperForTest::give(engine::Scene* scene, std::unique_ptr<World> world) {
    WorldKeeper::giveWorld(scene, std::move(world));
}

namespace {

TEST_F(LoadingSceneGlTest, EachFactorySetsTheFieldsOfItsRow) {
    worldFor(0, 1, 0);
    GameSetup setup;
    // Any pack other than the default of -1 would do. A row that expects 6 shows that the factory
    // took the setup over, one that expects -1 that it was given none. createForLevel receives no
    // index, and its row expects the pack id in that place.
    setup.packId = 6;
    struct Row {
        const char* factory;
        // The factory is wrapped in a function and called from the loop, so a scene is made just
        // before its own row is checked.
        std::function<LoadingScene*()> make;
        SceneKind kind;
        bool layer;
        bool content; // the loading layer shows the shredder
        int32_t index;
        TimeOfDay listTimeOfDay;
        int32_t setupPack;
        bool slowReveal;
        int32_t menuPage;
        SceneKind returnTarget;
    } rows[] = {
        {"create", [&] { return LoadingScene::create(world, SceneKind::LevelPacks, true); },
         SceneKind::LevelPacks, true, true, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"create without layer", [&] { return LoadingScene::create(world, SceneKind::LevelSelect, false); },
         SceneKind::LevelSelect, false, false, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"createForLevel", [&] { return LoadingScene::createForLevel(world, SceneKind::Game, setup, true); },
         SceneKind::Game, true, true, 6, TimeOfDay::None, 6, false, -1, SceneKind::MainMenu},
        {"createForLevelList plain",
         [&] {
             return LoadingScene::createForLevelList(world, SceneKind::LevelSelect, 2, TimeOfDay::Night,
                                                     setup, true, true);
         },
         SceneKind::LevelSelect, true, false, 2, TimeOfDay::Night, 6, false, -1, SceneKind::MainMenu},
        {"createForLevelList",
         [&] {
             return LoadingScene::createForLevelList(world, SceneKind::OnlineLevelList, 5, TimeOfDay::None,
                                                     setup, true, false);
         },
         SceneKind::OnlineLevelList, true, true, 5, TimeOfDay::None, 6, false, -1, SceneKind::MainMenu},
        {"createWithIndex",
         [&] {
             return LoadingScene::createWithIndex(world, SceneKind::MultiplayerLevelSelect, 2, setup, false);
         },
         SceneKind::MultiplayerLevelSelect, false, false, 2, TimeOfDay::None, 6, false, -1,
         SceneKind::MainMenu},
        {"createForLevelPacks", [&] { return LoadingScene::createForLevelPacks(world, 1, true); },
         SceneKind::LevelPacks, true, true, 1, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"createForCredits", [&] { return LoadingScene::createForCredits(world); }, SceneKind::Credits, true,
         false, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"createForMainMenuPage", [&] { return LoadingScene::createForMainMenuPage(world); },
         SceneKind::MainMenu, false, false, 0, TimeOfDay::None, -1, false, 20, SceneKind::MainMenu},
        {"createWithReveal slow",
         [&] { return LoadingScene::createWithReveal(world, SceneKind::Credits, true); }, SceneKind::Credits,
         true, false, 0, TimeOfDay::None, -1, true, -1, SceneKind::MainMenu},
        {"createWithReveal",
         [&] { return LoadingScene::createWithReveal(world, SceneKind::MainMenu, false); },
         SceneKind::MainMenu, true, true, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"createForCurrentLevel", [&] { return LoadingScene::createForCurrentLevel(world); }, SceneKind::Game,
         true, true, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
        {"createForMainMenu", [] { return LoadingScene::createForMainMenu(SceneKind::Community); },
         SceneKind::PendingDownloads, true, true, 0, TimeOfDay::None, -1, false, -1, SceneKind::Community},
        {"createForCommunity", [&] { return LoadingScene::createForCommunity(world, 3, true, false); },
         SceneKind::Community, true, false, 0, TimeOfDay::None, -1, false, -1, SceneKind::MainMenu},
    };
    // The scenes are made but not entered, which is why started() and targetBuilt() must both
    // still be false.
    for (const Row& row : rows) {
        LoadingScene* scene = row.make();
        ASSERT_NE(scene, nullptr) << row.factory;
        EXPECT_EQ(scene->targetKind(), row.kind) << row.factory;
        EXPECT_EQ(scene->world(), world) << row.factory;
        EXPECT_EQ(scene->showLoadingLayer(), row.layer) << row.factory;
        EXPECT_EQ(scene->loadingLayer() != nullptr, row.layer) << row.factory;
        // The layer is asked about only where there is one. With the shredder it stays at least
        // 2.5 seconds; without it the minimum is 0, even though a layer is shown.
        if (row.layer) {
            EXPECT_EQ(scene->loadingLayer()->shredder() != nullptr, row.content) << row.factory;
            EXPECT_FLOAT_EQ(scene->loadingLayer()->minDisplayTime(), row.content ? 2.5f : 0.0f)
                << row.factory;
        }
        EXPECT_EQ(scene->index(), row.index) << row.factory;
        EXPECT_EQ(scene->listTimeOfDay(), row.listTimeOfDay) << row.factory;
        EXPECT_EQ(scene->setup().packId, row.setupPack) << row.factory;
        EXPECT_EQ(scene->slowReveal(), row.slowReveal) << row.factory;
        EXPECT_EQ(scene->menuPage(), row.menuPage) << row.factory;
        EXPECT_EQ(scene->returnTarget(), row.returnTarget) << row.factory;
        EXPECT_FALSE(scene->started()) << row.factory;
        EXPECT_FALSE(scene->targetBuilt()) << row.factory;
    }
    // The page has no column in the table because only this factory is given one.
    EXPECT_EQ(LoadingScene::createForCommunity(world, 3, true, false)->communityPage(), 3);
    // Kinds that build nothing are refused.
    for (SceneKind kind : {SceneKind::Intro, SceneKind::Splash})
        EXPECT_EQ(LoadingScene::create(world, kind, true), nullptr) << static_cast<int32_t>(kind);
}

TEST_F(LoadingSceneGlTest, CurrentSceneKindNamesTheRunningScreen) {
    worldFor(0, 1, 0);
    // The screens below come without the world, which goes with the first of them.
    EXPECT_EQ(LoadingScene::currentSceneKind(), SceneKind::Game) << "a scene the makers do not know";
    for (const auto& [name, kind] : kScreenKinds) {
        // Replacing the first scene also ends the world made above, so the loading scenes below
        // are made with no world.
        director()->replaceScene(makeScene(name));
        frame();
        EXPECT_EQ(LoadingScene::currentSceneKind(), kind) << name;
        // Made while the screen is running, and expected to name that screen as the one being
        // left.
        LoadingScene* leaving = LoadingScene::create(nullptr, SceneKind::MainMenu, false);
        EXPECT_EQ(leaving->sourceKind(), kind) << name;
    }
}

TEST_F(LoadingSceneGlTest, TargetsAndBackdropModeByKind) {
    const struct {
        const char* target;
        uint8_t backdrop;
    } rows[] = {{"MainMenuScene", 1},    {"EditorScene", 0},           {"LevelPackScene", 1},
                {"LevelSelectScene", 1}, {"MultiplayerLobbyScene", 1}, {"MultiplayerLevelSelectScene", 1},
                {"CreditsScene", 1},     {"CommunityScene", 1},        {"OnlineLevelListScene", 1}};
    for (const auto& row : rows) {
        const SceneKind kind = kScreenKinds.at(row.target);
        worldFor(0, 1, 0);
        // Three stands for any avatar but the first: the main menu must put it back to 0, and the
        // other screens must leave it.
        world->m_menuAvatar = 3;
        // Starts from the opposite of the expected value, so a loading scene that did not set the
        // mode would fail its row.
        menuBackdropMode = row.backdrop ? 0 : 1;
        // Without a loading layer there is no minimum time to wait for, so the fade has to appear
        // within five steps and lasts 0.2 seconds.
        enter(LoadingScene::create(world, kind, false));
        engine::TransitionScene* fade = untilFade(5);
        ASSERT_NE(fade, nullptr) << row.target;
        EXPECT_FLOAT_EQ(fade->getDuration(), 0.2f) << row.target;
        EXPECT_EQ(names[fade->getInScene()], row.target);
        EXPECT_EQ(menuBackdropMode, row.backdrop) << row.target;
        // The main menu shows the first avatar again.
        EXPECT_EQ(world->m_menuAvatar, kind == SceneKind::MainMenu ? 0 : 3) << row.target;
        finishFade();
        EXPECT_EQ(runningName(), row.target);
        // The world went on with the screen.
        EXPECT_EQ(World::instance(), world) << row.target;
        TearDownLoading();
    }
}

// The level handed to the editor's target goes on to the editor's maker, once; a change of screen to
// the editor without one hands on none.
TEST_F(LoadingSceneGlTest, TheEditorTargetHandsItsOpeningToTheEditor) {
    // The length of the list counts the calls of the maker; the optional inside tells whether a
    // level came with the call.
    std::vector<std::optional<EditorOpening>> handed;
    SceneMakers::editor = [this, &handed](World*, std::optional<EditorOpening> opening) -> engine::Scene* {
        handed.push_back(std::move(opening));
        return makeScene("EditorScene");
    };
    const uint8_t bytes[] = {'Q', 'L', 'V', 'L'};
    OnlineLevel record;
    record.mappedDeviceLevelId = 4;
    for (const bool withLevel : {true, false}) {
        SCOPED_TRACE(withLevel ? "a level" : "none");
        // Emptied per case, so that a size of 1 below means one call for this change of screen and
        // not one left over.
        handed.clear();
        worldFor(0, 1, 0);
        std::optional<EditorOpening> opening;
        // Four bytes are no level, and need not be one: the test follows them to the editor's
        // maker and compares their number alone.
        if (withLevel)
            opening = EditorOpening{record, ByteBuffer(bytes, sizeof bytes)};
        enter(LoadingScene::createForEditor(world, std::move(opening), false));
        EXPECT_EQ(loading->targetKind(), SceneKind::Editor);
        ASSERT_NE(untilFade(5), nullptr);
        finishFade();
        EXPECT_EQ(runningName(), "EditorScene");
        ASSERT_EQ(handed.size(), 1u);
        ASSERT_EQ(handed[0].has_value(), withLevel);
        if (withLevel) {
            EXPECT_EQ(handed[0]->record.mappedDeviceLevelId, 4);
            ASSERT_TRUE(handed[0]->bytes.has_value());
            EXPECT_EQ(handed[0]->bytes->size(), sizeof bytes);
        }
        TearDownLoading();
    }
}

TEST_F(LoadingSceneGlTest, ALayerWithContentHoldsTwoAndAHalfSecondsUnlessCutShort) {
    for (const char* cut : {"none", "touch", "button"}) {
        worldFor(0, 1, 0);
        enter(LoadingScene::create(world, SceneKind::MainMenu, true));
        // The target is built at once, and the layer holds it back.
        step();
        // The target must already be there, so that the waiting measured below is the layer's and
        // not the time taken to build a screen.
        ASSERT_TRUE(loading->targetBuilt()) << cut;
        if (std::string(cut) == "touch")
            loading->loadingLayer()->onTouchBegan(nullptr, nullptr);
        if (std::string(cut) == "button")
            loading->loadingLayer()->onButtonDown(0, engine::PadButton::Y);
        // Counts steps of 100 ms. Left alone, the layer passes 2.5 seconds and may overshoot by at
        // most two such steps, hence the limit of 2.7. The bound of 400 steps is forty seconds.
        int frames = 0;
        while (!loading->replaced() && frames < 400) {
            step(100);
            ++frames;
        }
        if (std::string(cut) == "none") {
            EXPECT_GT(loading->loadingLayer()->shownTime(), 2.5f);
            EXPECT_LE(loading->loadingLayer()->shownTime(), 2.7f);
        } else {
            // A touch or a button lifts the minimum time, and as the target is ready one more step
            // is enough for the change.
            EXPECT_LE(frames, 1) << cut;
        }
        engine::TransitionScene* fade = untilFade(1);
        ASSERT_NE(fade, nullptr) << cut;
        // With a layer on screen the fade takes a full second, against 0.2 seconds without one.
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f) << cut;
        finishFade();
        TearDownLoading();
    }
}

TEST_F(LoadingSceneGlTest, StoryLevelsStartFromTheListOrFallBackToTheMenu) {
    // The rows play against the level list at the top. Pack 0 has nothing at dawn, so index 1 is
    // looked up in its day group, which holds 77 and 71, and gives 71. Index 9 lies past those two
    // and falls back to the first, 77. Index 1 and 2 of pack 1 are the missing and the damaged
    // file.
    const struct {
        const char* what;
        int32_t pack;
        int32_t timeOfDay;
        int32_t index;
        // Stored for level 75 before the start; 0 stores nothing. The five checkpoints are
        // numbered 0 to 4, so 3 is the last one that can be resumed, while 4 is the finish and
        // starts the level from 0 again.
        int32_t storedCheckpoint;
        int32_t level; // 0: the main menu
        int32_t checkpoint;
    } rows[] = {
        {"empty dawn goes to the first group with levels", 0, 0, 1, 0, 71, 0},
        {"an index past the group's end starts its first level", 0, 1, 9, 0, 77, 0},
        {"a level left at checkpoint 2 of 5 resumes there", 1, 0, 0, 2, 75, 2},
        {"a level left at the last but one resumes there too", 1, 0, 0, 3, 75, 3},
        {"a level left at its last (the finish) starts again", 1, 0, 0, 4, 75, 0},
        {"a missing file", 1, 0, 1, 0, 0, 0},
        {"a damaged file", 1, 0, 2, 0, 0, 0},
    };
    for (const auto& row : rows) {
        // Played levels and checkpoints of the row before would otherwise be found by this one.
        SaveManager::instance().reset();
        worldFor(row.pack, row.timeOfDay, row.index);
        if (row.storedCheckpoint)
            SaveManager::instance().setLevelCheckpoint(75, row.storedCheckpoint);
        // Starts as in a menu, so the 0 asked for below has to come from the start of the level.
        menuBackdropMode = 1;
        enter(LoadingScene::createForLevel(world, SceneKind::Game, GameSetup(), false));
        engine::TransitionScene* fade = untilFade(5);
        ASSERT_NE(fade, nullptr) << row.what;
        // The fade is left unfinished here; worldFor replaces whatever scene is running when the
        // next row begins.
        if (row.level == 0) {
            EXPECT_EQ(names[fade->getInScene()], "MainMenuScene") << row.what;
            TearDownLoading();
            continue;
        }
        auto* game = dynamic_cast<GameScene*>(fade->getInScene());
        ASSERT_NE(game, nullptr) << row.what;
        // The game takes over the very world the menu showed behind it, not a new one.
        EXPECT_EQ(game->getWorld(), world) << row.what;
        EXPECT_EQ(menuBackdropMode, 0) << row.what;
        EXPECT_EQ(world->m_level->levelNumber, row.level) << row.what;
        EXPECT_EQ(world->checkpoints().index(), row.checkpoint) << row.what;
        expectPlayedLevel(row.what);
        const SaveManager& save = SaveManager::instance();
        EXPECT_TRUE(save.isLevelPlayed(row.level)) << row.what;
        EXPECT_EQ(save.lastLevel(), row.level) << row.what;
        EXPECT_EQ(save.lastPack(), row.pack) << row.what;
        // What is stored under this name is the number of the level's time of day, worked out from
        // the level itself, and not its position in the group. For the empty dawn of pack 0 it is
        // therefore the group the level was really found in.
        EXPECT_EQ(save.lastLevelIndex(), numberOf(timeOfDayOfLevel(row.level))) << row.what;
        finishFade();
        EXPECT_EQ(director()->getRunningScene(), game) << row.what;
        // Asked after the fade has ended, when the game scene is the running one.
        EXPECT_EQ(ambienceState().timeOfDay, world->levelInfo()->timeOfDay()) << row.what;
        TearDownLoading();
    }
}

TEST_F(LoadingSceneGlTest, ASlowRevealFadesFourSecondsAndUnpausesTwoSecondsAfterTheSwitch) {
    worldFor(0, 1, 0);
    enter(LoadingScene::createWithReveal(world, SceneKind::Game, true));
    // This factory shows a loading layer, so more steps are allowed than its minimum time needs:
    // 400 of 16 ms are 6.4 seconds.
    engine::TransitionScene* fade = untilFade(400);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 4.0f);
    EXPECT_TRUE(world->playState().paused());
    // The two steps bracket the moment of unpausing: at 1.9 seconds after the fade was found the
    // world must still stand, at 2.1 it must run. The fade itself goes on until 4 seconds, so play
    // begins while the picture is still coming up.
    step(1900);
    EXPECT_TRUE(world->playState().paused());
    step(200);
    EXPECT_FALSE(world->playState().paused());
    TearDownLoading();
}

TEST_F(LoadingSceneGlTest, TheCreditsStartNoAmbience) {
    worldFor(0, 1, 0);
    // Ambience started by an earlier test is cleared, so that playing would be true only if this
    // change of screen had started it.
    resetAmbience();
    enter(LoadingScene::createForCredits(world));
    ASSERT_NE(untilFade(400), nullptr);
    EXPECT_FALSE(ambienceState().playing);
    TearDownLoading();
}

TEST_F(LoadingSceneGlTest, AnOnlinePackLevelPlaysItsLocalCopyWithoutARequest) {
    worldFor(0, 1, 0);
    OnlineLevel& level = LevelStartContent::installed().sessionLevel();
    level.clear();
    level.levelId = 1000004;
    level.packId = 4;
    // Names under .invalid are reserved and lead to no host, so a level that starts here can only
    // have come from the file.
    level.thumbnailUrl = "https://files.invalid/t.jpg";
    level.dataUrl = "https://files.invalid/d.dat";
    level.localLevelFile = "1000004_2.dat";
    // The copy holds the bytes of level 77 under another name. The started level must still carry
    // the number of the session's record, 1000004.
    const std::string bytes = TempTree::read((folder / "levels" / "level77.dat").string());
    std::filesystem::create_directories(userDataFolder() + "cache");
    std::ofstream(userFilePath("1000004_2.dat", userFileInCache), std::ios::binary) << bytes;
    // A request in flight keeps a listener registered, so an unchanged count when the fade appears
    // means that none is waiting.
    const size_t listeners = WebServiceClient::instance().listenerCount();
    // In spite of its name this factory makes a scene for the pending downloads, which plays the
    // session's level when there is one. The kind passed in is where to go back to if that does
    // not work.
    enter(LoadingScene::createForMainMenu(SceneKind::MainMenu));
    engine::TransitionScene* fade = untilFade(400);
    ASSERT_NE(fade, nullptr);
    EXPECT_NE(dynamic_cast<GameScene*>(fade->getInScene()), nullptr);
    EXPECT_EQ(WebServiceClient::instance().listenerCount(), listeners) << "no request";
    EXPECT_EQ(world->m_level->levelNumber, 1000004);
    expectPlayedLevel("an online pack's level");
    TearDownLoading();
    // The session's level belongs to the installed content and outlives the test, so it is emptied
    // again.
    level.clear();
}

// A tips document with one tip per filter, the two lists and the editor's hints.
const char kTips[] = R"(<tips>
  <tip id="1" name="TIP_1"/>
  <editor_hints><hint id="4"/></editor_hints>
  <hints>
    <flow>
      <tip name="plain"/>
      <tip name="everyplay" everyplay="1"/>
      <tip name="no packs" levelpack="0"/>
      <tip name="headphones" headphones="1"/>
      <tip name="not pack 2" levelpackNot="2"/>
      <tip name="no coop" coop="0"/>
      <tip name="editor" editor="1"/>
      <tip name="atv" atv="1"/>
      <tip name="coop" coop="1"/>
    </flow>
    <rerun><tip name="again"/></rerun>
  </hints>
  <empty_list/>
  <all_filtered><tip editor="1"/><tip atv="1"/></all_filtered>
</tips>)";

TEST_F(LoadingSceneGlTest, TipsAreChosenByListAndFilteredByTheLevel) {
    // A copy that can be written to, since the parser changes the text. It has to outlive the
    // document, which points into it.
    std::vector<char> text(std::begin(kTips), std::end(kTips));
    XmlDocument document;
    document.parse<0>(text.data());
    const XmlNode* root = rootElement(&document);
    const XmlNode* flow = firstChildElement(firstChildElement(root, "hints"), "flow");
    const auto tipNamed = [&](const std::string& name) {
        for (const XmlNode* tip = firstChildElement(flow); tip; tip = nextSiblingElement(tip))
            if (name == xmlTextAttribute(tip, "name"))
                return tip;
        // The cast gives both returns one type, which the lambda needs to deduce its own. A name
        // not in the list ends here with null.
        return static_cast<const XmlNode*>(nullptr);
    };
    // Left as constructed, this is the plain single player level; the two others differ from it in
    // one property each, so a change in the outcome is due to that property.
    LevelInfo story;
    LevelInfo pack2;
    pack2.setPackId(2);
    LevelInfo coop;
    coop.setMode(GameMode::Coop);
    // An attribute of 1 asks for a condition and 0 forbids it: coop="1" is shown to the co-op
    // level and coop="0" is hidden from it. levelpackNot="2" is seen by the story level and hidden
    // from pack 2.
    const struct {
        const char* tip;
        const LevelInfo* level;
        bool shown;
    } rows[] = {
        {"plain", &story, true},       {"everyplay", &story, false}, {"no packs", &story, false},
        {"headphones", &story, false}, {"not pack 2", &story, true}, {"not pack 2", &pack2, false},
        {"no coop", &story, true},     {"no coop", &coop, false},    {"editor", &story, false},
        {"atv", &story, false},        {"coop", &coop, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LoadingLayer::isFilteredOut(tipNamed(row.tip), row.level), !row.shown) << row.tip;

    // Whatever the draw, a co-op level never sees a tip filtered out for it.
    for (uint32_t seed = 0; seed < 64; ++seed) {
        // The seed decides the draw, so 64 of them try many picks from the nine tips, some of
        // which are filtered out for this level.
        const XmlNode* tip = LoadingLayer::chooseTip(flow, &coop, seed);
        ASSERT_NE(tip, nullptr);
        EXPECT_FALSE(LoadingLayer::isFilteredOut(tip, &coop)) << seed;
    }
    // One seed, one tip.
    EXPECT_EQ(LoadingLayer::chooseTip(flow, &story, 12345), LoadingLayer::chooseTip(flow, &story, 12345));
    // An empty list, or one whose tips are all filtered out, shows none.
    EXPECT_EQ(LoadingLayer::chooseTip(firstChildElement(root, "empty_list"), &story, 7), nullptr);
    EXPECT_EQ(LoadingLayer::chooseTip(firstChildElement(root, "all_filtered"), &story, 7), nullptr);
    // A list that the document does not have is treated like an empty one.
    EXPECT_EQ(LoadingLayer::chooseTip(nullptr, &story, 7), nullptr);
}

TEST_F(LoadingSceneGlTest, TheListFollowsTheTargetAndTheRerun) {
    std::vector<char> text(std::begin(kTips), std::end(kTips));
    // The document is shared by the whole program, so it is emptied before the test's own text
    // goes in.
    tipsDocument.clear();
    tipsDocument.parse<0>(text.data());
    LevelInfo first;
    LevelInfo again;
    again.setRerun(true);
    EXPECT_STREQ(LoadingLayer::tipList(SceneKind::Editor, &first)->name(), "editor_hints");
    EXPECT_STREQ(LoadingLayer::tipList(SceneKind::Game, &first)->name(), "flow");
    EXPECT_STREQ(LoadingLayer::tipList(SceneKind::Game, &again)->name(), "rerun");
    // A rerun picks its list whatever screen comes next; the game is not a special case.
    EXPECT_STREQ(LoadingLayer::tipList(SceneKind::MainMenu, &again)->name(), "rerun");
    // The text it points into ends with this test, so the document must not be left filled.
    tipsDocument.clear();
}

TEST_F(LoadingSceneGlTest, TheLayoutPreloadReadsEachFileOnce) {
    // The number of reads is compared as a whole and not as a difference, so the count has to
    // begin from an empty cache.
    engine::ui::clearLayoutFileCache();
    preloadLayoutFiles();
    const size_t first = engine::ui::layoutFileDiskReads();
    EXPECT_EQ(first, 54u) << "57 names, three of them twice";
    // The second pass has to find all of its files in the cache, so the count must not move.
    preloadLayoutFiles();
    EXPECT_EQ(engine::ui::layoutFileDiskReads(), first);
    // The name without its extension was cached with it.
    engine::ui::layoutFileBytes("menu-social-follow-guide.ccbi", "");
    EXPECT_EQ(engine::ui::layoutFileDiskReads(), first);
    engine::ui::clearLayoutFileCache();
}

} // namespace

namespace {

// The sample data's picture "UI Assets/tip-clones.png" is 300 points high at content scale 1.
TEST_F(LoadingSceneGlTest, ATallTipPictureIsShownAHundredPointsHighWithTheTextBelowIt) {
    std::string text =
        R"(<tips><hints><flow><tip name="TIP_2" gfx="UI Assets/tip-clones.png"/></flow></hints></tips>)";
    text.push_back('\0');
    tipsDocument.clear();
    tipsDocument.parse<0>(text.data());
    // Made without a level and without a loading scene; the target kind is enough to find the list
    // with the single tip.
    LoadingLayer* layer = LoadingLayer::create(true, false, nullptr, SceneKind::Game);
    ASSERT_NE(layer, nullptr);
    auto* picture = layer->findChildByTag(LoadingLayer::TagTipPicture);
    auto* tip = layer->findChildByTag(LoadingLayer::TagTipText);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_FLOAT_EQ(picture->getContentSize().height, 300.0f);
    // A height of 300 shown as 100 means a scale of one third. The size itself stays 300, which is
    // why the product is checked.
    EXPECT_FLOAT_EQ(picture->getContentSize().height * picture->getScale(), 100.0f);
    EXPECT_FLOAT_EQ(picture->getPosition().y, 220.0f);
    // An anchor of 1 hangs the picture from its top edge: it reaches from 220 down to 120, and the
    // text's position at 110 is ten points lower.
    EXPECT_FLOAT_EQ(picture->getAnchorPoint().y, 1.0f);
    EXPECT_FLOAT_EQ(tip->getPosition().y, 110.0f);
    EXPECT_FLOAT_EQ(tip->getScale(), 0.48f);
    tipsDocument.clear();
}

} // namespace

namespace {

// The loading scene of the pending downloads against the local level service, reached through the HTTP client
// of the test.
class LoadingSceneOnlineGlTest : public LoadingSceneGlTest {
protected:
    // One service for the tests of a suite: its test CA takes a while to make.
    static void SetUpTestSuite() { s_service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete s_service;
        // The pointer is shared with the fixtures derived from this one, whose suites make a
        // service of their own.
        s_service = nullptr;
    }

    void SetUp() override {
        LoadingSceneGlTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(service.port, 0) << service.problem;
        http.setup(std::make_unique<ResponseStore>(),
                   std::make_unique<CurlHttpTransport>(service.settings()));
        // The program reaches its HTTP client through a global pointer. It is aimed at the member
        // here and restored in TearDown, before the member is destroyed.
        savedHttp = theHttpClient;
        theHttpClient = &http;
        // The menu tells the fall back (flag 1) from the plain way to it.
        SceneMakers::mainMenu = [this](World*, int32_t, int32_t flag) {
            // The third argument is the error the menu is to show; keeping one per call also tells
            // how often the menu was made.
            menuFlags.push_back(flag);
            return makeScene("MainMenuScene");
        };
        // Opening a file for writing does not create its folder, and the tests below put level
        // copies there.
        std::filesystem::create_directories(userDataFolder() + "cache");
    }
    void TearDown() override {
        theHttpClient = savedHttp;
        // Goes through the installed content, so that content must still be in place when this
        // runs.
        LevelStartContent::installed().sessionLevel().clear();
        LoadingSceneGlTest::TearDown();
    }

    // The session's level: level `id` of online pack 4, its data on the static host.
    OnlineLevel& sessionPackLevel(int32_t id) {
        OnlineLevel& level = LevelStartContent::installed().sessionLevel();
        level.clear();
        level.levelId = id;
        level.packId = 4;
        level.gameMode = GameMode::SinglePlayer;
        level.timeOfDay = TimeOfDay::Day;
        level.thumbnailUrl = "https://static.test/online/" + std::to_string(id) + ".jpg";
        level.dataUrl = "https://static.test/online/" + std::to_string(id) + ".dat";
        // The file name and both addresses are made from the id. For 1000011 the copy is called
        // 4_1000011.dat. A new id per case therefore keeps the files and the requests of different
        // cases apart.
        level.localLevelFile = "4_" + std::to_string(id) + ".dat";
        return level;
    }
    // The requests for the path the service has begun, with the host they were sent to.
    std::vector<std::string> hostsAsked(const std::string& path) const {
        std::vector<std::string> hosts;
        // The log covers the whole life of the service, which is shared by the suite. A count of
        // requests is meaningful only for a path that no other case uses.
        for (const Json::Value& line : service.log())
            if (line["event"].asString() == "begin" && line["path"].asString() == path)
                hosts.push_back(line["headers"]["host"].asString());
        return hosts;
    }
    // Frames until the loading scene fades to its target, however long the service takes.
    engine::TransitionScene* untilFadeOrTimeout() {
        engine::TransitionScene* fade = nullptr;
        // Looks once and steps once per try, until a fade turns up or the waiting time is over;
        // then the result is null. The time needed depends on another process, so a fixed number
        // of frames would not do.
        LevelServiceProcess::waitFor([&] {
            fade = untilFade(1);
            return fade != nullptr;
        });
        return fade;
    }

    static inline LevelServiceProcess* s_service = nullptr;
    // Bound when the test object is made. The suite's set-up has run by then, so the pointer is no
    // longer null.
    LevelServiceProcess& service = *s_service;
    HttpClient http;
    HttpClient* savedHttp = nullptr;
    std::vector<int32_t> menuFlags;
};

TEST_F(LoadingSceneOnlineGlTest, OnlinePackLevelsComeFromTheirCopyOrTheStaticHost) {
    const std::string level77 = TempTree::read((folder / "levels" / "level77.dat").string());
    const struct {
        const char* what;
        // A copy that is cut short must be noticed and fetched again, which is why its row expects
        // one request where the whole copy expects none.
        const char* localCopy; // null: none; "level": the bytes of level 77; "cut": their first half
        const char* served;    // null: the host has no such file
        bool played;
        size_t requests;
        bool copyAfter;    // the cache folder holds the level's bytes afterwards
        int32_t menuError; // the error the menu shows when the level is not played
    } rows[] = {
        {"a local copy is played without a request", "level", nullptr, true, 0, true, 0},
        {"without a copy the level is downloaded, kept and played", nullptr, "level", true, 1, true, 0},
        {"a cut copy is downloaded once more, kept and played", "cut", "level", true, 1, true, 0},
        {"a damaged copy that the host does not serve either", "QLVL damaged", nullptr, false, 1, false,
         SceneMakers::menuErrorDownload},
        {"downloaded bytes that are no level", nullptr, "QLVL not a level", false, 1, false,
         SceneMakers::menuErrorNotALevel},
        {"a failed download", nullptr, nullptr, false, 1, false, SceneMakers::menuErrorDownload},
    };
    int32_t id = 1000010;
    for (const auto& row : rows) {
        // Raised before use, so the first case runs as 1000011 and no case shares a path with
        // another.
        ++id;
        menuFlags.clear();
        worldFor(0, 1, 0);
        OnlineLevel& level = sessionPackLevel(id);
        const std::string copyPath = userFilePath(level.localLevelFile, userFileInCache);
        if (row.localCopy) {
            // Turned into a string so that the comparisons below look at the text and not at the
            // addresses of two literals.
            const std::string copy = row.localCopy;
            std::ofstream(copyPath, std::ios::binary)
                << (copy == "level" ? level77
                    : copy == "cut" ? level77.substr(0, level77.size() / 2)
                                    : copy);
        }
        // Without this the static host does not know the file, and the download fails.
        if (row.served)
            service.addStaticFile("online/" + std::to_string(id) + ".dat",
                                  std::string(row.served) == "level" ? level77 : row.served);
        enter(LoadingScene::createForMainMenu(SceneKind::MainMenu));
        engine::TransitionScene* fade = untilFadeOrTimeout();
        ASSERT_NE(fade, nullptr) << row.what;
        const std::vector<std::string> hosts = hostsAsked("/online/" + std::to_string(id) + ".dat");
        EXPECT_EQ(hosts.size(), row.requests) << row.what;
        // The logged host may carry a port, which is cut off before comparing.
        for (const std::string& host : hosts)
            EXPECT_EQ(host.substr(0, host.find(':')), "static.test") << row.what;
        if (row.played) {
            EXPECT_NE(dynamic_cast<GameScene*>(fade->getInScene()), nullptr) << row.what;
            EXPECT_EQ(world->m_level->levelNumber, id) << row.what;
            EXPECT_TRUE(menuFlags.empty()) << row.what;
        } else {
            // The names are told apart further by the error: a download that failed and bytes that
            // turned out not to be a level give the menu different messages.
            EXPECT_EQ(names[fade->getInScene()], "MainMenuScene") << row.what;
            EXPECT_EQ(menuFlags, std::vector<int32_t>{row.menuError})
                << row.what << ": the fall back to the menu";
        }
        // In the case of the damaged copy the file was there at the start, so false means that the
        // loading scene removed it. Downloaded bytes that are no level must not stay in the cache
        // either.
        EXPECT_EQ(std::filesystem::exists(copyPath), row.copyAfter) << row.what;
        if (row.copyAfter) {
            EXPECT_EQ(TempTree::read(copyPath), level77) << row.what;
        }
        TearDownLoading();
    }
}

TEST_F(LoadingSceneOnlineGlTest, ADownloadThatOutlivesItsSceneCallsNothing) {
    worldFor(0, 1, 0);
    OnlineLevel& level = sessionPackLevel(1000020);
    // The service holds the answer until the test lets it go.
    level.dataUrl = "https://levels.test/hook/hold?name=late&size=64";
    const std::string copyPath = userFilePath(level.localLevelFile, userFileInCache);
    const size_t listeners = WebServiceClient::instance().listenerCount();
    // Emptied beforehand, so a size other than 0 at the end could only come from the late reply.
    LevelStartContent::installed().setSessionLevelData(ByteBuffer());
    enter(LoadingScene::createForMainMenu(SceneKind::MainMenu));
    // Steps until the service itself reports the request, so the download is known to be under way
    // before the scene is taken away.
    ASSERT_TRUE(LevelServiceProcess::waitFor([&] {
        step();
        return !service.begun("name=late").empty();
    }));
    ASSERT_TRUE(loading->downloadPending());
    // Another screen takes over; the loading scene goes with its world.
    director()->replaceScene(engine::Scene::create());
    frame();
    frame();
    // If anything else still held the scene, the release below would not end it, and the test
    // would not show what happens to a reply without a scene.
    ASSERT_EQ(loading->retainCount(), 1u) << "only the test holds it";
    TearDownLoading();
    service.release("late");
    // The reply comes and goes to no one: no menu, no file, no session bytes.
    EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
        // The engine is no longer stepped, so the client is driven by hand: pump moves the
        // transfer on and dispatchResponses hands finished replies out. The listener count back at
        // its old value is the sign that the reply has come through.
        http.pump();
        http.dispatchResponses();
        return WebServiceClient::instance().listenerCount() == listeners;
    }));
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(menuFlags.empty());
    EXPECT_FALSE(std::filesystem::exists(copyPath));
    EXPECT_EQ(LevelStartContent::installed().sessionLevelData().size(), 0u);
}

TEST_F(LoadingSceneOnlineGlTest, BackGivesUpARunningDownloadAndLeavesForTheMenuInOneFrame) {
    // The same way out is tried with a pad button and with the system's key, which arrive as
    // different kinds of input event.
    const struct {
        const char* what;
        int32_t kind; // of the input event
        int32_t code;
    } backs[] = {
        {"pad B and Escape", engine::InputEvent::kController, engine::padCode(LoadingLayer::kBackButton)},
        {"the system's back key", engine::InputEvent::kSystem, engine::InputEvent::kBack},
    };
    int32_t id = 1000030;
    for (const auto& back : backs) {
        SCOPED_TRACE(back.what);
        ++id;
        menuFlags.clear();
        made.clear();
        worldFor(0, 1, 0);
        OnlineLevel& level = sessionPackLevel(id);
        // The service holds the answer until the test lets it go.
        const std::string name = "back" + std::to_string(id);
        // The name contains the id, so the waiting and the release further down concern this
        // case's answer and not that of the case before.
        level.dataUrl = "https://levels.test/hook/hold?name=" + name + "&size=64";
        const std::string copyPath = userFilePath(level.localLevelFile, userFileInCache);
        const size_t listeners = WebServiceClient::instance().listenerCount();
        LevelStartContent::installed().setSessionLevelData(ByteBuffer());
        enter(LoadingScene::createForMainMenu(SceneKind::MainMenu));
        ASSERT_TRUE(LevelServiceProcess::waitFor([&] {
            step();
            return !service.begun("name=" + name).empty();
        }));
        ASSERT_TRUE(loading->downloadPending());
        // Enter and a press of another button only cut the layer's wait: the download goes on.
        press(4);
        step();
        // The download still runs and no change of screen has been asked for, so a press that
        // merely shortens the wait is clearly told from going back.
        EXPECT_TRUE(loading->downloadPending());
        EXPECT_EQ(director()->getNextScene(), nullptr);
        EXPECT_EQ(director()->getRunningScene(), loading);

        // Sent through the keypad dispatcher, as real input would be, so the test also covers that
        // the loading layer listens for it.
        director()->getKeypadDispatcher()->dispatchInputEvent(
            back.kind == engine::InputEvent::kSystem ? -1 : 0, back.kind, engine::InputEvent::kPress,
            back.code, 0.0f, 0.0f);
        step();
        // The fade has begun within the frame, or is about to.
        auto* fade = dynamic_cast<engine::TransitionScene*>(director()->getNextScene());
        // Depending on how far the step got, the transition still waits or is already running;
        // either is accepted.
        if (!fade)
            fade = dynamic_cast<engine::TransitionScene*>(director()->getRunningScene());
        ASSERT_NE(fade, nullptr) << "the menu comes in the next frame";
        EXPECT_EQ(names[fade->getInScene()], "MainMenuScene");
        // Giving up is the player's choice, so the menu is opened once and without the error that
        // a failed download would bring.
        EXPECT_EQ(menuFlags, std::vector<int32_t>{SceneMakers::menuErrorNone}) << "no error to tell";
        EXPECT_FALSE(loading->downloadPending());
        finishFade();
        TearDownLoading();

        // The late reply goes to no one: no other screen, no file, no session bytes.
        service.release(name);
        // The reply is waited for after the scene has gone; ending the test earlier would not show
        // that it is ignored.
        EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
            http.pump();
            http.dispatchResponses();
            return WebServiceClient::instance().listenerCount() == listeners;
        }));
        // One entry and no more: the late reply must not make a second menu.
        EXPECT_EQ(made, std::vector<std::string>{"MainMenuScene"});
        EXPECT_FALSE(std::filesystem::exists(copyPath));
        EXPECT_EQ(LevelStartContent::installed().sessionLevelData().size(), 0u);
    }
}

} // namespace

namespace {

// What each step of the entering's end finds done by the steps before it.
class OrderPlatform : public RecordingSocialPlatform {
public:
    // Set by the test before the platform is put to use; the calls below write through it without
    // checking.
    std::vector<std::string>* steps = nullptr;
    std::function<std::string()> seen;
    bool isSignedIn() override {
        // The state is described at the moment of the call, so the entry records which earlier
        // steps had been done by then.
        steps->push_back("signed in? " + seen());
        // Signed in, so that the achievements still to be sent are sent again.
        return true;
    }
    int32_t setAchievementProgress(const std::string& id, int32_t percent, int32_t flag) override {
        steps->push_back("resend " + id + " " + seen());
        return RecordingSocialPlatform::setAchievementProgress(id, percent, flag);
    }
};

TEST_F(LoadingSceneGlTest, TheEnteringsEndStopsSavesReportsAndFreesInOrder) {
    worldFor(0, 1, 0);
    // A picture that only the texture cache holds.
    const char* const picture = "unused-picture";
    // Sixteen bytes make up 2 by 2 pixels of four bytes each.
    const unsigned char pixels[16] = {};
    auto* image = new engine::Image();
    ASSERT_TRUE(image->initWithRawData(pixels, 16, 2, 2, 8, false));
    ASSERT_NE(engine::TextureCache::instance()->addImageTexture(image, picture), nullptr);
    // The texture has been made from it, so the image is no longer needed. From here on the cache
    // is to be the texture's only holder, which makes it unused.
    image->release();
    frame(); // whatever the frame still held of it lets go
    SaveManager::instance().markLevelPlayed(77);
    const std::string savePath = userFilePath(SaveManager::localFileName(), userFileInData);
    const std::string cachePath = userFilePath(AchievementCache::fileName("1"), userFileInData);
    // The folder is made by hand, but neither file is: their appearing later is what the test
    // observes.
    std::filesystem::create_directories(std::filesystem::path(savePath).parent_path());
    AchievementCache cache;
    cache.load("1");
    cache.setProgress("fly_far", 40);
    cache.setSyncState("fly_far", 40, 0); // refused before: to be sent again
    std::vector<std::string> steps;
    // Which of the earlier steps show: the sound back from its fade, the save, the cache file, the unused
    // picture.
    const auto seen = [&] {
        // Builds one short line out of what can be seen from outside: a flag, two files on disk
        // and a cache entry. A step leaves no other trace here, so the order is read off the
        // line's words.
        std::string done;
        done += GameData::instance()->fadingOut ? "fading" : "unfaded";
        done += std::filesystem::exists(savePath) ? " saved" : "";
        done += std::filesystem::exists(cachePath) ? " cached" : "";
        done += engine::TextureCache::instance()->findTexture(picture) ? " picture" : "";
        return done;
    };
    OrderPlatform platform;
    platform.steps = &steps;
    platform.seen = seen;
    // The two pointers and the function below are global and are aimed at locals of this test, so
    // the old values are kept for putting back.
    SocialPlatformI* const savedPlatform = theSocialPlatform;
    AchievementCache* const savedCache = theAchievementCache;
    theSocialPlatform = &platform;
    theAchievementCache = &cache;
    LoadingScene::submitLeaderboardScores = [&] { steps.push_back("scores " + seen()); };

    LoadingScene* scene = LoadingScene::create(world, SceneKind::MainMenu, true);
    ASSERT_NE(scene, nullptr);
    // Checked between making and entering the scene: the fade starts with the making, and the
    // entering has to end it.
    EXPECT_TRUE(GameData::instance()->fadingOut) << "the sound fades while the layer is up";
    // The whole sequence runs within this call, so the list is complete when it returns.
    enter(scene);

    LoadingScene::submitLeaderboardScores = nullptr;
    theSocialPlatform = savedPlatform;
    theAchievementCache = savedCache;
    // Read from top to bottom: the scores go out once the game is saved but before the achievement
    // file exists. The question about signing in comes after that file, and the resend follows it.
    // The picture is still there in all three and gone afterwards, so freeing comes last.
    const std::vector<std::string> expected = {
        "scores unfaded saved picture",
        "signed in? unfaded saved cached picture",
        "resend fly_far unfaded saved cached picture",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(engine::TextureCache::instance()->findTexture(picture), nullptr) << "freed last";
    TearDownLoading();
}

} // namespace

namespace {

// What the level start keeps of the online content, held by the test: the pending short ids, the feed's
// filter bits, the community progress (ratings by level, plays) and the rating the result screen chose.
class RecordingContent : public LevelStartContent {
public:
    OnlineLevel& sessionLevel() override { return level; }
    const ByteBuffer& sessionLevelData() const override { return data; }
    void setSessionLevelData(const ByteBuffer& bytes) override { data = bytes; }
    uint32_t currentFeedFilterBits() const override { return filterBits; }
    std::vector<std::string>& pendingShortIds() override { return pending; }
    bool ratingChosen() const override { return chosen; }
    void clearRatingChosen() override { chosen = false; }
    // Within the result screen's rating sliders' 0..1, the only ratings the level service takes.
    float chosenFun() const override { return 0.75f; }
    float chosenDifficulty() const override { return 0.25f; }
    float communityLevelRating(const std::string& levelId, bool difficulty) const override {
        // -1 stands for a level without a stored rating, as opposed to a rating of 0.
        const auto found = ratings.find(levelId);
        return found == ratings.end() ? -1.0f : (difficulty ? found->second.second : found->second.first);
    }
    void setCommunityLevelRating(const std::string& levelId, float fun, float difficulty) override {
        ratings[levelId] = {fun, difficulty};
        // Saving, playing and rating all write to this one list, so a test can check their order
        // and not just that they happened.
        calls.push_back("rating stored");
    }
    void recordCommunityLevelPlayed(const OnlineLevel& played, GameMode mode) override {
        calls.push_back("played " + played.shortId + " mode " + std::to_string(numberOf(mode)));
        ++plays;
    }
    int32_t playedCommunityLevelCount() const override { return plays; }
    void saveCommunityProgress(bool force) override { calls.push_back(force ? "saved forced" : "saved"); }
    // The minimum starts very high and the maximum very low, so the first sample replaces both.
    void resetFrameRateStatistics() override { frameRate = {10000.0f, -10000.0f, 0.0f, 0.0f}; }
    // The answers from here on are fixed: the tests of this content start community levels, and no
    // number counts as an online level.
    bool isOnlineLevel(int32_t, GameMode) const override { return false; }
    bool fillOnlineMpLevel(int32_t, OnlineLevel&) const override { return false; }
    void applyOnlineLevelName(World&, GameMode, int32_t, const OnlineLevel&) override {}
    bool applyOnlineLevelMissions(World&, int32_t, const OnlineLevel&) override { return true; }

    OnlineLevel level;
    ByteBuffer data;
    uint32_t filterBits = 0;
    std::vector<std::string> pending;
    bool chosen = false;
    std::map<std::string, std::pair<float, float>> ratings;
    int32_t plays = 0;
    std::vector<std::string> calls;
    // Minimum, maximum, running mean, samples.
    std::array<float, 4> frameRate = {30.0f, 60.0f, 55.0f, 120.0f};
};

// Community levels published on the local level service by a user of the test's own client, started by
// loading scenes that read the test's content; the lobby's maker keeps the setup it was given.
class CommunityLevelStartGlTest : public LoadingSceneOnlineGlTest {
protected:
    void SetUp() override {
        LoadingSceneOnlineGlTest::SetUp();
        if (HasFatalFailure())
            return;
        // Installed after the base has finished, and from then on the loading scene finds this
        // test's records in place of the program's own.
        LevelStartContent::install(&content);
        // The same hosts are given for both sets, so it does not matter which of them the client
        // chooses.
        WebServiceClient::instance().setHosts(kTestHosts, kTestHosts, "levels.test");
        // Publishing goes through a client of its own with an identity of its own. It shares the
        // HTTP client with the one under test, so a single pump serves both.
        publisher.setHttpClient(&http);
        publisher.setHosts(kTestHosts, kTestHosts, "levels.test");
        publisher.registerUser(&owner);
        // The number is the count of all calls the owner has had, not of those for one request:
        // registering is the first and renaming the second.
        ASSERT_TRUE(answered(1));
        ASSERT_EQ(owner.last(), "registered");
        // The service gives a level the name of the user who publishes it. The suite's tests share one
        // service, where a name is taken once: each test's user has a name of its own.
        authorName = std::string("Tester") + static_cast<char>('A' + s_authors++ % 26);
        publisher.updateUserName(&owner, authorName);
        ASSERT_TRUE(answered(2));
        ASSERT_EQ(owner.last(), "renamed");
        // Keeps a copy of the setup, since the lobby made here is an empty scene that would not
        // show it.
        SceneMakers::multiplayerLobby = [this](World*, const GameSetup& setup) {
            lobbySetups.push_back(setup);
            return makeScene("MultiplayerLobbyScene");
        };
        SceneMakers::importDownloadedLevel = [this](const OnlineLevel& level, const unsigned char* bytes,
                                                    uint32_t length) {
            // The entry names the level and its length, and says "bytes" if there is data of level
            // 77's length. The data itself is not compared.
            imported.push_back(level.shortId + " " + std::to_string(length) +
                               (bytes && length == level77().size() ? " bytes" : " other"));
        };
        cache.load("1");
        savedCache = theAchievementCache;
        theAchievementCache = &cache;
    }
    void TearDown() override {
        // Restored before the fixture and its cache member go.
        theAchievementCache = savedCache;
        SceneMakers::importDownloadedLevel = nullptr;
        // The web client is one object for the whole process, so the test hosts must not remain in
        // it.
        WebServiceClient::instance().setHosts(kShippedHosts, kShippedDevelopmentHosts,
                                              kShippedHosts.levelService);
        LoadingSceneOnlineGlTest::TearDown();
        // Done after the base's TearDown, which still clears the session level of the installed
        // content.
        LevelStartContent::install(nullptr);
    }

    bool answered(size_t count) {
        return LevelServiceProcess::waitFor([&] {
            http.pump();
            http.dispatchResponses();
            // Waits for the calls and also for the publisher to have no request left, so that
            // last() belongs to the request just made.
            return owner.calls.size() >= count && publisher.listenerCount() == 0;
        });
    }
    static inline int32_t s_authors = 0;
    std::string authorName;
    const std::string& level77() {
        // Read on first use, when SetUp has long prepared the level folder, and kept for the rest
        // of the test.
        if (m_level77.empty())
            m_level77 = TempTree::read((folder / "levels" / "level77.dat").string());
        return m_level77;
    }
    // Publishes the bytes as a community level of the game mode: its level record, with the short id.
    OnlineLevel publish(const std::string& bytes, int32_t gameMode) {
        OnlineLevel level;
        level.levelName = "Community " + std::to_string(published.size());
        level.authorName = authorName;
        level.gameMode = gameModeFrom(gameMode);
        // The record only points at this text, which ends with the function. That is why the
        // pointer is cleared before the record is kept and returned.
        const std::string thumbnail = "thumbnail";
        level.thumbnail = reinterpret_cast<const unsigned char*>(thumbnail.data());
        level.thumbnailLength = static_cast<uint32_t>(thumbnail.size());
        const size_t before = owner.calls.size();
        // The record is handed over by reference and has its ids after the reply, so it must stay
        // where it is until answered() returns.
        publisher.publishLevel(&owner, level,
                               {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        EXPECT_TRUE(answered(before + 1));
        EXPECT_EQ(owner.last(), "published " + level.serviceLevelId);
        level.thumbnail = nullptr;
        published.push_back(level);
        return level;
    }
    // The service's "begin" lines of the path since the test began, as "METHOD host path?query".
    std::vector<std::string> asked(const std::string& path) const {
        std::vector<std::string> lines;
        for (const Json::Value& line : service.log()) {
            // Looks for the path at the start only, so this is a test for a prefix: longer paths
            // that begin with it count as well.
            if (line["event"].asString() != "begin" || line["path"].asString().rfind(path, 0) != 0)
                continue;
            const std::string host = line["headers"]["host"].asString();
            lines.push_back(line["method"].asString() + " " + host.substr(0, host.find(':')) + " " +
                            line["path"].asString() +
                            (line["query"].asString().empty() ? "" : "?" + line["query"].asString()));
        }
        return lines;
    }
    // Frames of a tenth of a second until the loading scene fades to its target, however long the
    // service takes: the loading layer's minimum time passes in few frames.
    engine::TransitionScene* untilTargetFade() {
        engine::TransitionScene* fade = nullptr;
        // Looks before it steps, as untilFade does, but in steps of 100 ms: the layer's 2.5
        // seconds pass in about 26 of them, and the rest of the wait is for the service.
        LevelServiceProcess::waitFor([&] {
            for (engine::Scene* scene : {director()->getNextScene(), director()->getRunningScene()})
                if ((fade = dynamic_cast<engine::TransitionScene*>(scene)))
                    return true;
            step(100);
            return false;
        });
        return fade;
    }
    // A game scene playing level 77 for a world of its own, its result screen (tag 5) shown.
    void resultScreenOver(bool userLevel) {
        // The old screen is sent away first, for the same reason as in worldFor: its world and
        // render layer have to be gone before new ones are made.
        if (director()->getRunningScene()) {
            director()->replaceScene(engine::Scene::create());
            frame();
            frame();
        }
        WorldRenderLayer* layer = WorldRenderLayer::create();
        ASSERT_NE(layer, nullptr);
        auto made = std::make_unique<World>(nullptr, layer, new LevelInfo());
        made->setupSinglePlayer(0);
        // Taken before the world is moved into the game scene, which owns it from then on.
        world = made.get();
        GameScene* game = GameScene::create(world);
        ASSERT_NE(game, nullptr);
        game->adoptWorld(std::move(made));
        ASSERT_TRUE(world->startLevel(77, 0, "TEST"));
        // Set after the start, so that this choice is the one the loading scene finds.
        world->levelInfo()->setUserLevel(userLevel);
        if (director()->getRunningScene())
            director()->replaceScene(game);
        else
            director()->runWithScene(game);
        frame();
        frame();
        // An empty node is enough. The loading scene is expected to notice the result screen by
        // its tag, and the rating test asserts leftFromResult() to confirm it.
        game->addChildWithZAndTag(engine::Node::create(), 3, 5);
    }

    static inline const WebServiceClient::Hosts kTestHosts{"levels.test", "static.test"};
    static inline const WebServiceClient::Hosts kShippedHosts{"levels.quillow.invalid",
                                                              "static.quillow.invalid"};
    static inline const WebServiceClient::Hosts kShippedDevelopmentHosts{"levels-dev.quillow.invalid",
                                                                         "static-dev.quillow.invalid"};
    RecordingContent content;
    WebServiceClient publisher;
    RecordingOwner owner;
    std::vector<OnlineLevel> published;
    std::vector<GameSetup> lobbySetups;
    std::vector<std::string> imported;
    AchievementCache cache;
    AchievementCache* savedCache = nullptr;

private:
    std::string m_level77;
};

TEST_F(CommunityLevelStartGlTest, PendingShortIdsDownloadTheFirstLevelAndPlayIt) {
    // Both levels hold the same bytes and differ in their ids, so the ids alone show that the
    // first was taken and the second left.
    const OnlineLevel first = publish(level77(), 0);
    const OnlineLevel second = publish(level77(), 0);
    const struct {
        const char* what;
        uint32_t filterBits;
        // Playing adds one, so 9 makes this the tenth and 8 makes it the ninth, just short of the
        // achievement.
        int32_t playsBefore; // different community levels played before this one
        bool imported;
        bool achievement;
    } rows[] = {
        {"a plain feed", 0, 0, false, false},
        {"a feed with bit 16 imports the level into the editor", 16 | 1, 8, true, false},
        {"the tenth different community level", 2, 9, false, true},
    };
    for (const auto& row : rows) {
        worldFor(0, 1, 0);
        content.calls.clear();
        // Ordinary figures are put in before each row, so that finding the starting values
        // afterwards proves a reset.
        content.frameRate = {30.0f, 60.0f, 55.0f, 120.0f};
        content.filterBits = row.filterBits;
        content.plays = row.playsBefore;
        content.pending = {first.shortId, second.shortId};
        imported.clear();
        // The log keeps the requests of earlier rows, so the counts are taken before and the
        // difference is checked.
        const size_t levelAsks = asked("/api/levels").size();
        const size_t fileAsks = asked("/signed/" + first.serviceLevelId + ".dat").size();
        enter(LoadingScene::createForMainMenu(SceneKind::MainMenu));
        engine::TransitionScene* fade = untilTargetFade();
        ASSERT_NE(fade, nullptr) << row.what;
        ASSERT_NE(dynamic_cast<GameScene*>(fade->getInScene()), nullptr) << row.what;

        // Kind 4 by the first short id, then kind 5 for its signed file; the second stays pending.
        const std::vector<std::string> levelLines = asked("/api/levels");
        ASSERT_EQ(levelLines.size(), levelAsks + 1) << row.what;
        EXPECT_EQ(levelLines.back(), "GET levels.test /api/levels?levelID=&shortID=" + first.shortId)
            << row.what;
        const std::vector<std::string> fileLines = asked("/signed/" + first.serviceLevelId + ".dat");
        ASSERT_EQ(fileLines.size(), fileAsks + 1) << row.what;
        // Sixteen characters cover the method, the host and the blank after it. The path was
        // already matched by asked(), and the query is left out of the comparison.
        EXPECT_EQ(fileLines.back().substr(0, 16), "GET static.test ") << row.what;
        EXPECT_EQ(content.pending, std::vector<std::string>{second.shortId}) << row.what;

        const LevelInfo& info = *world->levelInfo();
        EXPECT_TRUE(info.userLevel()) << row.what;
        EXPECT_TRUE(info.rerun()) << row.what;
        EXPECT_FALSE(info.rerunOff()) << row.what;
        // A community level has no number in the story's list and is marked with -1.
        EXPECT_EQ(world->m_level->levelNumber, -1) << row.what;
        expectPlayedLevel(row.what);
        EXPECT_EQ(content.sessionLevel().shortId, first.shortId) << row.what;
        // Mode 0 is single player. The play is recorded first and saved second, so the save
        // contains it, and the save is not a forced one.
        EXPECT_EQ(content.calls, (std::vector<std::string>{"played " + first.shortId + " mode 0", "saved"}))
            << row.what;
        EXPECT_EQ(content.frameRate, (std::array<float, 4>{10000.0f, -10000.0f, 0.0f, 0.0f})) << row.what;
        EXPECT_EQ(imported, row.imported
                                ? std::vector<std::string>{first.shortId + " " +
                                                           std::to_string(level77().size()) + " bytes"}
                                : std::vector<std::string>{})
            << row.what;
        // The cache lasts through all three rows, so the row that earns the achievement has to
        // come last: after it the progress would stay at 100.
        EXPECT_EQ(cache.progress("play_user_levels"), row.achievement ? 100 : 0) << row.what;
        TearDownLoading();
    }
}

TEST_F(CommunityLevelStartGlTest, AnotherModesLevelGoesToTheLobbyAndAFailedOneToTheMenu) {
    // The second argument is the game mode: 2 is co-op, 1 a match between players and 0 single
    // player. The world that starts them is set for single player, so the first two do not fit it.
    const OnlineLevel coop = publish(level77(), 2);
    const OnlineLevel match = publish(level77(), 1);
    // The service accepts these bytes as they are; that they are no level comes out only when the
    // loading scene tries to start them.
    const OnlineLevel broken = publish("QLVL not a level", 0);
    const struct {
        const char* what;
        std::vector<std::string> pending;
        SceneKind returnTarget;
        const char* target;
    } rows[] = {
        {"a co-op level while in single player",
         {coop.shortId},
         SceneKind::MainMenu,
         "MultiplayerLobbyScene"},
        {"a multiplayer level with two more to come",
         {match.shortId, "later1", "later2"},
         SceneKind::MainMenu,
         "MultiplayerLobbyScene"},
        {"bytes that are no level", {broken.shortId}, SceneKind::MainMenu, "MainMenuScene"},
        {"a short id the service does not know", {"00000000"}, SceneKind::MainMenu, "MainMenuScene"},
        {"a short id the service does not know, from the community",
         {"00000000"},
         SceneKind::Community,
         "CommunityScene"},
        {"nothing pending, from the community", {}, SceneKind::Community, "CommunityScene"},
    };
    for (const auto& row : rows) {
        worldFor(0, 1, 0);
        lobbySetups.clear();
        menuFlags.clear();
        content.calls.clear();
        content.pending = row.pending;
        // Starts from 0 so that the 1 expected of both the lobby and the menus has to be set on
        // the way.
        menuBackdropMode = 0;
        enter(LoadingScene::createForMainMenu(row.returnTarget));
        engine::TransitionScene* fade = untilTargetFade();
        ASSERT_NE(fade, nullptr) << row.what;
        EXPECT_EQ(names[fade->getInScene()], row.target) << row.what;
        EXPECT_EQ(menuBackdropMode, 1) << row.what;
        EXPECT_TRUE(content.calls.empty()) << row.what << ": nothing was played";
        const std::string target = row.target;
        if (target == "MultiplayerLobbyScene") {
            ASSERT_EQ(lobbySetups.size(), 1u) << row.what;
            const GameSetup& setup = lobbySetups.front();
            EXPECT_TRUE(world->levelInfo()->userLevel()) << row.what;
            // The lobby rows have at least one pending id, so the first may be read. It tells the
            // co-op level from the match.
            if (row.pending.front() == coop.shortId) {
                EXPECT_TRUE(setup.coop) << row.what;
                EXPECT_TRUE(setup.values.empty()) << row.what;
            } else {
                // This level and the two still to download: three rounds of the downloaded marker.
                EXPECT_FALSE(setup.coop) << row.what;
                // One level downloaded and two ids still waiting make three. The two later ids are
                // made up, which does no harm because they are not asked for here.
                EXPECT_EQ(setup.playerCount, 3) << row.what;
                EXPECT_EQ(setup.values, std::vector<int32_t>{-1337}) << row.what;
                EXPECT_EQ(world->match().roundsPerLevel(), 3) << row.what;
                EXPECT_EQ(world->match().levels(), std::vector<int32_t>{-1337}) << row.what;
                EXPECT_EQ(world->roundIndex(), 0) << row.what;
            }
            // The loading scene's own setup has to agree with the one it passed to the lobby.
            EXPECT_EQ(loading->setup().coop, setup.coop) << row.what;
        }
        // The id is used up even when its level could not be started. The empty row is let through
        // first, because a size of 0 less 1 would wrap round to a huge number.
        EXPECT_TRUE(row.pending.empty() || content.pending.size() == row.pending.size() - 1) << row.what;
        TearDownLoading();
    }

    // A level whose signed file address is "N/A", from the community: the community opens with the
    // level download's error (kind 1).
    std::vector<int32_t> communityFlags;
    SceneMakers::community = [this, &communityFlags](World*, int32_t, int32_t flag) {
        communityFlags.push_back(flag);
        return makeScene("CommunityScene");
    };
    // The next answer for this path is replaced once. It has status 200 and a well-formed record,
    // so the request succeeds and the failure lies in the missing file address alone.
    ASSERT_TRUE(service.overrideNext("/api/levels", 1, 200,
                                     R"({"LevelID":"x1","ShortID":")" + coop.shortId +
                                         R"(","LevelName":"Gone","GameMode":0,"SignedUrl":"N/A"})"));
    worldFor(0, 1, 0);
    content.calls.clear();
    content.pending = {coop.shortId};
    enter(LoadingScene::createForMainMenu(SceneKind::Community));
    engine::TransitionScene* fade = untilTargetFade();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(names[fade->getInScene()], "CommunityScene");
    EXPECT_EQ(communityFlags, std::vector<int32_t>{1});
    EXPECT_TRUE(content.calls.empty()) << "nothing was played";
    TearDownLoading();
}

TEST_F(CommunityLevelStartGlTest, AFinishedCommunityLevelSendsItsRatingBeforeTheNextScreen) {
    const OnlineLevel rated = publish(level77(), 0);
    // The player rates as a registered user of the service, another than the level's author (whose
    // rating of his own level the service refuses).
    publisher.registerUser(&owner);
    // One more than the owner has now, since SetUp and the publishing have already added calls of
    // their own.
    ASSERT_TRUE(answered(owner.calls.size() + 1));
    ASSERT_EQ(owner.last(), "registered");
    publisher.updateUserName(&owner, "Rater");
    ASSERT_TRUE(answered(owner.calls.size() + 1));
    ASSERT_EQ(owner.last(), "renamed");
    const OnlineIdentity unregistered = WebServiceClient::instance().identity();
    // The client under test takes on the newly registered identity. It is shared by the process,
    // so the former one is kept and put back at the end.
    WebServiceClient::instance().identity() = publisher.identity();
    SceneMakers::mainMenu = [this](World*, int32_t, int32_t) {
        // Written to the content's list and not to one of its own, so the making of the menu can
        // be placed before or after the storing of the rating.
        content.calls.push_back("menu made");
        return makeScene("MainMenuScene");
    };
    // A level without a stored rating is sent with POST and one that has a rating with PUT. The
    // refused row uses an id that no published level has, so the request goes out but nothing may
    // be stored.
    const struct {
        const char* what;
        std::string levelId;
        bool ratedBefore;
        bool userLevel;
        bool chosen;
        const char* request; // null: none
        bool stored;
    } rows[] = {
        {"a first rating", rated.serviceLevelId, false, true, true, "POST", true},
        {"a changed rating carries the old values", rated.serviceLevelId, true, true, true, "PUT", true},
        {"a rating the service refuses is not kept", "0000000000000000", false, true, true, "POST", false},
        {"no rating chosen", rated.serviceLevelId, false, true, false, nullptr, false},
        {"a story level owes none", rated.serviceLevelId, false, false, true, nullptr, false},
    };
    for (const auto& row : rows) {
        resultScreenOver(row.userLevel);
        content.calls.clear();
        content.ratings.clear();
        // The old pair differs from the chosen 0.75 and 0.25 in both parts, so the check at the
        // end can tell whether it was replaced.
        if (row.ratedBefore)
            content.ratings[row.levelId] = {1.0f, 5.0f};
        content.chosen = row.chosen;
        content.level.clear();
        content.level.serviceLevelId = row.levelId;
        const size_t before = asked("/api/rating").size();
        enter(LoadingScene::create(world, SceneKind::MainMenu, false));
        // A rating is owed only when the result screen was up, so this is made sure of before the
        // absence of a request is taken as an answer.
        ASSERT_TRUE(loading->leftFromResult()) << row.what;
        engine::TransitionScene* fade = untilTargetFade();
        ASSERT_NE(fade, nullptr) << row.what;
        EXPECT_EQ(names[fade->getInScene()], "MainMenuScene") << row.what;
        EXPECT_FALSE(loading->ratingPending()) << row.what;
        const std::vector<std::string> lines = asked("/api/rating");
        ASSERT_EQ(lines.size(), before + (row.request ? 1 : 0)) << row.what;
        // The choice is used up and the level's record takes the new values once a request has
        // gone out, even where the service refuses it.
        if (row.request) {
            EXPECT_EQ(lines.back(), std::string(row.request) + " levels.test /api/rating") << row.what;
            EXPECT_FALSE(content.chosen) << row.what;
            EXPECT_EQ(content.level.funFactor, 0.75f) << row.what;
            EXPECT_EQ(content.level.difficultyFactor, 0.25f) << row.what;
        }
        // The next screen is made only once the reply has been taken in.
        const std::vector<std::string> expected =
            row.stored ? std::vector<std::string>{"rating stored", "saved", "menu made"}
                       : std::vector<std::string>{"menu made"};
        // Where a rating is stored, the storing and the saving stand before the menu. In the other
        // rows the menu is alone, so a refusal or a missing choice holds nothing up.
        EXPECT_EQ(content.calls, expected) << row.what;
        if (row.stored) {
            EXPECT_EQ(content.ratings[row.levelId], (std::pair<float, float>{0.75f, 0.25f})) << row.what;
        }
        TearDownLoading();
    }
    WebServiceClient::instance().identity() = unregistered;
}

} // namespace
