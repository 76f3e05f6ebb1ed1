// Scripted headless runs of levels built in code: the state sequences of an attempt, restarts and
// checkpoint progress, the checkpoint skip, the markers every level gets, and the end of a level
// with its missions and achievements.
#include "FlowFakes.h"

#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/logic/EventWorld.h"
#include "game/objects/components/ObjectComponents.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/social/AchievementKey.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A minimal avatar, which the fixture's avatar maker hands to the world and addClones() adds in
// numbers.
class TestAvatar : public tools::StandInBody {
public:
    TestAvatar() : StandInBody(q::ObjectType::Avatar, 0.5f) {}
};

// A power-up of the given kind; it never gets a body in these runs.
class TestItem : public q::GameObject {
public:
    // The kind is what the item missions and achievements look at, so a bare number is enough to
    // stand for a given power-up.
    explicit TestItem(int32_t kind) : m_kind(kind) {}
    int32_t typeId() const override { return q::ObjectType::Item; }
    int32_t kind() const override { return m_kind; }
    int32_t m_kind;
};

// What the world hands the render layer of its fades, in order.
class FadeRecordingRenderer : public NullWorldRenderer {
public:
    struct Call {
        char what; // 'f' fade level, 'e' enter the death effect, 's' death strength, 'l' leave it
        float value;
    };
    // Levels from 0 to 255 fit a float exactly, so they can share one list with the strengths. The
    // single list keeps the order between the different calls, which the fade tests depend on.
    void setFadeAlpha(int32_t level) override { calls.push_back({'f', static_cast<float>(level)}); }
    void enterDeathEffect() override { calls.push_back({'e', 0.0f}); }
    void setDeathStrength(float strength) override { calls.push_back({'s', strength}); }
    void leaveDeathEffect() override { calls.push_back({'l', 0.0f}); }
    std::vector<Call> calls;
};

constexpr int32_t levelNumber = 40;
// A sixtieth of a second rounded to whole nanoseconds; 60 frames run only 20 ns over a second.
constexpr uint64_t frameNs = 16666667;

class WorldFlowTest : public ::testing::Test {
public:
    // Public: the cases of a table set the fixture up through it.
    void SetUp() override {
        // The clock starts far from zero because tests set the attempt's start to World::nowMs()
        // minus up to 60000, and an unsigned time would wrap below zero.
        clock.now = 1000000000000ull;
        platform::setClock(&clock);
        // The clock, the avatar maker and the run counters belong to the program and not to a
        // world. They are set here before the first world is built and reach every world a test
        // makes later.
        World::setAvatarMaker([](World&, Player&) { return new TestAvatar(); });
        World::resetRunCounters();
        makeWorld(0, {10.0f, 60.0f, 120.0f, 180.0f, 240.0f});
    }

    void TearDown() override {
        // The world is destroyed while the clock and the maker are still in place. Only then are
        // the global pointers cleared, before the fixture's members behind them disappear.
        world.reset();
        World::setAvatarMaker(nullptr);
        platform::setClock(nullptr);
    }

    // Replaces the world by one of the given mode with its checkpoints in place and the state log
    // empty; the caller still has to reset it. The fakes are not cleared: the save, the
    // achievements, the HUD and the open screens carry over, so a table that builds a world per
    // case empties what it checks.
    void makeWorld(int32_t mode, const std::vector<float>& checkpoints) {
        // This empties the pointer and so destroys the old world before the new one is built.
        // World's own reset(), called with an arrow elsewhere, begins an attempt.
        world.reset();
        auto* info = new LevelInfo();
        info->setMode(gameModeFrom(mode));
        world = std::make_unique<World>(nullptr, &renderer, info);
        // Nothing in these tests advances this clock. The one that frame() moves is the
        // platform's.
        world->setStepClock(&stillClock);
        world->m_hud = &hud;
        world->m_screens = &screens;
        world->m_save = &save;
        world->m_achievements = &achievements;
        world->m_level->levelNumber = levelNumber;
        for (float x : checkpoints) {
            tools::addCheckpoint(*world, x);
        }
        // Run once after the whole list has been added, since a checkpoint's index is its place
        // among the others.
        world->arrangeCheckpoints();
        states.clear();
    }

    // Enters a state as one of the world's callers would, and notes it.
    void enter(PlayState state) {
        world->setState(state);
        note();
    }

    // Logs changes only, however many frames a state lasts. It looks after a call or a frame has
    // finished, so a state entered and left within one frame does not show up in the list.
    void note() {
        if (states.empty() || states.back() != world->playState().state()) {
            states.push_back(world->playState().state());
        }
    }

    // One frame of 1/60 s of the clock and of the world.
    void frame() {
        // Clock and world move together, the clock first: fades and ramps are timed by the clock,
        // while play advances by the seconds passed to update().
        clock.advanceNanoseconds(frameNs);
        world->update(1.0f / 60.0f);
        note();
    }

    // Frames until the condition holds; false when it never did.
    bool runUntil(const std::function<bool()>& done, int32_t maxFrames = 2000) {
        // The condition is tested before each frame and once more after the last. One that already
        // holds costs no frame, and a condition with side effects can sample values or set input
        // frame by frame. The default of 2000 frames is about 33 s.
        for (int32_t i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            frame();
        }
        return done();
    }

    bool runUntilState(PlayState state, int32_t maxFrames = 2000) {
        return runUntil([&] { return world->playState().state() == state; }, maxFrames);
    }

    // Ask again after a respawn: the world makes new avatars and an older pointer no longer
    // applies. A slot without a player throws from at(), while a player without avatars gives
    // null.
    q::GameObject* avatarOf(size_t player) {
        auto& avatars = world->m_activePlayers.at(player)->avatars;
        return avatars.empty() ? nullptr : avatars.front();
    }

    TestItem* addItem(int32_t kind) {
        auto* item = new TestItem(kind);
        world->addObject(item, true, false);
        return item;
    }

    // Clones: n more avatars of the first player.
    void addClones(int n) {
        // The clone joins both the player's list and the world. No clone is reported through
        // recordCloneMade(), so the cases about clones made do that themselves.
        for (int i = 0; i < n; ++i) {
            auto* avatar = new TestAvatar();
            world->m_activePlayers[0]->avatars.push_back(avatar);
            world->addObject(avatar, false, false);
        }
    }

    platform::FakeClock clock;
    platform::FakeClock stillClock;
    FadeRecordingRenderer renderer;
    FakeHud hud;
    FakeScreens screens;
    FakeSave save;
    FakeAchievements achievements;
    std::unique_ptr<World> world;
    std::vector<PlayState> states;
};

TEST_F(WorldFlowTest, NewLevelGoesFromTheStartScreenThroughTheIntroAndCountdownToPlay) {
    world->reset(ResetNewAttempt | ResetLevelEntry);
    enter(PlayState::StartScreen);
    EXPECT_EQ(hud.calls.back(), "start screen");
    enter(PlayState::Intro); // the start screen closes
    ASSERT_TRUE(runUntilState(PlayState::Ready, 400));
    // The screen wall is placed in metres and the camera point in points, 64 to the metre.
    EXPECT_NEAR(world->m_cameraPointX, world->m_screenWall->position().x * 64.0f, 1.0f)
        << "the intro pan ends on the camera's start";
    // The countdown is set once Ready is reached, and play begins when it has run out. The HUD is
    // given each whole number once, down to 0.
    world->playState().setCountdown(3.0f);
    ASSERT_TRUE(runUntilState(PlayState::Playing, 400));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::StartScreen, PlayState::Intro, PlayState::Ready,
                                              PlayState::Playing}));
    EXPECT_EQ(hud.countdown, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_TRUE(screens.briefs.empty()) << "the level offers no brief";
    const int32_t tick = world->m_tick;
    frame();
    EXPECT_EQ(world->m_tick, tick + 1) << "play steps";
}

TEST_F(WorldFlowTest, IntroOpensAnOfferedMissionBriefOnceAndPausesForIt) {
    world->levelInfo()->setBriefFlag(true);
    world->reset(ResetNewAttempt);
    enter(PlayState::Intro);
    ASSERT_TRUE(runUntilState(PlayState::Ready, 400));
    EXPECT_EQ(screens.briefs, (std::vector<bool>{true}));
    EXPECT_TRUE(world->playState().paused());
    // Forces the state away from Ready without playing through a level, so that Intro can be
    // entered a second time with the brief still up. The list of opened briefs must not grow.
    world->playState().assignState(PlayState::None);
    enter(PlayState::Intro); // a second intro while the brief is still open
    ASSERT_TRUE(runUntilState(PlayState::Ready, 400));
    EXPECT_EQ(screens.briefs.size(), 1u);
}

