/*
 * Checks how object groups are read, pasted, formed, dissolved and questioned. The fixture places
 * four objects whose position in the table is also their value and their x, and hand-written int16
 * payloads refer to them by that index. Groups made through the world's m_groups are registered
 * there, while an ObjectGroup made locally stands for a selection that is compared with the
 * registered ones. The portal partner finder, the shown filter and the editor camera are hooks
 * shared by all groups, so whoever sets one sets it back to null.
 */
#include "LevelTestWorld.h"

#include "game/world/core/ObjectGroup.h"
#include "game/world/core/WorldServices.h"

#include <memory>
#include <vector>

namespace {

// A portal whose record is the index of its partner (-1 for none).
class TestPortal : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::Portal; }
    int32_t writeRecord(ByteBuffer& buffer, const q::SaveMap& saveMap) const override {
        // A partner that is null or not part of the save is not in the map and is written as -1.
        auto it = saveMap.find(partner);
        buffer.appendShort(static_cast<int16_t>(it == saveMap.end() ? -1 : it->second));
        return 0;
    }
    int32_t readRecord(int32_t, ByteBuffer& buffer, const q::ObjectTable& objects,
                       const q::ObjectSet&) override {
        const int16_t index = buffer.readShort();
        // The partner comes from the table of objects just read, so a pasted portal links to the
        // pasted partner and not to the original. An index outside the table gives no partner.
        partner = index >= 0 && static_cast<size_t>(index) < objects.size()
                      ? objects[static_cast<size_t>(index)]
                      : nullptr;
        return 0;
    }
    q::GameObject* partner = nullptr;
};

// Little-endian int16 values as bytes.
ByteBuffer shorts(const std::vector<int32_t>& values) {
    ByteBuffer buffer;
    for (int32_t value : values) {
        buffer.appendShort(static_cast<int16_t>(value));
    }
    // Reading begins at the cursor, so it is put on the first value.
    buffer.setCursor(0);
    return buffer;
}

class ObjectGroupTest : public LevelTestWorld {
protected:
    void SetUp() override {
        LevelTestWorld::SetUp();
        q::registerObjectCreator(q::ObjectType::Portal, [](World*, int32_t) { return new TestPortal(); });
        // The cast is unchecked and holds only for TestPortal, the class that the creator above
        // makes for portals.
        q::ObjectGroup::setPortalPartnerFinder(
            [](const q::GameObject* portal) { return static_cast<const TestPortal*>(portal)->partner; });
        for (int32_t i = 0; i < 4; ++i) {
            // Object k has the value k and stands at (k, 0), which the tests use for both indices
            // and centres.
            table.push_back(add(new ValueObject(20, i), static_cast<float>(i), 0.0f));
        }
    }
    void TearDown() override {
        // Cleared before the base class takes the world down, so that no later test finds partners
        // through TestPortal.
        q::ObjectGroup::setPortalPartnerFinder(nullptr);
        LevelTestWorld::TearDown();
    }

    q::ObjectTable table;
};

