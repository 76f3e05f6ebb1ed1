/*
 * Runs game-logic and camera events against a test world and checks what each one changes. A test
 * creates an event, sets its mode and fields, and calls receive(); the effect is then read from
 * the world's own state or from the calls that the fixture's hooks recorded. The hooks stand in
 * for camera moves, shakes, level-end checks and state changes, so their order can be compared as
 * plain strings. Other tests read signal records of several versions and check the fields that
 * come out.
 */
#include "EventTestSupport.h"

#include "game/objects/items/ItemEffects.h"
#include "services/gamedata/GameDocuments.h"

#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace logictest {
namespace {

// Keeps name, percent and notify of each report in order of arrival. The third argument is
// dropped, so a test cannot tell its two values apart here.
class RecordingAchievements : public AchievementSink {
public:
    void reportAchievementProgress(const std::string& name, int32_t percent, bool, bool notify) override {
        reports.emplace_back(name, percent, notify);
    }
    std::vector<std::tuple<std::string, int32_t, bool>> reports;
};

// The achievement list: "dusk_runner" hashes to a value whose top bit is set before the fold, and
// "über_fast" has bytes above 127.
const char kAchievements[] = R"(<achievements>
  <achievement id="first_flight"/>
  <achievement id="dusk_runner"/>
  <achievement id="über_fast"/>
  <achievement id="flipping_do_not_stop_time"/>
</achievements>)";

// The world side of the camera and game-logic events, recorded.
struct WorldEvents : EventFixture {
    WorldEvents() {
        // The list is copied into a member because parsing needs writable memory that lives as
        // long as the document. sizeof counts the closing zero of the literal, so the copy is
        // still a terminated string.
        text.assign(kAchievements, kAchievements + sizeof kAchievements);
        achievementsDocument.parse<0>(text.data());
        world.m_achievements = &achievements;
        // The hooks write floats through std::to_string, which prints six decimals: an x of 12 is
        // recorded as "move 12.000000". Expected strings must be built the same way.
        EventWorldActions::moveCameraTo = [this](World&, float x) {
            calls.push_back("move " + std::to_string(x));
        };
        EventWorldActions::jumpCameraTo = [this](World&, float x) {
            calls.push_back("jump " + std::to_string(x));
        };
        EventWorldActions::addShake = [this](World&, float a) {
            calls.push_back("shake " + std::to_string(a));
        };
        EventWorldActions::checkLevelEndAchievements = [this](World&) { calls.push_back("level end"); };
        EventWorldActions::setState = [this](World&, PlayState s) {
            calls.push_back("state " + std::to_string(static_cast<int32_t>(s)));
        };
    }
    // The hooks capture this fixture, so they must be taken out before it goes, or a later event
    // would call into a destroyed object. The document is cleared here too, since this body runs
    // before the text buffer it was parsed from is destroyed.
    ~WorldEvents() override {
        achievementsDocument.clear();
        EventWorldActions::moveCameraTo = nullptr;
        EventWorldActions::jumpCameraTo = nullptr;
        EventWorldActions::addShake = nullptr;
        EventWorldActions::checkLevelEndAchievements = nullptr;
        EventWorldActions::setState = nullptr;
    }
    EventGameLogic* gameLogic(int32_t mode, float value = 0.0f) {
        auto* event = add(new EventGameLogic());
        event->mode = mode;
        event->value = value;
        return event;
    }

    std::vector<char> text;
    RecordingAchievements achievements;
    std::vector<std::string> calls;
};

