/*
 * Checks checkpoints and the three multiplayer starts each may own: spawn points cast against the
 * ground, roles after sorting, limits on moving, presence of players, links, editor bodies and
 * icons, and the saved record. Most tests go through the fixture, which builds a world for a game
 * mode, adds checkpoints and static boxes, and then calls the element directly. Slot n of the
 * starts belongs to the player with index n + 1, while index 0 uses the checkpoint itself. The
 * reset tests also give the world avatars, because placing players needs them. Several tests set
 * process-wide hooks or caches and have to clear them before they end.
 */
#include "game/elements/markers/Checkpoint.h"
#include "engine/core/base/PoolManager.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/elements/markers/EndPoint.h"
#include "game/logic/ConnectionLines.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/WorldSimulationSetup.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/support/TempTree.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Holds one world at a time over a null renderer and a fake clock. The world is declared last, so
// it is destroyed first, while the renderer and clock it points to still exist.
class CheckpointTest : public ::testing::Test {
protected:
    // The mode goes into the LevelInfo before the World receives it. In modes 1 and 2 a checkpoint
    // is built with starts; in mode 0 it has none. Call this before addBox or activePlayers, which
    // use the world without checking for null.
    void makeWorld(int32_t mode, bool editor = false) {
        world.reset();
        auto* info = new LevelInfo();
        info->setMode(gameModeFrom(mode));
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_editor = editor;
        world->setStepClock(&clock);
        world->createPhysicsWorld();
    }
    // A static obstacle box with its centre at (x, y), turned by angle.
    tools::StandInBody* addBox(float x, float y, float halfWidth, float halfHeight, float angle = 0.0f) {
        auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_staticBody, halfWidth, halfHeight);
        // The body is made first and the object's placement is then taken from it, so both agree
        // before the world gets the box. Sizes are halves: centre y 0.5 with half height 0.5 puts
        // the top face at 1.
        box->createBody(q::Position{x, y, 0.0f}, angle);
        box->storePlacementFromBody();
        world->addObject(box, true, false);
        return box;
    }
    // Indices run from 0 to 3 and are not range checked. An avatar id of -1 marks an absent player
    // and 0 a present one, so {0, 2} becomes {0, -1, 0, -1}.
    void activePlayers(std::initializer_list<int32_t> indices) {
        int32_t avatarIds[4] = {-1, -1, -1, -1};
        int32_t none[4] = {-1, -1, -1, -1};
        for (int32_t i : indices) {
            avatarIds[i] = 0;
        }
        world->setupPlayers(avatarIds, none, none);
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

TEST_F(CheckpointTest, SpawnPointLiesOnTheNearerGroundAboveOrBelow) {
    struct Box {
        float x, y, halfWidth, halfHeight, angle;
    };
    // The cast starts at y held between 0.7 and 9.3 and looks both ways. With floor top 1 and
    // ceiling underside 8, y 6 is 5 from the floor and 2 from the ceiling, so the spawn hangs
    // below the ceiling, turned by half a turn. At 4.5 both are 3.5 away and the floor wins. A
    // ceiling counts only if there is ground below as well.
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        float y;
        float spawnY;
        float angle;
    } cases[] = {
        {"nothing above or below", {}, 3.0f, 3.0f + q::spawnHeight, 0.0f},
        {"high up: cast from 9.3", {}, 12.0f, 9.3f + q::spawnHeight, 0.0f},
        {"low down: cast from 0.7", {}, 0.2f, 0.7f + q::spawnHeight, 0.0f},
        {"floor below", {{5.0f, 0.5f, 4.0f, 0.5f, 0.0f}}, 3.0f, 1.0f + q::spawnHeight, 0.0f},
        {"a ceiling nearer than the floor",
         {{5.0f, 0.5f, 4.0f, 0.5f, 0.0f}, {5.0f, 8.5f, 4.0f, 0.5f, 0.0f}},
         6.0f,
         8.0f - q::spawnHeight,
         -kPi},
        {"equal distances take the floor",
         {{5.0f, 0.5f, 4.0f, 0.5f, 0.0f}, {5.0f, 8.5f, 4.0f, 0.5f, 0.0f}},
         4.5f,
         1.0f + q::spawnHeight,
         0.0f},
        {"at y 12 the ceiling between 9.3 and 10 is found",
         {{5.0f, 0.5f, 4.0f, 0.5f, 0.0f}, {5.0f, 9.7f, 4.0f, 0.2f, 0.0f}},
         12.0f,
         9.5f - q::spawnHeight,
         -kPi},
        {"at y 0.2 the cast starts above a low floor",
         {{5.0f, 0.25f, 4.0f, 0.25f, 0.0f}},
         0.2f,
         0.5f + q::spawnHeight,
         0.0f},
        {"a ceiling with nothing below: upright at the point",
         {{5.0f, 8.5f, 4.0f, 0.5f, 0.0f}},
         3.0f,
         3.0f + q::spawnHeight,
         0.0f},
    };
    for (const Case& c : cases) {
        makeWorld(0);
        for (const Box& b : c.boxes) {
            addBox(b.x, b.y, b.halfWidth, b.halfHeight, b.angle);
        }
        const q::SpawnPoint spawn = q::computeSpawnPoint(world.get(), 5.0f, c.y);
        // The faces are level, so their normals are vertical and the step away from the ground
        // leaves x unchanged.
        EXPECT_FLOAT_EQ(spawn.x, 5.0f) << c.name;
        EXPECT_NEAR(spawn.y, c.spawnY, 1e-5f) << c.name;
        EXPECT_NEAR(spawn.angle, c.angle, 1e-5f) << c.name;
    }
}

TEST_F(CheckpointTest, SpawnAngleFollowsASlantedFloor) {
    makeWorld(0);
    const float slope = 0.3f;
    addBox(5.0f, 0.0f, 4.0f, 0.5f, slope);
    const q::SpawnPoint spawn = q::computeSpawnPoint(world.get(), 5.0f, 4.0f);
    // The normal of the top face is (-sin a, cos a): atan2 of it less a quarter turn is the slope.
    EXPECT_NEAR(spawn.angle, slope, 1e-5f);
    // The cast is vertical and hits at x 5; the point then moves spawnHeight along the normal, not
    // straight up. At slope 0.3 that shifts x left by about 0.296 times spawnHeight.
    EXPECT_NEAR(spawn.x, 5.0f - std::sin(slope) * q::spawnHeight, 1e-4f);
}

