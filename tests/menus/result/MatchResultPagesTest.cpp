#include "tests/game/world/sim/FlowFakes.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/TempTree.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelProtocol.h"
#include "engine/scene/textures/TextureCache.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/Players.h"
#include "menus/result/LevelResultLayer.h"
#include "menus/result/MatchResultPages.h"
#include "menus/result/MatchResultTexts.h"
#include "online/content/OnlineContent.h"
#include "services/gamedata/GameData.h"
#include "services/localisation/Localisation.h"
#include "ui/reader/LayoutFileCache.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kMatchFrame = 1.0f / 60.0f;

std::string matchText(engine::Node* node) {
    auto* label = dynamic_cast<engine::LabelProtocol*>(node);
    return label ? label->getText() : std::string("<no label>");
}

int32_t matchOpacity(engine::Node* node) {
    auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node);
    return rgba ? rgba->getOpacity() : -1;
}

// One player of a round: its name, its place points, whether it reached the goal (5 points), its
// living clones (the clone bonus) and its total before the round.
struct Seat {
    const char* name;
    int32_t placing;
    bool goal;
    int32_t clones;
    int32_t before;
};

// The result screen of a multiplayer round over a bare world, with the sample data's layout and
// texts, in a running scene of 1136 × 640 points. The round's ranking is the order of the seats;
// the cues it plays and the roads it takes are the test's.
class MatchResultTest : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        setenv("XDG_DATA_HOME", userFolder.root.c_str(), 1);
        engine::FileUtils::instance()->setSearchPaths({std::string(QUILLOW_SAMPLE_DATA) + "/"});
        ASSERT_TRUE(GameData::instance()->load());
        std::optional<engine::Data> text = engine::FileUtils::instance()->getFileData("lang.json", "rb");
        ASSERT_TRUE(text);
        ASSERT_TRUE(loadLocalizations(reinterpret_cast<const char*>(text->data()), text->size()));
        director()->setView(new RecordingView(&log, 1136, 640));
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        frame(0.0f);
        LevelResultLayer::playCue = [this](int32_t event, float) { cues.push_back(event); };
        LevelResultLayer::leave = [this](const ResultDestination& to) { roads.push_back(to); };
        LevelResultLayer::content = &content;
    }

    void TearDown() override {
        if (engine::ActionManager* actions = engine::engineActionManager())
            actions->removeAllActions();
        SceneGraphTest::TearDown();
        LevelResultLayer::clearHooks();
        world.reset();
        engine::ui::clearLayoutFileCache();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        resetGameData();
        resetLocalizations();
        engine::FileUtils::purgeFileUtils();
        unsetenv("XDG_DATA_HOME");
    }

    // A completed round of a match of `levels` levels with `rounds` rounds each, the round being
    // round `round` of level `levelIndex`.
    void makeRound(const std::vector<Seat>& seats, int32_t levels = 2, int32_t rounds = 2,
                   int32_t levelIndex = 0, int32_t round = 0) {
        if (world)
            world.reset();
        auto* info = new LevelInfo();
        info->setMode(GameMode::Multiplayer);
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_save = &save;
        world->m_level->levelNumber = 201;
        world->playState().assignState(PlayState::Done);
        world->setMatch(std::vector<int32_t>(static_cast<size_t>(levels), 201), rounds);
        for (int32_t played = 0; played < levelIndex * rounds + round; ++played)
            world->match().finishRound();
        int32_t avatarIds[4] = {-1, -1, -1, -1};
        const int32_t none[4] = {-1, -1, -1, -1};
        for (size_t i = 0; i < seats.size(); ++i)
            avatarIds[i] = static_cast<int32_t>(i);
        world->setupPlayers(avatarIds, none, none);
        world->m_roundRanking.clear();
        for (size_t i = 0; i < seats.size(); ++i) {
            Player& player = *world->m_activePlayers[i];
            const Seat& seat = seats[i];
            player.avatarName = seat.name;
            player.placementPoints = seat.placing;
            player.finished = seat.goal;
            player.finishBonus = seat.goal ? 5 : 0;
            player.clonesSaved = seat.clones;
            player.survived = seat.clones > 0;
            player.totalScore = seat.before + roundPoints(player);
            world->m_roundRanking.push_back(&player);
        }
        std::vector<Player*> byScore = world->m_activePlayers;
        std::stable_sort(byScore.begin(), byScore.end(), comparePlayersByScore);
        for (size_t p = 0; p < byScore.size(); ++p)
            byScore[p]->rank = static_cast<int32_t>(p);
    }

    LevelResultLayer* open() {
        LevelResultLayer* layer = LevelResultLayer::create(world.get(), true);
        EXPECT_NE(layer, nullptr);
        if (layer)
            scene->addChildWithZAndTag(layer, 3, 5);
        return layer;
    }

    void step(float dt = kMatchFrame) {
        clock.advanceMilliseconds(static_cast<int64_t>(dt * 1000.0f));
        frame(dt);
    }

    // Frames until the pages reach `page` or `seconds` have passed; the pages met on the way.
    std::vector<int32_t> runToPage(LevelResultLayer* layer, int32_t page, float seconds = 20.0f,
                                   float dt = kMatchFrame) {
        std::vector<int32_t> seen{layer->matchPages()->page()};
        for (float t = 0.0f; t < seconds && layer->matchPages()->page() != page; t += dt) {
            step(dt);
            if (layer->matchPages()->page() != seen.back())
                seen.push_back(layer->matchPages()->page());
        }
        return seen;
    }

    engine::Node* at(LevelResultLayer* layer, int32_t tag) { return layer->root()->findChildByTag(tag); }

    TempTree userFolder;
    engine::Scene* scene = nullptr;
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    FakeSave save;
    OnlineContent content;
    std::vector<int32_t> cues;
    std::vector<ResultDestination> roads;
};