// Where a case has a before step, it puts the world into the opposite state, so the after check
// can hold only if the event changed something. Mode 4 has no such step and counts on the target
// time scale not being 0.25 already.
TEST_F(WorldEvents, GameLogicModes) {
    struct Case {
        const char* name;
        int32_t mode;
        std::function<void(World&)> before;
        std::function<bool(const World&)> after;
    };
    const Case cases[] = {
        {"0 turns the flying input off", 0, [](World& w) { w.logicSwitches().setPlayerInputEnabled(true); },
         [](const World& w) { return !w.logicSwitches().playerInputEnabled(); }},
        {"1 turns it on", 1, [](World& w) { w.logicSwitches().setPlayerInputEnabled(false); },
         [](const World& w) { return w.logicSwitches().playerInputEnabled(); }},
        {"2 turns off-screen death off", 2, [](World& w) { w.logicSwitches().setOffscreenDeath(true); },
         [](const World& w) { return !w.logicSwitches().offscreenDeath(); }},
        {"3 turns it on", 3, [](World& w) { w.logicSwitches().setOffscreenDeath(false); },
         [](const World& w) { return w.logicSwitches().offscreenDeath(); }},
        {"4 sets the target time scale", 4, [](World&) {},
         [](const World& w) { return w.m_timeScaleTarget == 0.25f; }},
        {"7 ends the power-ups", 7, [](World& w) { w.m_itemEffects->speedStack = 3; },
         [](const World& w) { return w.m_itemEffects->speedStack == 0; }},
        {"10 suspends the level-end checks", 10, [](World& w) { w.logicSwitches().suspendLevelEnd(false); },
         [](const World& w) { return w.logicSwitches().levelEndSuspended(); }},
        {"11 resumes them", 11, [](World& w) { w.logicSwitches().suspendLevelEnd(true); },
         [](const World& w) { return !w.logicSwitches().levelEndSuspended(); }},
    };
    // Mode 7 works on the power-up record, so one is made here and handed over together with the
    // deleter that frees it.
    world.m_itemEffects = {new q::ItemEffects(&world), [](q::ItemEffects* effects) { delete effects; }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(world);
        // Every mode gets the value 0.25, but only the check for mode 4 looks at it.
        EXPECT_EQ(gameLogic(c.mode, 0.25f)->receive(), 1);
        EXPECT_TRUE(c.after(world));
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(achievements.reports.empty());
}

TEST_F(WorldEvents, ADisabledOrUnknownGameLogicDoesNothing) {
    // Mode 0 would turn the flying input off. The input is still on at the end, which shows both
    // that it starts on and that neither the disabled event nor mode 12 touched it. Both calls
    // still return 1.
    auto* disabled = gameLogic(0);
    disabled->enabled = false;
    EXPECT_EQ(disabled->receive(), 1);
    EXPECT_EQ(gameLogic(12)->receive(), 1);
    EXPECT_TRUE(world.logicSwitches().playerInputEnabled());
    // A time scale that is no number is ignored.
    world.m_timeScaleTarget = 1.0f;
    gameLogic(4, std::numeric_limits<float>::quiet_NaN())->receive();
    gameLogic(4, std::numeric_limits<float>::infinity())->receive();
    EXPECT_EQ(world.m_timeScaleTarget, 1.0f);
}

// Mode 5 runs the level-end achievement check in every case, but goes on to state 7 only when no
// brief is pending. A brief is pending when its flag is set and it has not been dismissed: flag 1
// with dismissed 0 is the one case that records "level end" alone.
TEST_F(WorldEvents, TheEndOfTheLevelWaitsForAPendingBrief) {
    struct Case {
        bool briefFlag;
        bool briefDismissed;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, false, {"level end", "state 7"}},
        {true, false, {"level end"}},
        {true, true, {"level end", "state 7"}},
        {false, true, {"level end", "state 7"}},
    };
    // The loop dismisses a brief but has no step that takes this back, so the cases without a
    // dismissal come first in the table. Keep that order when adding cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.briefFlag << c.briefDismissed);
        calls.clear();
        world.levelInfo()->setBriefFlag(c.briefFlag);
        if (c.briefDismissed) {
            world.levelInfo()->dismissBrief();
        }
        // Starts from fresh switches, so the normalCompletion check below speaks for this event
        // and not for the case before.
        world.logicSwitches().reset();
        gameLogic(5)->receive();
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(world.logicSwitches().normalCompletion());
    }
}