// Placed as 60, 10, 30 on purpose, so the roles come out right only if the list is sorted by x
// first: 10 is the start, 30 the middle, 60 the end.
TEST_F(CheckpointTest, RolesAfterTheSortAndTheStartsBesideEachCheckpoint) {
    makeWorld(1, true);
    // Placed without their starts, as the end the editor adds.
    for (float x : {60.0f, 10.0f, 30.0f}) {
        auto* cp = tools::addCheckpoint(*world, x);
        cp->setMultiplayerStarts(false);
        cp->role = q::Checkpoint::End;
    }
    world->arrangeCheckpoints();
    const int32_t roles[] = {q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End};
    for (size_t i = 0; i < 3; ++i) {
        auto* cp = static_cast<q::Checkpoint*>(world->checkpoints().list()[i]);
        EXPECT_EQ(cp->role, roles[i]) << i;
        for (int32_t slot = 0; slot < 3; ++slot) {
            const q::MultiplayerStart* start = cp->multiplayerStarts[static_cast<size_t>(slot)];
            if (cp->role == q::Checkpoint::End) {
                EXPECT_EQ(start, nullptr) << i;
                continue;
            }
            ASSERT_NE(start, nullptr) << i;
            EXPECT_EQ(start->owner, cp);
            EXPECT_EQ(start->slot, slot);
            // Starts stand 1.5 apart to the left of their checkpoint. For the checkpoint at 10
            // that gives 8.5, 7 and 5.5 for slots 0 to 2.
            EXPECT_FLOAT_EQ(start->position().x, cp->position().x - 1.5f * static_cast<float>(slot + 1));
            // The world holds no ground, so the spawn lies spawnHeight above the start's own y of
            // 2.
            EXPECT_FLOAT_EQ(start->spawnY, 2.0f + q::spawnHeight);
            // A world object of its own type that the level's object list leaves out.
            EXPECT_EQ(start->typeId(), q::ObjectType::MultiplayerStart);
            EXPECT_NE(std::find(world->m_allObjects.begin(), world->m_allObjects.end(), start),
                      world->m_allObjects.end());
            EXPECT_EQ(std::find(world->m_levelObjects.begin(), world->m_levelObjects.end(), start),
                      world->m_levelObjects.end());
        }
    }
    // The end checkpoint moved to the middle gets its starts; back at the end it gives them up,
    // and the world lets go of them.
    auto* last = static_cast<q::Checkpoint*>(world->checkpoints().list()[2]);
    // The role is set directly here, without another sort, so the checkpoint at 60 is a middle one
    // although nothing stands to its right.
    last->setRole(q::Checkpoint::Middle, false);
    ASSERT_NE(last->multiplayerStarts[2], nullptr);
    const size_t withStarts = world->m_allObjects.size();
    last->setRole(q::Checkpoint::End, false);
    EXPECT_EQ(last->multiplayerStarts[2], nullptr);
    // Three objects leave, one per slot. The pointers are null as well, so nothing in the
    // checkpoint refers to the starts it gave up.
    EXPECT_EQ(world->m_allObjects.size(), withStarts - 3);
}

TEST_F(CheckpointTest, StartsStayWithinTenMetresOfEachOtherAndRightOfTheBorder) {
    makeWorld(1, true);
    auto* cp = tools::addCheckpoint(*world, 20.0f, q::Checkpoint::Start);
    // Starts at 18.5, 17 and 15.5.
    struct Case {
        const char* name;
        int32_t slot;
        float x;
        float border;
        float expected;
    } cases[] = {
        {"a small move", 0, 21.0f, -50.0f, 21.0f},
        {"past the leftmost + 10", 0, 40.0f, -50.0f, 25.5f},
        {"past the rightmost - 10", 2, 0.0f, -50.0f, 8.5f},
        {"onto the left border", 2, 11.0f, 12.0f, 12.0f},
    };
    for (const Case& c : cases) {
        auto* border = new q::LevelBorderMarker(World::instance(), c.border, 0);
        world->addObject(border, true, false);
        // Puts the starts back beside the checkpoint for this row. The third row relies on it:
        // slot 0 was left at 25.5 by the second, and from there the limit for slot 2 would be 15.5
        // and not 8.5.
        cp->setMultiplayerStarts(true);
        q::MultiplayerStart* start = cp->multiplayerStarts[static_cast<size_t>(c.slot)];
        start->setPosition(q::Position{c.x, 2.0f, 0.0f});
        EXPECT_FLOAT_EQ(start->position().x, c.expected) << c.name;
        // Without ground the spawn x equals the start's x, so it has to follow the held position
        // and not the one asked for.
        EXPECT_FLOAT_EQ(start->spawnX, c.expected) << c.name;
        // Taken out again so that the next row meets one left border, its own.
        world->removeObject(border, true);
    }
}

TEST_F(CheckpointTest, TheStartsFollowTheirCheckpoint) {
    makeWorld(1, true);
    auto* cp = tools::addCheckpoint(*world, 20.0f);
    // Starts at 18.5, 17 and 15.5. Slot 1 is then raised to y 4, so that a shift which overwrote y
    // with the checkpoint's would show.
    cp->setMultiplayerStarts(true);
    cp->multiplayerStarts[1]->setPosition(q::Position{17.0f, 4.0f, 0.0f});
    // A move of the checkpoint shifts its starts by the same change of x, their y unchanged;
    // moveWithStarts (the end point's drag) does the same without keeping the checkpoint in bounds.
    cp->setPosition(q::Position{23.0f, 3.0f, 0.0f});
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[0]->position().x, 21.5f);
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[1]->position().x, 20.0f);
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[1]->position().y, 4.0f);
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[1]->spawnY, 4.0f + q::spawnHeight);
    // The first move was 20 to 23, a shift of 3: slot 0 goes from 18.5 to 21.5. This one is 23 to
    // 25, a shift of 2, so slot 2 goes 15.5, 18.5, 20.5.
    cp->moveWithStarts(q::Position{25.0f, 3.0f, 0.0f});
    EXPECT_FLOAT_EQ(cp->position().x, 25.0f);
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[2]->position().x, 20.5f);
    EXPECT_FLOAT_EQ(cp->multiplayerStarts[2]->position().y, 2.0f);
}

TEST_F(CheckpointTest, SpawnPointForAndLeftmostSpawnPoint) {
    makeWorld(1);
    q::Checkpoint cp(World::instance());
    cp.spawnX = 10.0f;
    for (int32_t slot = 0; slot < 3; ++slot) {
        // Gives slots 0, 1 and 2 a spawn x of 9, 8 and 9, so slot 1 is leftmost at first.
        cp.multiplayerStarts[static_cast<size_t>(slot)]->spawnX = 9.0f - static_cast<float>(slot % 2);
    }
    EXPECT_FLOAT_EQ(cp.spawnPointFor(0).x, 10.0f);
    // Player index 2 maps to slot 1, hence 8 and not the 9 of slot 2.
    EXPECT_FLOAT_EQ(cp.spawnPointFor(2).x, 8.0f);
    // Slot 1's spawn x of 8 is the smallest; the own spawn point is no candidate even when it lies
    // further left.
    cp.spawnX = 1.0f;
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().x, 8.0f);
    // Slot 0 now ties with slot 1 at x 8. The two differ in y, which is how the test tells which
    // one was chosen.
    cp.multiplayerStarts[0]->spawnX = 8.0f;
    cp.multiplayerStarts[0]->spawnY = 4.0f;
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().y, 4.0f) << "the lower slot wins a tie";
    cp.setMultiplayerStarts(false);
    // With no starts left the checkpoint's own spawn point is the answer, here x 1.
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().x, 1.0f);
}

