// The avatar object: copies, body types, form changes, rebuilds and its AVAR record.
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/physics/ContactListener.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "tests/game/player/AvatarTestWorld.h"
#include "tools/common/StandInWorld.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using avatartest::AvatarWorldTest;

TEST_F(AvatarWorldTest, ACloneStartsBesideItsSourceMovingAsItMoves) {
    q::Avatar* source = makeAvatar(5.0f, 5.0f);
    source->body()->SetLinearVelocity(b2Vec2(3.0f, -1.0f));
    source->body()->SetAngularVelocity(0.5f);
    // A seed of the world's generator per copy, with the source 10 m further along each time up to
    // 10 km, where a float's step is almost 1 mm and most offsets of the jitter would round away.
    for (uint32_t seed = 0; seed < 1000; ++seed) {
        const b2Vec2 at(5.0f + 10.0f * static_cast<float>(seed), 5.0f);
        source->body()->SetTransform(at, 0.0f);
        // The generator is seeded before the copy is made, so the jitter of each round depends
        // only on its seed and a failure can be repeated from the seed in the message.
        world->m_random.seed(seed);
        auto* copy = static_cast<q::Avatar*>(source->clone());
        world->addObject(copy, false, false);
        ASSERT_NE(copy->body(), nullptr);
        const b2Vec2 offset = copy->body()->GetPosition() - at;
        // Adding the jitter to a large x rounds to the nearest float, so one float step is allowed
        // on top of 0.0005. At x = 9995 that step is 1/1024, about twice the jitter itself. The y
        // coordinate stays at 5 and needs only a tiny margin.
        const float stepX = std::nextafter(at.x, INFINITY) - at.x;
        EXPECT_LE(std::fabs(offset.x), 0.0005f + stepX);
        EXPECT_LE(std::fabs(offset.y), 0.0005f + 1e-6f);
        // The copy must differ from its source in at least one coordinate, even where the jitter
        // in x rounds away.
        ASSERT_FALSE(offset.x == 0.0f && offset.y == 0.0f) << "seed " << seed << " at " << at.x;
        EXPECT_EQ(copy->body()->GetLinearVelocity(), source->body()->GetLinearVelocity());
        EXPECT_EQ(copy->body()->GetAngularVelocity(), 0.5f);
        EXPECT_EQ(copy->player, source->player);
    }
}

// A player's avatar wears the character its player chose; a character that is not defined, or whose
// definition has no body picture, gives way to the first one.
TEST_F(AvatarWorldTest, APlayersAvatarWearsItsPlayersCharacter) {
    // Character 3 has a body element without a picture, and 9 is not defined at all; both must
    // lead to character 0. The string has to outlive the parsed document, which points into it.
    std::string text = "<avatars><avatar id=\"0\"><normal><body filename=\"a.png\"/></normal></avatar>"
                       "<avatar id=\"4\"><normal><body filename=\"b.png\"/></normal></avatar>"
                       "<avatar id=\"3\"><normal><body collision=\"round\"/></normal></avatar></avatars>";
    avatarsDocument.clear();
    avatarsDocument.parse<0>(text.data());
    const struct {
        int32_t chosen;
        const char* worn;
    } cases[] = {{0, "0"}, {4, "4"}, {3, "0"}, {9, "0"}};
    for (const auto& c : cases) {
        Player player;
        // The choice is stored before the avatar is constructed, because the constructor is what
        // looks up the definition.
        player.avatarId = c.chosen;
        q::Avatar avatar(world.get(), &player);
        ASSERT_NE(avatar.definition, nullptr);
        EXPECT_STREQ(xmlTextAttribute(avatar.definition, "id"), c.worn) << c.chosen;
    }
    // Emptied while text still exists, so the document is not left pointing into a string that is
    // gone.
    avatarsDocument.clear();
}