// Mode 8 awards the named achievement. The editor blocks it, while two restarts and a skip do not
// stop "dusk_runner". For "flipping_do_not_stop_time" a single restart or a used skip is enough to
// block it, and each is tested alone so that neither can hide behind the other.
TEST_F(WorldEvents, AchievementsAreAwardedOnlyInPlayAndFlippingOnlyInOneRun) {
    struct Case {
        const char* name;
        const char* id;
        bool editor;
        int32_t checkpointRestarts;
        bool skipUsed;
        bool awarded;
    };
    const Case cases[] = {
        {"in play", "dusk_runner", false, 0, false, true},
        {"never in the editor", "dusk_runner", true, 0, false, false},
        {"others after a checkpoint restart", "dusk_runner", false, 2, true, true},
        {"flipping in one run", "flipping_do_not_stop_time", false, 0, false, true},
        {"flipping not after a checkpoint restart", "flipping_do_not_stop_time", false, 1, false, false},
        {"flipping not after a skip", "flipping_do_not_stop_time", false, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        achievements.reports.clear();
        world.m_editor = c.editor;
        world.m_checkpointRestarts = c.checkpointRestarts;
        world.m_checkpointSkipUsed = c.skipUsed;
        auto* event = gameLogic(8);
        event->achievementId = c.id;
        event->receive();
        // Awarded with notify: the first completion is announced.
        using Report = std::tuple<std::string, int32_t, bool>;
        const std::vector<Report> expected =
            c.awarded ? std::vector<Report>{{c.id, 100, true}} : std::vector<Report>{};
        EXPECT_EQ(achievements.reports, expected);
    }
}

TEST_F(WorldEvents, AchievementIdsTravelAsSignedHashes) {
    struct Case {
        const char* id;
        int32_t hash;
    };
    // These numbers are fixed by the record format: a record carries the hash and not the name, so
    // a change to the hash function would make stored records point at other achievements or at
    // none.
    const Case cases[] = {
        {"dusk_runner", 1232917541}, // the fold shifts a negative value in its sign
        {"über_fast", 1704755065},   // bytes above 127 count as negative
        {"flipping_do_not_stop_time", 954518513},
        {"a", 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(EventGameLogic::achievementHash(c.id), c.hash);
    }

    EXPECT_EQ(EventGameLogic().achievementId, "first_flight");
    const q::SaveMap saveMap;
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    struct Read {
        int32_t hash;
        std::string id;
    };
    // A new event already holds "first_flight", so the empty id expected for 12345 shows that a
    // hash without a match overwrites the default. Hash 0 reads as "first_flight".
    const Read reads[] = {
        {1232917541, "dusk_runner"}, {1704755065, "über_fast"}, {0, "first_flight"}, {12345, ""}};
    for (const Read& r : reads) {
        SCOPED_TRACE(r.id);
        EventGameLogic written;
        ByteBuffer buffer;
        // The event frame, then the game-logic fields with the hash under test.
        written.Event::writeSignalRecord(buffer, saveMap);
        buffer.appendByte(8);
        buffer.appendFloat(1.5f);
        buffer.appendInt(r.hash);
        EventGameLogic read;
        ASSERT_EQ(read.readSignalRecord(42, buffer, objects, receivers), 0);
        EXPECT_EQ(read.achievementId, r.id);
        EXPECT_EQ(read.mode, 8);
        EXPECT_EQ(read.value, 1.5f);
    }
}

// Every case starts at speed 0.5 with a camera move running. Without smooth the speed jumps to the
// target in the same call; with smooth the target changes and the speed stays at 0.5 until it is
// eased. In both modes the event must also end following and the running move.
TEST_F(WorldEvents, CameraScrollSpeeds) {
    struct Case {
        const char* name;
        int32_t mode;
        bool smooth;
        float target;
        float speedAtOnce;
    };
    const Case cases[] = {
        {"normal scrolling at once", 0, false, 1.0f, 1.0f},
        {"normal scrolling eased", 0, true, 1.0f, 0.5f},
        {"stopped at once", 1, false, 0.0f, 0.0f},
        {"stopped eased", 1, true, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.logicSwitches().scrollAt(0.5f, false);
        world.logicSwitches().follow(false, 0.0f, 0.0f);
        world.m_cameraMove.running = true;
        auto* camera = add(new EventCamera());
        camera->mode = c.mode;
        camera->smooth = c.smooth;
        EXPECT_EQ(camera->receive(), 1);
        EXPECT_EQ(world.logicSwitches().scrollSpeedTarget(), c.target);
        EXPECT_EQ(world.logicSwitches().scrollSpeed(), c.speedAtOnce);
        EXPECT_FALSE(world.logicSwitches().following());
        EXPECT_FALSE(world.m_cameraMove.running);
    }
    // The eased speed moves by 0.01 per tick and stops at the target.
    world.logicSwitches().scrollAt(0.0f, false);
    world.logicSwitches().scrollAt(1.0f, true);
    // Starting from 0 towards 1, tick 50 should give 0.5 and tick 100 the target. The 20 ticks
    // after that check that the speed does not overshoot. The tolerance covers the rounding that
    // builds up when 0.01 is added again and again.
    for (int32_t tick = 1; tick <= 120; ++tick) {
        world.logicSwitches().easeScrollSpeed();
        EXPECT_NEAR(world.logicSwitches().scrollSpeed(), std::min(tick * 0.01f, 1.0f), 1e-4f);
    }
}

TEST_F(WorldEvents, CameraFollowShakeAndMoves) {
    auto* follow = add(new EventCamera());
    follow->mode = 2;
    follow->followBackwards = true;
    follow->followOffset = 3.0f;
    follow->followStiffness = 0.5f;
    // Sets the target to 0 first, so the 1.0 expected below proves that a follow event also brings
    // back normal scrolling.
    world.logicSwitches().scrollAt(0.0f, true);
    follow->receive();
    const LogicSwitches& switches = world.logicSwitches();
    EXPECT_TRUE(switches.following());
    EXPECT_TRUE(switches.followsBackwards());
    EXPECT_EQ(switches.followOffset(), 3.0f);
    EXPECT_EQ(switches.followStiffness(), 0.5f);
    EXPECT_EQ(switches.scrollSpeedTarget(), 1.0f);

    auto* shake = add(new EventCamera());
    shake->mode = 3;
    shake->shakeAmount = 2.0f;
    auto* fly = add(new EventCamera());
    fly->mode = 4;
    fly->smooth = true;
    fly->createBody(q::Position{12.0f, 3.0f, 0.0f}, 0.0f);
    auto* jump = add(new EventCamera());
    jump->mode = 4;
    jump->setPosition(q::Position{40.0f, 1.0f, 0.0f});
    auto* unknown = add(new EventCamera());
    unknown->mode = 5;
    // The calls are compared in this order. Mode 4 moves when smooth is set and otherwise jumps,
    // handing over the x of its position, whether that came from createBody or setPosition. Mode 5
    // must leave no entry, so four events give three strings.
    for (EventCamera* camera : {shake, fly, jump, unknown}) {
        camera->receive();
    }
    EXPECT_EQ(calls,
              (std::vector<std::string>{"shake " + std::to_string(2.0f), "move " + std::to_string(12.0f),
                                        "jump " + std::to_string(40.0f)}));
}

TEST_F(WorldEvents, CameraRecordsByVersion) {
    const q::SaveMap saveMap;
    const q::ObjectTable objects;
    const ReceiverMap receivers;
    EventCamera written;
    // The numeric fields get different values, so two fields swapped between writer and reader
    // would be noticed.
    written.mode = 2;
    written.smooth = true;
    written.shakeAmount = 1.0f;
    written.followOffset = 2.0f;
    written.followStiffness = 3.0f;
    written.followBackwards = true;
    written.storedValue1 = 4.0f;
    written.storedValue2 = 5.0f;
    ByteBuffer buffer;
    written.writeSignalRecord(buffer, saveMap);
    EventCamera read;
    ASSERT_EQ(read.readSignalRecord(42, buffer, objects, receivers), 0);
    EXPECT_EQ(read.mode, 2);
    EXPECT_TRUE(read.smooth);
    EXPECT_EQ(read.shakeAmount, 1.0f);
    EXPECT_EQ(read.followOffset, 2.0f);
    EXPECT_EQ(read.followStiffness, 3.0f);
    EXPECT_TRUE(read.followBackwards);
    EXPECT_EQ(read.storedValue1, 4.0f);
    EXPECT_EQ(read.storedValue2, 5.0f);

    // Version 26: no placement and no stored values.
    ByteBuffer v26;
    for (uint8_t byte : {1, 0, 1, 1}) { // enabled, mask, runsOnSignal, resetAtCheckpoint
        v26.appendByte(byte);
    }
    v26.appendShort(0);
    // The camera fields follow the event's own: mode 4, smooth off, then three floats of which the
    // first is shakeAmount, then followBackwards. The record ends there.
    v26.appendByte(4);
    v26.appendByte(0);
    for (float f : {0.5f, 0.0f, 0.0f}) {
        v26.appendFloat(f);
    }
    v26.appendByte(0);
    EventCamera old;
    ASSERT_EQ(old.readSignalRecord(26, v26, objects, receivers), 0);
    EXPECT_EQ(old.mode, 4);
    EXPECT_EQ(old.shakeAmount, 0.5f);
    ByteBuffer empty;
    // A buffer that runs out makes the read return 1 instead of 0.
    EXPECT_EQ(EventCamera().readSignalRecord(20, empty, objects, receivers), 1);
}

} // namespace
} // namespace logictest