TEST_F(CheckpointTest, ObjectsOfAbsentPlayersLeavePlay) {
    // The checkpoint's own links follow player index 0, and slotStays[n] follows index n + 1. With
    // players 0 and 2 in co-op, the checkpoint's object and that of slot 1 stay while slots 0 and
    // 2 lose theirs. With index 1 alone, the checkpoint's object leaves and slot 0's stays.
    struct Case {
        const char* name;
        int32_t mode;
        std::initializer_list<int32_t> players;
        bool checkpointStays;
        bool slotStays[3];
    } cases[] = {
        {"two-player multiplayer", 1, {0, 1}, true, {true, false, false}},
        {"co-op with players 1 and 3", 2, {0, 2}, true, {false, true, false}},
        {"co-op without player 1", 2, {1}, false, {true, false, false}},
        {"four-player multiplayer", 1, {0, 1, 2, 3}, true, {true, true, true}},
    };
    for (const Case& c : cases) {
        makeWorld(c.mode);
        // Players are set before the presence is applied, since applyPlayerPresence decides by who
        // is active at that moment. Nothing in this test updates the links later.
        activePlayers(c.players);
        auto* cp = tools::addCheckpoint(*world, 10.0f);
        q::GameObject* own = addBox(20.0f, 1.0f, 0.5f, 0.5f);
        cp->linkedObjects.push_back(own);
        q::GameObject* linked[3];
        for (size_t slot = 0; slot < 3; ++slot) {
            linked[slot] = addBox(30.0f + static_cast<float>(slot) * 5.0f, 1.0f, 0.5f, 0.5f);
            cp->multiplayerStarts[slot]->linkedObjects.push_back(linked[slot]);
        }
        cp->applyPlayerPresence();
        EXPECT_EQ(own->isActive(), c.checkpointStays) << c.name;
        for (size_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(linked[slot]->isActive(), c.slotStays[slot]) << c.name << " slot " << slot;
        }
    }
}

TEST_F(CheckpointTest, TheEditorsTestPlayAndValidationTakeAbsentPlayersObjectsOutOfPlay) {
    struct Case {
        const char* name;
        int32_t editorMode;
        bool stays;
    } cases[] = {
        {"editing: the object stays shown", 0, true},
        {"test play", 2, false},
        {"publish validation play", 4, false},
    };
    for (const Case& c : cases) {
        makeWorld(1, true);
        // The hook is static while the row it refers to is local to this test, so it is cleared
        // again at the end of each pass.
        WorldServices::editorMode = [&c] { return static_cast<EditorMode>(c.editorMode); };
        activePlayers({0, 1});
        auto* cp = tools::addCheckpoint(*world, 10.0f);
        q::GameObject* absent = addBox(30.0f, 1.0f, 0.5f, 0.5f);
        world->activateObject(absent, false, false);
        // Slot 2 belongs to player index 3, who is absent when 0 and 1 play.
        cp->multiplayerStarts[2]->linkedObjects.push_back(absent);
        cp->applyPlayerPresence();
        EXPECT_EQ(absent->isActive(), c.stays) << c.name;
        WorldServices::editorMode = nullptr;
    }
}

// The targets 40 and -30 lie farther off than the 10 that starts may stand apart. If each start
// were moved under that limit, slot 0 would be held at 5.5 + 10 = 15.5; carried along with the
// checkpoint it reaches 8.5 + 30 = 38.5.
TEST_F(CheckpointTest, MovingACheckpointFarCarriesItsStartsAlong) {
    for (float to : {14.0f, 40.0f, -30.0f}) {
        SCOPED_TRACE(to);
        makeWorld(1);
        auto* cp = tools::addCheckpoint(*world, 10.0f);
        const float xs[3] = {8.5f, 7.0f, 5.5f};
        for (size_t slot = 0; slot < 3; ++slot) {
            // Sets the places through moveWithCheckpoint, the call for starts that are carried
            // along.
            cp->multiplayerStarts[slot]->moveWithCheckpoint(q::Position{xs[slot], 2.0f, 0.0f});
        }
        cp->setPosition(q::Position{to, 2.0f, 0.0f});
        EXPECT_FLOAT_EQ(cp->position().x, to);
        for (size_t slot = 0; slot < 3; ++slot) {
            EXPECT_FLOAT_EQ(cp->multiplayerStarts[slot]->position().x, xs[slot] + to - 10.0f) << slot;
        }
    }
}

TEST_F(CheckpointTest, AnObjectTheWorldLetsGoOfLeavesTheLinks) {
    q::registerMarkerClasses();
    makeWorld(2);
    // With index 1 as the sole player, both lists the box is in belong to absent players: the
    // checkpoint's to index 0 and slot 1's to index 2. A stale pointer in either would therefore
    // be used by applyPlayerPresence below.
    activePlayers({1});
    auto* cp = tools::addCheckpoint(*world, 10.0f);
    q::GameObject* box = addBox(20.0f, 1.0f, 0.5f, 0.5f);
    cp->linkedObjects.push_back(box);
    cp->multiplayerStarts[1]->linkedObjects.push_back(box);
    world->removeObject(box, true);
    EXPECT_TRUE(cp->linkedObjects.empty());
    EXPECT_TRUE(cp->multiplayerStarts[1]->linkedObjects.empty());
    // Player 1 and player 3 are absent: nothing gone is touched.
    cp->applyPlayerPresence();
}

// A level keeps at least a start and an end, so the first checkpoint can be deleted once a third
// exists.
TEST_F(CheckpointTest, DeletingIsRefusedWithTwoCheckpoints) {
    makeWorld(0);
    tools::addCheckpoints(*world, {10.0f, 60.0f});
    EXPECT_FALSE(world->checkpoints().list()[0]->canDelete());
    tools::addCheckpoint(*world, 30.0f);
    EXPECT_TRUE(world->checkpoints().list()[0]->canDelete());
}

