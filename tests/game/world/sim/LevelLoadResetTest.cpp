// A level read from its bytes and then played: what the load leaves for the resets (markers, ties
// to the players' avatars), loading again after an attempt, and files whose numbers the physics
// would stop on.
#include "engine/core/base/EngineLog.h"
#include "game/elements/markers/EndPoint.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/WorldSimulationSetup.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "tools/common/SampleBlock.h"
#include "tools/common/StandInAvatar.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class LevelLoadResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        q::registerMarkerClasses();
        q::registerJointClasses();
        tools::registerSampleBlock();
        registerWorldSimulation();
        World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
        newWorld();
    }
    void TearDown() override {
        // The world goes first, while the maker and the creators are still in place; both are
        // shared by all worlds and would otherwise stay for later tests.
        world.reset();
        World::setAvatarMaker(nullptr);
        q::clearObjectCreators();
    }

    void newWorld() {
        // The old world has to be gone before the next is built: the assignment alone would
        // construct the new one first, and two would exist at once although World::instance()
        // hands out a single one.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
    }

    // Returns the object with its own type, so that callers can go on setting it up.
    template <typename T> T* place(T* object, float x, float y, float angle = 0.0f) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }

    tools::SampleBlock* block(float x, float y, float halfWidth = 0.5f, float halfHeight = 0.5f) {
        auto* object = new tools::SampleBlock();
        object->halfWidth = halfWidth;
        object->halfHeight = halfHeight;
        object->setDynamic(true);
        return place(object, x, y);
    }

    // Markers of a level with checkpoints at the given x; the end point on the last.
    void markers(std::initializer_list<float> checkpoints) {
        // The list must not be empty, as its first and last entries are read. For {5, 60} the
        // borders stand at -5 and 70 and the end point at 60.
        place(new q::LevelBorderMarker(World::instance()), *checkpoints.begin() - 10.0f, 5.0f);
        tools::addCheckpoints(*world, checkpoints);
        place(new q::EndPoint(World::instance()), *(checkpoints.end() - 1), 5.0f);
        place(new q::LevelBorderMarker(World::instance()), *(checkpoints.end() - 1) + 10.0f, 5.0f);
    }

    // The string is built with its length, so it holds the raw bytes, zeros included, and levels
    // can be compared, searched and patched.
    std::string saved() {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    int32_t load(const std::string& text) {
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return world->m_level->load(bytes, false);
    }

    // A frame passes 1/60 of a second, which makes one tick: ten frames after a new attempt bring
    // m_tick to 10.
    void play(int32_t frames) {
        world->setState(PlayState::Playing);
        for (int32_t i = 0; i < frames; ++i) {
            world->update(1.0f / 60.0f);
        }
    }

    // The renderer and the clock are declared before the world, which is given pointers to them,
    // so that both are still there when it is destroyed.
    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
};

// The second round loads over a world that has been played. The screen wall and the listeners go
// with the physics world the load replaces, so none may be left after it; the reset then builds
// the wall anew, and the tick counts from 0 again.
TEST_F(LevelLoadResetTest, LoadingAgainAfterAnAttemptLetsTheScreenWallGoWithItsPhysicsWorld) {
    markers({5.0f, 60.0f});
    block(12.0f, 3.0f);
    const std::string level = saved();
    newWorld();
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_EQ(load(level), 0);
        EXPECT_EQ(world->m_screenWall, nullptr) << "round " << round;
        EXPECT_EQ(world->contactListener(), nullptr);
        EXPECT_EQ(world->destructionListener(), nullptr);
        world->reset(ResetNewAttempt);
        ASSERT_NE(world->m_screenWall, nullptr);
        play(10);
        EXPECT_EQ(world->m_tick, 10);
    }
}

// The saved level has one checkpoint, at 40. Loading adds one at 5 before it and one at 150 after
// it, whichever of the two ways of reading is used.
TEST_F(LevelLoadResetTest, MissingMarkersAreAddedByEveryFullLoad) {
    markers({40.0f});
    const std::string level = saved();
    struct Road {
        const char* name;
        int32_t (*read)(World& world, ByteBuffer& bytes);
    } roads[] = {
        {"level container", [](World& w, ByteBuffer& bytes) { return w.m_level->load(bytes, false); }},
        {"level file", [](World& w, ByteBuffer& bytes) { return LevelFile::load(w, bytes); }},
    };
    for (const Road& road : roads) {
        newWorld();
        ByteBuffer bytes(reinterpret_cast<const uint8_t*>(level.data()), level.size());
        ASSERT_EQ(road.read(*world, bytes), 0) << road.name;
        std::vector<float> xs;
        for (const q::GameObject* checkpoint : world->checkpoints().list()) {
            xs.push_back(checkpoint->position().x);
        }
        EXPECT_EQ(xs, (std::vector<float>{5.0f, 40.0f, 150.0f})) << road.name;
    }
}

