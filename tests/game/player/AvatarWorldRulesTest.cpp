// The world's rules on the players' avatars: left behind by the camera, out of the band of play,
// or dead of themselves.
#include "game/logic/EventWorld.h"
#include "game/objects/items/ItemEffects.h"
#include "game/world/sim/AvatarSetup.h"
#include "platform/Clock.h"
#include "tests/game/player/AvatarTestWorld.h"
#include "tests/game/world/sim/FlowFakes.h"
#include "tools/common/StandInWorld.h"

namespace {

// Runs avatars under the real world tick and checks when the world takes them out of play, what is
// counted for it, and what a reset brings back. SetUp installs an avatar maker, so that a reset
// gives the player an avatar, then lays checkpoints, resets and sets the state to Playing. The
// tests reset again between cases and fetch the avatar anew through avatar(), since a death or a
// reset can change which one the player has. ticksUntilGone drives most position cases by pinning
// the avatar before each tick and reporting the tick at which it was lost.
class AvatarRulesTest : public avatartest::AvatarWorldTest {
protected:
    // The order matters: the base builds the world, and the maker and the checkpoints must be in
    // place before the reset that uses them. The wall source set by the base reads the fixed
    // cameraX; it is replaced so that flight control and these tests measure from the same wall.
    void SetUp() override {
        AvatarWorldTest::SetUp();
        World::setAvatarMaker(
            [](World& world, Player& player) -> q::GameObject* { return new q::Avatar(&world, &player); });
        world->setStepClock(&clock);
        World::resetRunCounters();
        AvatarFlightControl::screenWallSource = [this](const World*) {
            return world->m_screenWall->position().x;
        };
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }
    // The maker is static and would outlive the test, so it is removed here. The base then
    // destroys the world, while the fake clock, a member of this fixture, still exists.
    void TearDown() override {
        World::setAvatarMaker(nullptr);
        AvatarWorldTest::TearDown();
    }

    // Returns null once the player's list is empty, which is how the tests see a death. Having no
    // active player at all is an error, and at(0) throws.
    q::Avatar* avatar() {
        auto& avatars = world->m_activePlayers.at(0)->avatars;
        return avatars.empty() ? nullptr : static_cast<q::Avatar*>(avatars.front());
    }

    // Ticks until the player has lost its avatar; -1 when it still has it after the limit.
    int32_t ticksUntilGone(const std::function<void(q::Avatar&)>& hold, int32_t limit) {
        // Counts from 1, so a result of 1 means lost in the first tick. The hold runs before the
        // tick, and the avatar is looked up each time because the tick may have removed it.
        for (int32_t i = 1; i <= limit; ++i) {
            if (q::Avatar* a = avatar()) {
                hold(*a);
            }
            world->tick();
            if (!avatar()) {
                return i;
            }
        }
        return -1;
    }