const std::vector<Seat> kThreeWithoutBonus = {
    {"Ada", 10, false, 0, 4}, {"Bo", 6, false, 0, 9}, {"Cy", 3, false, 0, 0}};

} // namespace

// Which pages a round shows depends on who earned a bonus: the goal bonus page only when someone
// reached the goal, the clone bonus page only when someone kept clones.
TEST_F(MatchResultTest, TheBonusFlagsChooseThePages) {
    struct Case {
        const char* name;
        bool goal;
        int32_t clones;
        std::vector<int32_t> pages;
    };
    const Case cases[] = {
        {"no bonus", false, 0, {0, 4, 5, 6, 7}},
        {"clones only", false, 2, {0, 2, 4, 5, 6, 7}},
        {"goal only", true, 0, {0, 1, 4, 5, 6, 7}},
        {"goal and clones", true, 2, {0, 1, 2, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRound({{"Ada", 10, c.goal, c.clones, 0}, {"Bo", 6, false, 0, 3}, {"Cy", 3, false, 0, 1}});
        cues.clear();
        LevelResultLayer* layer = open();
        ASSERT_NE(layer->matchPages(), nullptr);
        EXPECT_EQ(runToPage(layer, 7), c.pages);
        EXPECT_EQ(std::count(cues.begin(), cues.end(), MatchResultPages::kRoundEndCue), 1);
        scene->removeChild(layer);
    }
}

// The round's results stay half a second per player, a quarter more with exactly two players.
TEST_F(MatchResultTest, TheRoundResultsStayHalfASecondAPlayer) {
    struct Case {
        size_t players;
        float seconds;
    };
    const std::vector<Seat> seats = {
        {"Ada", 10, false, 0, 0}, {"Bo", 6, false, 0, 0}, {"Cy", 3, false, 0, 0}, {"Di", 1, false, 0, 0}};
    for (const Case& c : {Case{2, 1.25f}, Case{3, 1.5f}, Case{4, 2.0f}}) {
        SCOPED_TRACE(c.players);
        makeRound(std::vector<Seat>(seats.begin(), seats.begin() + static_cast<std::ptrdiff_t>(c.players)));
        LevelResultLayer* layer = open();
        runToPage(layer, 4);
        EXPECT_GT(layer->openTime(), c.seconds);
        EXPECT_LE(layer->openTime(), c.seconds + 2.0f * kMatchFrame);
        scene->removeChild(layer);
    }
}

// A skip jumps from the round's pages to its totals, from the totals to the standings, and
// otherwise to the next page; the standings sorted anew are the end.
TEST_F(MatchResultTest, ASkipJumpsAhead) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 5},
                                                 {4, 5}, {5, 6}, {6, 7}, {7, 7}};
    makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, true, 1, 3}, {"Cy", 3, false, 0, 1}});
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from);
        LevelResultLayer* layer = open();
        MatchResultPages& pages = *layer->matchPages();
        pages.showResultPage(from);
        pages.skipResultPages();
        EXPECT_EQ(pages.page(), to);
        scene->removeChild(layer);
    }
    // The activate key and a tap skip while the pages run.
    LevelResultLayer* layer = open();
    layer->onButtonDown(0, LevelResultLayer::kKeyActivate);
    EXPECT_EQ(layer->matchPages()->page(), 3);
    layer->onTouchEnded(nullptr, nullptr);
    EXPECT_EQ(layer->matchPages()->page(), 5);
}

