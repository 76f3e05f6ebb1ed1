#include "game/elements/markers/Checkpoint.h"
#include "engine/core/base/PoolManager.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/world/physics/ShapeCache.h"
#include "tests/game/elements/ElementFixtures.h"
#include "tests/support/TempTree.h"
#include "game/objects/base/ByteBuffer.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "platform/Clock.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

class CheckpointTest : public ::testing::Test {
protected:
    void makeWorld(int32_t mode, bool editor = false) {
        world.reset();
        auto* info = new LevelInfo(0);
        info->mode = mode;
        world = std::make_unique<World>(nullptr, &renderer, info);
        world->m_editor = editor;
        world->setStepClock(&clock);
        world->createPhysicsWorld();
    }
    // A static obstacle box with its centre at (x, y), turned by angle.
    tools::StandInBody* addBox(float x, float y, float halfWidth, float halfHeight, float angle = 0.0f) {
        auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_staticBody, halfWidth, halfHeight);
        box->createBody(q::Position{x, y, 0.0f}, angle);
        box->storePlacementFromBody();
        world->addObject(box, true, false);
        return box;
    }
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
        {"at y 0.2 the cast starts above a low floor", {{5.0f, 0.25f, 4.0f, 0.25f, 0.0f}}, 0.2f,
         0.5f + q::spawnHeight, 0.0f},
    };
    for (const Case& c : cases) {
        makeWorld(0);
        for (const Box& b : c.boxes) {
            addBox(b.x, b.y, b.halfWidth, b.halfHeight, b.angle);
        }
        const q::SpawnPoint spawn = q::computeSpawnPoint(world.get(), 5.0f, c.y);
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
    EXPECT_NEAR(spawn.x, 5.0f - std::sin(slope) * q::spawnHeight, 1e-4f);
}

TEST_F(CheckpointTest, RolesAfterTheSortAndTheStartPlacesBesideEachCheckpoint) {
    makeWorld(1, true);
    // Placed without their start places, as the end the editor adds.
    for (float x : {60.0f, 10.0f, 30.0f}) {
        tools::addCheckpoint(*world, x, q::Checkpoint::End)->multiplayerStarts = {};
    }
    world->arrangeCheckpoints();
    const int32_t roles[] = {q::Checkpoint::Start, q::Checkpoint::Middle, q::Checkpoint::End};
    for (size_t i = 0; i < 3; ++i) {
        auto* cp = static_cast<q::Checkpoint*>(world->m_checkpoints[i]);
        EXPECT_EQ(cp->role, roles[i]) << i;
        for (int32_t slot = 0; slot < 3; ++slot) {
            const auto& start = cp->multiplayerStarts[static_cast<size_t>(slot)];
            if (cp->role == q::Checkpoint::End) {
                EXPECT_FALSE(start) << i;
                continue;
            }
            ASSERT_TRUE(start) << i;
            EXPECT_FLOAT_EQ(start->position.x, cp->position().x - 1.5f * static_cast<float>(slot + 1));
            EXPECT_FLOAT_EQ(start->spawnY, 2.0f + q::spawnHeight);
        }
    }
    // The end checkpoint moved to the middle gives up its starts there and gets them back.
    auto* last = static_cast<q::Checkpoint*>(world->m_checkpoints[2]);
    last->setRole(q::Checkpoint::Middle, false);
    EXPECT_TRUE(last->multiplayerStarts[2]);
}

TEST_F(CheckpointTest, StartPlacesStayWithinTenMetresOfEachOther) {
    makeWorld(1, true);
    auto* cp = tools::addCheckpoint(*world, 20.0f, q::Checkpoint::Start);
    // Starts at 18.5, 17 and 15.5.
    struct Case {
        const char* name;
        int32_t slot;
        float x;
        float expected;
    } cases[] = {
        {"a small move", 0, 21.0f, 21.0f},
        {"past the leftmost + 10", 0, 40.0f, 25.5f},
        {"past the rightmost - 10", 2, 0.0f, 8.5f},
    };
    for (const Case& c : cases) {
        cp->setMultiplayerStarts(true);
        cp->setStartPosition(c.slot, q::Position{c.x, 2.0f, 0.0f});
        EXPECT_FLOAT_EQ(cp->multiplayerStarts[static_cast<size_t>(c.slot)]->position.x, c.expected) << c.name;
    }
}

TEST_F(CheckpointTest, SpawnPointForAndLeftmostSpawnPoint) {
    makeWorld(1);
    q::Checkpoint cp;
    cp.spawnX = 10.0f;
    for (int32_t slot = 0; slot < 3; ++slot) {
        cp.multiplayerStarts[static_cast<size_t>(slot)]->spawnX = 9.0f - static_cast<float>(slot % 2);
    }
    EXPECT_FLOAT_EQ(cp.spawnPointFor(0).x, 10.0f);
    EXPECT_FLOAT_EQ(cp.spawnPointFor(2).x, 8.0f);
    // Slot 1's spawn x of 8 is the smallest; the own spawn point is no candidate even when it lies
    // further left.
    cp.spawnX = 1.0f;
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().x, 8.0f);
    cp.multiplayerStarts[0]->spawnX = 8.0f;
    cp.multiplayerStarts[0]->spawnY = 4.0f;
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().y, 4.0f) << "the lower slot wins a tie";
    for (auto& start : cp.multiplayerStarts) {
        start.reset();
    }
    EXPECT_FLOAT_EQ(cp.leftmostSpawnPoint().x, 1.0f);
}