class CheckpointResetTest : public CheckpointTest {
protected:
    void SetUp() override {
        World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
    }
    void TearDown() override {
        world.reset();
        World::setAvatarMaker(nullptr);
    }
    // Returns the first of three checkpoints after a new attempt has begun. Slots 0 to 2 spawn at
    // (9, 1.5), (8, 2.5) and (7, 3.5), all different, so an avatar's position tells which point
    // was used. The spawn points and players must be set before the reset, because the reset
    // places the avatars.
    q::Checkpoint* startWithStarts(int32_t mode, std::initializer_list<int32_t> players) {
        makeWorld(mode);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        auto* cp = static_cast<q::Checkpoint*>(world->checkpoints().list()[0]);
        for (size_t slot = 0; slot < 3; ++slot) {
            cp->multiplayerStarts[slot]->spawnX = 9.0f - static_cast<float>(slot);
            cp->multiplayerStarts[slot]->spawnY = 1.5f + static_cast<float>(slot);
        }
        activePlayers(players);
        world->reset(ResetNewAttempt);
        return cp;
    }
};

// In co-op and in versus alike each player starts at his own place: player 1 at the checkpoint's
// spawn point, the others at their starts. (Two avatars placed on one spot crush one another as
// they land, which ended versus rounds a second after they began.)
TEST_F(CheckpointResetTest, PlayersSpawnAtTheirOwnPlaces) {
    struct Case {
        int32_t mode;
        std::initializer_list<int32_t> players;
    } cases[] = {{2, {0, 2}}, {1, {0, 1}}, {1, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
        auto* cp = startWithStarts(c.mode, c.players);
        std::vector<float> xs;
        for (const Player* player : world->m_activePlayers) {
            ASSERT_FALSE(player->avatars.empty());
            // Each avatar is compared with the point for its own player index. In the co-op row
            // index 2 uses slot 1, so it is expected at (8, 2.5).
            const q::SpawnPoint spawn = cp->spawnPointFor(player->index);
            EXPECT_FLOAT_EQ(player->avatars.front()->position().x, spawn.x) << c.mode << "/" << player->index;
            EXPECT_FLOAT_EQ(player->avatars.front()->position().y, spawn.y) << c.mode << "/" << player->index;
            xs.push_back(player->avatars.front()->position().x);
        }
        // Sorting brings equal values together, so one pass over neighbours finds two players with
        // the same x. Only exact equality counts.
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(std::adjacent_find(xs.begin(), xs.end()), xs.end())
            << "two players on one spot, mode " << c.mode;
    }
}

TEST_F(CheckpointResetTest, ResumingCostsATryUnlessTheCheckpointGrantsAFreeRespawn) {
    for (bool freeRespawn : {false, true}) {
        makeWorld(0);
        // Set before the resets, as the tries checked below are those of the editor's test play.
        world->setEditorTestPlay(true);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        static_cast<q::Checkpoint*>(world->checkpoints().list()[1])->freeRespawn = freeRespawn;
        activePlayers({0});
        world->reset(ResetNewAttempt);
        world->checkpoints().setIndex(1);
        // Zeroed after the first reset and just before the second, so the count shows what the
        // respawn alone costs: 1 normally, 0 with a free respawn.
        world->m_editorTries = 0;
        world->reset(ResetRespawn);
        EXPECT_EQ(world->m_editorTries, freeRespawn ? 0 : 1) << freeRespawn;
    }
}

} // namespace

namespace {

// CHEP records as older levels hold them.
TEST_F(CheckpointTest, OlderRecordsRead) {
    // Floats are stored low byte first, so 0, 0, 0, 0x41 is 0x41000000, which is 8. Up to version
    // 4 the record carries the position; in the version 5 row it does not, and the x of 3 set
    // before reading must survive. A start in that version has no position of its own and takes
    // its spawn x of 1.
    struct Case {
        const char* name;
        int32_t mode;
        int32_t version;
        std::vector<uint8_t> bytes;
        float x, spawnX, spawnY, spawnAngle;
        bool freeRespawn;
        float startSpawnX;
    } cases[] = {
        {"version 4: the position in the record",
         0,
         4,
         {/*role*/ 1,      /*x 8*/ 0, 0,    0,    0x41,          /*y 2*/ 0, 0, 0, 0x40,
          /*spawn x 8*/ 0, 0,         0,    0x41,
          /*spawn y 1*/ 0, 0,         0x80, 0x3F, /*angle 0*/ 0, 0,         0, 0, /*free*/ 1},
         8.0f,
         8.0f,
         1.0f,
         0.0f,
         true,
         0.0f},
        {"version 5 with starts placed at their spawn points",
         1,
         5,
         {/*role*/ 0,
          /*spawn x 2*/ 0,
          0,
          0,
          0x40,
          /*spawn y 1*/ 0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0,
          0,
          /*free*/ 0,
          /*start 0: spawn x 1, y 1, angle 0*/ 0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0,
          0,
          /*start 1*/ 0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0,
          0,
          /*start 2*/ 0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0x80,
          0x3F,
          0,
          0,
          0,
          0},
         3.0f,
         2.0f,
         1.0f,
         0.0f,
         false,
         1.0f},
    };
    // A spawn point that is no number, or lies far beyond any level, is damage in every version.
    const struct {
        const char* name;
        int32_t version;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"version 3: spawn x NaN",
         3,
         {/*role*/ 1,        /*x 8*/ 0, 0,    0,    0x41,          /*y 2*/ 0, 0, 0, 0x40,
          /*spawn x NaN*/ 0, 0,         0xC0, 0x7F,
          /*spawn y 1*/ 0,   0,         0x80, 0x3F, /*angle 0*/ 0, 0,         0, 0}},
        {"version 4: spawn y -1.7e38",
         4,
         {/*role*/ 1,
          /*x 8*/ 0,
          0,
          0,
          0x41,
          /*y 2*/ 0,
          0,
          0,
          0x40,
          /*spawn x 8*/ 0,
          0,
          0,
          0x41,
          /*spawn y -1.7e38*/ 0x9E,
          0xC9,
          0xFF,
          0xFE,
          /*angle 0*/ 0,
          0,
          0,
          0,
          /*free*/ 1}},
        {"version 5: spawn x NaN, angle infinite",
         5,
         {/*role*/ 1, /*spawn x NaN*/ 0, 0, 0xC0, 0x7F, /*spawn y 1*/ 0, 0, 0x80, 0x3F,
          /*angle inf*/ 0, 0, 0x80, 0x7F, /*free*/ 0}},
    };
    for (const auto& c : damaged) {
        makeWorld(0);
        q::Checkpoint cp(World::instance());
        ByteBuffer bytes(c.bytes.data(), c.bytes.size());
        // A damaged record is reported as 1, while the good records below return 0.
        EXPECT_EQ(cp.readRecord(c.version, bytes, {}, {}), 1) << c.name;
    }
    for (const Case& c : cases) {
        makeWorld(c.mode);
        q::Checkpoint cp(World::instance());
        // The version 4 row overwrites this x of 3 with the 8 in its bytes, and the version 5 row
        // keeps it.
        cp.setPlacementAll(q::Position{3.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer bytes(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(cp.readRecord(c.version, bytes, {}, {}), 0) << c.name;
        EXPECT_FLOAT_EQ(cp.position().x, c.x) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnX, c.spawnX) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnY, c.spawnY) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnAngle, c.spawnAngle) << c.name;
        EXPECT_EQ(cp.freeRespawn, c.freeRespawn) << c.name;
        // Mode 0 has no starts, so the startSpawnX of that row is not used and reading slot 2
        // there would go through a null pointer.
        if (c.mode != 0) {
            ASSERT_NE(cp.multiplayerStarts[2], nullptr) << c.name;
            EXPECT_FLOAT_EQ(cp.multiplayerStarts[2]->spawnX, c.startSpawnX) << c.name;
            EXPECT_FLOAT_EQ(cp.multiplayerStarts[2]->position().x, c.startSpawnX) << c.name;
        }
    }
}