// The pages' headers; the standings name the rounds played, this one counted, and the match's
// rounds, and after the last round the final results.
TEST_F(MatchResultTest, HeadersNameTheRoundsPlayed) {
    struct Case {
        int32_t levels, rounds, levelIndex, round;
        int32_t number, count;
        const char* standings;
    };
    const Case cases[] = {
        {3, 2, 0, 0, 1, 6, "STANDINGS 1/6"},
        {3, 2, 1, 1, 4, 6, "STANDINGS 4/6"},
        {2, 1, 1, 0, 2, 2, "FINAL RESULTS"},
        {1, 3, 0, 2, 3, 3, "FINAL RESULTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standings);
        makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, false, 1, 3}}, c.levels, c.rounds, c.levelIndex,
                  c.round);
        EXPECT_EQ(world->multiplayerRoundNumber(), c.number);
        EXPECT_EQ(world->multiplayerRoundCount(), c.count);
        LevelResultLayer* layer = open();
        MatchResultPages& pages = *layer->matchPages();
        const std::pair<int32_t, const char*> headers[] = {{0, "ROUND RESULTS"},
                                                           {1, "GOAL BONUS"},
                                                           {2, "CLONE BONUS"},
                                                           {3, "ROUND RESULTS"},
                                                           {5, c.standings}};
        for (const auto& [page, header] : headers) {
            pages.showResultPage(page);
            EXPECT_EQ(matchText(at(layer, 3)), header) << "page " << page;
        }
        scene->removeChild(layer);
    }
}

// A translated standings text gets the two numbers for its whole-number conversions and nothing
// for any other conversion.
TEST(MatchResultTexts, OnlyWholeNumberConversionsTakeTheNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"STANDINGS %d/%d", "STANDINGS 2/6"}, {"%i of %i", "2 of 6"},  {"100%% %d", "100% 2"},
        {"%s %n %d %d %d", "%s %n 2 6 %d"},   {"ROUND %d", "ROUND 2"}, {"trailing %", "trailing %"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(formatWholeNumbers(text, {2, 6}), expected) << text;
}

// Rows of the goal bonus page: the points before the bonus, the bonus beside them ("" for none),
// then the bonus flowing into the points, by 2·(t − 1) every frame whatever the frame's length.
TEST_F(MatchResultTest, BonusesFlowIntoThePointsEveryFrame) {
    makeRound({{"Ada", 10, true, 0, 0}, {"Bo", 6, false, 0, 0}});
    LevelResultLayer* layer = open();
    MatchResultPages& pages = *layer->matchPages();
    pages.showResultPage(1);
    EXPECT_EQ(matchText(at(layer, 8)), "10");
    EXPECT_EQ(matchText(at(layer, 12)), "+5");
    EXPECT_EQ(matchText(at(layer, 13)), "") << "no bonus shows nothing";
    scene->removeChild(layer);

    // At 60 frames a second the 5 points have flowed by about 1.3 s of the page, at 30 a second
    // only by about 1.4 s: each frame takes away 2·(t − 1) whatever its length.
    auto flowedBy = [&](float dt) {
        makeRound({{"Ada", 10, true, 0, 0}, {"Bo", 6, false, 0, 0}});
        LevelResultLayer* screen = open();
        MatchResultPages& flow = *screen->matchPages();
        flow.showResultPage(1);
        const Player* ada = world->m_activePlayers[0];
        while (flow.pointsToGo(ada) > 0.0f && flow.pageTime() < 3.0f) {
            step(dt);
            if (flow.pointsToGo(ada) > 0.0f) {
                EXPECT_EQ(matchText(at(screen, 8)),
                          std::to_string(static_cast<int32_t>(15.0f - flow.pointsToGo(ada))));
            }
        }
        EXPECT_EQ(matchText(at(screen, 8)), "15");
        EXPECT_EQ(matchText(at(screen, 12)), "");
        const float when = flow.pageTime();
        scene->removeChild(screen);
        return when;
    };
    const float at60 = flowedBy(1.0f / 60.0f);
    const float at30 = flowedBy(1.0f / 30.0f);
    EXPECT_LT(at60, 1.35f);
    EXPECT_GT(at30, 1.35f);
}