// Two joints and a registry link tie blocks to the avatar of player 0: every reset ties them to the
// new avatar, so that the level saved after any number of attempts is the level saved after its
// load.
TEST_F(LevelLoadResetTest, TiesToThePlayersAvatarsOutliveEveryReset) {
    markers({5.0f, 60.0f});
    world->spawnPlayerAvatars();
    q::GameObject* avatar = world->m_activePlayers[0]->avatars.at(0);
    auto* pinned = block(8.0f, 2.0f);
    auto* welded = block(6.0f, 2.0f);
    auto* follower = block(20.0f, 4.0f);
    // The avatar is the second end of the pin and the first end of the weld, so that both ends of
    // a joint are covered.
    auto* pin = place(new q::JointRevolute(World::instance()), 7.0f, 2.0f);
    pin->setConnectedObject(0, pinned);
    pin->setConnectedObject(1, avatar);
    auto* weld = place(new q::JointWeld(World::instance()), 6.0f, 2.0f);
    weld->setConnectedObject(0, avatar);
    weld->setConnectedObject(1, welded);
    world->m_links->link(follower, avatar);
    const std::string level = saved();
    newWorld();
    ASSERT_EQ(load(level), 0);
    // Later saves are compared with this first save after the load rather than with level, which
    // came from the world the objects were placed in.
    const std::string afterLoad = saved();
    ASSERT_NE(afterLoad.find("MTNJ"), std::string::npos);
    // The third reset leaves no avatars, so the fourth has to restore the ties without an old
    // avatar to start from.
    const uint32_t flagWords[] = {ResetNewAttempt, ResetRespawn, ResetLevelLoad | ResetNewAttempt,
                                  ResetNewAttempt};
    for (uint32_t flags : flagWords) {
        world->reset(flags);
        play(10);
        if (flags & ResetLevelLoad) {
            continue; // no avatars: nothing to tie to until the next reset
        }
        // Fetched anew in each round because the reset makes a new avatar; the pointer of the
        // round before must not be used.
        q::GameObject* now = world->m_activePlayers[0]->avatars.at(0);
        const auto& joints = world->m_joints->joints();
        ASSERT_EQ(joints.size(), 2u);
        // The joints come back in the order they were placed: the pin, then the weld.
        EXPECT_EQ(joints[0]->objectB(), now) << "flags " << flags;
        EXPECT_EQ(joints[1]->objectA(), now) << "flags " << flags;
        EXPECT_EQ(saved(), afterLoad) << "flags " << flags;
    }
}

// A group file merged into a level in play ties its blocks to the avatar of player 0 (the joint's
// end and the link's leader are written as -2): every later reset ties them to the new avatar, so
// that the group saved again after any number of attempts is the file merged.
TEST_F(LevelLoadResetTest, TiesMergedFromAGroupFileOutliveEveryReset) {
    markers({5.0f, 60.0f});
    world->spawnPlayerAvatars();
    q::GameObject* avatar = world->m_activePlayers[0]->avatars.at(0);
    auto* pinned = block(8.0f, 2.0f);
    auto* follower = block(20.0f, 4.0f);
    auto* pin = place(new q::JointRevolute(World::instance()), 7.0f, 2.0f);
    pin->setConnectedObject(0, pinned);
    pin->setConnectedObject(1, avatar);
    world->m_links->link(follower, avatar);
    ByteBuffer file;
    // The order of this list is the order in the file, which is why read[1] below is the joint.
    ASSERT_EQ(LevelFile::saveGroup(*world, file, "tied", {pinned, pin, follower}), 0);
    const std::string group(reinterpret_cast<const char*>(file.data()), file.size());

    newWorld();
    markers({5.0f, 60.0f});
    world->reset(ResetNewAttempt);
    // Merged objects are appended to the level's, so those from this index on came from the group.
    const size_t before = world->m_levelObjects.size();
    ByteBuffer bytes(reinterpret_cast<const uint8_t*>(group.data()), group.size());
    ASSERT_EQ(LevelFile::loadGroup(*world, q::Position{}, bytes, nullptr), 0);
    ASSERT_EQ(world->m_levelObjects.size(), before + 3);
    const std::vector<q::GameObject*> read(
        world->m_levelObjects.begin() + static_cast<std::ptrdiff_t>(before), world->m_levelObjects.end());
    auto* readPin = dynamic_cast<q::Joint*>(read[1]);
    ASSERT_NE(readPin, nullptr);
    for (uint32_t flags : {ResetNewAttempt, ResetRespawn, ResetNewAttempt}) {
        world->reset(flags);
        play(10);
        q::GameObject* now = world->m_activePlayers[0]->avatars.at(0);
        EXPECT_EQ(readPin->objectB(), now) << "flags " << flags;
        // The follower's link and the pinned structure's (the block and the joint) lead to it.
        ASSERT_EQ(world->m_links->links().size(), 3u) << "flags " << flags;
        for (const LinkRegistry::Link& link : world->m_links->links()) {
            EXPECT_EQ(link.leader, now) << "flags " << flags;
        }
        ByteBuffer again;
        // The name and the order are those of the first save, otherwise the bytes could not match.
        ASSERT_EQ(LevelFile::saveGroup(*world, again, "tied", read), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()), again.size()), group)
            << "flags " << flags;
    }
}