TEST_F(WorldFlowTest, DeathFadesAndRespawnsAtTheCheckpoint) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    ASSERT_TRUE(world->killPlayer(0));
    EXPECT_FALSE(world->killPlayer(3)) << "no player in slot 3";
    // Fade levels run from 0 for black to 255 for clear, so the search for the darkest starts at
    // the clear end. The condition below doubles as the sampler: runUntil() calls it before each
    // frame.
    int32_t darkest = 255;
    float greyest = 0.0f;
    ASSERT_TRUE(runUntil([&] {
        darkest = std::min(darkest, world->fadeLevel());
        greyest = std::max(greyest, world->greyOut());
        return world->playState().state() == PlayState::Ready;
    }));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Playing, PlayState::Dying, PlayState::RestartFade,
                                              PlayState::Ready}));
    EXPECT_EQ(darkest, 0) << "the death fade reaches black";
    EXPECT_FLOAT_EQ(greyest, 1.0f);
    EXPECT_EQ(world->fadeLevel(), 255) << "the restart fade ends clear";
    EXPECT_EQ(save.tries[levelNumber], 1) << "the respawn counts a try";
    ASSERT_NE(avatarOf(0), nullptr) << "a new avatar";
    EXPECT_FLOAT_EQ(avatarOf(0)->position().x, 10.0f);
}

// The render layer sees the death's grey-out rise to grey only, with the death shading entered
// before its first strength, and the fade fall to black; the restart leaves the grey shading and
// fades in from black to clear, never brighter on a later frame.
TEST_F(WorldFlowTest, TheDeathAndRestartFadesReachTheRenderLayer) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    // Drops what the reset and the start of play sent, so the list begins with the death.
    renderer.calls.clear();
    ASSERT_TRUE(world->killPlayer(0));
    ASSERT_TRUE(runUntilState(PlayState::RestartFade));
    const auto& calls = renderer.calls;
    // The first strength splits the list: the call that enters the effect must lie before it. A
    // strength sent earlier would reach a render layer that is not in its death shading yet.
    const auto firstStrength =
        std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.what == 's'; });
    ASSERT_NE(firstStrength, calls.end()) << "the grey-out reaches the render layer";
    ASSERT_TRUE(std::any_of(calls.begin(), firstStrength, [](auto& c) { return c.what == 'e'; }))
        << "the death shading is entered before its strength is set";
    float greyest = 0.0f;
    float darkest = 255.0f;
    // Stops at the call that leaves the effect, so only the death's part of the list is measured
    // and the restart's own fade calls stay out.
    for (auto it = calls.begin(); it != calls.end() && it->what != 'l'; ++it) {
        if (it->what == 's') {
            EXPECT_GE(it->value, greyest) << "the grey-out only rises";
            greyest = it->value;
        } else if (it->what == 'f') {
            darkest = std::min(darkest, it->value);
        }
    }
    EXPECT_FLOAT_EQ(greyest, 1.0f);
    EXPECT_EQ(darkest, 0.0f) << "the death fades to black";
    const auto left = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.what == 'l'; });
    ASSERT_NE(left, calls.end()) << "the restart leaves the grey shading";
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().what, 'f');
    EXPECT_EQ(calls.back().value, 0.0f) << "the restart begins black";

    // The reference and iterators above point into this list, so they are used up before it is
    // cleared. From here it holds just the fade-in.
    renderer.calls.clear();
    ASSERT_TRUE(runUntilState(PlayState::Ready));
    float last = 0.0f;
    int32_t fades = 0;
    for (const auto& call : renderer.calls) {
        if (call.what != 'f')
            continue;
        ++fades;
        EXPECT_GE(call.value, last) << "the restart only fades in";
        last = call.value;
    }
    // More than two levels rule out a jump from black straight to clear.
    EXPECT_GT(fades, 2) << "the fade-in takes frames";
    EXPECT_EQ(last, 255.0f);
}

// The next level after a finished one: the next of its time of day, the first of the next time of
// day that holds levels after the last (an empty dusk is passed over), none after the night's last,
// and none for a community level, whatever pack id the world still holds.
TEST_F(WorldFlowTest, TheNextStoryLevelFollowsTheGroupsAndEndsAfterTheLast) {
    std::string list = R"(<levels><sp_levels><pack id="0">
      <dawn><level id="1"/><level id="2"/></dawn><day><level id="3"/></day><dusk></dusk>
      <night><level id="9"/><level id="10"/></night>
    </pack></sp_levels></levels>)";
    // The level list is global, so it is emptied before parsing and again at the end, while the
    // text is still alive. Times of day count from dawn 0 to night 3: the row that starts from day
    // skips the empty dusk, 2, and lands on level 9 at time 3.
    resetGameData();
    levelsDocument.parse<0>(list.data());
    struct Case {
        int32_t timeOfDay, index;
        bool community;
        bool found;
        int32_t level, nextIndex, nextTimeOfDay;
    } cases[] = {
        {0, 0, false, true, 2, 1, 0},  {0, 1, false, true, 3, 0, 1},  {1, 0, false, true, 9, 0, 3},
        {3, 0, false, true, 10, 1, 3}, {3, 1, false, false, 0, 0, 0}, {0, 0, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        world->levelInfo()->setTimeOfDay(timeOfDayFrom(c.timeOfDay));
        world->levelInfo()->setLevelIndex(c.index);
        world->levelInfo()->setUserLevel(c.community);
        int32_t level = 0, index = 0;
        TimeOfDay timeOfDay = TimeOfDay::Dawn;
        const bool found = world->findNextStoryLevel(level, index, timeOfDay);
        EXPECT_EQ(found, c.found) << c.timeOfDay << "/" << c.index;
        // The outputs mean something only when a level was found; the zeros in the rows that
        // expect none are fillers and are not compared.
        if (found && c.found) {
            EXPECT_EQ(level, c.level) << c.timeOfDay << "/" << c.index;
            EXPECT_EQ(index, c.nextIndex) << c.timeOfDay << "/" << c.index;
            EXPECT_EQ(numberOf(timeOfDay), c.nextTimeOfDay) << c.timeOfDay << "/" << c.index;
        }
    }
    world->levelInfo()->setUserLevel(false);
    resetGameData();
}

// A pause asked for while the window was away: in play, in the ready state and in the replay.
// Play opens the pause menu (a pause without it left the picture standing with no key to leave it);
// the replay stops without the menu; an open result screen takes no pause.
TEST_F(WorldFlowTest, APauseAskedForWhileTheWindowWasAwayOpensThePauseMenu) {
    struct Case {
        const char* what;
        PlayState state;
        bool replay;
        bool result;
        bool paused;
        bool menu;
    } cases[] = {
        {"play", PlayState::Playing, false, false, true, true},
        {"the ready state", PlayState::Ready, false, false, true, true},
        {"a replay", PlayState::Playing, true, false, true, false},
        {"under the result screen", PlayState::Playing, false, true, false, false},
    };
    for (const Case& c : cases) {
        world->reset(ResetNewAttempt);
        enter(c.state);
        world->playState().assignPaused(false);
        world->replay().setPlaying(c.replay);
        // The fake's open screens outlast a reset, so a menu opened by the row before would spoil
        // the check in this one.
        screens.tags.clear();
        if (c.result) {
            screens.tags.insert(TagResultLayer);
        }
        // A request only raises a flag, and the next frame deals with it. The flag must be gone
        // afterwards even in the row where the result screen prevents the pause; otherwise the
        // pause would come later, when that screen closes.
        world->playState().requestPause();
        frame();
        EXPECT_FALSE(world->playState().pauseRequested()) << c.what;
        EXPECT_EQ(world->playState().paused(), c.paused) << c.what;
        EXPECT_EQ(screens.hasChild(TagPauseMenu), c.menu) << c.what;
        world->replay().setPlaying(false);
        world->playState().assignPaused(false);
    }
}

// Every way a match begins sets its levels and rounds and starts from the first round of its first
// level, whatever the match before it had reached.
TEST_F(WorldFlowTest, AMatchStartsFromItsFirstRound) {
    struct Case {
        const char* what;
        std::vector<int32_t> levels;
        int32_t rounds;
        int32_t expectedRounds;
    } cases[] = {
        {"a level from the command line or the featured level", {201}, 1, 1},
        {"the level selection's playlist", {201, 202, 203}, 3, 3},
        {"the level selection with its stepper at nought", {201}, 0, 1},
        {"the community's chosen levels, one round each", {-1337}, 4, 4},
        {"a community level downloaded into the lobby", {-1338}, 2, 2},
        {"the editor's test play", {-1}, 1, 1},
    };
    for (const Case& c : cases) {
        // The match before stands in its second level's third round.
        world->setMatch({7, 8, 9}, 5);
        // Seven finished rounds are the five of level 7 and two of level 8, so level index, rounds
        // played and round index are all above zero before the new match is set.
        for (int32_t round = 0; round < 5 + 2; ++round)
            world->match().finishRound();
        world->setMatch(c.levels, c.rounds);
        EXPECT_EQ(world->match().levels(), c.levels) << c.what;
        EXPECT_EQ(world->match().roundsPerLevel(), c.expectedRounds) << c.what;
        EXPECT_EQ(world->match().roundsPlayed(), 0) << c.what;
        EXPECT_EQ(world->match().levelIndex(), 0) << c.what;
        EXPECT_EQ(world->roundIndex(), 0) << c.what;
    }
}