// After the last round the rows move to their new places, the match's winner is named in the
// winner's colour and the end-of-match button takes the focus; before it, the next-round button
// does, and the pad stays locked for half a second.
TEST_F(MatchResultTest, TheLastRoundEndsWithTheWinnerAndTheEndOfMatchButton) {
    struct Case {
        bool last;
        int32_t shownButton;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.last);
        // Bo led before the round; Ada's round takes her past him.
        makeRound({{"Ada", 10, true, 2, 4}, {"Bo", 6, false, 0, 9}, {"Cy", 3, false, 0, 0}}, 2, 1,
                  c.last ? 1 : 0, 0);
        cues.clear();
        LevelResultLayer* layer = open();
        const float nameY = at(layer, 4)->getPosition().y;
        const float secondY = at(layer, 5)->getPosition().y;
        runToPage(layer, 7);
        engine::Node* group = at(layer, 66);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isVisible() != c.last) << "before the last round the buttons show at once";
        if (!c.last) {
            EXPECT_TRUE(layer->locked) << "for half a second";
        }
        EXPECT_EQ(matchText(at(layer, 4)), "1. Bo") << "the order before the round";
        for (int i = 0; i < 80; ++i)
            step();
        EXPECT_TRUE(group->isVisible());
        EXPECT_EQ(group->findChildByTag(c.shownButton)->isVisible(), true);
        EXPECT_EQ(group->findChildByTag(1 - c.shownButton)->isVisible(), false);
        EXPECT_EQ(layer->focusedItem(), group->findChildByTag(c.shownButton));
        // Row 0 (Bo) moved to the second place, row 1 (Ada) to the first.
        EXPECT_FLOAT_EQ(at(layer, 4)->getPosition().y, secondY);
        EXPECT_FLOAT_EQ(at(layer, 5)->getPosition().y, nameY);
        EXPECT_EQ(matchText(at(layer, 4)), "2. Bo");
        EXPECT_EQ(matchText(at(layer, 5)), "1. Ada");
        EXPECT_EQ(matchText(at(layer, 0)), "Ada") << "the round's winner, then the match's";
        if (c.last) {
            EXPECT_EQ(matchOpacity(at(layer, 0)), 255);
            EXPECT_EQ(std::count(cues.begin(), cues.end(), MatchResultPages::kWinnerCue), 1);
            EXPECT_TRUE(layer->locked) << "for a second after the winner shows";
        }
        for (int i = 0; i < 90; ++i)
            step();
        EXPECT_FALSE(layer->locked) << "the pad is free again";
        scene->removeChild(layer);
    }
}

// When the standings keep their order the rows stay and the winner shows at once.
TEST_F(MatchResultTest, UnchangedStandingsShowTheWinnerAtOnce) {
    makeRound(kThreeWithoutBonus, 1, 1);
    LevelResultLayer* layer = open();
    const float y = at(layer, 4)->getPosition().y;
    runToPage(layer, 7);
    step();
    step();
    EXPECT_FLOAT_EQ(at(layer, 4)->getPosition().y, y);
    EXPECT_EQ(matchText(at(layer, 0)), "Bo");
    EXPECT_GT(matchOpacity(at(layer, 0)), 0);
    EXPECT_TRUE(at(layer, 66)->isVisible());
}

// The first page follows the world: the round's results after a completed round, its totals when
// the round was replayed with the fast-forward on, the standings alone outside the completed round.
TEST_F(MatchResultTest, TheFirstPageFollowsTheWorld) {
    struct Case {
        const char* what;
        PlayState state;
        bool replay;
        bool fastForwardUsed;
        int32_t page;
    };
    const Case cases[] = {
        {"a completed round", PlayState::Done, false, false, MatchResultPages::RoundResults},
        {"its replay", PlayState::Done, true, false, MatchResultPages::RoundResults},
        {"its replay watched fast", PlayState::Done, true, true, MatchResultPages::RoundTotals},
        {"the fast-forward without a replay", PlayState::Done, false, true, MatchResultPages::RoundResults},
        {"a replay watched fast, stopped before the end", PlayState::Playing, true, true,
         MatchResultPages::StandingsOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, false, 0, 3}}, 2, 2);
        world->playState().assignState(c.state);
        world->replay().setPlaying(c.replay);
        if (c.fastForwardUsed) {
            // Watched fast, then the fast-forward stopped.
            world->replay().setFastForward(true);
            world->replay().endFastForward();
        }
        cues.clear();
        LevelResultLayer* layer = open();
        ASSERT_NE(layer->matchPages(), nullptr);
        EXPECT_EQ(layer->matchPages()->page(), c.page);
        EXPECT_EQ(std::count(cues.begin(), cues.end(), MatchResultPages::kRoundEndCue),
                  c.state == PlayState::Done ? 1 : 0);
        scene->removeChild(layer);
    }
    // The totals of a fast replay show every row at once, with the round's points, and the pages
    // go on to the standings.
    makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, false, 0, 3}}, 2, 2);
    world->replay().setPlaying(true);
    world->replay().setFastForward(true);
    world->replay().endFastForward();
    LevelResultLayer* layer = open();
    EXPECT_EQ(matchText(at(layer, 3)), localizedText("MP_RESULTS"));
    EXPECT_EQ(matchText(at(layer, 4)), "1. Ada");
    EXPECT_EQ(matchText(at(layer, 8)), "17");
    EXPECT_EQ(matchText(at(layer, 9)), "6");
    EXPECT_EQ(matchOpacity(at(layer, 4)), 255);
    EXPECT_EQ(matchOpacity(at(layer, 9)), 255);
    EXPECT_EQ(runToPage(layer, 7), (std::vector<int32_t>{3, 4, 5, 6, 7}));
}