// The editor's checkpoint and start shapes, one circle each of a radius that tells the role: 8
// points for the start, 16 for a checkpoint, 24 for the end; 4, 5 and 6 for the starts of slots 0
// to 2.
std::string checkpointShapes() {
    std::string bodies;
    const std::pair<const char*, int> shapes[] = {{"editor-cp-start-2", 8}, {"editor-cp-checkpoint-2", 16},
                                                  {"editor-cp-end-2", 24},  {"start-2", 4},
                                                  {"start-3", 5},           {"start-4", 6}};
    for (const auto& [name, radius] : shapes) {
        bodies +=
            std::string("<key>") + name +
            "</key><dict><key>anchorpoint</key><string>{0.5,0.25}</string><key>fixtures</key><array><dict>"
            "<key>density</key><real>1</real><key>filter_categoryBits</key><integer>2</integer>"
            "<key>filter_maskBits</key><integer>65535</integer><key>isSensor</key><integer>1</integer>"
            "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>" +
            std::to_string(radius) +
            "</real><key>position</key><string>{0,0}</string></dict></dict></array></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict><key>bodies</key><dict>" +
           bodies +
           "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

// Remembers the sprites filed with it, as the editor's render layer holds the icons.
class IconRenderer : public NullWorldRenderer {
public:
    void addSprite(engine::Sprite* sprite, int32_t, int32_t, int32_t, bool) override {
        sprites.push_back(sprite);
    }
    // Erases all entries equal to the pointer. The list does not own the sprites; it records which
    // ones are filed at the moment.
    void removeSprite(engine::Sprite* sprite) override { std::erase(sprites, sprite); }
    std::vector<engine::Sprite*> sprites;
};

TEST_F(CheckpointTest, InTheEditorACheckpointHasTheBodyAndIconOfItsRole) {
    TempTree tree;
    tree.write("shapes.plist", checkpointShapes());
    // The shape cache is one instance for the whole process, so shapes loaded elsewhere are
    // dropped before this test's own are read.
    ShapeCache::instance().clear();
    ASSERT_TRUE(ShapeCache::instance().loadBodies(tree.path("shapes.plist"), ""));
    for (const char* frame : {"editor/editor-cp-start-2.png", "editor/editor-cp-checkpoint-2.png",
                              "editor/editor-cp-end-2.png"}) {
        elementtest::addFrame(frame, 32.0f, 32.0f);
    }
    IconRenderer icons;
    struct Case {
        const char* name;
        int32_t role;
        float radius;
        const char* frame;
    } cases[] = {
        {"start", q::Checkpoint::Start, 8.0f / 64.0f, "editor/editor-cp-start-2.png"},
        {"checkpoint", q::Checkpoint::Middle, 16.0f / 64.0f, "editor/editor-cp-checkpoint-2.png"},
        {"end", q::Checkpoint::End, 24.0f / 64.0f, "editor/editor-cp-end-2.png"},
    };
    // A missing sprite answers false instead of being read through, which lets the check be used
    // right after a role change.
    auto shows = [](engine::Sprite* sprite, const char* frame) {
        return sprite && sprite->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(frame));
    };
    for (bool editor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (editor ? " in the editor" : " in play"));
            world.reset();
            world = std::make_unique<World>(nullptr, &icons, new LevelInfo());
            world->m_editor = editor;
            world->createPhysicsWorld();
            auto* checkpoint = new q::Checkpoint(World::instance());
            // The role is set before the body is made, because the shape and the icon are both
            // chosen by it.
            checkpoint->role = c.role;
            checkpoint->createBody(q::Position{7.0f, 3.0f, 0.0f}, 0.0f);
            world->addObject(checkpoint, true, false);
            EXPECT_FLOAT_EQ(checkpoint->position().x, 7.0f);
            if (!editor) {
                EXPECT_EQ(checkpoint->body(), nullptr);
                // In play a checkpoint still has its position but neither body nor icon, so the
                // remaining checks apply to the editor alone.
                EXPECT_EQ(checkpoint->sprite(), nullptr);
                continue;
            }
            ASSERT_NE(checkpoint->body(), nullptr);
            const b2Fixture* fixture = checkpoint->body()->GetFixtureList();
            ASSERT_NE(fixture, nullptr);
            // The radius identifies the shape: 8 / 64 = 0.125 for the start, 0.25 for a middle
            // checkpoint and 0.375 for the end.
            EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, c.radius);
            ASSERT_NE(checkpoint->sprite(), nullptr);
            EXPECT_TRUE(shows(checkpoint->sprite(), c.frame));
            EXPECT_FLOAT_EQ(checkpoint->sprite()->getAnchorPoint().y, 0.25f);
            // Exactly one sprite may be filed. From the second editor row on this also shows that
            // destroying the previous world took its icon off the list, which is not cleared
            // between rows.
            EXPECT_EQ(icons.sprites, std::vector<engine::Sprite*>{checkpoint->sprite()});

            // A new role after the sort brings its icon in place of the old one.
            const int32_t other = c.role == q::Checkpoint::End ? q::Checkpoint::Start : q::Checkpoint::End;
            // The role moves to the end, or from the end to the start, so the icon is sure to
            // differ from the one shown before.
            checkpoint->setRole(other, false);
            EXPECT_TRUE(shows(checkpoint->sprite(), other == q::Checkpoint::End
                                                        ? "editor/editor-cp-end-2.png"
                                                        : "editor/editor-cp-start-2.png"));
            // The list must hold the new sprite alone: the old icon has been removed and the new
            // one filed once.
            EXPECT_EQ(icons.sprites, std::vector<engine::Sprite*>{checkpoint->sprite()});
        }
    }
    // The fixture's world would outlive this test body, but it points to the local icons renderer,
    // so it must be destroyed here. The shared shape and frame caches are emptied afterwards for
    // the tests that follow.
    world.reset();
    ShapeCache::instance().clear();
    engine::SpriteFrameCache::destroyInstance();
    engine::PoolManager::purge();
}