// A match plays each level's rounds, then moves on to its next level and after the last to the
// first again; going back to the first round happens only once play has left the first level.
TEST(MultiplayerMatchTest, WalksItsRoundsLevelByLevel) {
    // The round index counts over the whole match: level index times rounds per level plus rounds
    // played. Two finished rounds of {7, 8} with two each give level 8, 0 played and index 1 * 2 +
    // 0 = 2; after four it wraps to 0. An empty match stays at level 0 and never reports moving
    // on.
    const struct Case {
        const char* what;
        std::vector<int32_t> levels;
        int32_t rounds;
        int32_t finished; // rounds played from the start
        bool movedOn;     // the last round played moved the match on to another level
        int32_t level, roundsPlayed, roundIndex;
        bool rewinds;
    } cases[] = {
        {"within a level", {7, 8}, 2, 1, false, 7, 1, 1, false},
        {"on to the next level", {7, 8}, 2, 2, true, 8, 0, 2, true},
        {"after the last level, the first", {7, 8}, 2, 4, true, 7, 0, 0, false},
        {"one round per level", {7, 8, 9}, 1, 2, true, 9, 0, 2, true},
        {"no levels", {}, 3, 3, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        MultiplayerMatch match;
        match.set(c.levels, c.rounds);
        bool movedOn = false;
        for (int32_t round = 0; round < c.finished; ++round)
            movedOn = match.finishRound();
        EXPECT_EQ(movedOn, c.movedOn) << c.what;
        EXPECT_EQ(match.level(), c.level) << c.what;
        EXPECT_EQ(match.roundsPlayed(), c.roundsPlayed) << c.what;
        EXPECT_EQ(match.roundIndex(), c.roundIndex) << c.what;
        EXPECT_EQ(match.roundCount(), static_cast<int32_t>(c.levels.size()) * c.rounds) << c.what;
        // rewind() changes the match, so it comes after the other checks. It reports false while
        // play is still in the first level, where the rounds already played may remain, and the
        // round index is therefore compared only when it reports true.
        EXPECT_EQ(match.rewind(), c.rewinds) << c.what;
        EXPECT_EQ(match.levelIndex(), 0) << c.what;
        if (c.rewinds)
            EXPECT_EQ(match.roundIndex(), 0) << c.what;
    }
}

TEST_F(WorldFlowTest, DeathOffersTheSkipWhenItApplies) {
    save.skipSetting = true;
    // Ten tries and an attempt at least 60000 ms old are the least that brings the offer after a
    // death, and both are met exactly here. The start time is set by hand after the reset.
    save.tries[levelNumber] = 10;
    world->reset(ResetRespawn | ResetNoRetryCount);
    world->m_attemptStartMs = World::nowMs() - 60000;
    enter(PlayState::Playing);
    world->killPlayer(0);
    ASSERT_TRUE(runUntilState(PlayState::SkipOffer));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Playing, PlayState::Dying, PlayState::SkipOffer}));
    EXPECT_TRUE(screens.hasChild(TagSkipCheckpointPopup));
    EXPECT_EQ(world->fadeLevel(), 255);
    // The tick count is the proof that the world stands still: the frame is run, yet no step of
    // play may follow from it.
    const int32_t tick = world->m_tick;
    frame();
    EXPECT_EQ(world->m_tick, tick) << "nothing runs while the offer is open";
    enter(PlayState::RestartFade); // either answer
    EXPECT_FALSE(screens.hasChild(TagSkipCheckpointPopup)) << "the popup goes when the fade begins";
}

TEST_F(WorldFlowTest, SinglePlayerCompletionEndsAfterTheEndFade) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    // Half a second of play first, so that the finishing tick is a real time above zero and can be
    // told from an unset one.
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    world->markAvatarHome(avatarOf(0));
    frame();
    ASSERT_EQ(world->playState().state(), PlayState::Done);
    const int32_t finished = world->finishingTick();
    EXPECT_GT(finished, 0);
    // The test takes the HUD's part here: it requests the fade, and the world finds its own way
    // from there to Finished.
    enter(PlayState::EndFade); // the HUD starts the end fade
    ASSERT_TRUE(runUntilState(PlayState::Finished, 400));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Playing, PlayState::Done, PlayState::EndFade,
                                              PlayState::Finished}));
    EXPECT_EQ(world->fadeLevel(), 255);
    EXPECT_FALSE(screens.hasChild(TagResultLayer)) << "single player shows the result through the states";
    EXPECT_EQ(std::count(hud.calls.begin(), hud.calls.end(), "hide play controls"), 1);
    EXPECT_EQ(save.completed.count(levelNumber), 1u);
    EXPECT_TRUE(save.completedBySkip.empty());
    // Best times are kept in ticks, the same unit as the finishing tick, and one avatar that got
    // home is one clone saved.
    EXPECT_EQ(save.bestTimes[levelNumber], finished);
    EXPECT_EQ(save.clonesSaved[levelNumber], 1);
    // The default missions: fewer than 3 restarts, fewer than 2, none at all.
    EXPECT_EQ(save.missions[levelNumber], 0b111);
}

TEST_F(WorldFlowTest, TheLevelLogicHoldsTheLevelEndUntilItResumesTheChecks) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    q::SignalSystem::EventGameLogic suspend;
    // Mode 10 suspends the check for the level's end and mode 11 resumes it. Arrival is remembered
    // while the check is suspended, so the first frame after resuming finishes the level without
    // the avatar having to arrive again.
    suspend.mode = 10;
    q::SignalSystem::EventGameLogic resume;
    resume.mode = 11;
    // The level's own events, the world's objects.
    suspend.setWorld(world.get());
    resume.setWorld(world.get());
    suspend.receive();
    world->markAvatarHome(avatarOf(0));
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(world->playState().state(), PlayState::Playing) << "everyone arrived, but the checks wait";
    resume.receive();
    frame();
    EXPECT_EQ(world->playState().state(), PlayState::Done);

    // Suspended once more, so the reset has something to undo. Without that an attempt could begin
    // in a level that cannot be finished.
    suspend.receive();
    world->reset(ResetNewAttempt);
    EXPECT_FALSE(world->logicSwitches().levelEndSuspended()) << "every reset resumes the checks";
}

TEST_F(WorldFlowTest, MultiplayerRoundScoresAndStartsTheNextRound) {
    makeWorld(1, {10.0f, 60.0f, 120.0f});
    world->setupPlayersInOrder(2);
    world->setMatch({levelNumber}, 3);
    world->reset(ResetNewAttempt);
    world->playState().endCountdown(); // the start screen's countdown has run
    enter(PlayState::Playing);
    world->killPlayer(1);
    ASSERT_TRUE(runUntilState(PlayState::Done, 100));
    // Play goes on for more than 30 ticks after the elimination before the one player left is
    // declared the winner.
    EXPECT_GT(world->m_tick, world->m_activePlayers[1]->eliminationTick + 30)
        << "the last player standing wins after 30 ticks";
    EXPECT_TRUE(screens.hasChild(TagResultLayer));
    const Player& winner = *world->m_activePlayers[0];
    const Player& loser = *world->m_activePlayers[1];
    // A round's score is the clones saved plus the points for the place: 1 + 10 for the winner and
    // 0 + 6 for the second, who brought nobody home.
    EXPECT_EQ(winner.totalScore, 1 + 10); // one clone saved, first place
    EXPECT_EQ(loser.totalScore, 6);
    EXPECT_EQ(winner.rank, 0);
    EXPECT_EQ(loser.rank, 1);
    EXPECT_TRUE(save.completed.empty()) << "rounds are not level records";

    world->chooseNextRound(ResetNextRound | ResetNewAttempt); // the result screen's next round
    // Starting and ending fast forward leaves a trace that it was used, so the last check can show
    // that the new attempt clears it.
    world->replay().setFastForward(true);
    world->replay().endFastForward();
    enter(PlayState::EndFade);
    ASSERT_TRUE(runUntilState(PlayState::Ready, 200));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Playing, PlayState::Done, PlayState::EndFade,
                                              PlayState::RoundFade, PlayState::Ready}));
    EXPECT_EQ(world->match().roundsPlayed(), 1);
    EXPECT_EQ(save.multiplayerRounds, 1);
    EXPECT_TRUE(screens.roundLevels.empty()) << "the same level until its rounds are played";
    // The references to the two players are still good in the next round: a round gives them new
    // avatars but keeps the players, with their scores.
    EXPECT_EQ(winner.totalScore, 11) << "the scores carry over";
    EXPECT_FALSE(loser.avatars.empty()) << "everyone plays the next round";
    EXPECT_FALSE(screens.hasChild(TagResultLayer)) << "the round's result screen goes with its round";
    EXPECT_FALSE(world->replay().fastForwardUsed()) << "a new attempt has not been watched fast";
}