TEST_F(AvatarWorldTest, BodyTypeByOwnerAndDynamicFlag) {
    struct Case {
        const char* what;
        bool neutral;
        bool dynamicFlag;
        bool frozen;
        b2BodyType expected;
    } cases[] = {
        {"a level's avatar without the dynamic flag", true, false, false, b2_staticBody},
        {"a level's avatar with the dynamic flag", true, true, false, b2_dynamicBody},
        {"a frozen level's avatar", true, true, true, b2_staticBody},
        {"a player's avatar", false, false, false, b2_dynamicBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Player slot 4 is the neutral owner of a level's own avatars; slot 0 is a real player,
        // whose avatar is dynamic even without the flag.
        auto* avatar = new q::Avatar(world.get(), c.neutral ? &world->m_players[4] : &world->m_players[0]);
        world->addObject(avatar, false, false);
        avatar->setFlags(c.dynamicFlag ? q::ObjectFlag::Defaults | q::ObjectFlag::Dynamic
                                       : q::ObjectFlag::Defaults);
        // Flag and freeze are set before createBody, so the new body is already made with the type
        // they call for.
        avatar->setFrozen(c.frozen);
        avatar->createBody(q::Position{2.0f, 3.0f, 0.0f}, 0.0f);
        ASSERT_NE(avatar->body(), nullptr);
        EXPECT_EQ(avatar->body()->GetType(), c.expected);
    }
}

TEST_F(AvatarWorldTest, FormChangesRebuildTheBodyOnce) {
    // Every new body takes the next tag of the world's counter.
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    // Tags tell bodies apart where pointers could not: a new body may be given the address of the
    // one just destroyed.
    const int32_t before = avatar->tag(avatar->body());
    avatar->setForm(1);
    const int32_t cube = avatar->tag(avatar->body());
    EXPECT_NE(cube, before);
    EXPECT_EQ(avatar->form, 1);
    // Asking for the form it already has must leave the body alone. A needless rebuild would also
    // cost the avatar what hangs on that body, such as its welds.
    avatar->setForm(1);
    EXPECT_EQ(avatar->tag(avatar->body()), cube);
}

TEST_F(AvatarWorldTest, RebuiltAtItsFinalSizeTheAvatarWeldsAgainWithANewStart) {
    auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.3f, 0.3f);
    box->createBody(q::Position{5.0f, 4.3f, 0.0f}, 0.0f);
    world->addObject(box, false, false);
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    world->m_tick = 100;
    // The weld is put in by hand with start tick 100, so no contact has to be played through.
    avatar->welds.push_back(std::make_unique<q::AvatarWeld>(*avatar, 100, avatar->body(), box->body()));
    world->m_tick = 140;
    // Growing: the welds go with the old body.
    avatar->motion.targetSpeedFactor = 1.2f;
    // The target 1.2 lies above the current size 1, so this rebuild falls in the middle of growing
    // and makes no new welds.
    avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(avatar->welds.empty());
    // At its size: welded to the same partner again, the strength counted from now.
    avatar->welds.push_back(std::make_unique<q::AvatarWeld>(*avatar, 100, avatar->body(), box->body()));
    // Target and current size are equal now, which marks the avatar as having reached its size.
    avatar->motion.targetSpeedFactor = avatar->motion.speedFactor;
    world->m_tick = 150;
    avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, 0.0f);
    ASSERT_EQ(avatar->welds.size(), 1u);
    // The new weld counts from tick 150 and not from the 100 of the one it replaces. A weld
    // weakens with its age, so a rebuild gives it its full strength back.
    EXPECT_EQ(avatar->welds[0]->creationTick, 150);
    EXPECT_TRUE(avatar->isWeldedTo(box));
    // Box2D destroys a body's joints along with the body, so the weld must hold a new joint that
    // hangs on the new body.
    EXPECT_EQ(avatar->welds[0]->joint->GetBodyA(), avatar->body());
}

// An obstacle box with a sticky part.
class StickyBox : public tools::StandInBody, public q::ComponentOwner {
public:
    StickyBox() : tools::StandInBody(q::ObjectType::Obstacle, b2_staticBody, 0.5f, 0.5f) {}
    int32_t definitionId() const override { return 1; }
    bool exploded() const override { return false; }
    void setExploded(bool) override {}
    float health() const override { return 1.0f; }
    void setHealth(float) override {}
    void breakApart(int32_t) override {}
    // Null tells callers that the box has no such part; sticky below is the only one of the three
    // that returns something.
    q::ComponentExplosive* explosive() override { return nullptr; }
    q::ComponentBreakable* breakable() override { return nullptr; }
    q::ComponentSticky* sticky() override { return &part; }
    // Passed on to the part so that it forgets a weld whose joint is gone and does not keep a
    // dangling pointer.
    void onJointDestroyed(b2Joint* joint) override { part.onJointDestroyed(joint); }
    q::ComponentSticky part;
};

