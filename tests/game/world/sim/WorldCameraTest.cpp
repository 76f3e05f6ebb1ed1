/*
 * Pins down how the world's camera moves by running a headless World and reading back the position
 * of its screen wall, which carries the camera. The fixture leaves a world in play with one
 * checkpoint at 10 m; a test then places the wall, asks for a move, a jump, a shake or follow
 * mode, and compares the outcome with worked numbers. Camera speed is implied by two positions,
 * the wall's and the one remembered from the last tick, so both are set together. Kill line speed,
 * the editor's camera limits and isFiniteFloat are checked alongside.
 */
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

class WorldCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(TimeOfDay::Day));
        world->setStepClock(&clock);
        tools::addCheckpoints(*world, {10.0f});
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
    }

    // Looked up on each call and not kept, so a test that resets the world between its cases still
    // reads the wall the world uses now.
    b2Body* wall() const { return world->m_screenWall->body(); }
    float wallX() const { return wall()->GetPosition().x; }

    // The camera at x, having come from memo in the last tick.
    void placeCamera(float x, float memo) {
        // A move takes its starting speed from how far the wall stands from the memo, over one
        // tick of 1/60 s: x 20 with memo 20 - 3/60 reads as 3 m/s. Equal values mean a camera at
        // rest.
        wall()->SetTransform(b2Vec2(x, 0.0f), 0.0f);
        world->m_cameraXMemo = memo;
    }

    // The renderer and the clock are declared before the world, which holds their addresses, so
    // they are destroyed after it.
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