    platform::FakeClock clock;
};

TEST_F(AvatarRulesTest, DeathsTheWorldRulesOn) {
    const float camX = world->m_screenWall->position().x;
    struct Case {
        const char* what;
        float x;
        float y;
        // Tick of the expected loss, or -1 for survival. The limit below is 6 ticks, so a survivor
        // outlasts the 4 that the avatar left behind gets.
        int32_t gone;
    } cases[] = {
        {"beside the camera, in the band", camX + 4.0f, 5.0f, -1},
        {"left behind by the camera", camX - 3.0f, 5.0f, 4},
        {"just behind, half its width still on screen", camX - 0.3f, 5.0f, -1},
        {"below the band", camX + 4.0f, -0.5f, 1},
        {"above the band", camX + 4.0f, 10.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        ASSERT_NE(avatar(), nullptr);
        // The table was built from the wall's position before the loop, so only the offset is kept
        // and added to the wall as it stands after this reset: camX - 3 becomes 3 m behind the
        // current wall.
        const float x = c.x - camX + world->m_screenWall->position().x;
        EXPECT_EQ(ticksUntilGone(
                      [&](q::Avatar& a) {
                          a.body()->SetTransform(b2Vec2(x, c.y), 0.0f);
                          // Without this, speed gathered in earlier ticks would carry the avatar
                          // away from the tested point during the tick.
                          a.body()->SetLinearVelocity(b2Vec2_zero);
                      },
                      6),
                  c.gone);
    }
}

TEST_F(AvatarRulesTest, AnAvatarThatDiedOfItselfLeavesWithoutTheFallBehindCount) {
    ASSERT_NE(avatar(), nullptr);
    avatar()->squash(0.0f);
    EXPECT_EQ(ticksUntilGone([](q::Avatar&) {}, 2), 1);
    // Exactly one entry: leaving play after the squash must not add a "killed" to it.
    EXPECT_EQ(statistics.counts, std::vector<std::string>{"squashed"});
    world->reset(ResetNewAttempt);
    world->setState(PlayState::Playing);
    const float behind = world->m_screenWall->position().x - 3.0f;
    statistics.counts.clear();
    // The result is not needed, only the count. Six ticks are enough, as an avatar left behind
    // goes at the fourth.
    ticksUntilGone([&](q::Avatar& a) { a.body()->SetTransform(b2Vec2(behind, 5.0f), 0.0f); }, 6);
    EXPECT_EQ(statistics.counts, std::vector<std::string>{"killed"});
}

TEST_F(AvatarRulesTest, ALevelsOwnAvatarThatDiesLeavesPlayOnceUntilTheNextAttempt) {
    struct Case {
        const char* what;
        std::function<void(q::Avatar&)> death;
        std::vector<std::string> counts;
    } cases[] = {
        {"squashed", [](q::Avatar& a) { a.squash(0.0f); }, {"squashed"}},
        {"by a deadly obstacle's countdown",
         [this](q::Avatar& a) {
             a.squashDuration = 2;
             // The countdown ends two ticks from now, well within the eight ticks run below.
             a.squashDeathTick = world->m_tick + 2;
         },
         {"killed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* placed = new q::Avatar(world.get(), &world->m_players[0]);
        // Four metres ahead of the wall and at height 5, the avatar is on screen and inside the
        // band, so the position rules give no second cause of death.
        const float x = world->m_screenWall->position().x + 4.0f;
        placed->setPlacementAll(q::Position{x, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        // The body is made at the placement, so the placement has to be set first.
        placed->createBody(placed->placementPosition(), 0.0f);
        world->addObject(placed, true, false);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->tick();
        // A reference, not a copy: the later searches see the list as the ticks and the reset have
        // changed it.
        const ObjectList& active = world->activeAvatars();
        ASSERT_NE(std::find(active.begin(), active.end(), placed), active.end());
        statistics.counts.clear();
        c.death(*placed);
        // Runs on past the death, so that a death counted again in a later tick would show up in
        // the counts.
        for (int32_t t = 0; t < 8; ++t) {
            world->tick();
        }
        EXPECT_EQ(statistics.counts, c.counts) << "one death, counted once";
        EXPECT_EQ(std::find(active.begin(), active.end(), placed), active.end());
        // The avatar itself stays in the world with its body; only the active list and the physics
        // lose it.
        ASSERT_NE(placed->body(), nullptr);
        EXPECT_FALSE(placed->body()->IsEnabled()) << "out of the physics";
        // The next attempt has it back, alive.
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->tick();
        EXPECT_FALSE(placed->dead);
        EXPECT_NE(std::find(active.begin(), active.end(), placed), active.end());
        EXPECT_TRUE(placed->body()->IsEnabled());
        // Removed so that the next case has just its own placed avatar.
        world->removeObject(placed, true);
    }
}

TEST_F(AvatarRulesTest, EveryResetGivesTheAvatarsTheLevelsForm) {
    auto* placed = new q::Avatar(world.get(), &world->m_players[0]);
    placed->setPlacementAll(q::Position{30.0f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    placed->createBody(placed->placementPosition(), 0.0f);
    world->addObject(placed, true, false);
    // Going from 1 to 0 and back to 1 shows that a reset replaces the form in both directions, on
    // the placed avatar that lives through all three resets too.
    for (int32_t look : {1, 0, 1}) {
        SCOPED_TRACE(look);
        world->levelInfo()->setAvatarLook(look);
        world->reset(ResetNewAttempt);
        ASSERT_NE(avatar(), nullptr);
        EXPECT_EQ(avatar()->form, look) << "the player's avatar";
        EXPECT_EQ(placed->form, look) << "the level's own avatar";
    }
    world->removeObject(placed, true);
}

// The level logic's switch of the off-screen death (game-logic modes 2 and 3) is what the world's
// rules read: with it off an avatar left behind by the camera lives on, and the band of play still
// holds.
TEST_F(AvatarRulesTest, TheLevelLogicSwitchesTheDeathOffScreen) {
    struct Case {
        const char* what;
        std::vector<int32_t> modes;
        float dx;
        float y;
        int32_t gone;
    } cases[] = {
        {"off: left behind lives on", {2}, -3.0f, 5.0f, -1},
        {"off: below the band still dies", {2}, 4.0f, -0.5f, 1},
        {"off, then on again: left behind dies", {2, 3}, -3.0f, 5.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        ASSERT_TRUE(world->logicSwitches().offscreenDeath()) << "every reset switches it back on";
        q::SignalSystem::EventGameLogic logic;
        // The event acts on the world it is given, so this comes before the first execute.
        logic.setWorld(world.get()); // the level's own event
        // Applied after the reset, which would switch the death back on, and in order: {2, 3}
        // turns it off and then on, so the avatar is lost at tick 4 again.
        for (const int32_t mode : c.modes) {
            logic.mode = mode;
            logic.execute();
        }
        ASSERT_NE(avatar(), nullptr);
        const float x = world->m_screenWall->position().x + c.dx;
        EXPECT_EQ(ticksUntilGone(
                      [&](q::Avatar& a) {
                          a.body()->SetTransform(b2Vec2(x, c.y), 0.0f);
                          a.body()->SetLinearVelocity(b2Vec2_zero);
                      },
                      6),
                  c.gone);
    }
}

// A save that records the dead clones it is told of.
class CloneCountingSave : public FakeSave {
public:
    void countCloneSquashed(bool coop) override { counts.emplace_back("squashed", coop); }
    void countCloneSawed(bool coop) override { counts.emplace_back("sawed", coop); }
    void countCloneLasered(bool coop) override { counts.emplace_back("lasered", coop); }
    void countCloneKilled(bool coop) override { counts.emplace_back("killed", coop); }
    std::vector<std::pair<std::string, bool>> counts;
};

TEST_F(AvatarRulesTest, TheDeadClonesGoToTheSaveAsCoopLossesInACoopLevel) {
    // The installed services pass the counts on to the world's save, in place of the fixture's
    // recorder.
    q::installAvatarServices();
    CloneCountingSave save;
    world->m_save = &save;
    struct Case {
        const char* what;
        int32_t mode;
        bool replay;
        std::vector<std::pair<std::string, bool>> counts;
    } cases[] = {
        {"single player", 0, false, {{"squashed", false}, {"killed", false}}},
        {"co-op", 2, false, {{"squashed", true}, {"killed", true}}},
        {"a replay counts nothing", 2, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save.counts.clear();
        // Set before the reset, so that the attempt starts in this mode.
        world->levelInfo()->setMode(gameModeFrom(c.mode));
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        world->replay().setPlaying(c.replay);
        ASSERT_NE(avatar(), nullptr);
        // Each case has two deaths, a squash and then a fall behind the camera, which gives the
        // expected order "squashed", "killed".
        avatar()->squash(0.0f);
        ticksUntilGone([](q::Avatar&) {}, 2);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        // Set again after the second reset, so that the second death is also covered by the case's
        // replay setting.
        world->replay().setPlaying(c.replay);
        const float behind = world->m_screenWall->position().x - 3.0f;
        ticksUntilGone([&](q::Avatar& a) { a.body()->SetTransform(b2Vec2(behind, 5.0f), 0.0f); }, 6);
        EXPECT_EQ(save.counts, c.counts);
    }
    world->replay().setPlaying(false);
    world->levelInfo()->setMode(GameMode::SinglePlayer);
    // The save is local to this test, while the world lives until TearDown, so the pointer must be
    // dropped first.
    world->m_save = nullptr;
    // The base TearDown clears only the avatar services, so these hooks are cleared here.
    q::ItemEffectServices::clear();
}

TEST_F(AvatarRulesTest, ASpeedPowerUpMakesTheEyesBlinkWideAndASlowOneSquint) {
    q::installAvatarServices();
    ASSERT_NE(avatar(), nullptr);
    ASSERT_TRUE(q::ItemEffectServices::startSpeedEffect);
    struct Case {
        bool faster;
        float eyeOpenTarget;
        int32_t squintTicks;
        // -1 stands for "unchanged" and is compared with the interval read before the effect; 0 is
        // a real expected value.
        int32_t blinkInterval;
    } cases[] = {{true, 0.0f, 0, 0}, {false, 0.4f, 50, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faster);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        // A tick other than zero, so that the recorded ticks can be told from fields still at
        // zero.
        world->m_tick = 40;
        q::Avatar* a = avatar();
        ASSERT_NE(a, nullptr);
        const int32_t interval = a->blinkInterval;
        q::ItemEffectServices::startSpeedEffect(world.get(), *world->m_activePlayers.at(0), c.faster);
        EXPECT_FLOAT_EQ(a->eyeOpenTarget, c.eyeOpenTarget);
        EXPECT_EQ(a->blinkTick, 40);
        EXPECT_EQ(a->squintTicks, c.squintTicks);
        EXPECT_EQ(a->blinkInterval, c.blinkInterval < 0 ? interval : c.blinkInterval);
        EXPECT_EQ(c.faster ? a->speedUpTick : a->slowDownTick, 40);
    }
    q::ItemEffectServices::clear();
    q::AvatarServices::clear();
    // Puts back the recorder that the base SetUp had installed, for the teardown that follows.
    q::AvatarServices::statistics = &statistics;
}

TEST_F(AvatarRulesTest, OnlyAPlayersAvatarHomeFromTheExitFlightEndsTheLevel) {
    q::installAvatarServices();
    q::AvatarServices::statistics = &statistics;
    // A pipe whose mouth is 2 m ahead of where the avatars fly.
    const float mouthX = world->m_screenWall->position().x + 6.0f;
    // Set after installAvatarServices, so that this pipe is the one in use. The lambda holds its
    // own copy of mouthX.
    q::AvatarServices::exitPipe = [mouthX](const World*, q::ExitPipe& pipe) {
        pipe.position = b2Vec2(mouthX + 2.0f, 5.0f);
        pipe.angle = 0.0f;
        return true;
    };
    // Made without a player, which is what sets it apart from the avatar that may end the level.
    auto* own = new q::Avatar(world.get());
    world->addObject(own, true, false);
    own->createBody(q::Position{mouthX - 1.0f, 5.0f, 0.0f}, 0.0f);
    q::Avatar* mine = avatar();
    ASSERT_NE(mine, nullptr);
    mine->body()->SetTransform(b2Vec2(mouthX - 2.0f, 5.0f), 0.0f);
    // The level's own avatar, stepped as the world steps its neutral avatars.
    for (int32_t i = 0; i < 60 && !own->finished; ++i) {
        // Stepped directly, without a world tick, so the player's avatar stays where it was put
        // until this flight is over.
        own->step(own->body()->GetPosition().x, 0.0f);
    }
    ASSERT_TRUE(own->finished);
    // Reaching the end of the flight is not enough: without a player the avatar must not be listed
    // as arrived.
    EXPECT_EQ(std::count(world->arrived().begin(), world->arrived().end(), own), 0);
    for (int32_t i = 0; i < 60 && !mine->finished; ++i) {
        world->tick();
    }
    ASSERT_TRUE(mine->finished);
    EXPECT_EQ(std::count(world->arrived().begin(), world->arrived().end(), mine), 1);
    // The arrival is only listed in the tick that finishes the flight; one more tick is given for
    // the level to reach Done.
    world->tick();
    EXPECT_EQ(world->playState().state(), PlayState::Done);
    q::ItemEffectServices::clear();
}

} // namespace