TEST_F(AvatarWorldTest, ARebuiltBodyIsHeldAgainByTheStickyObstaclesUnlessItShrinks) {
    struct Case {
        const char* what;
        float target; // size aimed at, from size 1
        bool held;
    } cases[] = {
        {"at its size", 1.0f, true},
        {"growing", 1.3f, true},
        {"shrinking", 0.7f, false},
    };
    // The world's listener tells the obstacle of the welds that go with the old body.
    world->installDestructionListener(new WorldDestructionListener(world.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* box = new StickyBox();
        // The box's top at 4.5 meets the underside of the avatar, which has radius 0.5 and stands
        // at y = 5.
        box->createBody(q::Position{5.0f, 4.0f, 0.0f}, 0.0f);
        world->addObject(box, false, false);
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        box->part.stickTo(box, avatar, true);
        ASSERT_EQ(avatar->stuckCount(), 1);
        avatar->motion.targetSpeedFactor = c.target;
        // The old body goes and takes the weld with it. Whether the obstacle takes hold again
        // depends on the target size: it does for 1.0 and 1.3 but not for 0.7.
        avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, 0.0f);
        EXPECT_EQ(box->part.hasWeldWith(avatar), c.held);
        // The avatar's own count has to agree with the obstacle's list: the lost weld is taken off
        // before the new one is added, so it stays 1 and does not rise to 2.
        EXPECT_EQ(avatar->stuckCount(), c.held ? 1 : 0);
        if (c.held) {
            ASSERT_EQ(box->part.welds.size(), 1u);
            // The avatar is the second body of this joint, unlike in its own welds, where it is
            // the first.
            EXPECT_EQ(box->part.welds[0].joint->GetBodyB(), avatar->body());
        }
        // The avatar's death takes the weld with it, and the obstacle lets go of it.
        world->removeObject(avatar, true);
        EXPECT_TRUE(box->part.welds.empty());
        world->removeObject(box, true);
    }
}