TEST_F(CheckpointTest, ObjectsOfAbsentPlayersLeavePlay) {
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

TEST_F(CheckpointTest, DeletingIsRefusedWithTwoCheckpoints) {
    makeWorld(0);
    tools::addCheckpoints(*world, {10.0f, 60.0f});
    EXPECT_FALSE(world->m_checkpoints[0]->canDelete());
    tools::addCheckpoint(*world, 30.0f);
    EXPECT_TRUE(world->m_checkpoints[0]->canDelete());
}

class CheckpointResetTest : public CheckpointTest {
protected:
    void SetUp() override { World::setAvatarMaker([](Player&) { return new tools::StandInAvatar(); }); }
    void TearDown() override {
        world.reset();
        World::setAvatarMaker(nullptr);
    }
    q::Checkpoint* startWithStarts(int32_t mode, std::initializer_list<int32_t> players) {
        makeWorld(mode);
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        auto* cp = static_cast<q::Checkpoint*>(world->m_checkpoints[0]);
        for (size_t slot = 0; slot < 3; ++slot) {
            cp->multiplayerStarts[slot]->spawnX = 9.0f - static_cast<float>(slot);
            cp->multiplayerStarts[slot]->spawnY = 1.5f + static_cast<float>(slot);
        }
        activePlayers(players);
        world->reset(ResetNewAttempt);
        return cp;
    }
};

TEST_F(CheckpointResetTest, CoopPlayersSpawnAtTheirOwnPlaces) {
    auto* cp = startWithStarts(2, {0, 2});
    for (const Player* player : world->m_activePlayers) {
        ASSERT_FALSE(player->avatars.empty());
        const q::SpawnPoint spawn = cp->spawnPointFor(player->index);
        EXPECT_FLOAT_EQ(player->avatars.front()->position().x, spawn.x) << player->index;
        EXPECT_FLOAT_EQ(player->avatars.front()->position().y, spawn.y) << player->index;
    }
    EXPECT_FLOAT_EQ(world->m_activePlayers[1]->avatars.front()->position().x, 8.0f);
}

TEST_F(CheckpointResetTest, MultiplayerPlayersGatherAtTheLeftmostPlace) {
    startWithStarts(1, {0, 1});
    for (const Player* player : world->m_activePlayers) {
        ASSERT_FALSE(player->avatars.empty());
        EXPECT_FLOAT_EQ(player->avatars.front()->position().x, 7.0f);
        EXPECT_FLOAT_EQ(player->avatars.front()->position().y, 3.5f);
    }
}

TEST_F(CheckpointResetTest, ResumingCostsATryUnlessTheCheckpointGrantsAFreeRespawn) {
    for (bool freeRespawn : {false, true}) {
        makeWorld(0);
        world->m_levelInfo->testPlay = true;
        tools::addCheckpoints(*world, {10.0f, 60.0f, 120.0f});
        static_cast<q::Checkpoint*>(world->m_checkpoints[1])->freeRespawn = freeRespawn;
        activePlayers({0});
        world->reset(ResetNewAttempt);
        world->m_checkpointIndex = 1;
        world->m_editorTries = 0;
        world->reset(ResetRespawn);
        EXPECT_EQ(world->m_editorTries, freeRespawn ? 0 : 1) << freeRespawn;
    }
}

} // namespace