// A screen opened outside the completed round shows the standings alone, in score order.
TEST_F(MatchResultTest, WithoutACompletedRoundOnlyTheStandingsShow) {
    makeRound(kThreeWithoutBonus, 2, 2);
    world->playState().assignState(PlayState::Playing);
    LevelResultLayer* layer = open();
    EXPECT_EQ(layer->matchPages()->page(), 8);
    EXPECT_EQ(matchText(at(layer, 3)), "STANDINGS 1/4");
    EXPECT_EQ(matchText(at(layer, 4)), "1. Bo");
    EXPECT_EQ(matchText(at(layer, 8)), "15");
    EXPECT_FALSE(at(layer, 7)->isVisible()) << "a fourth row only for a fourth player";
    EXPECT_TRUE(at(layer, 66)->isVisible());
}

// Leaving the match asks first; while the question is open the pages stand still, and cancelling
// gives back the root and the pad with the pages where they were.
TEST_F(MatchResultTest, CancellingTheEndOfMatchQuestionRestoresTheScreen) {
    makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, false, 1, 3}}, 2, 2);
    LevelResultLayer* layer = open();
    for (int i = 0; i < 100; ++i)
        step();
    MatchResultPages& pages = *layer->matchPages();
    ASSERT_EQ(pages.page(), 1);
    EXPECT_FALSE(layer->locked);
    const float pageTime = pages.pageTime();
    const float toGo = pages.pointsToGo(world->m_activePlayers[0]);

    layer->levelSelectionPressed(nullptr);
    ASSERT_NE(layer->findChildByTag(1244), nullptr);
    EXPECT_FALSE(layer->root()->isVisible());
    EXPECT_TRUE(layer->locked);
    for (int i = 0; i < 30; ++i)
        step();
    EXPECT_EQ(pages.page(), 1);
    EXPECT_FLOAT_EQ(pages.pageTime(), pageTime);
    EXPECT_FLOAT_EQ(pages.pointsToGo(world->m_activePlayers[0]), toGo);

    layer->onEndMatchConfirmed(nullptr, 0);
    layer->removeChildByTagWithCleanup(1244, true);
    EXPECT_TRUE(layer->root()->isVisible());
    EXPECT_FALSE(layer->locked);
    step();
    EXPECT_FALSE(layer->locked);
    EXPECT_GT(pages.pageTime(), pageTime) << "the pages go on";
    EXPECT_TRUE(roads.empty());

    // Ending it leaves for the multiplayer level selection with the match's playlist.
    layer->levelSelectionPressed(nullptr);
    engine::Node* exit = engine::Node::create();
    exit->setTag(2);
    layer->onEndMatchConfirmed(exit, 0);
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::MultiplayerLevelSelect);
    EXPECT_EQ(roads[0].setup.playerCount, 2) << "the rounds per level";
    EXPECT_EQ(roads[0].setup.values, (std::vector<int32_t>{201, 201}));
    EXPECT_EQ(roads[0].setup.avatarIds[1], 1);
}

// After the match's last round the standings are final: "Levels" leads to the multiplayer level
// selection without asking whether to end a match that is over.
TEST_F(MatchResultTest, LeavingAMatchThatIsOverAsksNothing) {
    makeRound({{"Ada", 10, true, 2, 0}, {"Bo", 6, false, 1, 3}}, 2, 2, 1, 1);
    LevelResultLayer* layer = open();
    layer->levelSelectionPressed(nullptr);
    EXPECT_EQ(layer->findChildByTag(1244), nullptr) << "no question";
    ASSERT_EQ(roads.size(), 1u);
    EXPECT_EQ(roads[0].kind, SceneKind::MultiplayerLevelSelect);
    EXPECT_EQ(roads[0].setup.values, (std::vector<int32_t>{201, 201}));
}