TEST_F(ObjectGroupTest, GroupChunkReadsEachRecordVersion) {
    struct Case {
        const char* name;
        int32_t version;
        std::vector<int32_t> payload;
        size_t bindings; // bound members read
        size_t hidden;   // hidden members read
    };
    // A payload holds the group count, then for each group its member count and members, from
    // version 1 on the bound members, and from version 2 on the hidden ones. In the version 2
    // case, 1, 2, 0, 1 is one group of objects 0 and 1; 1, 1, 1, 7 is one bound member, object 1,
    // with the single entry 7; 2, -1, 0 is two hidden indices, of which only object 0 counts.
    const Case cases[] = {
        // one group of members 0 and 1; no record follows in version 0
        {"version 0: members only", 0, {1, 2, 0, 1}, 0, 0},
        // record: two bound members, the first without an index and so without an entry count,
        // the second (object 1) with entries 12 and 40
        {"version 1: the 0xFFFF member has no entry count", 1, {1, 2, 0, 1, 2, -1, 1, 2, 12, 40}, 1, 0},
        // version 2 adds the hidden members as int16 indices: -1 names none, 0 is hidden
        {"version 2: hidden members", 2, {1, 2, 0, 1, 1, 1, 1, 7, 2, -1, 0}, 1, 1},
        {"version 3: as version 2", 3, {1, 2, 0, 1, 0, 1, 0}, 0, 1},
        // objects 2 and 3 are no members: nothing would take them out of the group when they go
        {"a bound or hidden object that is no member is left out", 3, {1, 2, 0, 1, 1, 2, 1, 7, 1, 3}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the first group is the one just read.
        world->m_groups->clear();
        ByteBuffer payload = shorts(c.payload);
        ASSERT_EQ(world->m_groups->readChunk(c.version, payload, table, {}), 0);
        // Entries that are left out must still be consumed, or whatever follows would be read from
        // the wrong place.
        EXPECT_EQ(payload.remaining(), 0u) << "the payload is consumed exactly";
        ASSERT_EQ(world->m_groups->groups().size(), 1u);
        q::ObjectGroup* group = world->m_groups->groups().front();
        EXPECT_EQ(group->members(), (std::vector<q::GameObject*>{table[0], table[1]}));
        ASSERT_EQ(group->bindings().size(), c.bindings);
        if (c.bindings) {
            EXPECT_EQ(group->bindings()[0].member, table[1]);
        }
        ASSERT_EQ(group->hidden().size(), c.hidden);
        if (c.hidden) {
            EXPECT_EQ(group->hidden()[0], table[0]);
        }
    }
    // One group of objects 0 and 1 and one bound member of index -1, which has no entry count. The
    // last 0 would be the count of hidden members in version 2; version 1 leaves its two bytes
    // unread.
    ByteBuffer bound = shorts({1, 2, 0, 1, 1, -1, 0});
    ASSERT_EQ(world->m_groups->readChunk(1, bound, table, {}), 0);
    EXPECT_EQ(bound.remaining(), 2u) << "version 1 reads no hidden members";
    // Version 3 is the newest one read, so 4 is refused with 1 even though the payload itself is
    // well formed.
    ByteBuffer tooNew = shorts({1, 2, 0, 1});
    EXPECT_EQ(world->m_groups->readChunk(4, tooNew, table, {}), 1);
}

// The table holds four objects, so 4 is the first index beyond it. Unlike -1, which a bound or
// hidden entry may carry, such an index fails the whole chunk. In the last case nine members are
// announced and only two indices follow.
TEST_F(ObjectGroupTest, AnIndexBeyondTheObjectsReadIsDamage) {
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"member", {1, 2, 0, 4, 0, 0}},
        {"bound member", {1, 2, 0, 1, 1, 4, 1, 12, 0}},
        {"hidden member", {1, 2, 0, 1, 0, 1, 4}},
        {"member count past the payload", {1, 9, 0, 1}},
    };
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        world->m_groups->clear();
        ByteBuffer payload = shorts(values);
        EXPECT_EQ(world->m_groups->readChunk(3, payload, table, {}), 1);
        // The reader has to stop at the end of the payload, also when a count promises more.
        EXPECT_LE(payload.cursor(), static_cast<int32_t>(payload.size()));
    }
}

// An object that leaves the world leaves every group's hidden and bound objects, also of a group
// it is no member of (emptying a group's members keeps its hidden and bound objects).
TEST_F(ObjectGroupTest, ARemovedObjectLeavesEveryGroupsHiddenAndBoundObjects) {
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObjects({table[0], table[1]});
    group->hidden().push_back(table[0]);
    group->bindings().push_back({table[0], {12}});
    // From here on table[0] is no member, but it is still listed as hidden and as bound. A removal
    // that looked only at the members' groups would miss both entries.
    group->clearMembers();
    group->addObjects({table[2], table[3]});
    world->m_groups->removeObject(table[0]);
    EXPECT_TRUE(group->hidden().empty());
    EXPECT_TRUE(group->bindings().empty());
    // The two present members are untouched by the removal of an object that is not among them.
    EXPECT_EQ(group->members().size(), 2u);
}

