// The selection's membership: whole groups when asked or when the group hides members, no
// duplicates, and the members a rule refuses dropped.
#include "PickingTestWorld.h"

#include "game/objects/core/ObjectTypes.h"

#include <vector>

namespace {

using SelectionMembersTest = pickingtest::PickingTestWorld;

// The list keeps the group's join order (a, b, logic) with the picked object taken out and put at
// the end. Picking b with its whole group therefore gives a, logic, b, while picking a gives b,
// logic, a.
TEST_F(SelectionMembersTest, GroupsComeWholeWhenAskedOrWhenTheyHideMembers) {
    auto* a = add(q::ObjectType::Obstacle, 1.0f, 1.0f);
    auto* b = add(q::ObjectType::Item, 2.0f, 1.0f);
    auto* logic = add(q::ObjectType::Event, 3.0f, 1.0f);
    auto* single = add(q::ObjectType::Obstacle, 4.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(a);
    group->addObject(b);
    group->addObject(logic);
    struct Case {
        const char* name;
        bool hides;
        bool wholeGroup;
        q::GameObject* picked;
        std::vector<q::GameObject*> members;
    } cases[] = {
        {"one member", false, false, b, {b}},
        {"whole group", false, true, b, {a, logic, b}},
        {"a group hiding a member", true, false, a, {b, logic, a}},
        {"no group", false, true, single, {single}},
    };
    for (const Case& c : cases) {
        // All cases share one group, so what an earlier case hid has to go before the next one
        // decides whether the group hides a member.
        group->hidden().clear();
        if (c.hides) {
            group->hidden().push_back(logic);
        }
        selection->deselectAll();
        selection->selectObject(c.picked, c.wholeGroup);
        // The second identical call must leave the list as the first made it, which is how the
        // case proves that no member enters twice.
        selection->selectObject(c.picked, c.wholeGroup);
        EXPECT_EQ(selection->members(), c.members) << c.name << ": each once, the picked object last";
    }
    group->hidden().clear();
}

TEST_F(SelectionMembersTest, RemovingTheLastMemberForgetsTheMoveAndDropsCount) {
    auto* a = add(q::ObjectType::Obstacle, 1.0f, 1.0f);
    auto* b = add(q::ObjectType::Item, 2.0f, 1.0f);
    selection->selectObject(a, false);
    selection->selectObject(b, false);
    selection->setModified(true);
    // One member remains after this, so the pending move must survive. The flag falls only when
    // the removal of b empties the selection.
    selection->removeObject(a);
    EXPECT_EQ(selection->members(), (std::vector<q::GameObject*>{b}));
    EXPECT_TRUE(selection->hasUncommittedMove());
    selection->removeObject(a);
    EXPECT_TRUE(selection->isSelected(b)) << "not a member: nothing happens";
    selection->removeObject(b);
    EXPECT_TRUE(selection->empty());
    EXPECT_FALSE(selection->hasUncommittedMove());
}

} // namespace
