/*
 * Checks how a linker holds a second object at an offset from a first one, in the physics bodies
 * and in the display nodes. The offsets are taken from where the two objects stand, and applyLink
 * or a world tick then places the second from the first's position and angle. Other tests cover
 * the record format, the way removal empties an end, the entries in the world's link registry when
 * a player's avatar leads, and visibility. They share the headless world of MachineryTest and its
 * Block, whose node position can be set apart from its body.
 */
#include "game/elements/machinery/LinkerObject.h"

#include "engine/scene/sprites/Sprite.h"
#include "game/elements/lasers/LaserHooks.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/player/Avatar.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/sim/GameRegistration.h"
#include "tests/game/elements/machinery/MachineryTestWorld.h"
#include "tools/common/StandInAvatar.h"

#include <cmath>

using machinerytest::Block;
using machinerytest::MachineryTest;

namespace {

// Half of pi in radians, so a turn by it takes an offset of (2, 0) to (0, 2).
constexpr float kQuarterTurn = 1.5707964f;

class LinkerObjectTest : public MachineryTest {
protected:
    // A linker from first to second with its offsets taken where they stand.
    q::LinkerObject* link(q::GameObject* first, q::GameObject* second, bool active, bool keep) {
        // The linker's own position plays no part in the expected results; the offsets lie between
        // the two linked objects.
        auto* linker = add(new q::LinkerObject(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
        linker->active = active;
        linker->keepWorldOffset = keep;
        linker->setLinkedObject(0, first);
        linker->setLinkedObject(1, second);
        // Has to follow both setLinkedObject calls, because the offset is the difference between
        // the two ends. It goes over the world's whole linker list, so other linkers in it are
        // captured again too.
        q::captureLinkerOffsets(world->m_linkers.all);
        return linker;
    }

    // Builds the expected record byte by byte, so that the tests pin the stored order of the bytes
    // and not just a value read back.
    static ByteBuffer bytes(std::initializer_list<uint8_t> values) {
        ByteBuffer buffer;
        for (uint8_t value : values) {
            buffer.appendByte(value);
        }
        return buffer;
    }
};

TEST_F(LinkerObjectTest, TheSecondObjectKeepsItsPlaceRelativeToTheFirst) {
    // The offset taken at rest is (2, 0). With the first object at (5, 1) and turned a quarter,
    // the offset turns to (0, 2) and the second lands at (5, 3) with the same turn. Keeping the
    // world offset leaves it at (2, 0), which gives (7, 1) and angle 0. An inactive linker leaves
    // the second at (2, 0).
    struct Case {
        const char* name;
        bool active;
        bool keepWorldOffset;
        q::Position expected;
        float expectedAngle;
    } cases[] = {
        {"turned with the first object", true, false, {5.0f, 3.0f, 0.0f}, kQuarterTurn},
        {"world offset kept, angle left alone", true, true, {7.0f, 1.0f, 0.0f}, 0.0f},
        {"inactive: nothing moves", false, false, {2.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        for (bool nodes : {false, true}) {
            Block* first = addBlock(0.0f, 0.0f);
            Block* second = addBlock(2.0f, 0.0f);
            // Block reports its body's position as its node position until a node is set. Setting
            // it here separates the two, so the node pass can't succeed merely because the body
            // moved.
            second->setNodePosition(second->position());
            q::LinkerObject* linker = link(first, second, c.active, c.keepWorldOffset);
            // The first object moves to (5, 1) and turns a quarter counter-clockwise about its centre.
            first->body()->SetTransform(b2Vec2(5.0f, 1.0f), kQuarterTurn);
            // The first block has no node of its own and falls back to its body, so the transform
            // above drives both ways of applying the link.
            if (nodes) {
                linker->applyLinkToNodes();
            } else {
                linker->applyLink();
            }
            const q::Position at = nodes ? second->nodePosition() : second->position();
            const float angle = nodes ? second->nodeAngle() : second->angle();
            EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.name << (nodes ? " (nodes)" : "");
            EXPECT_NEAR(at.y, c.expected.y, 1e-5f) << c.name << (nodes ? " (nodes)" : "");
            EXPECT_NEAR(angle, c.expectedAngle, 1e-6f) << c.name << (nodes ? " (nodes)" : "");
            // The three objects go before the next pass, which builds its own pair at the same
            // places and captures the offsets of every linker in the world.
            world->removeObject(linker, true);
            world->removeObject(first, true);
            world->removeObject(second, true);
        }
    }
}

TEST_F(LinkerObjectTest, LinkingTwoObjectsLeavesTheSecondWhereItStands) {
    // Linked in the editor's view, before any load or mode change took the offsets.
    Block* first = addBlock(0.0f, 0.0f);
    Block* second = addBlock(3.0f, 2.0f);
    // Gives the second block a node where it stands, so a wrong offset would visibly move it.
    second->setNodePosition(second->position());
    auto* linker = add(new q::LinkerObject(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
    linker->setLinkedObject(0, first);
    linker->setLinkedObject(1, second);
    // No capture is called for here, so linking itself must have left usable offsets. With an
    // offset of zero the second block would jump from (3, 2) onto the first at (0, 0).
    linker->applyLinkToNodes();
    EXPECT_NEAR(second->nodePosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(second->nodePosition().y, 2.0f, 1e-5f);
    linker->applyLink();
    EXPECT_NEAR(second->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(second->position().y, 2.0f, 1e-5f);
}

TEST_F(LinkerObjectTest, PlayKeepsTheLinkFromTheResetOn) {
    tools::addCheckpoints(*world, {10.0f, 40.0f});
    // Both blocks get static bodies, so the physics step in tick does not move them and a change
    // of place comes from the link.
    Block* first = addBlock(12.0f, 2.0f, 0.0f, false);
    Block* second = addBlock(14.0f, 2.0f, 0.0f, false);
    // Captures the offset (2, 0), from 14 - 12 and 2 - 2, before the second block is placed
    // elsewhere below.
    q::LinkerObject* linker = link(first, second, true, false);
    // Placed elsewhere: the start puts it back at its offset, whatever the settings.
    second->setPlacementAll(q::Position{30.0f, 5.0f, 0.0f}, 1.0f, 1.0f, 1.0f);
    linker->active = false;
    // The reset takes the first block's placement (12, 2) and adds the offset, giving (14, 2),
    // although the linker is inactive and the second block's own placement says (30, 5).
    world->reset(ResetNewAttempt);
    EXPECT_NEAR(second->position().x, 14.0f, 1e-5f);
    EXPECT_NEAR(second->position().y, 2.0f, 1e-5f);
    EXPECT_NEAR(second->angle(), 0.0f, 1e-6f);
    EXPECT_EQ(linker->body(), nullptr) << "no body in play";

    linker->active = true;
    world->setState(PlayState::Playing);
    world->activateObject(first, false, false);
    // Moved and turned together: the offset (2, 0) becomes (0, 2), so the tick has to put the
    // second block at (20, 4).
    first->setPosition(q::Position{20.0f, 2.0f, 0.0f});
    first->setAngle(kQuarterTurn);
    world->tick();
    EXPECT_NEAR(second->position().x, 20.0f, 1e-4f) << "the tick applies the link";
    EXPECT_NEAR(second->position().y, 4.0f, 1e-4f);

    // The linker holds plain pointers to its ends, so removing an object has to clear its end
    // before the next tick applies the link.
    world->removeObject(first, true);
    EXPECT_EQ(linker->linkedObject(0), nullptr) << "the removed end is emptied";
    EXPECT_EQ(linker->linkedObject(1), second);
    world->tick();
    EXPECT_NEAR(second->position().x, 20.0f, 1e-4f) << "a link with an empty end does nothing";
}

// The game installs every family's element-list hooks, the machinery's before the wiring between
// the families (whose items' hook forgets removed objects): the linkers' hooks must still run then.
TEST_F(LinkerObjectTest, TheLinkersKeepTheirHooksOnceTheGameWiresTheFamilies) {
    q::installElementWiring();
    // The hooks are static and would carry over into later tests in the same process. A destructor
    // clears them however the test body ends, and it runs before TearDown destroys the world.
    struct Unwire {
        ~Unwire() {
            q::AvatarServices::obstacleTraits = nullptr;
            q::AvatarServices::collectItem = nullptr;
            q::LaserHooks::setAvatarForm = nullptr;
            q::LaserHooks::damageAvatar = nullptr;
            q::LaserHooks::hitItem = nullptr;
            q::LaserHooks::obstacleDestroyable = nullptr;
            q::LaserHooks::obstacleReflective = nullptr;
            q::LaserHooks::damageObstacle = nullptr;
            q::LaserHooks::emitterOffset = nullptr;
            q::ObstacleHooks::convertLegacyMotor = nullptr;
            q::ObstacleHooks::merging = nullptr;
            q::ObstacleHooks::findAttachedLaser = nullptr;
            q::ObstacleHooks::laserEnabled = nullptr;
            q::ObstacleHooks::setLaserEnabled = nullptr;
            q::ObstacleHooks::laserFollow = nullptr;
            q::ObstacleHooks::laserStorePlacement = nullptr;
        }
    } unwire;
    Block* first = addBlock(12.0f, 2.0f, 0.0f, false);
    Block* second = addBlock(14.0f, 2.0f, 0.0f, false);
    q::LinkerObject* linker = link(first, second, true, false);
    // If the wiring had replaced the linkers' removal hook instead of joining it, end 0 would
    // still name the removed block.
    world->removeObject(first, true);
    EXPECT_EQ(linker->linkedObject(0), nullptr) << "the removed end is emptied";
    EXPECT_EQ(linker->linkedObject(1), second);
}

TEST_F(LinkerObjectTest, RecordsOfVersionsOneAndTwo) {
    Block* a = addBlock(0.0f, 0.0f);
    Block* b = addBlock(1.0f, 0.0f);
    // References in a record are indexes into this table: 0 is a and 1 is b.
    const q::ObjectTable objects{a, b};
    // A version 2 record is the active byte, the keepWorldOffset byte and two 16-bit references,
    // low byte first; version 1 lacks the second byte. So 0x01 0x00 is index 1, or b, 0xFF 0xFF is
    // -1 for none, and 0xFE 0xFF is -2 for player 0's avatar. Negative references that lead to no
    // object read as none with result 0, while index 2 in a table of two fails, as does a record
    // of five bytes.
    struct Case {
        const char* name;
        int32_t version;
        std::vector<uint8_t> record;
        int32_t result;
        bool active;
        bool keep;
        q::GameObject* first;
        q::GameObject* second;
    } cases[] = {
        {"version 2", 2, {1, 1, 0x00, 0x00, 0x01, 0x00}, 0, true, true, a, b},
        {"version 1: no keepWorldOffset byte", 1, {0, 0x01, 0x00, 0xFF, 0xFF}, 0, false, false, b, nullptr},
        {"an unknown negative reference is none",
         2,
         {1, 0, 0xF9, 0xFF, 0x00, 0x00},
         0,
         true,
         false,
         nullptr,
         a},
        {"player 0's avatar without players: none",
         2,
         {1, 0, 0xFE, 0xFF, 0x00, 0x00},
         0,
         true,
         false,
         nullptr,
         a},
        {"an index beyond the objects read",
         2,
         {1, 0, 0x02, 0x00, 0x00, 0x00},
         1,
         true,
         false,
         nullptr,
         nullptr},
        {"cut short", 2, {1, 0, 0x00, 0x00, 0x01}, 1, true, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh linker for each record, not added to the world, so nothing carries over from the
        // case before.
        q::LinkerObject linker(world.get());
        ByteBuffer record;
        for (uint8_t value : c.record) {
            record.appendByte(value);
        }
        EXPECT_EQ(linker.readRecord(c.version, record, objects, {}), c.result) << c.name;
        // A failed read promises nothing about the linker's fields here; the values listed for
        // those cases are fillers.
        if (c.result != 0) {
            continue;
        }
        EXPECT_EQ(linker.active, c.active) << c.name;
        EXPECT_EQ(linker.keepWorldOffset, c.keep) << c.name;
        EXPECT_EQ(linker.linkedObject(0), c.first) << c.name;
        EXPECT_EQ(linker.linkedObject(1), c.second) << c.name;
    }

    q::LinkerObject linker(world.get());
    // active is left as the constructor sets it, and the first expected byte, 1, relies on a new
    // linker being active.
    linker.keepWorldOffset = true;
    linker.setLinkedObject(0, a);
    linker.setLinkedObject(1, b);
    ByteBuffer written;
    // The save map is the object table turned round, from object to index, so a and b are written
    // as 0 and 1.
    ASSERT_EQ(linker.writeRecord(written, {{a, 0}, {b, 1}}), 0);
    const ByteBuffer expected = bytes({1, 1, 0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(written.data(), written.data() + written.size(), expected.data()));
}

TEST_F(LinkerObjectTest, AnAvatarEndIsWrittenByItsPlayerAndReattachedOnReading) {
    world->setupPlayersInOrder(1);
    // An obstacle block that reports the avatar type, kept out of the level's objects as the
    // avatar of a player is found through the player instead.
    Block* avatar = add(new Block(q::ObjectType::Avatar), false);
    avatar->createBody(q::Position{0.0f, 0.0f, 0.0f}, 0.0f);
    // The reference -2 is resolved through this list, both when the linker is written and when it
    // is read.
    world->m_players[0].avatars.push_back(avatar);
    Block* crate = addBlock(3.0f, 0.0f);

    q::LinkerObject* linker = link(avatar, crate, true, false);
    // Looks for a registry entry in which the given object follows the avatar. Both the linker and
    // the second object are expected to have one.
    const auto linked = [&](q::GameObject* follower) {
        for (const LinkRegistry::Link& l : world->m_links->links()) {
            if (l.follower == follower && l.leader == avatar) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(linked(linker)) << "the linker follows the avatar in the link registry";
    EXPECT_TRUE(linked(crate));

    ByteBuffer written;
    // The map names the crate alone. The avatar has no index in it and has to be written through
    // its player.
    ASSERT_EQ(linker->writeRecord(written, {{crate, 0}}), 0);
    const ByteBuffer expected = bytes({1, 0, 0xFE, 0xFF, 0x00, 0x00});
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(std::equal(written.data(), written.data() + written.size(), expected.data()))
        << "player 0's avatar is -2";

    q::LinkerObject read(world.get());
    // Reading gets a table with the crate alone, so the avatar end can come from nowhere but
    // player 0's current avatar.
    EXPECT_EQ(read.readRecord(2, written, {crate}, {}), 0);
    EXPECT_EQ(read.linkedObject(0), avatar);
    EXPECT_EQ(read.linkedObject(1), crate);

    linker->setLinkedObject(0, nullptr);
    EXPECT_FALSE(linked(linker)) << "letting go of the avatar takes the links back";
    EXPECT_FALSE(linked(crate));
}

TEST_F(LinkerObjectTest, ALinkerLedByAPlayersAvatarTakesTheNextAvatarAtEveryRespawn) {
    World::setAvatarMaker([](World&, Player&) { return new tools::StandInAvatar(); });
    world->setupPlayersInOrder(1);
    tools::addCheckpoints(*world, {10.0f, 40.0f, 80.0f});
    Block* crate = addBlock(13.0f, 2.0f, 0.0f, false);
    world->reset(ResetNewAttempt);
    ASSERT_EQ(world->m_players[0].avatars.size(), 1u);
    // Linked after the first reset, since there is no avatar to link to before it.
    q::LinkerObject* linker = link(world->m_players[0].avatars.front(), crate, true, false);
    for (uint32_t flags : {ResetRespawn, ResetRespawn, ResetNewAttempt}) {
        world->reset(flags);
        ASSERT_EQ(world->m_players[0].avatars.size(), 1u);
        // Fetched again after each reset, because the reset may have replaced the avatar that the
        // linker was given.
        q::GameObject* avatar = world->m_players[0].avatars.front();
        EXPECT_EQ(linker->linkedObject(0), avatar) << flags;
        EXPECT_EQ(linker->linkedObject(1), crate) << flags;
        bool followsAvatar = false;
        for (const LinkRegistry::Link& l : world->m_links->links()) {
            followsAvatar = followsAvatar || (l.follower == linker && l.leader == avatar);
        }
        EXPECT_TRUE(followsAvatar) << flags;
    }
    // A plain object that goes empties its end for good.
    world->removeObject(crate, true);
    // An avatar's end is filled again at a respawn, but a removed crate has no successor, so its
    // end must stay empty.
    world->reset(ResetRespawn);
    EXPECT_EQ(linker->linkedObject(1), nullptr);
    // The maker is static and would otherwise serve the worlds of later tests.
    World::setAvatarMaker(nullptr);
}

TEST_F(LinkerObjectTest, TheOffsetsAreCapturedAfterALevelWasRead) {
    Block* first = addBlock(1.0f, 1.0f, 0.5f);
    Block* second = addBlock(4.0f, -1.0f, 0.25f);
    auto* linker = add(new q::LinkerObject(world.get()));
    linker->setLinkedObject(0, first);
    linker->setLinkedObject(1, second);
    // Runs the steps that follow a level read, among them the hook that captures the linkers'
    // offsets.
    LevelFile::afterLoad(*world);
    // The offsets are plain differences along the world's axes, not turned by the first block's
    // angle of 0.5: 4 - 1 = 3, -1 - 1 = -2, and 0.25 - 0.5 = -0.25 for the angle.
    EXPECT_FLOAT_EQ(linker->offsetX, 3.0f);
    EXPECT_FLOAT_EQ(linker->offsetY, -2.0f);
    EXPECT_FLOAT_EQ(linker->angleOffset, -0.25f);
}

// Whether the linker shows follows setVisible, picture or not: the editor hides a link's line with a
// hidden end, and a linker whose definitions give it no picture must not hide its links.
TEST_F(LinkerObjectTest, ShownAsSetWhetherOrNotItHasAPicture) {
    auto* linker = add(new q::LinkerObject(world.get(), q::Position{1.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(linker->isVisible());
    linker->setVisible(false);
    EXPECT_FALSE(linker->isVisible());
    // The sprite may be absent, but where there is one it has to follow the linker's own flag.
    if (linker->sprite()) {
        EXPECT_FALSE(linker->sprite()->isVisible());
    }
    linker->setVisible(true);
    EXPECT_TRUE(linker->isVisible());
}

} // namespace