TEST_F(ObjectGroupTest, ReadMembersBringTheirPortalPartnerOnce) {
    auto* a = add(new TestPortal(), 5.0f, 0.0f);
    auto* b = add(new TestPortal(), 6.0f, 0.0f);
    a->partner = b;
    b->partner = a;
    // The portals take indices 4 and 5, so the payload with index 4, which is damage with the four
    // objects of the fixture, is valid here and names a.
    table.push_back(a);
    table.push_back(b);
    const std::pair<const char*, std::vector<int32_t>> cases[] = {
        {"portal alone", {1, 2, 0, 4, 0, 0}},
        {"portal and partner", {1, 3, 0, 4, 5, 0, 0}},
    };
    // Both payloads must give the same three members. The first lists only a, and b is brought in
    // as its partner; the second lists b as well, and it must not appear twice.
    for (const auto& [name, values] : cases) {
        SCOPED_TRACE(name);
        world->m_groups->clear();
        ByteBuffer payload = shorts(values);
        ASSERT_EQ(world->m_groups->readChunk(3, payload, table, {}), 0);
        ASSERT_EQ(world->m_groups->groups().size(), 1u);
        EXPECT_EQ(world->m_groups->groups().front()->members(),
                  (std::vector<q::GameObject*>{table[0], a, b}));
    }
}

TEST_F(ObjectGroupTest, PastedGroupFileMovesEveryMemberAndKeepsPortalPartnersOnce) {
    buildMinimalLevel();
    auto* a = add(new TestPortal(), 1.0f, 1.0f);
    auto* b = add(new TestPortal(), 4.0f, 2.0f);
    auto* box = add(new ValueObject(20, 7), 2.0f, 5.0f);
    a->partner = b;
    b->partner = a;
    ByteBuffer file;
    // The box stands between the two portals in the saved list, so that the order after loading
    // shows when the partner joins.
    ASSERT_EQ(LevelFile::saveGroup(*world, file, "portals", {a, box, b}), 0);

    q::ObjectGroup* target = world->m_groups->createGroup();
    // The given position is added to each saved one: a moves from (1, 1) to (3, 4), b from (4, 2)
    // to (6, 5) and the box from (2, 5) to (4, 8).
    ASSERT_EQ(LevelFile::loadGroup(*world, q::Position{2.0f, 3.0f, 0.0f}, file, target), 0);
    const auto& members = target->members();
    ASSERT_EQ(members.size(), 3u) << "each portal once";
    // The partner joins right after its portal, ahead of the objects read after the portal.
    const q::Position expected[] = {{3.0f, 4.0f, 0.0f}, {6.0f, 5.0f, 0.0f}, {4.0f, 8.0f, 0.0f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i]->placementPosition(), expected[i]) << i;
        // The pasted members are new objects, and the original portals stay out of the target
        // group.
        EXPECT_NE(members[i], a);
        EXPECT_NE(members[i], b);
    }
    // The casts rely on the order checked above: the first two members are the portals.
    auto* pastedA = static_cast<TestPortal*>(members[0]);
    auto* pastedB = static_cast<TestPortal*>(members[1]);
    EXPECT_EQ(pastedA->partner, pastedB) << "the pasted pair is linked to itself, not to the originals";
    EXPECT_EQ(pastedB->partner, pastedA);
}