namespace {

// CHEP records as older levels hold them.
TEST_F(CheckpointTest, OlderRecordsRead) {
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
         {/*role*/ 1, /*x 8*/ 0, 0, 0, 0x41, /*y 2*/ 0, 0, 0, 0x40, /*spawn x 8*/ 0, 0, 0, 0x41,
          /*spawn y 1*/ 0, 0, 0x80, 0x3F, /*angle 0*/ 0, 0, 0, 0, /*free*/ 1},
         8.0f, 8.0f, 1.0f, 0.0f, true, 0.0f},
        {"version 5: a spawn point that is not a number becomes 0",
         0,
         5,
         {/*role*/ 1, /*spawn x NaN*/ 0, 0, 0xC0, 0x7F, /*spawn y 1*/ 0, 0, 0x80, 0x3F,
          /*angle inf*/ 0, 0, 0x80, 0x7F, /*free*/ 0},
         3.0f, 0.0f, 0.0f, 0.0f, false, 0.0f},
        {"version 5 with starts placed at their spawn points",
         1,
         5,
         {/*role*/ 0, /*spawn x 2*/ 0, 0, 0, 0x40, /*spawn y 1*/ 0, 0, 0x80, 0x3F, 0, 0, 0, 0, /*free*/ 0,
          /*start 0: spawn x 1, y 1, angle 0*/ 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,
          /*start 1*/ 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,
          /*start 2*/ 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0},
         3.0f, 2.0f, 1.0f, 0.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        makeWorld(c.mode);
        q::Checkpoint cp;
        cp.setPlacementAll(q::Position{3.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer bytes(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(cp.readRecord(c.version, bytes, {}, {}), 0) << c.name;
        EXPECT_FLOAT_EQ(cp.position().x, c.x) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnX, c.spawnX) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnY, c.spawnY) << c.name;
        EXPECT_FLOAT_EQ(cp.spawnAngle, c.spawnAngle) << c.name;
        EXPECT_EQ(cp.freeRespawn, c.freeRespawn) << c.name;
        if (c.mode != 0) {
            ASSERT_TRUE(cp.multiplayerStarts[2]) << c.name;
            EXPECT_FLOAT_EQ(cp.multiplayerStarts[2]->spawnX, c.startSpawnX) << c.name;
            EXPECT_FLOAT_EQ(cp.multiplayerStarts[2]->position.x, c.startSpawnX) << c.name;
        }
    }
}

// The editor's checkpoint shapes, one circle each of a radius that tells the role: 8 points for
// the start, 16 for a checkpoint, 24 for the end.
std::string checkpointShapes() {
    std::string bodies;
    const std::pair<const char*, int> shapes[] = {
        {"editor-cp-start-2", 8}, {"editor-cp-checkpoint-2", 16}, {"editor-cp-end-2", 24}};
    for (const auto& [name, radius] : shapes) {
        bodies += std::string("<key>") + name +
                  "</key><dict><key>anchorpoint</key><string>{0.5,0.25}</string><key>fixtures</key><array><dict>"
                  "<key>density</key><real>1</real><key>filter_categoryBits</key><integer>2</integer>"
                  "<key>filter_maskBits</key><integer>65535</integer><key>isSensor</key><integer>1</integer>"
                  "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>" +
                  std::to_string(radius) +
                  "</real><key>position</key><string>{0,0}</string></dict></dict></array></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>bodies</key><dict>" +
           bodies + "</dict><key>metadata</key><dict><key>ptm_ratio</key><real>64</real></dict></dict></plist>\n";
}

// Remembers the sprites filed with it, as the editor's render layer holds the icons.
class IconRenderer : public NullWorldRenderer {
public:
    void addSprite(engine::Sprite* sprite, int32_t, int32_t, int32_t, bool) override { sprites.push_back(sprite); }
    void removeSprite(engine::Sprite* sprite) override { std::erase(sprites, sprite); }
    std::vector<engine::Sprite*> sprites;
};

TEST_F(CheckpointTest, InTheEditorACheckpointHasTheBodyAndIconOfItsRole) {
    TempTree tree;
    tree.write("shapes.plist", checkpointShapes());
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
    auto shows = [](engine::Sprite* sprite, const char* frame) {
        return sprite && sprite->isFrameDisplayed(engine::SpriteFrameCache::instance()->findFrame(frame));
    };
    for (bool editor : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (editor ? " in the editor" : " in play"));
            world.reset();
            world = std::make_unique<World>(nullptr, &icons, new LevelInfo(0));
            world->m_editor = editor;
            world->createPhysicsWorld();
            auto* checkpoint = new q::Checkpoint();
            checkpoint->role = c.role;
            checkpoint->createBody(q::Position{7.0f, 3.0f, 0.0f}, 0.0f);
            world->addObject(checkpoint, true, false);
            EXPECT_FLOAT_EQ(checkpoint->position().x, 7.0f);
            if (!editor) {
                EXPECT_EQ(checkpoint->body(), nullptr);
                EXPECT_EQ(checkpoint->sprite(), nullptr);
                continue;
            }
            ASSERT_NE(checkpoint->body(), nullptr);
            const b2Fixture* fixture = checkpoint->body()->GetFixtureList();
            ASSERT_NE(fixture, nullptr);
            EXPECT_FLOAT_EQ(fixture->GetShape()->m_radius, c.radius);
            ASSERT_NE(checkpoint->sprite(), nullptr);
            EXPECT_TRUE(shows(checkpoint->sprite(), c.frame));
            EXPECT_FLOAT_EQ(checkpoint->sprite()->getAnchorPoint().y, 0.25f);
            EXPECT_EQ(icons.sprites, std::vector<engine::Sprite*>{checkpoint->sprite()});

            // A new role after the sort brings its icon in place of the old one.
            const int32_t other = c.role == q::Checkpoint::End ? q::Checkpoint::Start : q::Checkpoint::End;
            checkpoint->setRole(other, false);
            EXPECT_TRUE(shows(checkpoint->sprite(), other == q::Checkpoint::End ? "editor/editor-cp-end-2.png"
                                                                                 : "editor/editor-cp-start-2.png"));
            EXPECT_EQ(icons.sprites, std::vector<engine::Sprite*>{checkpoint->sprite()});
        }
    }
    world.reset();
    ShapeCache::instance().clear();
    engine::SpriteFrameCache::destroyInstance();
    engine::PoolManager::purge();
}

} // namespace