// A file whose numbers the physics would stop on: a number that is none is damage (nothing of it
// reaches the physics); a box squeezed flat is read, and its shape left out with a log line.
TEST_F(LevelLoadResetTest, NumbersThePhysicsWouldStopOn) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // The sentinels are sums of powers of two, so a float holds them exactly and the search
        // below can find the field by its four bytes.
        float sentinel; // a value the level holds once, replaced in the bytes
        float value;
        int32_t result;
    } cases[] = {
        {"placement x", 12.125f, nan, 1},
        {"placement y", 3.625f, inf, 1},
        {"scale", 1.375f, nan, 1},
        {"angle", 0.8125f, -inf, 1},
        {"block width", 0.4375f, nan, 1},
        {"block height", 0.3125f, inf, 1},
        {"revolute limit", 0.5625f, nan, 1},
        {"weld frequency", 4.6875f, inf, 1},
        {"block squeezed flat", 0.3125f, 1.0e-6f, 0},
    };
    for (const Case& c : cases) {
        newWorld();
        markers({5.0f, 60.0f});
        place(new tools::SampleBlock(), 12.125f, 3.625f, 0.8125f)->setScale(1.375f);
        // Both joints hang on this box, so that the flat case also steps joints on a body whose
        // shape was left out.
        auto* box = block(9.0f, 2.0f, 0.4375f, 0.3125f);
        auto* pin = place(new q::JointRevolute(World::instance()), 9.5f, 2.0f);
        pin->setUpperAngle(0.5625f);
        pin->setConnectedObject(0, box);
        auto* weld = place(new q::JointWeld(World::instance()), 9.0f, 2.5f);
        weld->setSpring(4.6875f, 0.75f);
        weld->setConnectedObject(0, box);
        std::string level = saved();
        char pattern[4];
        std::memcpy(pattern, &c.sentinel, 4);
        const size_t at = level.find(std::string(pattern, 4));
        ASSERT_NE(at, std::string::npos) << c.name;
        // A second match would leave open which field is being damaged.
        ASSERT_EQ(level.find(std::string(pattern, 4), at + 1), std::string::npos) << c.name;
        std::memcpy(&level[at], &c.value, 4);

        std::vector<std::string> lines;
        // The sink keeps a reference to lines, so it is taken out before the round ends.
        engine::setEngineLogSink([&](const char* line) { lines.emplace_back(line); });
        newWorld();
        const int32_t result = load(level);
        EXPECT_EQ(result, c.result) << c.name;
        if (result == 0) {
            world->reset(ResetNewAttempt);
            play(120);
            ASSERT_NE(world->m_physicsWorld, nullptr);
            // After 120 frames, two seconds of play, the bodies must still have a finite x and
            // angle; a single bad number could spread from body to body through joints and
            // contacts.
            for (b2Body* body = world->m_physicsWorld->GetBodyList(); body; body = body->GetNext()) {
                EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetAngle()))
                    << c.name;
            }
        }
        engine::setEngineLogSink(nullptr);
        if (c.result == 0) {
            // One line in all, though the level was loaded, reset and played: the missing shape is
            // reported once.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].find("no area"), std::string::npos) << lines[0];
        }
    }
}

TEST_F(LevelLoadResetTest, ALevelThatIsNotSinglePlayerWithCheckpointsTheWorldAddedReadsBack) {
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        newWorld();
        // The mode is set before the markers are added, so that the checkpoints get their starts
        // for several players; both modes expect them on the checkpoints whose role is not End.
        world->levelInfo()->setMode(gameModeFrom(mode));
        world->addMissingMarkers();
        ASSERT_EQ(world->checkpoints().list().size(), 2u);
        for (q::GameObject* object : world->checkpoints().list()) {
            const auto* checkpoint = static_cast<const q::Checkpoint*>(object);
            for (const q::MultiplayerStart* start : checkpoint->multiplayerStarts) {
                EXPECT_EQ(start != nullptr, checkpoint->role != q::Checkpoint::End) << checkpoint->role;
            }
        }
        const std::string bytes = saved();
        newWorld();
        EXPECT_EQ(load(bytes), 0);
        // Loading adds markers that are missing, so a count that is still two shows that the saved
        // checkpoints were recognised and none was added beside them.
        EXPECT_EQ(world->checkpoints().list().size(), 2u);
        EXPECT_EQ(numberOf(world->levelInfo()->mode()), mode);
    }
}

} // namespace