// Groups made from the editor's selection: members leave their former groups, a portal brings its
// partner, and a group that keeps fewer than two members goes.
TEST_F(ObjectGroupTest, AGroupMadeFromMembersTakesThemFromTheirFormerGroups) {
    auto* a = add(new TestPortal(), 5.0f, 0.0f);
    auto* b = add(new TestPortal(), 6.0f, 0.0f);
    a->partner = b;
    b->partner = a;
    q::ObjectGroup* pair = world->m_groups->createGroup();
    pair->addObjects({table[0], table[1]});
    q::ObjectGroup* triple = world->m_groups->createGroup();
    triple->addObjects({table[2], table[3], table[1]});

    q::ObjectGroup picked;
    // The selection names table[0] twice and keeps it once. The partner of a is not added here; it
    // joins when createGroupFrom makes the registered group.
    picked.addObjects({table[0], a, table[2], table[0]});
    ASSERT_EQ(picked.members().size(), 3u) << "listed once";
    EXPECT_FALSE(picked.isRegisteredGroup());
    // Taking the members changes the former groups: the pair of objects 0 and 1 loses table[0] and
    // falls below two members, while the triple loses table[2] and still has objects 3 and 1.
    q::ObjectGroup* made = world->m_groups->createGroupFrom(picked);
    EXPECT_EQ(made->members(), (std::vector<q::GameObject*>{table[0], a, b, table[2]}));
    // The pair lost table[0] and went; the triple kept two members.
    const std::vector<q::ObjectGroup*> expected{triple, made};
    EXPECT_EQ(world->m_groups->groups(), expected);
    EXPECT_EQ(triple->members(), (std::vector<q::GameObject*>{table[3], table[1]}));

    q::ObjectGroup same;
    // The same four members as in the made group but in another order, so the order does not count
    // in the comparison.
    same.addObjects({b, table[2], table[0], a});
    EXPECT_TRUE(same.isRegisteredGroup());
    same.removeObject(a);
    EXPECT_FALSE(same.isRegisteredGroup()) << "a part of a group";
    same.addObject(a);
    // With a back in place the selection covers the whole group of a again, which is what this
    // question asks for when more than one object is picked.
    EXPECT_TRUE(same.memberOrIconOf(a)) << "every member of a's group";
    same.addObject(table[3]);
    EXPECT_FALSE(same.isRegisteredGroup()) << "more than a group";
    EXPECT_FALSE(same.memberOrIconOf(a)) << "more members than a's group";
    EXPECT_FALSE(same.memberOrIconOf(table[3])) << "table[3]'s group has two members, not five";
    q::ObjectGroup one;
    // A single picked object counts as itself although its group has a second member, table[1],
    // for which the answer is no.
    one.addObject(table[3]);
    EXPECT_TRUE(one.memberOrIconOf(table[3])) << "exactly that member";
    EXPECT_FALSE(one.memberOrIconOf(table[1]));

    q::ObjectGroup like = *made;
    // Called on a copy, this still dissolves the registered group that its members belong to. The
    // triple shares no member with it and stays.
    like.ungroupMembers();
    EXPECT_EQ(world->m_groups->groups(), (std::vector<q::ObjectGroup*>{triple}));
}

// An object that remembers whether it was shown.
class ShownObject : public ValueObject {
public:
    explicit ShownObject(int32_t type) : ValueObject(type) {}
    void setVisible(bool visible) override { m_shown = visible; }
    bool isVisible() const override { return m_shown; }

private:
    // Starts as shown, so a false later on can only come from a call of setVisible.
    bool m_shown = true;
};

TEST_F(ObjectGroupTest, KindsOfMembers) {
    auto* item = add(new ShownObject(q::ObjectType::Item), 0.0f, 0.0f);
    // The world files a joint as the joint class, which this object is not: it stays out of it.
    auto jointHeld = std::make_unique<ShownObject>(q::ObjectType::Joint);
    // jointHeld keeps ownership until the test ends; the groups below only get the plain pointer.
    ShownObject* joint = jointHeld.get();
    auto* trigger = add(new ShownObject(q::ObjectType::Trigger), 0.0f, 0.0f);
    auto* filter = add(new ShownObject(q::ObjectType::Filter), 0.0f, 0.0f);
    auto* event = add(new ShownObject(q::ObjectType::Event), 0.0f, 0.0f);
    // The fixture's objects have type 20, the type of keyframe cameras.
    q::GameObject* camera = table[0];
    struct Case {
        const char* name;
        std::vector<q::GameObject*> members;
        // Each flag asks whether all members are of that kind. An empty group answers no to all
        // four, and so does a mixed one, but triggers, filters and events together count as one
        // kind, logic.
        bool items, joints, cameras, logic;
    } cases[] = {
        {"empty", {}, false, false, false, false},
        {"an item", {item}, true, false, false, false},
        {"a joint", {joint}, false, true, false, false},
        {"a keyframe camera", {camera}, false, false, true, false},
        {"logic objects", {trigger, filter, event}, false, false, false, true},
        {"mixed", {item, joint}, false, false, false, false},
    };
    for (const Case& c : cases) {
        q::ObjectGroup group;
        group.addObjects(c.members);
        EXPECT_EQ(group.allItems(), c.items) << c.name;
        EXPECT_EQ(group.allJoints(), c.joints) << c.name;
        EXPECT_EQ(group.allKeyframeCameras(), c.cameras) << c.name;
        EXPECT_EQ(group.allLogicObjects(), c.logic) << c.name;
    }
    // A logic member hidden in its registered group is no longer counted as one.
    q::ObjectGroup* registered = world->m_groups->createGroup();
    registered->addObjects({trigger, event, item});
    q::ObjectGroup picked;
    picked.addObjects({trigger, event});
    q::ObjectGroup held;
    // The held group includes the item to show that only logic objects among those passed in are
    // hidden.
    held.addObjects({item, trigger, event});
    registered->hideLogicMembers(held);
    EXPECT_EQ(registered->hidden(), (std::vector<q::GameObject*>{trigger, event}));
    EXPECT_FALSE(trigger->isVisible());
    EXPECT_TRUE(item->isVisible()) << "not a logic object";
    // The picked group was not changed itself. Its answer depends on what the registered group of
    // its members has hidden.
    EXPECT_FALSE(picked.allLogicObjects());
    // Showing them again empties the hidden list as well, so the picked group counts as logic
    // objects once more.
    registered->showHiddenLogicMembers();
    EXPECT_TRUE(registered->hidden().empty());
    EXPECT_TRUE(trigger->isVisible());
    EXPECT_TRUE(event->isVisible());
    EXPECT_TRUE(picked.allLogicObjects());
}