TEST_F(WorldFlowTest, MultiplayerPlacementPoints) {
    makeWorld(1, {10.0f, 60.0f, 120.0f});
    world->setupPlayersInOrder(4);
    world->reset(ResetNewAttempt);
    world->playState().endCountdown(); // the start screen's countdown has run
    enter(PlayState::Playing);
    // Two frames between the eliminations give the players different elimination ticks, and the
    // order of places depends on those. Slot 0 survives and slot 1, the last one out, comes
    // second.
    for (int32_t slot : {3, 2, 1}) { // out in this order, the first one out last
        world->killPlayer(slot);
        frame();
        frame();
    }
    ASSERT_TRUE(runUntilState(PlayState::Done, 100));
    std::vector<int32_t> points;
    for (const Player* player : world->m_roundRanking) {
        points.push_back(player->placementPoints);
    }
    EXPECT_EQ(points, (std::vector<int32_t>{10, 6, 3, 1}));
    ASSERT_EQ(world->m_roundRanking.size(), 4u);
    EXPECT_EQ(world->m_roundRanking[1]->index, 1) << "of those out, the later one places higher";
}

TEST_F(WorldFlowTest, RestartFromCheckpointKeepsTheCheckpointAndItsProgress) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    // Both items are of one kind and differ only in when they are recorded: one before the
    // checkpoint is reached, one after. The restart has to return to the set as it stood at the
    // checkpoint.
    TestItem* before = addItem(3);
    TestItem* after = addItem(3);
    world->recordAttemptObject(World::ItemsCollected, before);
    save.tries[levelNumber] = 4;
    // One metre past the checkpoint at 60 m; the next frame notices it, stores it and starts its
    // tries from zero.
    avatarOf(0)->setTransform(q::Position{61.0f, 2.0f, 0.0f}, 0.0f);
    frame();
    ASSERT_EQ(world->checkpoints().index(), 1);
    EXPECT_EQ(save.checkpoints[levelNumber], 1) << "the save resumes the next attempt here";
    EXPECT_EQ(save.tries[levelNumber], 0) << "tries count from the new checkpoint";
    world->recordAttemptObject(World::ItemsCollected, after);

    world->killPlayer(0);
    ASSERT_TRUE(runUntil([&] {
        return world->playState().state() == PlayState::Ready && states.back() == PlayState::Ready &&
               states.size() > 2;
    }));
    EXPECT_EQ(states, (std::vector<PlayState>{PlayState::Playing, PlayState::Dying, PlayState::RestartFade,
                                              PlayState::Ready}));
    EXPECT_EQ(world->checkpoints().index(), 1);
    ASSERT_NE(avatarOf(0), nullptr);
    EXPECT_FLOAT_EQ(avatarOf(0)->position().x, 60.0f);
    EXPECT_FLOAT_EQ(avatarOf(0)->position().y, 1.25f);
    // Two counters with different lives: the restarts belong to the running attempt and bear on
    // its missions, the tries belong to the save and to the current checkpoint.
    EXPECT_EQ(world->m_checkpointRestarts, 1);
    EXPECT_EQ(save.tries[levelNumber], 1);
    EXPECT_EQ(save.checkpoints[levelNumber], 1);
    EXPECT_EQ(world->m_attemptSets[World::ItemsCollected], (std::vector<const q::GameObject*>{before}))
        << "what was collected since the checkpoint is collected again";
    EXPECT_TRUE(world->canRestartFromCheckpoint() == false) << "not in the ready state";

    // The first restart leaves checkpoint 1 and so counts no try; the second starts from
    // checkpoint 0 and does. Tries therefore stay at 1 and then become 2.
    world->restartLevel();
    EXPECT_EQ(world->playState().state(), PlayState::Ready);
    EXPECT_EQ(world->checkpoints().index(), 0);
    EXPECT_EQ(save.checkpoints[levelNumber], 0) << "the stored checkpoint is dropped";
    EXPECT_EQ(save.tries[levelNumber], 1) << "a restart from a later checkpoint counts no try";
    EXPECT_EQ(world->m_checkpointRestarts, 0);
    EXPECT_FLOAT_EQ(avatarOf(0)->position().x, 10.0f);
    EXPECT_TRUE(world->m_attemptSets[World::ItemsCollected].empty());

    world->restartLevel();
    EXPECT_EQ(save.tries[levelNumber], 2) << "from the start it counts one";
}

// In play the highest index reached is the number of checkpoints less 3, in test play less 2. Five
// checkpoints have indices 0 to 4, so play stops at 2 and test play at 3; the remaining ones are
// not reached by passing them.
TEST_F(WorldFlowTest, CheckpointsReachableInPlay) {
    struct Case {
        int32_t checkpoints;
        bool testPlay;
        int32_t highest;
    } cases[] = {
        {3, false, 0}, // start, one, end: none reached in play
        {3, true, 1},  // test play reaches the middle one
        {5, false, 2},
        {5, true, 3},
    };
    for (const Case& c : cases) {
        std::vector<float> xs;
        for (int32_t i = 0; i < c.checkpoints; ++i) {
            xs.push_back(10.0f + 50.0f * static_cast<float>(i));
        }
        makeWorld(0, xs);
        // makeWorld() keeps the save, and a checkpoint stored by the row before would let this one
        // start further on.
        save.checkpoints.clear();
        world->setEditorTestPlay(c.testPlay);
        world->reset(ResetNewAttempt);
        enter(PlayState::Playing);
        for (int i = 0; i < c.checkpoints + 2; ++i) {
            // The avatar is put beyond every checkpoint again before each tick, and there are two
            // ticks more than checkpoints. The index has time to climb as far as it may, even at
            // one checkpoint a tick.
            avatarOf(0)->setTransform(q::Position{1000.0f, 2.0f, 0.0f}, 0.0f);
            world->tick();
        }
        EXPECT_EQ(world->checkpoints().index(), c.highest)
            << c.checkpoints << " checkpoints, test play " << c.testPlay;
        EXPECT_EQ(save.checkpoints[levelNumber], c.testPlay ? 0 : c.highest);
    }
}

// With five checkpoints the offer ends at index 3 in play and at 4 in test play. After a death it
// takes ten tries and 60000 ms. From the pause menu a completed level needs neither, while test
// play asks for five tries and still the full minute. A level already won and the editor's own
// world get no offer.
TEST_F(WorldFlowTest, SkipOfferRules) {
    struct Case {
        const char* what;
        bool testPlay;
        bool editor;
        bool automatic;
        int32_t tries;
        int32_t editorTries;
        int32_t ageMs;
        bool completed;
        int32_t index;
        PlayState state;
        bool offered;
    } cases[] = {
        {"ten tries and a minute", false, false, true, 10, 0, 60000, false, 0, PlayState::Dying, true},
        {"nine tries", false, false, true, 9, 0, 60000, false, 0, PlayState::Dying, false},
        {"under a minute", false, false, true, 10, 0, 59999, false, 0, PlayState::Dying, false},
        {"completed level, after a death", false, false, true, 10, 0, 60000, true, 0, PlayState::Dying,
         false},
        {"completed level, pause menu", false, false, false, 0, 0, 0, true, 0, PlayState::Playing, true},
        {"pause menu, otherwise the same rule", false, false, false, 10, 0, 60000, false, 0,
         PlayState::Playing, true},
        {"pause menu, too few tries", false, false, false, 9, 0, 60000, false, 0, PlayState::Playing, false},
        {"third-last checkpoint", false, false, true, 10, 0, 60000, false, 2, PlayState::Dying, true},
        {"second-to-last checkpoint", false, false, true, 10, 0, 60000, false, 3, PlayState::Dying, false},
        {"level won", false, false, false, 0, 0, 0, true, 0, PlayState::Done, false},
        {"test play, ten tries", true, false, true, 0, 10, 60000, false, 0, PlayState::Dying, true},
        {"test play, nine tries", true, false, true, 0, 9, 60000, false, 0, PlayState::Dying, false},
        {"test play, pause menu five tries", true, false, false, 0, 5, 60000, false, 3, PlayState::Playing,
         true},
        {"test play, under a minute", true, false, false, 0, 5, 59999, false, 0, PlayState::Playing, false},
        {"test play, at the end", true, false, false, 0, 5, 60000, false, 4, PlayState::Playing, false},
        {"the editor's own world", false, true, false, 10, 10, 60000, true, 0, PlayState::Playing, false},
    };
    // No reset happens between the rows. Instead each input of the rule is set directly in each
    // round, so a row does not depend on the one before it.
    for (const Case& c : cases) {
        world->setEditorTestPlay(c.testPlay);
        world->m_editor = c.editor;
        save.tries[levelNumber] = c.tries;
        save.completed.clear();
        if (c.completed) {
            save.completed.insert(levelNumber);
        }
        world->m_editorTries = c.editorTries;
        world->m_attemptStartMs = World::nowMs() - static_cast<uint64_t>(c.ageMs);
        world->checkpoints().setIndex(c.index);
        world->playState().assignState(c.state);
        // The argument tells the two callers apart: true for the offer that comes by itself after
        // a death, false for the pause menu.
        EXPECT_EQ(world->shouldOfferCheckpointSkip(c.automatic), c.offered) << c.what;
    }
}