TEST_F(AvatarWorldTest, TheLevelsJointsHoldTheRebuiltBodyAsTheyHeldTheOldOne) {
    Player& player = world->m_players[0];
    // The joints are made again only while a player is in play, so one has to be active here.
    world->m_activePlayers = {&player};
    struct Case {
        const char* what;
        // Each case makes its joint inside the loop, because the joint is handed to the world and
        // removed again at the end of the round.
        std::function<q::Joint*()> make;
        bool avatarFirst;
    } cases[] = {
        {"pin, avatar first", [] { return new q::JointRevolute(World::instance()); }, true},
        {"pin, avatar second", [] { return new q::JointRevolute(World::instance()); }, false},
        {"weld", [] { return new q::JointWeld(World::instance()); }, true},
        {"slider", [] { return new q::JointPrismatic(World::instance()); }, false},
        {"distance", [] { return new q::JointDistance(World::instance()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.3f, 0.3f);
        box->createBody(q::Position{6.0f, 5.0f, 0.0f}, 0.0f);
        world->addObject(box, false, false);
        q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
        player.avatars = {avatar};
        q::Joint* joint = c.make();
        // The joint sits at 5.5, midway between the avatar at 5 and the box at 6.
        joint->setPlacementAll(q::Position{5.5f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(joint, false, false);
        // Slot 0 becomes the first body of the physics joint and slot 1 the second. The physics
        // joint exists once both slots are filled.
        joint->setConnectedObject(c.avatarFirst ? 0 : 1, avatar);
        joint->setConnectedObject(c.avatarFirst ? 1 : 0, box);
        ASSERT_EQ(joint->physicsJoints().size(), 1u);
        // The box is pushed out of the joint's rest, so that a joint made anew from the bodies as they
        // stand would hold another angle and length.
        box->body()->SetTransform(b2Vec2(6.4f, 5.2f), 0.6f);
        avatar->body()->SetTransform(b2Vec2(5.0f, 5.0f), -0.3f);
        // Anchor and value are read after the bodies have been moved and before the rebuild, as
        // these are what the new joint has to reproduce.
        const b2Vec2 anchor = joint->anchorOn(avatar);
        const float value = joint->currentValue();

        // Rebuilt at the position and angle just set, so any difference in the values comes from
        // the joint and not from a moved avatar.
        avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, -0.3f);
        ASSERT_EQ(joint->physicsJoints().size(), 1u);
        b2Joint* made = joint->physicsJoints().front();
        // The order of the bodies must survive as well, since a joint's angle and offset are
        // measured from the first body to the second and would change sign if they were swapped.
        EXPECT_EQ(c.avatarFirst ? made->GetBodyA() : made->GetBodyB(), avatar->body());
        EXPECT_EQ(c.avatarFirst ? made->GetBodyB() : made->GetBodyA(), box->body());
        EXPECT_NEAR(joint->currentValue(), value, 1e-5f);
        EXPECT_NEAR(joint->anchorOn(avatar).x, anchor.x, 1e-5f);
        EXPECT_NEAR(joint->anchorOn(avatar).y, anchor.y, 1e-5f);

        // A rebuild while the world resets the avatar leaves the joints to the world's reset.
        avatar->resetting = true;
        // The old body still takes the physics joint with it, but with resetting set no new one is
        // made, and the list stays empty.
        avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, 0.0f);
        avatar->resetting = false;
        EXPECT_TRUE(joint->physicsJoints().empty());
        // The player lets go of the avatar before it is removed, so it does not keep a pointer to
        // a deleted object. The joint then goes before the two objects it connects.
        player.avatars.clear();
        world->removeObject(joint, true);
        world->removeObject(avatar, true);
        world->removeObject(box, true);
    }
}

TEST_F(AvatarWorldTest, WithoutAPlayerInPlayTheJointsAreNotMadeAgain) {
    auto* box = new tools::StandInBody(q::ObjectType::Obstacle, b2_dynamicBody, 0.3f, 0.3f);
    box->createBody(q::Position{6.0f, 5.0f, 0.0f}, 0.0f);
    world->addObject(box, false, false);
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    auto* joint = new q::JointRevolute(World::instance());
    joint->setPlacementAll(q::Position{5.5f, 5.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    world->addObject(joint, false, false);
    joint->setConnectedObject(0, avatar);
    joint->setConnectedObject(1, box);
    ASSERT_EQ(joint->physicsJoints().size(), 1u);
    // The player is taken out only after the joint has been made, so the rebuild is the one step
    // that runs without any active player.
    world->m_activePlayers.clear();
    avatar->createBody(q::Position{5.0f, 5.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(joint->physicsJoints().empty());
}

TEST_F(AvatarWorldTest, AvatarRecordRoundTrips) {
    struct Case {
        int32_t mood;
        bool flap;
    } cases[] = {{-1, false}, {0, true}, {5, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mood);
        q::Avatar* written = makeAvatar(1.0f, 2.0f);
        written->fixedEyeMood = c.mood;
        written->alwaysFlap = c.flap;
        ByteBuffer buffer;
        ASSERT_EQ(written->writeRecord(buffer, {}), 0);
        ASSERT_EQ(buffer.size(), 2u);
        // The mood is stored as one signed byte: -1 is written as 0xFF and would read as 255
        // without the cast.
        EXPECT_EQ(static_cast<int8_t>(buffer.data()[0]), c.mood);

        auto* read = new q::Avatar(world.get());
        world->addObject(read, false, false);
        // The placement is set before the record is read, because reading creates the body there;
        // the record's two bytes hold no position.
        read->setPlacementAll(q::Position{1.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        ByteBuffer input(buffer.data(), buffer.size());
        ASSERT_EQ(read->readRecord(0, input, {}, {}), 0);
        EXPECT_EQ(read->fixedEyeMood, c.mood);
        EXPECT_EQ(read->alwaysFlap, c.flap);
        ASSERT_NE(read->body(), nullptr);
        EXPECT_EQ(read->body()->GetPosition(), b2Vec2(1.0f, 2.0f));
        // A fixed mood of 5 takes effect during the read itself, without waiting for a tick.
        if (c.mood == 5) {
            // Half-closed at once.
            EXPECT_EQ(read->eyeMood, 5);
            EXPECT_EQ(read->eyeOpen, 0.2f);
        }
    }
}

TEST_F(AvatarWorldTest, DamagedAvatarRecords) {
    // Reading reports 0 for success and 1 for a refused record. The first case has bytes that
    // would be valid in version 0, so the version alone must cause the refusal. The others use
    // version 0 and fail by their length, or by the mood 9.
    struct Case {
        const char* what;
        int32_t version;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another version", 1, {0xFF, 0x00}},
        {"one byte short", 0, {0x05}},
        {"no bytes", 0, {}},
        {"a mood the eyes do not know", 0, {0x09, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* read = new q::Avatar(world.get());
        world->addObject(read, false, false);
        ByteBuffer input(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(read->readRecord(c.version, input, {}, {}), 1);
    }
}

TEST_F(AvatarWorldTest, ANonForcedMoodChangeWithinFiveTicksIsDropped) {
    q::Avatar* avatar = makeAvatar(5.0f, 5.0f);
    world->m_tick = 100;
    avatar->setEyeMood(2, false);
    EXPECT_EQ(avatar->eyeMood, 2);
    // Four ticks after the change at 100 is still too early. At 105 the five ticks are over and
    // the change goes through, so the limit itself counts as allowed.
    world->m_tick = 104;
    avatar->setEyeMood(3, false);
    EXPECT_EQ(avatar->eyeMood, 2);
    world->m_tick = 105;
    avatar->setEyeMood(3, false);
    EXPECT_EQ(avatar->eyeMood, 3);
    // With a fixed mood set, a change that is not forced is dropped however long ago the last one
    // was; here 95 ticks have passed. The forced call below still gets through.
    avatar->fixedEyeMood = 4;
    world->m_tick = 200;
    avatar->setEyeMood(1, false);
    EXPECT_EQ(avatar->eyeMood, 3);
    avatar->setEyeMood(4, true);
    EXPECT_EQ(avatar->eyeMood, 4);
}

} // namespace