TEST_F(ObjectGroupTest, TheCentreOfTheShownMembersFallsBackToAllOfThem) {
    // table[k] stands at (k, 0); only those the filter lets through count as shown.
    std::vector<const q::GameObject*> shown;
    // The filter refers to the local vector, so giving shown a new content in the loop is enough
    // to change what it lets through.
    q::ObjectGroup::setShownFilter([&shown](const q::GameObject* member) {
        return std::find(shown.begin(), shown.end(), member) != shown.end();
    });
    q::ObjectGroup group;
    // An empty group has no positions to work with and gives the origin.
    EXPECT_EQ(group.centre(true), (q::Position{0.0f, 0.0f, 0.0f})) << "empty";
    group.addObjects({table[1], table[2], table[3]});
    struct Case {
        const char* name;
        std::vector<const q::GameObject*> shown;
        float x;
    } cases[] = {
        {"all shown", {table[1], table[2], table[3]}, 2.0f},
        {"one shown", {table[3]}, 3.0f},
        {"none shown: all members", {}, 2.0f},
    };
    for (const Case& c : cases) {
        // With only table[3] shown the centre is x = 3. With none shown it is that of objects 1 to
        // 3 again, x = 2, which is also the answer whenever the argument is false.
        shown = c.shown;
        EXPECT_FLOAT_EQ(group.centre(true).x, c.x) << c.name;
        EXPECT_FLOAT_EQ(group.centre(false).x, 2.0f) << c.name;
    }
    // Taken out before the vector it refers to goes out of scope.
    q::ObjectGroup::setShownFilter(nullptr);
    EXPECT_FLOAT_EQ(group.centre(true).x, 2.0f) << "without a filter every member is shown";

    // Carried into a layer that moves at half the camera's speed, with the camera 128 points on:
    // a point of the gameplay layer shows 1 m further left there.
    world->layerRecord(5).factor = b2Vec2(0.5f, 0.5f);
    // At half speed the layer differs from the gameplay layer by half the camera's way: 64 points
    // in x and 32 in y. With 64 points to the metre, that turns the centre (2, 0) into (1, -0.5).
    WorldServices::editorCameraPoint = [] { return engine::Point(128.0f, 64.0f); };
    const q::Position carried = group.centreInLayer(false, 5);
    EXPECT_FLOAT_EQ(carried.x, 1.0f);
    EXPECT_FLOAT_EQ(carried.y, -0.5f);
    EXPECT_EQ(group.centreInLayer(false, 0), group.centre(false)) << "its own layer";
    // Set back because the hook is shared and would move the results of later tests.
    WorldServices::editorCameraPoint = nullptr;
}

// The markers are only asked and not added to the world, so they can live on the stack. A
// checkpoint may be saved with a group, while the end point and the level borders may not.
TEST_F(ObjectGroupTest, TheLevelsEndsStayOutOfSavedGroups) {
    q::EndPoint end(World::instance());
    q::LevelBorderMarker border(World::instance());
    q::Checkpoint checkpoint(World::instance());
    EXPECT_FALSE(end.canSaveInGroup());
    EXPECT_FALSE(border.canSaveInGroup());
    EXPECT_TRUE(checkpoint.canSaveInGroup());
}

} // namespace
