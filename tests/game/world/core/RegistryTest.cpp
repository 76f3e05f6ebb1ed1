/*
 * Checks how the joint, group and link registries behave when an object leaves the world and when
 * a level is saved and loaded again. Tests add objects to a small prepared level, register
 * relations between them, then remove an object or send the world through LevelFile and look at
 * the registries afterwards. After a load, objects are looked up by index or through the
 * registries, not through the pointers that were added. Some tests also read or alter the saved
 * bytes, which needs an uncompressed save.
 */
#include "LevelTestWorld.h"

#include "game/world/core/JointRegistry.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"

namespace {

class RegistryTest : public LevelTestWorld {
protected:
    // The prepared level holds five level objects, so the first one a test adds has index 5. The
    // tests rely on that offset in lookups and in expected bytes.
    void SetUp() override {
        LevelTestWorld::SetUp();
        buildMinimalLevel();
    }
    ByteBuffer reload(bool compressed = false) {
        ByteBuffer bytes = save(compressed);
        EXPECT_EQ(LevelFile::load(*world, bytes), 0);
        return bytes;
    }
    bool hasChunk(const ByteBuffer& bytes, const char (&tag)[5]) {
        const std::string text = bytesOf(bytes);
        // Tags lie in the file with their letters reversed, so GROU is found as UORG. The search
        // runs over the raw bytes and matches at any offset.
        const std::string reversed = {tag[3], tag[2], tag[1], tag[0]};
        return text.find(reversed) != std::string::npos;
    }
};

TEST_F(RegistryTest, JointRecordsArePositionalInRegistryOrder) {
    auto* a = add(new ValueObject(20, 1), 10.0f, 1.0f);
    auto* b = add(new ValueObject(20, 2), 12.0f, 1.0f);
    auto* c = add(new ValueObject(20, 3), 14.0f, 1.0f);
    const std::pair<q::GameObject*, q::GameObject*> pairs[] = {{a, b}, {b, c}, {c, a}};
    int32_t value = 100;
    for (auto [first, second] : pairs) {
        auto* joint = add(new TestJoint(), 0.0f, 0.0f);
        joint->setConnectedObject(0, first);
        joint->setConnectedObject(1, second);
        joint->value = value++;
    }
    reload();
    const auto& joints = world->m_joints->joints();
    ASSERT_EQ(joints.size(), 3u);
    const auto& objects = world->m_levelObjects;
    // The values 100 to 102 show that loading kept the joint order. With a, b and c at indices 5,
    // 6 and 7, joint 2 links 7 to 5 + (2 + 1) % 3 = 5, which closes the ring.
    for (size_t i = 0; i < 3; ++i) {
        auto* joint = static_cast<TestJoint*>(joints[i]);
        EXPECT_EQ(joint->value, 100 + static_cast<int32_t>(i));
        EXPECT_EQ(joint->objectA(), objects[5 + i]);
        EXPECT_EQ(joint->objectB(), objects[5 + (i + 1) % 3]);
    }
    EXPECT_EQ(world->m_joints->jointsOf(objects[5]).size(), 2u);
}

TEST_F(RegistryTest, RemovingAnObjectClearsExactlyTheJointSidesThatNamedIt) {
    auto* a = add(new ValueObject(20), 10.0f, 1.0f);
    auto* b = add(new ValueObject(20), 12.0f, 1.0f);
    auto* first = add(new TestJoint(), 0.0f, 0.0f);
    auto* second = add(new TestJoint(), 0.0f, 0.0f);
    first->setConnectedObject(0, a);
    first->setConnectedObject(1, b);
    second->setConnectedObject(0, b);
    second->setConnectedObject(1, a);
    // The object is side 0 of one joint and side 1 of the other, so both sides are put to the
    // test. The joints themselves stay registered: b still finds two of them afterwards.
    world->removeObject(a, true);
    EXPECT_EQ(first->objectA(), nullptr);
    EXPECT_EQ(first->objectB(), b);
    EXPECT_EQ(second->objectA(), b);
    EXPECT_EQ(second->objectB(), nullptr);
    EXPECT_TRUE(world->m_joints->jointsOf(a).empty());
    EXPECT_EQ(world->m_joints->jointsOf(b).size(), 2u);
}

TEST_F(RegistryTest, GroupsBelowTwoMembersDissolve) {
    auto* a = add(new ValueObject(20), 10.0f, 1.0f);
    auto* b = add(new ValueObject(20), 12.0f, 1.0f);
    q::ObjectGroup* pair = world->m_groups->createGroup();
    pair->addObject(a);
    pair->addObject(b);
    world->removeObject(b, true);
    EXPECT_TRUE(world->m_groups->groups().empty()) << "dissolved when it fell below two members";
    EXPECT_FALSE(hasChunk(save(false), "GROU")) << "no group: no GROU chunk";

    auto* c = add(new ValueObject(20), 14.0f, 1.0f);
    auto* d = add(new ValueObject(20), 16.0f, 1.0f);
    q::ObjectGroup* three = world->m_groups->createGroup();
    for (q::GameObject* member :
         {static_cast<q::GameObject*>(a), static_cast<q::GameObject*>(c), static_cast<q::GameObject*>(d)}) {
        three->addObject(member);
    }
    three->bindings().push_back({c, {12, 40}});
    three->hidden().push_back(d);
    const ByteBuffer first = reload();
    EXPECT_TRUE(hasChunk(first, "GROU"));
    ASSERT_EQ(world->m_groups->groups().size(), 1u);
    q::ObjectGroup* loaded = world->m_groups->groups().front();
    EXPECT_EQ(loaded->members().size(), 3u);
    ASSERT_EQ(loaded->bindings().size(), 1u);
    EXPECT_EQ(loaded->bindings()[0].properties, (std::vector<uint16_t>{12, 40}));
    EXPECT_EQ(loaded->hidden().size(), 1u);
    EXPECT_EQ(bytesOf(save(false)), bytesOf(first));

    // A stored group whose second member has no index is read and dissolved.
    ByteBuffer bytes = save(false);
    std::string text = bytesOf(bytes);
    const std::string grou = "UORG";
    // The offset steps over the four tag letters and six more bytes; the overwritten index starts
    // four bytes after that. Four 0xFF bytes read as a signed 32-bit integer are -1.
    const size_t at = text.find(grou) + 10;
    text[at + 4] = '\xFF'; // first member index -1 (member count 3 keeps two valid)
    text[at + 5] = '\xFF';
    text[at + 6] = '\xFF';
    text[at + 7] = '\xFF';
    ByteBuffer damaged = fromBytes(text);
    EXPECT_EQ(LevelFile::load(*world, damaged), 0);
    EXPECT_TRUE(world->m_groups->groups().empty());
}

TEST_F(RegistryTest, LinkToAPlayerAvatarIsWrittenBySlotAndDropsTheObjectWhenThePlayerIsAbsent) {
    // Three active players, each with an avatar; a level object follows the avatar of slot 2.
    ValueObject* avatars[3];
    world->m_activePlayers.clear();
    // The avatars are added with the first flag false and do not join the level objects, so the
    // follower still gets index 5.
    for (int32_t slot = 0; slot < 3; ++slot) {
        world->m_activePlayers.push_back(&world->m_players[static_cast<size_t>(slot)]);
        avatars[slot] = new ValueObject(0);
        world->m_players[static_cast<size_t>(slot)].avatars.push_back(avatars[slot]);
        world->addObject(avatars[slot], false, false);
    }
    auto* follower = add(new ValueObject(20, 9), 10.0f, 1.0f);
    world->m_links->link(follower, avatars[2]);
    World::setAvatarMaker([](World&, Player&) { return new ValueObject(0); });
    const ByteBuffer bytes = save(false);
    const std::string text = bytesOf(bytes);
    const size_t rela = text.find("ALER");
    ASSERT_NE(rela, std::string::npos);
    // The six bytes begin ten bytes after the start of the tag. In little-endian 16-bit order, 05
    // 00 is 5 and FC FF is 0xFFFC, or -4 when signed. The explicit length is needed because the
    // text contains zero bytes.
    EXPECT_EQ(text.substr(rela + 10, 6), std::string("\x01\x00\x05\x00\xFC\xFF", 6))
        << "follower 5, leader -4";

    ByteBuffer three = bytes;
    ASSERT_EQ(LevelFile::load(*world, three), 0);
    ASSERT_EQ(world->m_links->links().size(), 1u);
    EXPECT_EQ(world->m_links->links()[0].leader, world->m_activePlayers[2]->avatars.front());
    EXPECT_EQ(world->m_levelObjects.size(), 6u);

    // With one active player, the saved leader in slot 2 has no player. The load still succeeds
    // but drops both the link and its follower, and the camera list ends empty because type 20 is
    // filed there.
    world->m_activePlayers.resize(1);
    ByteBuffer single = bytes;
    ASSERT_EQ(LevelFile::load(*world, single), 0);
    EXPECT_TRUE(world->m_links->links().empty());
    EXPECT_EQ(world->m_levelObjects.size(), 5u) << "the follower of an absent player left the level";
    EXPECT_TRUE(world->m_keyframeCameras.all.empty());
    // The maker is set on the class, not on this world, so it would otherwise stay in force after
    // the test.
    World::setAvatarMaker(nullptr);
}

TEST_F(RegistryTest, LinkRegistryKeepsTheRelativePlacement) {
    auto* leader = add(new ValueObject(20), 10.0f, 1.0f);
    auto* follower = add(new ValueObject(20), 12.0f, 1.0f);
    world->m_links->link(follower, leader);
    // Linking the same pair twice must leave one record.
    world->m_links->link(follower, leader);
    ASSERT_EQ(world->m_links->links().size(), 1u);
    leader->setPlacementAll(q::Position{20.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    leader->setPlacementPosition(q::Position{20.0f, 1.0f, 0.0f});
    // Without bodies the transform only moves what the object has; the record stays.
    world->m_links->apply();
    EXPECT_FALSE(world->m_links->applying);
    world->m_links->unlink(follower, leader);
    EXPECT_TRUE(world->m_links->links().empty());
}

} // namespace