TEST_F(WorldFlowTest, AcceptedSkipFliesToTheNextCheckpoint) {
    world->reset(ResetNewAttempt);
    // Puts the world where an accepted offer would find it, without playing through a death and
    // its fade.
    world->playState().assignState(PlayState::SkipOffer); // the offer is open
    world->beginCheckpointSkip();
    EXPECT_EQ(hud.calls.back(), "hud off");
    enter(PlayState::RestartFade);
    // Waits for the skip itself to end and not for a state, since a skip can end in Ready or, at
    // the end of the level, in Done. The 600 frames allow 10 s for the fade and the flight.
    ASSERT_TRUE(runUntil([&] { return !world->skipInProgress(); }, 600));
    EXPECT_EQ(states,
              (std::vector<PlayState>{PlayState::RestartFade, PlayState::CheckpointSkip, PlayState::Ready}));
    EXPECT_EQ(world->checkpoints().index(), 1);
    EXPECT_TRUE(world->m_checkpointSkipUsed);
    EXPECT_EQ(world->skipCount(), 0);
    EXPECT_EQ(save.checkpoints[levelNumber], 1);
    EXPECT_GE(save.saves, 1) << "the skip is saved at once";
    EXPECT_EQ(world->fadeLevel(), 255);
    // cameraStartX() answers in metres for the checkpoint flown to, hence the factor of 64 points
    // a metre.
    EXPECT_NEAR(world->m_cameraPointX, world->cameraStartX(world->checkpoints().list()[1]) * 64.0f, 0.5f);
    ASSERT_NE(avatarOf(0), nullptr);
    EXPECT_FLOAT_EQ(avatarOf(0)->position().x, 60.0f);
    EXPECT_FLOAT_EQ(avatarOf(0)->scale(), 0.25f);
}

TEST_F(WorldFlowTest, SkipFromTheSecondToLastCheckpointCompletesTheLevel) {
    world->reset(ResetNewAttempt);
    // The index is set by hand and the respawn then rebuilds the attempt at that checkpoint, so
    // the skip starts from 3 of 0 to 4. The next one is the end, which completes the level in
    // place of a respawn.
    world->checkpoints().setIndex(3);
    world->reset(ResetRespawn);
    world->beginCheckpointSkip();
    enter(PlayState::RestartFade);
    ASSERT_TRUE(runUntil([&] { return !world->skipInProgress(); }, 600));
    EXPECT_EQ(states,
              (std::vector<PlayState>{PlayState::RestartFade, PlayState::CheckpointSkip, PlayState::Done}));
    EXPECT_EQ(world->checkpoints().index(), 4);
    EXPECT_EQ(save.completedBySkip.count(levelNumber), 1u) << "completed through a skip";
    EXPECT_EQ(save.bestTimes.count(levelNumber), 0u) << "a skip keeps the time out of the records";
    EXPECT_EQ(save.missions.count(levelNumber), 0u) << "and every mission";
}

// A sea mine going off is recorded for the missions and counts in the running world's save (not
// behind a menu); in the mine-and-button levels it earns their achievement (not in the editor).
TEST_F(WorldFlowTest, AnExplodedMineIsRecordedAndCountsInTheSave) {
    // The world is reached through this hook, as it is by objects that do not know World. An empty
    // hook would make the calls below fail, so it is checked first.
    ASSERT_TRUE(q::ComponentServices::registerMineExploded);
    struct Case {
        const char* what;
        int32_t level;
        bool menuLevel;
        bool editor;
        int32_t counted;
        bool earned;
    } cases[] = {
        {"a story level", 7, false, false, 1, false},
        {"the mine-and-button level", 274, false, false, 1, true},
        {"its other number", 1619, false, false, 1, true},
        {"behind a menu", 7, true, false, 0, false},
        {"in the editor", 1619, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->m_level->levelNumber = c.level;
        world->m_menuLevel = c.menuLevel;
        world->m_editor = c.editor;
        // Each row begins a new attempt, which empties the recorded mines, and then clears the two
        // fakes, which a reset leaves alone.
        world->reset(ResetNewAttempt);
        save.minesExploded = 0;
        achievements.reports.clear();
        TestItem* mine = addItem(0);
        q::ComponentServices::registerMineExploded(world.get(), mine);
        // Recording does not depend on the row: even behind a menu the mine enters the attempt's
        // set. Only the count in the save and the achievement are conditional.
        EXPECT_EQ(world->m_attemptSets[World::MinesExploded], (std::vector<const q::GameObject*>{mine}));
        EXPECT_EQ(save.minesExploded, c.counted);
        ASSERT_EQ(achievements.reports.size(), c.earned ? 1u : 0u);
        if (c.earned) {
            EXPECT_EQ(std::get<0>(achievements.reports[0]), "buttons_mine_solver");
            EXPECT_EQ(std::get<1>(achievements.reports[0]), 100);
        }
    }
    world->m_menuLevel = false;
    world->m_editor = false;
}

TEST_F(WorldFlowTest, MissingMarkersAreAdded) {
    struct Case {
        std::vector<float> checkpoints;
        std::vector<float> after;
    } cases[] = {
        {{40.0f}, {5.0f, 40.0f, 150.0f}},
        {{}, {5.0f, 150.0f}},
        {{10.0f, 60.0f, 120.0f}, {10.0f, 60.0f, 120.0f}},
    };
    // Roles are given in the editor only: in play a level's checkpoints keep theirs and the added
    // ones are middle checkpoints.
    for (const bool editor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(editor ? "in the editor" : "in play");
            makeWorld(0, c.checkpoints);
            // The roles depend on this flag, and makeWorld() has already arranged the checkpoints
            // as in play. They are therefore arranged again once it is set, before the missing
            // markers are added.
            world->m_editor = editor;
            world->arrangeCheckpoints();
            world->addMissingMarkers();
            std::vector<float> xs;
            for (const q::GameObject* checkpoint : world->checkpoints().list()) {
                xs.push_back(checkpoint->position().x);
            }
            // A level needs a checkpoint at each end, and missing ones go to 5 m and 150 m. A
            // single one at 40 m is kept as the middle, an empty level gets just the two, and a
            // level with three is left alone.
            ASSERT_EQ(xs, c.after) << c.checkpoints.size() << " checkpoints";
            // An added checkpoint finds its spawn point as a placed one does: nothing above or below it
            // here, so 0.7 m up, on the lowest place a spawn point takes.
            for (const q::GameObject* object : world->checkpoints().list()) {
                if (std::find(c.checkpoints.begin(), c.checkpoints.end(), object->position().x) !=
                    c.checkpoints.end())
                    continue;
                const auto* added = static_cast<const q::Checkpoint*>(object);
                EXPECT_FLOAT_EQ(added->spawnX, added->position().x);
                EXPECT_FLOAT_EQ(added->spawnY, 0.7f + 0.36132875f);
                EXPECT_FLOAT_EQ(added->spawnAngle, 0.0f);
            }
            const auto role = [&](size_t i) {
                return static_cast<q::Checkpoint*>(world->checkpoints().list()[i])->role;
            };
            if (editor) {
                EXPECT_EQ(role(0), q::Checkpoint::Start);
                EXPECT_EQ(role(xs.size() - 1), q::Checkpoint::End);
                // With two checkpoints index 1 is already the end, so there is no middle one to
                // look at.
                if (xs.size() > 2) {
                    EXPECT_EQ(role(1), q::Checkpoint::Middle);
                }
            } else {
                for (size_t i = 0; i < xs.size(); ++i) {
                    if (std::find(c.checkpoints.begin(), c.checkpoints.end(), xs[i]) == c.checkpoints.end())
                        EXPECT_EQ(role(i), q::Checkpoint::Middle) << xs[i];
                }
            }
            ASSERT_NE(world->checkpoints().endPoint(), nullptr);
            EXPECT_FLOAT_EQ(world->checkpoints().endPoint()->position().x, xs.back());
            EXPECT_FLOAT_EQ(world->checkpoints().endPoint()->position().y, 5.0f);
            ASSERT_NE(world->checkpoints().borderLeft(), nullptr);
            ASSERT_NE(world->checkpoints().borderRight(), nullptr);
            // The borders stand 10 m outside the outermost checkpoints: for the single checkpoint
            // at 40 m that is 5 - 10 = -5 and 150 + 10 = 160.
            EXPECT_FLOAT_EQ(world->checkpoints().borderLeft()->position().x, xs.front() - 10.0f);
            EXPECT_FLOAT_EQ(world->checkpoints().borderRight()->position().x, xs.back() + 10.0f);
            const size_t objects = world->m_allObjects.size();
            // A second run must find everything in place, or a level would collect another set of
            // markers each time it is opened.
            world->addMissingMarkers();
            EXPECT_EQ(world->m_allObjects.size(), objects) << "a complete level gets nothing more";
        }
    }
}