// The rows fit speed(t) = v + a t + c t² and its integral v t + a t²/2 + c t³/3. Standing, 3 m to
// go, 6 s: the speed ends at 0.5 * 6 - 36/12 = 0 and the way is 9 - 6 = 3 m. With speed towards
// the target the duration is 2|d|/|v|, and constant braking is enough, so the cubic term is 0.
TEST_F(WorldCameraTest, MoveTable) {
    struct Case {
        const char* name;
        float x, speed, target; // camera x, its speed in m/s, where it is asked to go
        float duration, acceleration, cubic;
    } cases[] = {
        {"standing: 2 s a metre", 20.0f, 0.0f, 23.0f, 6.0f, 0.5f, -1.0f / 12.0f},
        {"at 1 m/s: 2|d| s", 20.0f, 1.0f, 23.0f, 6.0f, -1.0f / 6.0f, 0.0f},
        {"faster: sooner", 20.0f, 3.0f, 23.0f, 2.0f, -1.5f, 0.0f},
        {"standing, back", 20.0f, 0.0f, 18.0f, 4.0f, -0.75f, 0.1875f},
        {"forward, target behind", 20.0f, 2.0f, 18.0f, 2.0f, -7.0f, 3.0f},
        {"going back, target ahead", 20.0f, -1.0f, 21.0f, 2.0f, 3.5f, -1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memo lies one tick's travel behind x, which makes the move read back c.speed. The
        // subtraction rounds in float, hence the tolerance on velocity while the start and target
        // positions must match exactly.
        placeCamera(c.x, c.x - c.speed / 60.0f);
        world->startCameraMove(c.target);
        const CameraMove& move = world->m_cameraMove;
        EXPECT_TRUE(move.running);
        EXPECT_EQ(move.startX, c.x);
        EXPECT_EQ(move.targetX, c.target);
        EXPECT_EQ(move.elapsed, 0.0f);
        EXPECT_NEAR(move.velocity, c.speed, 1e-3f);
        EXPECT_NEAR(move.duration, c.duration, 1e-3f);
        EXPECT_NEAR(move.acceleration, c.acceleration, 1e-3f);
        EXPECT_NEAR(move.cubic, c.cubic, 1e-3f);
        // Arrives at the target, at rest.
        EXPECT_NEAR(move.positionAt(move.duration), c.target, 1e-3f);
        EXPECT_NEAR(move.speedAt(move.duration), 0.0f, 1e-3f);
    }
}

TEST_F(WorldCameraTest, TheWallFollowsTheMoveTickByTickAndRestsAtTheTarget) {
    placeCamera(20.0f, 20.0f);
    world->startCameraMove(22.0f); // standing: 4 s, 240 ticks
    // A copy, so the expected path stays that of the move as it was started, whatever the ticks do
    // to the world's own.
    const CameraMove move = world->m_cameraMove;
    int32_t ticks = 0;
    // The bound of 300 ends the loop should the move never finish; the tick count checks below
    // then fail.
    while (world->m_cameraMove.running && ticks < 300) {
        world->tick();
        ++ticks;
        // The move is still marked as running for a tick or two after its 240, so the time is held
        // at the duration: past it the polynomial would leave the target again.
        const float t = std::min(static_cast<float>(ticks) / 60.0f, move.duration);
        ASSERT_NEAR(wallX(), move.positionAt(t), 2e-3f) << "tick " << ticks;
    }
    EXPECT_GE(ticks, 241);
    EXPECT_LE(ticks, 242);
    EXPECT_EQ(wallX(), 22.0f);
    EXPECT_EQ(wall()->GetLinearVelocity().x, 0.0f);
}

// With no distance to cover the duration is 0, and working out the coefficients by dividing by it
// would give infinity or NaN. Such a value would spread to the wall and the camera point, so they
// are checked again after five more ticks.
TEST_F(WorldCameraTest, AMoveToWhereTheCameraStandsEndsAtOnce) {
    for (float speed : {0.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        placeCamera(20.0f, 20.0f - speed / 60.0f);
        world->startCameraMove(20.0f);
        const CameraMove& move = world->m_cameraMove;
        EXPECT_TRUE(std::isfinite(move.acceleration));
        EXPECT_TRUE(std::isfinite(move.cubic));
        EXPECT_EQ(move.duration, 0.0f);
        world->tick();
        EXPECT_FALSE(move.running);
        EXPECT_EQ(wallX(), 20.0f);
        for (int i = 0; i < 5; ++i) {
            world->tick();
        }
        EXPECT_TRUE(std::isfinite(wallX()));
        EXPECT_TRUE(std::isfinite(world->m_cameraPointX));
    }
}

TEST_F(WorldCameraTest, ATargetThatIsNotANumberIsIgnored) {
    placeCamera(20.0f, 20.0f);
    // Infinity is refused like NaN. Both entry points must leave the wall where it is and start no
    // move.
    for (float target : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        world->startCameraMove(target);
        world->jumpCameraTo(target);
        EXPECT_FALSE(world->m_cameraMove.running);
        EXPECT_EQ(wallX(), 20.0f);
    }
}

TEST_F(WorldCameraTest, AJumpPutsTheCameraThereAndEndsWithTheNextTick) {
    placeCamera(20.0f, 20.0f);
    world->jumpCameraTo(55.0f);
    EXPECT_EQ(wallX(), 55.0f);
    // The wall is moved at once, yet the jump still counts as a running move until the next tick
    // closes it.
    EXPECT_TRUE(world->m_cameraMove.running);
    world->tick();
    EXPECT_FALSE(world->m_cameraMove.running);
    EXPECT_EQ(wallX(), 55.0f);
}

TEST_F(WorldCameraTest, AShakeAtRestTakesItsDirectionFromTheWorldsGenerator) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        world->m_random.seed(seed);
        // A second generator with the same seed foretells the single draw: below 0.5 the shake
        // starts positive, otherwise negative.
        RandomGenerator same(seed);
        const float expected = same.nextUnit() < 0.5f ? 1.5f : -1.5f;
        world->m_shake = 0.0f;
        world->addShake(1.5f);
        EXPECT_EQ(world->m_shake, expected) << "seed " << seed;
    }
    struct Case {
        float shake, amount, after;
    } cases[] = {{2.0f, 1.0f, 3.0f}, {-2.0f, 1.0f, -3.0f}, {0.5f, 0.25f, 0.75f}};
    // A shake under way keeps its sign and grows in size, so -2 with 1 added becomes -3. It must
    // not draw from the generator, which is shown by the next raw value matching that of a fresh
    // generator with the same seed.
    for (const Case& c : cases) {
        world->m_random.seed(9);
        world->m_shake = c.shake;
        world->addShake(c.amount);
        EXPECT_EQ(world->m_shake, c.after);
        RandomGenerator untouched(9);
        EXPECT_EQ(world->m_random.nextRaw(), untouched.nextRaw()) << "a moving shake draws nothing";
    }
}

TEST_F(WorldCameraTest, KillLineSpeedComesFromTheGameplaySettings) {
    world->m_killLineTarget = 7.0f;
    // The settings document is shared by the whole program and must be empty here. The test clears
    // it again at the end, while the text it was parsed from still exists.
    world->loadKillLineSpeed(2.0f);
    EXPECT_EQ(world->m_killLineTarget, 0.0f) << "no settings loaded";

    std::string text = "<gameplay><general safePosFactor=\"0.6\" killLineVelX=\"2.4\"/></gameplay>";
    gameplayDocument.parse<0>(text.data());
    world->loadKillLineSpeed(0.5f);
    // The factor scales the speed in the settings: 0.5 * 2.4 = 1.2.
    EXPECT_FLOAT_EQ(world->m_killLineTarget, 1.2f);
    gameplayDocument.clear();
}

