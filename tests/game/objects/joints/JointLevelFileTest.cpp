// Joints saved in a level and read back by the level reader, with the joint classes installed.
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LinkRegistry.h"
#include "tests/game/world/core/LevelTestWorld.h"

namespace {

// Prepares a minimal level in the test world with the joint creators registered, because the level
// reader has to create joints from their type and kind. The base SetUp runs first, as it provides
// the world that the level is built in.
class JointLevelFileTest : public LevelTestWorld {
protected:
    void SetUp() override {
        LevelTestWorld::SetUp();
        q::registerJointClasses();
        buildMinimalLevel();
    }
};

// Covers the connection patterns of a joint: both slots filled, only the first, only the second,
// and none.
TEST_F(JointLevelFileTest, EveryKindComesBackWithItsConnectionsAndSettings) {
    auto* a = add(new ValueObject(20, 1), 10.0f, 1.0f);
    auto* b = add(new ValueObject(20, 2), 12.0f, 1.0f);
    auto* revolute = add(new q::JointRevolute(World::instance()), 11.0f, 1.0f);
    revolute->setConnectedObject(0, a);
    revolute->setConnectedObject(1, b);
    revolute->setUpperAngle(0.25f);
    revolute->setJointCount(3);
    auto* weld = add(new q::JointWeld(World::instance()), 10.0f, 2.0f);
    weld->setSpring(2.0f, 0.5f);
    weld->setConnectedObject(0, b);
    auto* prismatic = add(new q::JointPrismatic(World::instance()), 13.0f, 1.0f);
    prismatic->setConnectedObject(1, a);
    prismatic->setMaxMotorForce(25.0f);
    auto* distance = add(new q::JointDistance(World::instance()), 0.0f, 0.0f);
    distance->setCollideConnected(true);

    ByteBuffer bytes = save(false);
    // Loading replaces the level's contents, so the pointers made above are not used past this
    // point; the checks look everything up again in the world.
    ASSERT_EQ(LevelFile::load(*world, bytes), 0);

    const auto& joints = world->m_joints->joints();
    // Four and not eight: the joints from before the load have left the registry.
    ASSERT_EQ(joints.size(), 4u);
    const auto& objects = world->m_levelObjects;
    // The registry lists the joints in the order they were added, and each cast also confirms the
    // kind.
    auto* r = dynamic_cast<q::JointRevolute*>(joints[0]);
    auto* w = dynamic_cast<q::JointWeld*>(joints[1]);
    auto* p = dynamic_cast<q::JointPrismatic*>(joints[2]);
    auto* d = dynamic_cast<q::JointDistance*>(joints[3]);
    ASSERT_TRUE(r && w && p && d);
    // The five objects of the minimal level take indexes 0 to 4, so a comes back as 5 and b as 6.
    EXPECT_EQ(r->objectA(), objects[5]);
    EXPECT_EQ(r->objectB(), objects[6]);
    EXPECT_FLOAT_EQ(r->upperAngle(), 0.25f);
    EXPECT_EQ(r->jointCount(), 3);
    EXPECT_EQ(w->objectA(), objects[6]);
    EXPECT_EQ(w->objectB(), nullptr);
    EXPECT_FLOAT_EQ(w->frequency(), 2.0f);
    EXPECT_FLOAT_EQ(w->dampingRatio(), 0.5f);
    EXPECT_EQ(p->objectB(), objects[5]);
    EXPECT_FLOAT_EQ(p->maxMotorForce(), 25.0f);
    EXPECT_EQ(d->objectA(), nullptr);
    EXPECT_TRUE(d->collideConnected());
    // Object 5 is held by the revolute joint in slot A and by the prismatic joint in slot B, so
    // the lookup by object works for either slot.
    EXPECT_EQ(world->m_joints->jointsOf(objects[5]).size(), 2u);
}

} // namespace

namespace {

// A joint ties an object to the avatar of player 0, which links the object and the joint to the
// avatar. Reading the file back, by every road, gives the links of its RELA chunk and no more: the
// joints only store their connections while a file is read.
TEST_F(JointLevelFileTest, ReadingMakesNoLinksOfItsOwn) {
    // The maker is global, so it is taken out again at the end of the test.
    World::setAvatarMaker([](World&, Player&) { return new ValueObject(0); });
    world->spawnPlayerAvatars();
    q::GameObject* avatar = world->m_activePlayers[0]->avatars.at(0);
    auto* crate = add(new ValueObject(20, 1), 10.0f, 1.0f);
    auto* pin = add(new q::JointRevolute(World::instance()), 11.0f, 1.0f);
    pin->setConnectedObject(0, crate);
    pin->setConnectedObject(1, avatar);
    // One link for the crate and one for the joint, both tied to the avatar.
    const size_t linksInFile = world->m_links->links().size();
    ASSERT_EQ(linksInFile, 2u);
    const ByteBuffer level = save(false);
    ByteBuffer group;
    // The avatar is not part of the group, yet the joint's connection to it must still be found on
    // reading.
    ASSERT_EQ(LevelFile::saveGroup(*world, group, "PIN", {crate, pin}), 0);

    struct Road {
        const char* name;
        int32_t (*read)(World& world, ByteBuffer& bytes);
    } roads[] = {
        {"level container", [](World& w, ByteBuffer& bytes) { return w.m_level->load(bytes, false); }},
        {"level file", [](World& w, ByteBuffer& bytes) { return LevelFile::load(w, bytes); }},
        {"group file",
         [](World& w, ByteBuffer& bytes) { return LevelFile::loadGroup(w, q::Position{}, bytes, nullptr); }},
    };
    for (const Road& road : roads) {
        // Compared as a std::string, because comparing two char pointers would compare addresses
        // and not text.
        const bool isGroup = road.name == std::string("group file");
        ByteBuffer bytes = isGroup ? group : level;
        // A group is added to what the world already holds, so the 2 links present are subtracted
        // from the 4 found afterwards. The two level roads replace everything and count from zero.
        const size_t before = isGroup ? world->m_links->links().size() : 0;
        ASSERT_EQ(road.read(*world, bytes), 0) << road.name;
        EXPECT_EQ(world->m_links->links().size() - before, linksInFile) << road.name;
        // Fetched anew on each pass, because a load may have put a new avatar in place of the old
        // one.
        q::GameObject* now = world->m_activePlayers[0]->avatars.at(0);
        // The joint read last is at the end of the registry, which for the group picks the added
        // joint and not the one already there.
        EXPECT_EQ(world->m_joints->joints().back()->objectB(), now) << road.name;
    }
    World::setAvatarMaker(nullptr);
}

} // namespace