TEST_F(WorldFlowTest, ActivatingTheEndOrAStrangerMakesTheLastIndex) {
    TestItem* stranger = addItem(0);
    for (q::GameObject* object :
         {world->checkpoints().list().back(), static_cast<q::GameObject*>(stranger)}) {
        // Back to the start each time, so that the second object has to move the index by itself.
        // An object that is not in the list counts as the end, index 4 of five checkpoints.
        world->checkpoints().setIndex(0);
        world->activateCheckpoint(object, true);
        EXPECT_EQ(world->checkpoints().index(), 4);
    }
    // Activation also goes backwards: the index falls from 4 to 2, where an avatar's progress in
    // play would only raise it.
    world->activateCheckpoint(world->checkpoints().list()[2], false);
    EXPECT_EQ(world->checkpoints().index(), 2);
}

TEST_F(WorldFlowTest, Missions) {
    struct Case {
        int32_t type;
        int32_t value;
        std::function<void(World&, TestItem*)> setup;
        bool fulfilled;
    } cases[] = {
        {0, 0, [](World&, TestItem*) {}, true},
        {0, 0, [](World& w, TestItem*) { w.m_checkpointRestarts = 1; }, false},
        {1, 2, [](World& w, TestItem*) { w.m_checkpointRestarts = 1; }, true},
        {1, 2, [](World& w, TestItem*) { w.m_checkpointRestarts = 2; }, false},
        {2, 0, [](World&, TestItem*) {}, true},
        {2, 0, [](World& w, TestItem*) { w.recordCloneMade(); }, false},
        {3, 1, [](World&, TestItem*) {}, true},
        {3, 2, [](World&, TestItem*) {}, false},
        {4, 0, [](World& w, TestItem* i) { w.recordAttemptObject(World::ItemsCollected, i); }, true},
        {4, 0, [](World&, TestItem*) {}, false},
        {5, 1, [](World& w, TestItem* i) { w.recordAttemptObject(World::ItemsCollected, i); }, true},
        {5, 2, [](World& w, TestItem* i) { w.recordAttemptObject(World::ItemsCollected, i); }, false},
        {6, 0, [](World& w, TestItem* i) { w.recordAttemptObject(World::MinesExploded, i); }, true},
        {6, 0, [](World&, TestItem*) {}, false},
        {7, 1, [](World& w, TestItem* i) { w.recordAttemptObject(World::MinesExploded, i); }, true},
        {7, 2, [](World& w, TestItem* i) { w.recordAttemptObject(World::MinesExploded, i); }, false},
        {8, 0, [](World&, TestItem*) {}, true},
        // An avatar touching anything but avatars clears the flag (AvatarContacts).
        {8, 0, [](World& w, TestItem*) { w.recordTouch(); }, false},
        {9, 0, [](World&, TestItem*) {}, true},
        {9, 0, [](World& w, TestItem* i) { w.recordAttemptObject(World::MinesExploded, i); }, false},
        {10, 0, [](World&, TestItem*) {}, true},
        {10, 0, [](World& w, TestItem*) { w.m_noAvatarLost = false; }, false},
        {11, 0, [](World&, TestItem*) {}, false},
    };
    for (const Case& c : cases) {
        makeWorld(0, {10.0f, 60.0f, 120.0f});
        world->reset(ResetNewAttempt);
        // With totals of one, a single recorded item or mine is all of them, which meets types 4
        // and 6. Types 5 and 7 compare the count with the mission's value, so one meets 1 but not
        // 2.
        world->m_missionTotals[World::ItemsCollected] = 1;
        world->m_missionTotals[World::MinesExploded] = 1;
        c.setup(*world, addItem(3));
        // The case as the second mission; the others can never be met.
        world->levelInfo()->setMissions({11, c.type, 11, 0, c.value, 0});
        save.missions.clear();
        // The result has one bit per mission, the first in the lowest place. The tested type is
        // second, so it gives 0b010, and type 11 on either side adds nothing.
        EXPECT_EQ(world->evaluateMissions(), c.fulfilled ? 0b010 : 0)
            << "type " << c.type << " value " << c.value;
        // A result without any bit must leave no entry in the save at all.
        EXPECT_EQ(save.missions.count(levelNumber), c.fulfilled ? 1u : 0u);
    }
    // The six numbers are three types followed by their three values. Types 0, 2 and 10 hold for
    // an untouched attempt: no restart, no clone made, no avatar lost.
    world->levelInfo()->setMissions({0, 2, 10, 0, 0, 0});
    EXPECT_EQ(world->evaluateMissions(), 0b111);
    // A touch in one attempt does not spoil the next.
    world->levelInfo()->setMissions({8, 8, 8, 0, 0, 0});
    world->recordTouch();
    world->reset(ResetNewAttempt);
    EXPECT_EQ(world->evaluateMissions(), 0b111);
    world->levelInfo()->setMissions({0, 2, 10, 0, 0, 0});
    world->m_checkpointSkipUsed = true;
    EXPECT_EQ(world->evaluateMissions(), 0) << "a skip fulfils no mission";
    world->m_checkpointSkipUsed = false;
    world->replay().setPlaying(true);
    EXPECT_EQ(world->evaluateMissions(), 0) << "neither does a replay";
    world->replay().setPlaying(false);
    world->setEditorTestPlay(true);
    save.missions.clear();
    // Test play evaluates the missions as usual and returns all three bits, unlike a skip or a
    // replay, which return 0. Only the storing is left out.
    EXPECT_EQ(world->evaluateMissions(), 0b111);
    EXPECT_TRUE(save.missions.empty()) << "test play keeps the save out";
}