TEST_F(CheckpointTest, InTheEditorEachStartHasTheBodyAndIconOfItsSlot) {
    TempTree tree;
    tree.write("shapes.plist", checkpointShapes());
    ShapeCache::instance().clear();
    ASSERT_TRUE(ShapeCache::instance().loadBodies(tree.path("shapes.plist"), ""));
    for (const char* frame : {"editor/start-2.png", "editor/start-3.png", "editor/start-4.png"}) {
        elementtest::addFrame(frame, 32.0f, 32.0f);
    }
    IconRenderer icons;
    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "in the editor" : "in play");
        world.reset();
        icons.sprites.clear();
        auto* info = new LevelInfo();
        // The mode is set before the world is made, as a multiplayer world is what gives the
        // checkpoint its starts.
        info->setMode(GameMode::Multiplayer);
        world = std::make_unique<World>(nullptr, &icons, info);
        world->m_editor = editor;
        world->createPhysicsWorld();
        auto* checkpoint = tools::addCheckpoint(*world, 20.0f);
        checkpoint->setMultiplayerStarts(true);
        for (size_t slot = 0; slot < 3; ++slot) {
            const q::MultiplayerStart* start = checkpoint->multiplayerStarts[slot];
            ASSERT_NE(start, nullptr);
            EXPECT_FLOAT_EQ(start->position().x, 20.0f - 1.5f * static_cast<float>(slot + 1));
            if (!editor) {
                EXPECT_EQ(start->body(), nullptr);
                EXPECT_EQ(start->sprite(), nullptr);
                continue;
            }
            ASSERT_NE(start->body(), nullptr);
            // The body leads back to its object, which is what picking in the editor needs to turn
            // a hit into a start.
            EXPECT_EQ(q::objectOfBody(start->body()), start) << "picking finds the start";
            const b2Fixture* fixture = start->body()->GetFixtureList();
            ASSERT_NE(fixture, nullptr);
            // Slot 0 has radius 4 / 64 = 0.0625, and slots 1 and 2 have 5 / 64 and 6 / 64.
            EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, static_cast<float>(4 + slot) / 64.0f);
            // File names count players from one and the first start belongs to the second player,
            // so slot 0 shows start-2.
            const std::string frame = "editor/start-" + std::to_string(slot + 2) + ".png";
            ASSERT_NE(start->sprite(), nullptr);
            EXPECT_TRUE(
                start->sprite()->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(frame)));
            EXPECT_EQ(start->zOrder(), 301);
        }
        EXPECT_EQ(icons.sprites.size(), editor ? 3u : 0u);
        // Hidden, the starts' bodies leave the picking.
        if (editor) {
            checkpoint->setVisible(false);
            // Hiding the checkpoint reaches its starts: their bodies are disabled but kept, and
            // showing the checkpoint again enables the same ones.
            EXPECT_FALSE(checkpoint->multiplayerStarts[0]->body()->IsEnabled());
            checkpoint->setVisible(true);
            EXPECT_TRUE(checkpoint->multiplayerStarts[0]->body()->IsEnabled());
        }
        // Giving the starts up takes their icons off the render layer.
        checkpoint->setMultiplayerStarts(false);
        EXPECT_TRUE(icons.sprites.empty());
    }
    // As in the checkpoint test, the world goes while the local renderer it points to still
    // exists.
    world.reset();
    ShapeCache::instance().clear();
    engine::SpriteFrameCache::destroyInstance();
    engine::PoolManager::purge();
}

} // namespace