// The level logic's follow mode drives the screen wall after the rightmost avatar: a share of the
// gap (less the offset) per tick, backing up only when allowed.
TEST_F(WorldCameraTest, FollowModeDrivesTheCameraAfterTheLeadingAvatar) {
    struct Case {
        const char* name;
        float leadAhead; // of the camera, in metres
        float offset;
        float stiffness;
        bool backwards;
        float speed; // the wall's speed after the tick, m/s
    } cases[] = {
        {"ahead: a share of the gap", 10.0f, 2.0f, 0.1f, false, 48.0f},
        {"within the offset: stands", 1.0f, 2.0f, 0.1f, false, 0.0f},
        {"within the offset, backwards allowed: backs up", 1.0f, 2.0f, 0.1f, true, -6.0f},
        {"no stiffness: stands", 10.0f, 2.0f, 0.0f, false, 0.0f},
    };
    // Worked for the first row: the gap of 10 m less the offset of 2 m is 8 m, a tenth of it per
    // tick is 0.8 m, and at 60 ticks a second that is 48 m/s. Inside the offset the same sum gives
    // (1 - 2) * 0.1 * 60 = -6, which counts only when backing up is allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        tools::StandInAvatar avatar;
        avatar.createBody(q::Position{wallX() + c.leadAhead, 5.0f, 0.0f}, 0.0f);
        Player player;
        player.avatars.push_back(&avatar);
        world->m_activePlayers = {&player};
        world->logicSwitches().follow(c.backwards, c.offset, c.stiffness);
        world->tick();
        // The drive aims at the speed after the wall's damping; what is left is a fraction of it.
        EXPECT_NEAR(wall()->GetLinearVelocity().x, c.speed, 0.005f * std::fabs(c.speed) + 0.01f);
        // The player and the avatar are locals of this round of the loop, so the world must drop
        // its pointer to the player before they go out of scope.
        world->m_activePlayers.clear();
        avatar.destroyBody();
    }
}

TEST_F(WorldCameraTest, EditorCameraClampTable) {
    struct Case {
        float start, end; // level extent, metres
        float x, y;       // asked point, metres
        float frameWidth; // points
        float clampedX, clampedY;
    } cases[] = {
        {-50.0f, 1150.0f, 100.0f, 2.0f, 1024.0f, 100.0f, 2.0f},   // inside
        {-50.0f, 1150.0f, -60.0f, 0.0f, 1024.0f, -58.0f, 0.0f},   // left of the level
        {-50.0f, 1150.0f, 1200.0f, 0.0f, 1024.0f, 1142.0f, 0.0f}, // right of it
        {-50.0f, 1150.0f, 0.0f, 10.0f, 1024.0f, 0.0f, 7.5f},      // above the height of play
        {-50.0f, 1150.0f, 0.0f, -9.0f, 1024.0f, 0.0f, -7.5f},     // below it
        {-50.0f, 1150.0f, -60.0f, 0.0f, 0.0f, -50.0f, 0.0f},      // no window
        {10.0f, 0.0f, 5.0f, 0.0f, 0.0f, 10.0f, 0.0f},             // reversed extent: the left end
    };
    // There are 64 points to a metre, so 1024 points are 16 m. The x range is the level's extent
    // shifted left by half a frame: -50 - 8 = -58 and 1150 - 8 = 1142. A width of 0 shifts
    // nothing. Height is held to 7.5 m either way.
    for (const Case& c : cases) {
        world->m_level->startExtent = c.start;
        world->m_level->endExtent = c.end;
        const engine::Point p =
            world->clampEditorCameraPoint(engine::Point(c.x * 64.0f, c.y * 64.0f), c.frameWidth);
        EXPECT_FLOAT_EQ(p.x, c.clampedX * 64.0f) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(p.y, c.clampedY * 64.0f) << c.x << ", " << c.y;
    }
}

// The large negative value is still within the range of a float, so size alone must not make a
// number count as infinite.
TEST(FiniteFloatTest, OnlyNumbersAreFinite) {
    EXPECT_TRUE(isFiniteFloat(0.0f));
    EXPECT_TRUE(isFiniteFloat(-3.0e38f));
    EXPECT_FALSE(isFiniteFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(isFiniteFloat(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(isFiniteFloat(-std::numeric_limits<float>::infinity()));
}

} // namespace