TEST_F(WorldFlowTest, EndOfLevelAchievements) {
    struct Case {
        const char* what;
        int32_t level;
        int32_t mode;
        int32_t players;
        std::function<void(WorldFlowTest&)> setup;
        const char* earned; // null: none
        bool keyed;
    } cases[] = {
        {"original clony", 202, 0, 1, [](WorldFlowTest&) {}, "flaw_original_clony", false},
        {"original clony after a restart", 1695, 0, 1,
         [](WorldFlowTest& t) { t.world->m_checkpointRestarts = 1; }, nullptr, false},
        {"original clony after a skip", 202, 0, 1,
         [](WorldFlowTest& t) { t.world->m_checkpointSkipUsed = true; }, nullptr, false},
        {"original clony lost", 202, 0, 1,
         [](WorldFlowTest& t) { t.world->m_firstAvatarOfPlayer0 = nullptr; }, nullptr, false},
        {"no buttons", 1606, 0, 1, [](WorldFlowTest&) {}, "unbutton_no_buttons_pressed", false},
        {"a button", 288, 0, 1,
         [](WorldFlowTest& t) { t.world->recordAttemptObject(World::ButtonsPressed, t.addItem(0)); }, nullptr,
         false},
        {"twenty more clones", 300, 2, 2, [](WorldFlowTest& t) { t.addClones(20); },
         "20_clone_saved_difference_in_coop", true},
        {"one co-op player compares with itself", 300, 2, 1, [](WorldFlowTest& t) { t.addClones(20); },
         nullptr, false},
        {"nobody lost, no clones", 451, 2, 2, [](WorldFlowTest&) {},
         "no_one_dies_and_no_clones_in_level_in_coop", false},
        {"a clone made", 1674, 2, 2, [](WorldFlowTest& t) { t.world->recordCloneMade(); }, nullptr, false},
        {"no minimize", 527, 2, 2, [](WorldFlowTest&) {}, "miss_minimize_powerups_in_clonefest_coop", true},
        {"a minimize", 1581, 2, 2,
         [](WorldFlowTest& t) { t.world->recordAttemptObject(World::ItemsCollected, t.addItem(1)); }, nullptr,
         false},
        {"every speed", 473, 0, 1,
         [](WorldFlowTest& t) {
             // Both Speed-up items of the level are recorded here; in the next row one of the two
             // is only added to the world, and that one item is enough to lose the achievement.
             t.world->recordAttemptObject(World::ItemsCollected, t.addItem(6));
             t.world->recordAttemptObject(World::ItemsCollected, t.addItem(6));
         },
         "blockworks_all_speed", true},
        {"a speed missed", 1668, 0, 1,
         [](WorldFlowTest& t) {
             t.world->recordAttemptObject(World::ItemsCollected, t.addItem(6));
             t.addItem(6);
         },
         nullptr, false},
        {"nobody dies", 1758, 2, 2, [](WorldFlowTest&) {}, "clonetron_no_one_dies_coop", true},
        {"somebody died", 1736, 2, 2, [](WorldFlowTest& t) { t.world->m_noAvatarLost = false; }, nullptr,
         false},
        {"in the editor", 202, 0, 1, [](WorldFlowTest& t) { t.world->m_editor = true; }, nullptr, false},
    };
    for (const Case& c : cases) {
        makeWorld(c.mode, {10.0f, 60.0f, 120.0f});
        // Set after makeWorld(), which gives every world the same level number. The achievements
        // are tied to particular levels, so the number has to be right before the level is
        // completed.
        world->m_level->levelNumber = c.level;
        world->setupPlayersInOrder(c.players);
        world->reset(ResetNewAttempt);
        // Runs after the reset, since a reset would wipe the restarts, clones and collected
        // objects the row sets up.
        c.setup(*this);
        achievements.reports.clear();
        world->completeLevel();
        if (c.earned) {
            ASSERT_EQ(achievements.reports.size(), 1u) << c.what;
            EXPECT_EQ(std::get<0>(achievements.reports[0]), c.earned) << c.what;
            EXPECT_EQ(std::get<1>(achievements.reports[0]), 100) << c.what;
            EXPECT_EQ(std::get<2>(achievements.reports[0]), c.keyed) << c.what;
            EXPECT_TRUE(std::get<3>(achievements.reports[0])) << c.what << ": announced the first time";
        } else {
            EXPECT_TRUE(achievements.reports.empty()) << c.what;
        }
    }
    // The key is a running hash, h * 65599 + character, folded once by its upper half. For "ab"
    // that is 97 * 65599 + 98 = 6363201; shifted down by 16 it is 97, and the exclusive or of the
    // two gives 6363168.
    EXPECT_EQ(achievementKey("ab"), (97u * 65599u + 98u) ^ ((97u * 65599u + 98u) >> 16));
}

TEST_F(WorldFlowTest, ReplayedCompletionChangesNothing) {
    world->m_level->levelNumber = 202;
    world->reset(ResetNewAttempt);
    world->replay().setPlaying(true);
    // The replay still reaches Done, so it ends like a played level, but it leaves no completion,
    // no time and no achievement. The second call comes with the replay switched off and must
    // return early on the state alone.
    world->completeLevel();
    EXPECT_EQ(world->playState().state(), PlayState::Done);
    EXPECT_TRUE(save.completed.empty());
    EXPECT_TRUE(save.bestTimes.empty());
    EXPECT_TRUE(achievements.reports.empty());
    world->replay().setPlaying(false);
    world->completeLevel();
    EXPECT_TRUE(save.completed.empty()) << "a second call finds the level already won";
}

TEST_F(WorldFlowTest, ClonesSavedAreCappedByTheLevelsPossibleClones) {
    makeWorld(2, {10.0f, 60.0f, 120.0f});
    world->setupPlayersInOrder(2);
    world->reset(ResetNewAttempt);
    // Seven avatars in all, two players and five clones, against a limit of two. The save takes
    // the smaller number, so extra avatars cannot push a record above what the level allows.
    addClones(5);
    world->completeLevel();
    EXPECT_EQ(save.clonesSaved[levelNumber], 2) << "a co-op level without clone items: one per player";
}

TEST_F(WorldFlowTest, StuckHintOnTheEleventhCount) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    // Ten counts are the most that pass without a hint. The eleventh shows it and starts the
    // counter from zero, so the next hint takes as many again.
    for (int i = 0; i < 10; ++i) {
        world->countStuckAndHint(false);
    }
    EXPECT_EQ(hud.stuckHints, 0);
    world->countStuckAndHint(false);
    EXPECT_EQ(hud.stuckHints, 1);
    EXPECT_EQ(world->m_stuckCounter, 0);
    world->countStuckAndHint(true);
    EXPECT_EQ(world->m_stuckCounter, 0) << "outside the levels with a stuck zone";
}

TEST_F(WorldFlowTest, PauseAndResumeMoveTheRestartFadeOn) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    enter(PlayState::RestartFade);
    // The fade is measured from this moment on the clock. Unless a pause moves it forward by its
    // own length, the fade would jump ahead by five seconds on resuming, and moving it twice would
    // hold the fade back.
    const uint64_t fadeStart = world->fadeClock();
    world->setPausedWithMenu(true);
    EXPECT_TRUE(screens.hasChild(TagPauseMenu));
    clock.advanceMilliseconds(5000);
    // The menu is closed by hand, since the fake does not do it, and the world then resumes.
    screens.removeChild(TagPauseMenu);
    world->beginPauseTransition(false);
    EXPECT_FALSE(world->playState().paused());
    EXPECT_EQ(world->fadeClock(), fadeStart + 5000) << "the paused time counts once";
    screens.tags.insert(TagResultLayer);
    world->setPausedWithMenu(true);
    EXPECT_FALSE(world->playState().paused()) << "no pause over the result screen";
}

TEST_F(WorldFlowTest, ThePauseRampSlowsPlayToAStopBeforeThePauseMenu) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    world->beginPauseTransition(true);
    // 200 ms of frames: play slows, the factor falling from 1 to 0, so about half the ticks run.
    int32_t ticks = world->m_tick;
    for (int i = 0; i < 12; ++i) {
        // 12 frames at 60 a second are the ramp's 200 ms. None of them may be paused yet; the
        // frame after them finds the ramp over, stops play and opens the menu.
        frame();
        EXPECT_FALSE(world->playState().paused()) << "frame " << i;
    }
    ticks = world->m_tick - ticks;
    EXPECT_GE(ticks, 4);
    EXPECT_LE(ticks, 8);
    frame();
    EXPECT_TRUE(world->playState().paused());
    EXPECT_TRUE(screens.hasChild(TagPauseMenu));
    // -1 says that no ramp is running.
    EXPECT_EQ(world->pauseRampEndMs(), -1);
    const int32_t paused = world->m_tick;
    frame();
    EXPECT_EQ(world->m_tick, paused);

    // Resuming: play runs again at once and gets back to full speed over 500 ms.
    screens.removeChild(TagPauseMenu);
    world->beginPauseTransition(false);
    EXPECT_FALSE(world->playState().paused());
    ticks = world->m_tick;
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    ticks = world->m_tick - ticks;
    // 30 frames are the 500 ms of the ramp, and a factor rising from 0 to 1 averages one half, so
    // about 15 ticks are expected, with 3 to spare either way.
    EXPECT_GE(ticks, 12);
    EXPECT_LE(ticks, 18);
    frame();
    EXPECT_EQ(world->pauseRampEndMs(), -1);
    ticks = world->m_tick;
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_EQ(world->m_tick - ticks, 10) << "full speed after the ramp";
}

TEST_F(WorldFlowTest, LeavingForALevelSelectionCarriesThePlayers) {
    makeWorld(2, {10.0f, 60.0f, 120.0f});
    // -1 marks an empty slot, so the two players sit in slots 1 and 3. Both scene changes must
    // keep them in those slots and not close the gaps, while the player count is 2.
    const int32_t avatarIds[4] = {-1, 5, -1, 2};
    const int32_t none[4] = {-1, -1, -1, -1};
    world->setupPlayers(avatarIds, none, none);
    // The fake only notes a scene change, so the same world can leave twice. The first exit goes
    // out as co-op, the second as multiplayer with the match's levels in the setup.
    world->exitToLevelSelect();
    world->setMatch({7, 8}, 2);
    world->exitMultiplayer();
    ASSERT_EQ(screens.sceneChanges.size(), 2u);
    const auto& toPack = screens.sceneChanges[0];
    EXPECT_EQ(toPack.target, SceneKind::LevelSelect);
    EXPECT_TRUE(toPack.setup.coop);
    EXPECT_EQ(std::vector<int32_t>(toPack.setup.avatarIds, toPack.setup.avatarIds + 4),
              (std::vector<int32_t>{-1, 5, -1, 2}));
    const auto& toMultiplayer = screens.sceneChanges[1];
    EXPECT_EQ(toMultiplayer.target, SceneKind::MultiplayerLevelSelect);
    EXPECT_FALSE(toMultiplayer.setup.coop);
    EXPECT_EQ(toMultiplayer.setup.avatarIds[3], 2);
    EXPECT_EQ(toMultiplayer.setup.playerCount, 2);
    EXPECT_EQ(toMultiplayer.setup.values, (std::vector<int32_t>{7, 8}));
}