namespace {

// Little-endian bytes of a float.
std::vector<uint8_t> le(float value) {
    uint32_t bits;
    // Copying the bits avoids reading the float through a pointer of another type. The shifts then
    // give the same order on any machine: 1.0 is 0x3F800000 and comes out as 00, 00, 80, 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

TEST_F(CheckpointTest, TheCheckpointRecordCarriesItsThreeStarts) {
    makeWorld(1);
    auto* cp = tools::addCheckpoint(*world, 10.0f, q::Checkpoint::Start);
    auto* box = addBox(30.0f, 1.0f, 0.5f, 0.5f);
    cp->spawnX = 1.0f;
    cp->spawnY = 2.0f;
    cp->freeRespawn = true;
    for (size_t slot = 0; slot < 3; ++slot) {
        q::MultiplayerStart* start = cp->multiplayerStarts[slot];
        // Position and spawn point get different y values, 3 and 0.5, so a writer or reader that
        // swapped them would be caught.
        start->setPlacementAll(q::Position{5.0f + static_cast<float>(slot), 3.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        start->spawnX = 5.0f + static_cast<float>(slot);
        start->spawnY = 0.5f;
        start->spawnAngle = 0.25f;
    }
    cp->multiplayerStarts[1]->linkedObjects.push_back(box);
    cp->linkedObjects.push_back(box);
    // Links are saved as numbers taken from this map, so the box is written as 7 wherever it is
    // linked.
    const q::SaveMap saveMap{{box, 7}};

    // role, spawn x, y, angle, free respawn; each start: x, y, spawn x, y, angle, link count and
    // indices; the checkpoint's link count and indices.
    std::vector<uint8_t> expected = {0};
    auto add = [&expected](std::vector<uint8_t> bytes) {
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    };
    add(le(1.0f));
    add(le(2.0f));
    add(le(0.0f));
    add({1});
    for (int slot = 0; slot < 3; ++slot) {
        add(le(5.0f + static_cast<float>(slot)));
        add(le(3.0f));
        add(le(5.0f + static_cast<float>(slot)));
        add(le(0.5f));
        add(le(0.25f));
        // Counts and indices take two bytes, low byte first: one link to object 7 is 1, 0, 7, 0
        // and an empty list is 0, 0. Slot 1 alone has a link, which makes its record longer than
        // its neighbours' and shows that the reader goes by the count.
        add(slot == 1 ? std::vector<uint8_t>{1, 0, 7, 0} : std::vector<uint8_t>{0, 0});
    }
    add({1, 0, 7, 0});
    ByteBuffer written;
    ASSERT_EQ(cp->writeRecord(written, saveMap), 0);
    ASSERT_EQ(std::vector<uint8_t>(written.data(), written.data() + written.size()), expected);

    // Read back into a checkpoint of its own, whose object list holds the box at index 7.
    q::ObjectTable objects(8, nullptr);
    objects[7] = box;
    q::Checkpoint copy(World::instance());
    // The record of this version has no position for the checkpoint itself, so it is set here as
    // the level's placement data would set it.
    copy.setPlacementAll(q::Position{10.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    ByteBuffer bytes(expected.data(), expected.size());
    ASSERT_EQ(copy.readRecord(8, bytes, objects, {}), 0);
    // The whole record is consumed: 14 bytes up to the free respawn flag, 22 + 24 + 22 for the
    // starts and 4 for the checkpoint's links, 86 in all. A byte left over would put the next
    // object in a level out of step.
    EXPECT_EQ(bytes.remaining(), 0u);
    for (size_t slot = 0; slot < 3; ++slot) {
        const q::MultiplayerStart* start = copy.multiplayerStarts[slot];
        ASSERT_NE(start, nullptr);
        // The starts belong to the copy they were read into, not to the checkpoint that was
        // written.
        EXPECT_EQ(start->owner, &copy);
        EXPECT_EQ(start->position(), (q::Position{5.0f + static_cast<float>(slot), 3.0f, 0.0f}));
        EXPECT_EQ(start->spawnPoint(), (q::SpawnPoint{5.0f + static_cast<float>(slot), 0.5f, 0.25f}));
        EXPECT_EQ(start->linkedObjects.size(), slot == 1 ? 1u : 0u);
    }
    // Writing the copy with the same map must give the same bytes, so nothing the record carries
    // is lost or changed by reading.
    ByteBuffer again;
    ASSERT_EQ(copy.writeRecord(again, saveMap), 0);
    EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.size()), expected);

    // A damaged start record (cut short) makes the whole record damaged.
    q::Checkpoint cut(World::instance());
    // The first 14 bytes are the checkpoint's own and the next 16 hold slot 0's position and spawn
    // x and y. The buffer therefore ends just before that start's angle.
    ByteBuffer shortBytes(expected.data(), 30);
    EXPECT_NE(cut.readRecord(8, shortBytes, objects, {}), 0);
}

TEST_F(CheckpointTest, InTheEditorEachLinkHasItsConnectionLine) {
    // One call of a connection hook: whether the line was made or removed, and its two ends and
    // property number.
    struct Line {
        bool made;
        const q::GameObject* source;
        const q::GameObject* target;
        int32_t property;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
    // Both hooks are static and write to the local list, so they are reset to null before the test
    // ends.
    q::SignalSystem::ConnectionLines::createHook = [&lines](q::GameObject* s, q::GameObject* t, int32_t p) {
        lines.push_back({true, s, t, p});
    };
    q::SignalSystem::ConnectionLines::removeHook = [&lines](q::GameObject* s, q::GameObject* t, int32_t p) {
        lines.push_back({false, s, t, p});
    };
    makeWorld(0, true);
    q::GameObject* box = addBox(20.0f, 1.0f, 0.5f, 0.5f);
    // Role 1, spawn point, free respawn, then one link to object 0.
    ByteBuffer record;
    record.appendByte(1);
    record.appendFloat(10.0f);
    record.appendFloat(1.0f);
    record.appendFloat(0.0f);
    record.appendByte(0);
    record.appendShort(1);
    record.appendShort(0);
    q::Checkpoint cp(World::instance());
    // This checkpoint is never added to the world, so the world is handed to it directly.
    cp.setWorld(world.get());
    // Reading the record makes the link and its line at once. The table has one entry, which is
    // what index 0 in the record refers to.
    ASSERT_EQ(cp.readRecord(8, record, q::ObjectTable{box}, {}), 0);
    ASSERT_EQ(cp.linkedObjects, (std::vector<q::GameObject*>{box}));
    cp.unlinkObject(box);
    EXPECT_TRUE(cp.linkedObjects.empty());
    // The order matters: one line made by the read, then the same line removed by unlinkObject,
    // with equal ends and property number.
    EXPECT_EQ(lines, (std::vector<Line>{{true, &cp, box, 407}, {false, &cp, box, 407}}));
    q::SignalSystem::ConnectionLines::createHook = nullptr;
    q::SignalSystem::ConnectionLines::removeHook = nullptr;
}

TEST_F(CheckpointTest, TheEditorsAnswersForCheckpointsAndStarts) {
    makeWorld(1);
    auto* cp = tools::addCheckpoint(*world, 10.0f);
    const q::GameObject* start = cp->multiplayerStarts[0];
    // Both kinds can be moved but not rotated, scaled or mirrored. They differ in that a
    // checkpoint can be grouped and cloned while a start cannot, since a start exists as part of
    // its checkpoint.
    struct Case {
        const char* what;
        const q::GameObject* object;
        bool layer, a, group, b, clone;
    } cases[] = {
        {"checkpoint", cp, false, false, true, true, true},
        {"start", start, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.object->canMove());
        EXPECT_FALSE(c.object->canRotate());
        EXPECT_FALSE(c.object->canScale());
        EXPECT_FALSE(c.object->canMirror());
        EXPECT_EQ(c.object->canClone(), c.clone);
        EXPECT_EQ(c.object->canChangeLayer(), c.layer);
        EXPECT_EQ(c.object->editorCapabilityA(), c.a);
        EXPECT_EQ(c.object->canGroup(), c.group);
        EXPECT_EQ(c.object->editorCapabilityB(), c.b);
    }
}

TEST_F(CheckpointTest, AStartIsNeverDeletedAndACheckpointOnlyWithMoreThanTwo) {
    makeWorld(1);
    tools::addCheckpoints(*world, {10.0f, 60.0f});
    auto* first = static_cast<q::Checkpoint*>(world->checkpoints().list()[0]);
    EXPECT_FALSE(first->canDelete());
    EXPECT_FALSE(first->multiplayerStarts[0]->canDelete());
    EXPECT_FALSE(first->multiplayerStarts[0]->canClone());
    // The third checkpoint changes the answer for the first one, and its starts must go on
    // refusing.
    tools::addCheckpoint(*world, 30.0f);
    EXPECT_TRUE(first->canDelete());
    EXPECT_FALSE(first->multiplayerStarts[0]->canDelete());

    // A deleted checkpoint takes its starts along out of the world.
    const size_t before = world->m_allObjects.size();
    world->removeObject(first, true);
    // Four objects leave together: the checkpoint and its three starts.
    EXPECT_EQ(world->m_allObjects.size(), before - 4);
    for (const q::GameObject* object : world->m_allObjects) {
        if (const auto* start = dynamic_cast<const q::MultiplayerStart*>(object)) {
            // Compares the owner's address without reading through it, since the checkpoint has
            // been removed by now.
            EXPECT_NE(start->owner, first);
        }
    }
}

TEST_F(CheckpointTest, ACloneHasStartsOfItsOwn) {
    makeWorld(2, true);
    auto* cp = tools::addCheckpoint(*world, 20.0f);
    cp->spawnX = 19.0f;
    cp->freeRespawn = true;
    cp->multiplayerStarts[2]->spawnX = 14.0f;
    // A link is added so that the clone has something to leave behind: it copies spawn points but
    // starts with empty link lists and without the free respawn.
    cp->multiplayerStarts[2]->linkedObjects.push_back(cp);
    // The clone is not added to the world, so the test owns it.
    std::unique_ptr<q::Checkpoint> copy(static_cast<q::Checkpoint*>(cp->clone()));
    EXPECT_FLOAT_EQ(copy->spawnX, 19.0f);
    EXPECT_FALSE(copy->freeRespawn);
    for (size_t slot = 0; slot < 3; ++slot) {
        ASSERT_NE(copy->multiplayerStarts[slot], nullptr);
        // Sharing starts would leave two checkpoints moving and giving up the same objects, so the
        // clone needs its own, each pointing back to it.
        EXPECT_NE(copy->multiplayerStarts[slot], cp->multiplayerStarts[slot]);
        EXPECT_EQ(copy->multiplayerStarts[slot]->owner, copy.get());
    }
    EXPECT_FLOAT_EQ(copy->multiplayerStarts[2]->spawnX, 14.0f);
    EXPECT_TRUE(copy->multiplayerStarts[2]->linkedObjects.empty());
}

// A multiplayer level: the two border markers, a start checkpoint whose three starts stand 1 m
// apart with slot 2 linked to the left border, the end checkpoint and the end point.
ByteBuffer multiplayerLevel(World& world) {
    q::registerMarkerClasses();
    auto place = [&world](q::GameObject* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world.addObject(object, true, false);
        return object;
    };
    auto* border = place(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    auto* first = static_cast<q::Checkpoint*>(place(new q::Checkpoint(World::instance()), 5.0f, 2.0f));
    first->role = q::Checkpoint::Start;
    static_cast<q::Checkpoint*>(place(new q::Checkpoint(World::instance()), 150.0f, 2.0f))->role =
        q::Checkpoint::End;
    place(new q::EndPoint(World::instance()), 150.0f, 5.0f);
    place(new q::LevelBorderMarker(World::instance()), 160.0f, 5.0f);
    for (size_t slot = 0; slot < 3; ++slot) {
        // Sets the starts to 4, 3 and 2, away from the 1.5 spacing they get by default, so that a
        // reader which rebuilt the defaults would not match.
        first->multiplayerStarts[slot]->setPlacementAll(
            q::Position{4.0f - static_cast<float>(slot), 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        first->multiplayerStarts[slot]->spawnX = 4.0f - static_cast<float>(slot);
    }
    // The link crosses from a start to another object of the level, so it survives saving only if
    // it is written as an index and resolved again on loading.
    first->multiplayerStarts[2]->linkedObjects.push_back(border);
    ByteBuffer level;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a buffer.
    EXPECT_EQ(LevelFile::save(world, world.m_levelObjects, level, false), 0);
    return level;
}

TEST_F(CheckpointTest, AMultiplayerLevelComesBackWithItsStarts) {
    makeWorld(1);
    ByteBuffer level = multiplayerLevel(*world);
    // The level's settings bring its mode along.
    makeWorld(0);
    // Loaded into a world made with mode 0, so the multiplayer mode checked next can have come
    // only from the level.
    ASSERT_EQ(world->m_level->load(level, false), 0);
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::Multiplayer);
    ByteBuffer again;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, again, false), 0);
    // Saving what was loaded must give the same bytes, which covers fields that the checks below
    // do not look at one by one.
    EXPECT_EQ(std::vector<uint8_t>(again.data(), again.data() + again.size()),
              std::vector<uint8_t>(level.data(), level.data() + level.size()));

    ASSERT_EQ(world->checkpoints().list().size(), 2u);
    auto* read = static_cast<q::Checkpoint*>(world->checkpoints().list()[0]);
    ASSERT_NE(read->multiplayerStarts[2], nullptr);
    // Slot 2 was placed at 4 - 2 = 2.
    EXPECT_FLOAT_EQ(read->multiplayerStarts[2]->position().x, 2.0f);
    ASSERT_EQ(read->multiplayerStarts[2]->linkedObjects.size(), 1u);
    EXPECT_EQ(read->multiplayerStarts[2]->linkedObjects[0]->typeId(), q::ObjectType::LevelBorderMarker);
    EXPECT_EQ(static_cast<q::Checkpoint*>(world->checkpoints().list()[1])->multiplayerStarts[0], nullptr)
        << "the end has none";
    for (const q::GameObject* object : world->m_levelObjects) {
        // Starts are carried inside their checkpoint's record. If they were listed as level
        // objects too, they would be saved a second time.
        EXPECT_NE(object->typeId(), q::ObjectType::MultiplayerStart);
    }
}

// Writes the multiplayer level as a seed of the level fuzz target into the folder named by
// QUILLOW_WRITE_FUZZ_SEEDS (fuzz/make-corpus.sh sets it).
TEST_F(CheckpointTest, WriteFuzzSeeds) {
    // Without the variable the test is skipped, so ordinary runs write nothing. The folder must
    // exist already, as opening a file stream does not create it.
    const char* folder = std::getenv("QUILLOW_WRITE_FUZZ_SEEDS");
    if (!folder) {
        GTEST_SKIP() << "QUILLOW_WRITE_FUZZ_SEEDS not set";
    }
    makeWorld(1);
    const ByteBuffer level = multiplayerLevel(*world);
    // Binary mode keeps the bytes as they are; in text mode some platforms would rewrite line ends
    // inside the level data.
    std::ofstream out(std::string(folder) + "/multiplayer-starts.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
    EXPECT_TRUE(out.good());
}

TEST_F(CheckpointResetTest, AnAddedStartMakesItsCheckpointTheCurrentOne) {
    registerWorldSimulation();
    startWithStarts(1, {0, 1});
    auto* middle = static_cast<q::Checkpoint*>(world->checkpoints().list()[1]);
    // The spawn x of 58 differs from the checkpoint's 60 and from the 58.5, 57 and 55.5 where its
    // starts stand, so the final check can tell which point was used.
    middle->spawnX = 58.0f;
    middle->spawnY = 1.5f;
    ASSERT_EQ(world->checkpoints().index(), 0);
    // Reporting the start as added selects the checkpoint that owns it, here index 1.
    world->onObjectAdded(middle->multiplayerStarts[1]);
    EXPECT_EQ(world->checkpoints().index(), 1);
    // In play the avatars come along.
    for (const Player* player : world->m_activePlayers) {
        // Both players are expected at the checkpoint's own spawn point, unlike after a reset,
        // where each goes to his own place.
        EXPECT_FLOAT_EQ(player->avatars.front()->position().x, 58.0f);
    }
    // The service hooks are shared by the whole process, so they are cleared for the tests that
    // follow.
    WorldServices::clear();
}

} // namespace
