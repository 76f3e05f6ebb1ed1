// The missions judged after the play of a small level of the sample data set's objects: the level is
// built, written and read again as a level file (which counts its power-ups and mines), then played
// by a player who keeps the avatar at one height (letting go of the fly key where a case says so)
// until it gets home. What hangs at that height is met on the way; what hangs high above is not.
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/player/ItemKinds.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/GameRegistration.h"
#include "game/world/sim/InputRecorder.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "tools/common/ItemData.h"
#include "tools/common/ObstacleData.h"
#include "tools/common/XmlFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string missionResources = QUILLOW_SAMPLE_DATA;

// The height the pilot keeps, and one the avatar never reaches.
constexpr float kPathHeight = 3.0f;
constexpr float kHighAbove = 9.0f;

enum MissionType : int32_t {
    NoCheckpointRestart = 0,
    FewerRestartsThan = 1,
    NoCloneMade = 2,
    ClonesAtLeast = 3,
    EveryPowerUp = 4,
    PowerUpsAtLeast = 5,
    EveryMine = 6,
    MinesAtLeast = 7,
    NothingTouched = 8,
    NoMineSetOff = 9,
    NoCloneLost = 10,
};

// A thing of the level, hanging where it is put (the crate falls): a clone power-up, a sea mine, a
// stone slab or a pine crate.
struct LevelThing {
    enum Kind { Clone, Mine, Slab, Crate } kind;
    float x;
    float y;
};

template <typename T> T* placeInLevel(World& world, T* object, float x, float y) {
    object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
    world.addObject(object, true, true);
    return object;
}

// The level's bytes: the left border, checkpoints at 10, 40, 70 and 100 with the end point above
// the last, the things, and the one mission to judge (the other two can never be met).
std::vector<uint8_t> smallLevel(int32_t mission, int32_t value, const std::vector<LevelThing>& things) {
    NullWorldRenderer renderer;
    World world(nullptr, &renderer, new LevelInfo());
    world.m_random.seed(1);
    world.levelInfo()->setMissions({11, mission, 11, 0, value, 0});
    placeInLevel(world, new q::LevelBorderMarker(&world), 5.0f, 5.0f);
    const float xs[] = {10.0f, 40.0f, 70.0f, 100.0f};
    for (float x : xs) {
        auto* checkpoint = placeInLevel(world, new q::Checkpoint(World::instance()), x, 2.0f);
        checkpoint->role =
            x == xs[0] ? q::Checkpoint::Start : (x == xs[3] ? q::Checkpoint::End : q::Checkpoint::Middle);
        checkpoint->spawnX = x;
        checkpoint->spawnY = kPathHeight;
    }
    placeInLevel(world, new q::EndPoint(World::instance()), xs[3], 5.0f);
    for (const LevelThing& thing : things) {
        const q::Position at{thing.x, thing.y, 0.0f};
        q::GameObject* made = nullptr;
        switch (thing.kind) {
        case LevelThing::Clone:
            made = q::placeItemOfKind(&world, 10, at);
            break;
        case LevelThing::Mine:
            made = new q::Obstacle(World::instance(), 99, at);
            break;
        case LevelThing::Slab:
            made = new q::Obstacle(World::instance(), 1, at);
            break;
        case LevelThing::Crate:
            made = new q::Obstacle(World::instance(), 2, at);
            break;
        }
        made->setDynamic(thing.kind == LevelThing::Crate);
        placeInLevel(world, made, thing.x, thing.y);
    }
    ByteBuffer bytes;
    EXPECT_EQ(LevelFile::save(world, world.m_levelObjects, bytes, false), 0);
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
}

// When the player lets go of the fly key in the first try: from tick to tick.
struct LetGo {
    int32_t from = -1;
    int32_t to = -1;
};

// The player: the fly key while the rearmost avatar is below the path (or falls towards it), and
// the right key while that avatar is not well ahead of the camera, so that clones keep up; no fly
// key where the player lets go, until a restart.
void keepToThePath(World& world, LetGo letGo) {
    InputRecorder& recorder = world.inputRecorder();
    float& action = recorder.input(3 * InputRecorder::Action, 0);
    float& right = recorder.input(3 * InputRecorder::Right, 0);
    action = 0.0f;
    right = 0.0f;
    if (world.m_activePlayers.empty()) {
        return;
    }
    const b2Body* rearmost = nullptr;
    for (const q::GameObject* avatar : world.m_activePlayers.front()->avatars) {
        const b2Body* body = avatar->body();
        if (body && (!rearmost || body->GetPosition().x < rearmost->GetPosition().x)) {
            rearmost = body;
        }
    }
    if (!rearmost) {
        return;
    }
    const b2Vec2 at = rearmost->GetPosition();
    const bool lettingGo =
        world.m_tick >= letGo.from && world.m_tick < letGo.to && world.m_checkpointRestarts == 0;
    if (!lettingGo &&
        (at.y < kPathHeight || (at.y < kPathHeight + 1.0f && rearmost->GetLinearVelocity().y < -1.0f))) {
        action = 1.0f;
    }
    const float wall = world.m_screenWall ? world.m_screenWall->position().x : at.x;
    if (at.x < wall + 12.0f) {
        right = 1.0f;
    }
}

class MissionsInPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::readXmlDocument(missionResources + "/gameplay.xml", m_gameplayText,
                                           gameplayDocument, error))
            << error;
        q::registerGameLibraries();
        ASSERT_TRUE(tools::loadObstacleData(missionResources, error)) << error;
        ASSERT_TRUE(tools::loadItemData(missionResources, error)) << error;
        LevelContainer::setEdgePieceMaker(nullptr);
    }
    void TearDown() override {
        gameplayDocument.clear();
        q::clearObjectCreators();
        ShapeCache::instance().clear();
        resetGameData();
    }

    // Plays the level until the avatars got home, restarting after a death as the player would;
    // the world, with its missions judged by the caller.
    std::unique_ptr<World> play(const std::vector<uint8_t>& level, LetGo letGo) {
        auto world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&still);
        ByteBuffer bytes(level.data(), level.size());
        EXPECT_EQ(world->m_level->load(bytes, false), 0);
        world->reset(ResetNewAttempt);
        world->setState(PlayState::Playing);
        for (int32_t frame = 0; world->playState().state() != PlayState::Done && frame < 60 * 60; ++frame) {
            if (world->playState().state() == PlayState::Ready ||
                world->playState().state() == PlayState::RestartFade) {
                world->setState(PlayState::Playing);
            }
            keepToThePath(*world, letGo);
            world->update(1.0f / 60.0f);
        }
        EXPECT_EQ(world->playState().state(), PlayState::Done) << "the avatars got home";
        return world;
    }

    NullWorldRenderer renderer;
    platform::FakeClock still;

private:
    std::vector<char> m_gameplayText;
};

TEST_F(MissionsInPlayTest, EachMissionIsJudgedByThePlay) {
    using Thing = LevelThing;
    // Taken close to the end: a clone only catches up with the camera while the fly key is held,
    // which this player seldom does.
    const Thing cloneOnPath{Thing::Clone, 85.0f, kPathHeight};
    const Thing cloneAbove{Thing::Clone, 30.0f, kHighAbove};
    // A mine on the ground that a crate falls on, and one high above the path that nothing reaches.
    const std::vector<Thing> mineSetOff = {{Thing::Mine, 25.0f, 0.5f}, {Thing::Crate, 25.0f, 1.8f}};
    const Thing mineAbove{Thing::Mine, 30.0f, kHighAbove};
    // A slab under the path, and the player letting go above it long enough for the avatar to land.
    const Thing slabUnderThePath{Thing::Slab, 21.0f, kPathHeight - 1.0f};
    constexpr LetGo kAboveTheSlab{215, 300};
    const auto with = [](std::vector<Thing> things, const Thing& more) {
        things.push_back(more);
        return things;
    };
    constexpr LetGo kNoDrop{};
    // The player stops flying past the middle checkpoint (at x 45): a restart there, an avatar lost.
    constexpr LetGo kDropPastTheMiddle{470, 1000000};
    struct Case {
        const char* what;
        int32_t mission;
        int32_t value;
        std::vector<Thing> things;
        LetGo letGo;
        bool met;
    } cases[] = {
        {"no restart, none", NoCheckpointRestart, 0, {}, kNoDrop, true},
        {"no restart, one", NoCheckpointRestart, 0, {}, kDropPastTheMiddle, false},
        {"fewer than 2 restarts, one", FewerRestartsThan, 2, {}, kDropPastTheMiddle, true},
        {"fewer than 1 restart, one", FewerRestartsThan, 1, {}, kDropPastTheMiddle, false},
        {"no clone made, none on the path", NoCloneMade, 0, {cloneAbove}, kNoDrop, true},
        {"no clone made, one taken", NoCloneMade, 0, {cloneOnPath}, kNoDrop, false},
        {"two clones home, one taken", ClonesAtLeast, 2, {cloneOnPath}, kNoDrop, true},
        {"two clones home, none taken", ClonesAtLeast, 2, {cloneAbove}, kNoDrop, false},
        {"every power-up, the one taken", EveryPowerUp, 0, {cloneOnPath}, kNoDrop, true},
        {"every power-up, one left", EveryPowerUp, 0, {cloneOnPath, cloneAbove}, kNoDrop, false},
        {"one power-up, taken", PowerUpsAtLeast, 1, {cloneOnPath}, kNoDrop, true},
        {"one power-up, missed", PowerUpsAtLeast, 1, {cloneAbove}, kNoDrop, false},
        {"every mine, the one set off", EveryMine, 0, mineSetOff, kNoDrop, true},
        {"every mine, one left", EveryMine, 0, with(mineSetOff, mineAbove), kNoDrop, false},
        {"one mine, set off", MinesAtLeast, 1, mineSetOff, kNoDrop, true},
        {"one mine, left", MinesAtLeast, 1, {mineAbove}, kNoDrop, false},
        {"nothing touched", NothingTouched, 0, {mineAbove}, kNoDrop, true},
        {"nothing touched, a slab under the path", NothingTouched, 0, {slabUnderThePath}, kNoDrop, true},
        {"nothing touched, landed on the slab", NothingTouched, 0, {slabUnderThePath}, kAboveTheSlab, false},
        {"no mine set off, one left", NoMineSetOff, 0, {mineAbove}, kNoDrop, true},
        {"no mine set off, one set off", NoMineSetOff, 0, mineSetOff, kNoDrop, false},
        {"no clone lost, the clone taken home", NoCloneLost, 0, {cloneOnPath}, kNoDrop, true},
        {"no clone lost, one dropped", NoCloneLost, 0, {}, kDropPastTheMiddle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = play(smallLevel(c.mission, c.value, c.things), c.letGo);
        EXPECT_EQ(world->evaluateMissions(), c.met ? 0b010 : 0);
    }
}

} // namespace