// Back to the level selection from a night level of a pack shaped as the sample's (four levels at
// dawn and at day, an empty dusk): the selection focuses the card of the level's page and place,
// the first of the third page, not the ninth card of the pack.
TEST_F(WorldFlowTest, LeavingForTheLevelSelectionNamesTheLevelsCard) {
    std::string list = R"(<levels><sp_levels><pack id="0">
      <dawn><level id="1"/><level id="2"/><level id="3"/><level id="4"/></dawn>
      <day><level id="5"/><level id="6"/><level id="7"/><level id="8"/></day><dusk></dusk>
      <night><level id="40"/></night>
    </pack></sp_levels></levels>)";
    resetGameData();
    levelsDocument.parse<0>(list.data());
    // Level 40 in the list is the number makeWorld() gives the world. Its card is 20, counted from
    // 0: two pages of ten places come before it, as the empty dusk takes none. Counting the pack's
    // levels would give 8.
    world->exitToLevelSelect();
    ASSERT_EQ(screens.sceneChanges.size(), 1u);
    EXPECT_EQ(screens.sceneChanges[0].target, SceneKind::LevelSelect);
    EXPECT_EQ(screens.sceneChanges[0].timeOfDay, 3);
    EXPECT_EQ(screens.sceneChanges[0].setup.levelIndex, 20);
    resetGameData();
}

TEST_F(WorldFlowTest, CameraFliesBackToTheStartAfterARestart) {
    struct Case {
        float distance; // points from the start
        int32_t frames;
    } cases[] = {
        {640.0f, 180}, // capped at 3 s
        {15.0f, 180},
        {5.0f, 60}, // a fifth of the distance in seconds
    };
    // The camera starts 5.5 m left of the checkpoint at 10 m: 4.5 * 64 = 288 points.
    const float startX = (10.0f - 5.5f) * 64.0f;
    for (const Case& c : cases) {
        world->reset(ResetNewAttempt);
        enter(PlayState::Playing);
        // Displaced only once play has begun, because the reset puts the camera at its start. The
        // flight must set out from this point.
        world->m_cameraPointX = startX + c.distance;
        world->setState(PlayState::CheckpointFlight);
        EXPECT_EQ(world->playState().state(), PlayState::CheckpointFlight);
        EXPECT_FLOAT_EQ(world->m_cameraPointX, startX + c.distance)
            << "the flight starts where the camera was";
        int32_t frames = 0;
        while (world->playState().state() == PlayState::CheckpointFlight && frames < 400) {
            frame();
            ++frames;
        }
        // Distance in points divided by 5 gives the seconds, at most 3: 5 points take 1 s or 60
        // frames, 15 take 3 s or 180, and 640 would take 128 s but are held to 180 frames. One
        // more frame sees the flight end.
        EXPECT_NEAR(frames, c.frames + 1, 1) << c.distance;
        EXPECT_EQ(world->playState().state(), PlayState::Ready);
        EXPECT_FLOAT_EQ(world->m_cameraPointX, startX);
    }
}

TEST_F(WorldFlowTest, NewActionPressCutsTheDeathWaitShort) {
    // The action is pressed (and held) that many ticks after the death; -1 for never.
    struct Case {
        const char* name;
        int32_t pressAt;
        int32_t waitTicks;
        float fadeLength;
    };
    const Case cases[] = {
        {"no press", -1, 120, 600.0f},
        {"a press in the first 20 ticks is too early, and then it is held", 10, 120, 600.0f},
        {"a press past them cuts the wait short: it then runs three times as fast", 30, 60, 300.0f},
    };
    // The press at tick 30 leaves 90 of the 120 ticks, which pass at triple speed in 30, so the
    // wait is 30 + 30 = 60. The press at tick 10 falls into the first 20 and, being held, never
    // becomes a new press, so it changes nothing.
    for (const Case& c : cases) {
        // Called by hand for a new world and a clock set back for each row. That destroys the old
        // world, so the recorder is fetched only after it.
        SetUp();
        world->reset(ResetNewAttempt);
        enter(PlayState::Playing);
        InputRecorder& recorder = world->inputRecorder();
        world->killPlayer(0);
        ASSERT_TRUE(runUntilState(PlayState::Dying, 10)) << c.name;
        const int32_t death = world->m_tick;
        ASSERT_TRUE(runUntil([&] {
            // runUntil() evaluates this before each frame, so the input is written in time for the
            // tick that reads it and stays down from the press tick on.
            recorder.input(0, 0) = c.pressAt >= 0 && world->m_tick - death >= c.pressAt ? 1.0f : 0.0f;
            return world->playState().state() == PlayState::RestartFade;
        })) << c.name;
        // The respawn at the first checkpoint begins a new attempt; the reset kept the tick.
        EXPECT_EQ(world->savedTick() - death, c.waitTicks) << c.name;
        EXPECT_FLOAT_EQ(world->restartFadeLength(), c.fadeLength) << c.name;
    }
}

TEST_F(WorldFlowTest, ReplayStopsWhereItsRecordingEnds) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    InputRecorder& recorder = world->inputRecorder();
    recorder.input(3 * InputRecorder::Right, 0) = 1.0f;
    // Play starts at tick 0 and makes one step a frame, so exactly 100 ticks are recorded when the
    // level is completed.
    ASSERT_TRUE(runUntil([&] { return world->m_tick == 100; }));
    world->completeLevel();
    EXPECT_EQ(recorder.mode(), InputRecorder::Idle) << "the end of the level stops the recording";
    ASSERT_EQ(recorder.stream().size(), 100u * InputRecorder::frameValues) << "and keeps it for the replay";
    frame();
    EXPECT_EQ(recorder.stream().size(), 100u * InputRecorder::frameValues);

    // The completed level has left its own screens and HUD calls behind. They are cleared, so what
    // is found below comes from the replay.
    screens.tags.clear();
    hud.calls.clear();
    world->reset(ResetReplay);
    EXPECT_EQ(recorder.mode(), InputRecorder::Playback);
    enter(PlayState::Playing);
    EXPECT_TRUE(world->replayHasDataLeft());
    ASSERT_TRUE(runUntil([&] { return world->playState().paused(); }, 200));
    EXPECT_EQ(world->m_tick, 100) << "the replay stops after the last recorded tick";
    EXPECT_FALSE(world->replayHasDataLeft());
    EXPECT_TRUE(screens.hasChild(TagResultLayer));
    EXPECT_NE(std::find(hud.calls.begin(), hud.calls.end(), "icon pause"), hud.calls.end());
    EXPECT_EQ(hud.calls.back(), "replay controls off");
    // Resuming is refused because no recorded input is left: another tick would play on without a
    // recording behind it.
    world->setPaused(false);
    EXPECT_TRUE(world->playState().paused()) << "a finished replay stays paused";
    frame();
    EXPECT_EQ(world->m_tick, 100);
}

TEST_F(WorldFlowTest, RespawnWhileTheReplayWaitsAbandonsIt) {
    world->reset(ResetNewAttempt);
    enter(PlayState::Playing);
    // Reaching checkpoint 1 makes the attempt's start and its present place differ, so the test
    // can tell which of them a reset goes back to.
    avatarOf(0)->setTransform(q::Position{61.0f, 2.0f, 0.0f}, 0.0f);
    frame();
    ASSERT_EQ(world->checkpoints().index(), 1);
    world->reset(ResetReplay);
    ASSERT_EQ(world->playState().state(), PlayState::Ready);
    EXPECT_EQ(world->checkpoints().index(), 0) << "the replay starts where the attempt did";
    hud.calls.clear();
    // The replay is still waiting in Ready when this respawn comes. It gives up the playback,
    // records again and brings back checkpoint 1, which the replay had set aside for the attempt's
    // start at 0.
    world->reset(ResetRespawn);
    EXPECT_FALSE(world->replay().playing());
    EXPECT_EQ(world->inputRecorder().mode(), InputRecorder::Recording);
    EXPECT_EQ(world->checkpoints().index(), 1) << "play returns where it stood before the replay";
    EXPECT_FLOAT_EQ(avatarOf(0)->position().x, 60.0f);
    EXPECT_NE(std::find(hud.calls.begin(), hud.calls.end(), "replay controls off"), hud.calls.end());
}

} // namespace
