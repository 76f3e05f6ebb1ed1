// The selection: whole groups, categories that may not be selected, the snap state, the undo
// snapshot of an uncommitted move, the members that hidden categories drop, the blink and the
// opacity members get back, the capability queries and the centre moves go about.
#include "PickingTestWorld.h"

#include "game/elements/markers/Checkpoint.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/Joint.h"
#include "game/world/core/LinkRegistry.h"

#include <cmath>
#include <vector>

namespace {

using pickingtest::Piece;
namespace ObjectType = q::ObjectType;

// A piece that answers the scale questions as told.
class ScalablePiece : public Piece {
public:
    // The piece is an obstacle in layer 0. Tests own these pieces and keep them out of the world,
    // so they must empty the selection before the pieces are destroyed.
    ScalablePiece(float scale, float minScale, float maxScale, bool scalable = true, bool mirrorable = true)
        : Piece(ObjectType::Obstacle, 0), m_scale(scale), m_min(minScale), m_max(maxScale),
          m_scalable(scalable), m_mirrorable(mirrorable) {}
    float scale() const override { return m_scale; }
    float minScale() const override { return m_min; }
    float maxScale() const override { return m_max; }
    bool canScale() const override { return m_scalable; }
    bool canMirror() const override { return m_mirrorable; }

private:
    float m_scale;
    float m_min;
    float m_max;
    bool m_scalable;
    bool m_mirrorable;
};

// Adds nothing to the joint. Tests create it on the stack and tie just one of its ends with
// setConnectedObject.
class TestJoint : public q::Joint {};

class SelectionTest : public pickingtest::PickingTestWorld {
protected:
    // The base runs first because it creates the picking whose hooks are set here. Its TearDown
    // destroys the picking again, and these hooks with it.
    void SetUp() override {
        PickingTestWorld::SetUp();
        picking->hooks.pushUndoSnapshot = [this] { ++snapshots; };
        picking->hooks.snapStateChanged = [this](int32_t state) { snapStates.push_back(state); };
    }
    void TearDown() override {
        // The filter is static, and one test sets a lambda that uses this fixture's picking. It
        // has to go before the base destroys the picking.
        q::ObjectGroup::setShownFilter(nullptr);
        PickingTestWorld::TearDown();
    }

    // Counts the undo snapshots pushed. Tests with several rows set it back to 0 for each row.
    int32_t snapshots = 0;
    std::vector<int32_t> snapStates;
};

TEST_F(SelectionTest, GroupsComeWholeWhenAskedOrWhenTheyHideMembers) {
    auto* a = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* b = add(ObjectType::Item, 2.0f, 1.0f);
    auto* logic = add(ObjectType::Event, 3.0f, 1.0f);
    auto* single = add(ObjectType::Obstacle, 4.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(a);
    group->addObject(b);
    group->addObject(logic);
    // The group's own order is a, b, logic. Picking b with the whole group gives a, logic, b: the
    // others keep their order and the picked object moves to the end. With a hidden member the
    // group comes whole even when wholeGroup is false, so picking a gives b, logic, a.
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
        // The rows share one group, so the hidden member of an earlier row must not carry over.
        group->hidden().clear();
        if (c.hides) {
            group->hidden().push_back(logic);
        }
        selection->deselectAll();
        selection->selectObject(c.picked, c.wholeGroup);
        // Selecting the same object again must neither add a duplicate nor change the order.
        selection->selectObject(c.picked, c.wholeGroup);
        EXPECT_EQ(selection->members(), c.members) << c.name << ": each once, the picked object last";
    }
    group->hidden().clear();
}

TEST_F(SelectionTest, ObjectsOfALockedCategoryAreIgnored) {
    auto* item = add(ObjectType::Item, 1.0f, 1.0f);
    auto* obstacle = add(ObjectType::Obstacle, 2.0f, 1.0f);
    auto* portal = add(ObjectType::Portal, 3.0f, 1.0f); // no category: never locked
    // Clears the bit of value 2, which covers items: 0xffff becomes 0xfffd.
    picking->setSelectableMask(0xffff & ~2u);
    selection->selectObject(item, true);
    // Both ways in are tried, since a locked object must be refused by addObject as well as by
    // selectObject.
    selection->addObject(item);
    EXPECT_TRUE(selection->empty());
    // A list is filtered object by object: the locked item is left out, and the others go in with
    // their order kept.
    selection->addObjects({item, obstacle, portal});
    EXPECT_EQ(selection->members(), (std::vector<q::GameObject*>{obstacle, portal}));
}

TEST_F(SelectionTest, SnapStateFollowsTheMembers) {
    auto* item = add(ObjectType::Item, 1.0f, 1.0f);
    auto* item2 = add(ObjectType::Item, 2.0f, 1.0f);
    auto* obstacle = add(ObjectType::Obstacle, 3.0f, 1.0f);
    auto* obstacle2 = add(ObjectType::Obstacle, 4.0f, 1.0f);
    // The state is 1 for a lone item, 0 for a lone obstacle and -1 otherwise, but the order of
    // adding matters. An obstacle joining an item turns 1 into -1, while an item joining an
    // obstacle leaves the 0.
    struct Case {
        const char* name;
        std::vector<q::GameObject*> added; // one addObject each
        int32_t state;
    } cases[] = {
        {"a single item snaps", {item}, 1},
        {"a single obstacle does not", {obstacle}, 0},
        {"two items: no snapping", {item, item2}, -1},
        {"two obstacles", {obstacle, obstacle2}, -1},
        {"an obstacle joins an item", {item, obstacle}, -1},
        // An item joining leaves the state as it was.
        {"an item joins an obstacle", {obstacle, item}, 0},
    };
    for (const Case& c : cases) {
        selection->deselectAll();
        for (q::GameObject* object : c.added) {
            selection->addObject(object);
        }
        EXPECT_EQ(picking->snapState(), c.state) << c.name;
    }
    selection->deselectAll();
    // The same pair in the same order gave 0 when added one by one. Added as a list, the state is
    // worked out from the final members, so two members give -1.
    selection->addObjects({obstacle, item});
    EXPECT_EQ(picking->snapState(), -1) << "a list: by the general rule";
    // Removing a member works the state out anew from those left.
    selection->removeObject(obstacle);
    EXPECT_EQ(picking->snapState(), 1) << "the item left alone";
    selection->deselectAll();
    EXPECT_EQ(picking->snapState(), -1);
}

TEST_F(SelectionTest, AnUncommittedMoveIsPushedOnceWhenTheLastMemberLeaves) {
    auto* a = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* b = add(ObjectType::Item, 2.0f, 1.0f);
    // Only the removal of the last member pushes a pending move. deselectAll drops the pending
    // mark without a snapshot.
    struct Case {
        const char* name;
        bool nudged;
        bool oneAtATime; // else deselectAll
        int32_t snapshots;
    } cases[] = {
        {"one at a time after a nudge", true, true, 1},
        {"one at a time, nothing moved", false, true, 0},
        {"deselectAll after a nudge", true, false, 0},
    };
    for (const Case& c : cases) {
        snapshots = 0;
        selection->addObject(a);
        selection->addObject(b);
        selection->setModified(c.nudged);
        if (c.oneAtATime) {
            selection->removeObject(a);
            EXPECT_EQ(snapshots, 0) << c.name << ": a member is left";
            // Removing an object that has already left must not count as emptying the selection,
            // because b is still a member.
            selection->removeObject(a);
            EXPECT_EQ(snapshots, 0) << c.name << ": not a member";
            selection->removeObject(b);
        } else {
            selection->deselectAll();
        }
        EXPECT_TRUE(selection->empty()) << c.name;
        EXPECT_EQ(snapshots, c.snapshots) << c.name;
        EXPECT_FALSE(selection->hasUncommittedMove()) << c.name;
        // The selection is already empty and the move settled, so a further call must not push
        // again.
        selection->deselectAll();
        EXPECT_EQ(snapshots, c.snapshots) << c.name << ": nothing more";
    }
}

TEST_F(SelectionTest, HiddenCategoriesDropMembersThatNoGroupHolds) {
    auto* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* item = add(ObjectType::Item, 2.0f, 1.0f);
    auto* grouped = add(ObjectType::Obstacle, 3.0f, 1.0f);
    auto* partner = add(ObjectType::Item, 4.0f, 1.0f);
    auto* portal = add(ObjectType::Portal, 5.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(grouped);
    group->addObject(partner);
    // Bit 1 covers obstacles and bit 2 items, so 0xfe hides only the obstacles. A member whose
    // category is off stays if a group holds it: with mask 0 the obstacle and the item leave,
    // while grouped and partner remain. The portal has no category bit, so without a group it is
    // dropped even under 0xffff.
    struct Case {
        const char* name;
        uint32_t mask;
        uint32_t selectable;
        std::vector<q::GameObject*> members;
        std::vector<q::GameObject*> kept;
    } cases[] = {
        {"obstacles hidden", 0xfe, 0xffff, {obstacle, item, grouped, partner}, {item, grouped, partner}},
        {"obstacles locked", 0xffff, 0xfe, {obstacle, item, grouped, partner}, {item, grouped, partner}},
        {"everything shown",
         0xffff,
         0xffff,
         {obstacle, item, grouped, partner},
         {obstacle, item, grouped, partner}},
        {"nothing shown: the group stays", 0, 0xffff, {obstacle, item, grouped, partner}, {grouped, partner}},
        {"no category, no group", 0xffff, 0xffff, {portal, item}, {item}},
    };
    for (const Case& c : cases) {
        // Unlocks everything first. Otherwise the lock set by an earlier row would keep obstacles
        // from being added at all.
        picking->setSelectableMask(0xffff);
        selection->deselectAll();
        selection->addObjects(c.members);
        if (c.selectable != 0xffff) {
            // The picking keeps the selectable mask and drops through the selection.
            picking->setSelectableMask(c.selectable);
        } else {
            // dropHidden reports whether a member left, so the expected result is true exactly
            // when the two lists differ.
            EXPECT_EQ(selection->dropHidden(c.mask), c.members != c.kept) << c.name;
        }
        EXPECT_EQ(selection->members(), c.kept) << c.name;
    }
}

TEST_F(SelectionTest, ADropAfterANudgePushesOneSnapshotForTheWholeChange) {
    auto* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* item = add(ObjectType::Item, 2.0f, 1.0f);
    selection->addObject(obstacle);
    selection->addObject(item);
    picking->setPickMode(1);
    selection->setModified(true);
    // One member is left here, yet a snapshot is pushed. A drop by the mask settles the pending
    // move at once, unlike removeObject, which waits until the selection is empty.
    picking->setVisibilityMask(0xfe); // obstacles hidden: the obstacle leaves
    EXPECT_EQ(snapshots, 1);
    EXPECT_FALSE(selection->hasUncommittedMove()) << "the snapshot holds the move";
    // This empties the selection, which would push a snapshot if the move were still marked as
    // pending.
    selection->removeObject(item);
    EXPECT_EQ(snapshots, 1) << "the move is not pushed a second time";
}

TEST_F(SelectionTest, MembersBlinkAndASecondMemberRestartsTheBlink) {
    auto* a = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* b = add(ObjectType::Obstacle, 2.0f, 1.0f);
    auto* other = add(ObjectType::Obstacle, 3.0f, 1.0f);
    const float pi = 3.14159265f;
    selection->addObject(a);
    // The steps add up, and the values fit 0.75 - 0.25 * cos(8t): 0.5 at t = 0, 0.75 at pi/16, 1.0
    // at pi/8 and 0.5 again at pi/4, one full period.
    const struct {
        float dt;
        float opacity;
    } steps[] = {{0.0f, 0.5f}, {pi / 16.0f, 0.75f}, {pi / 16.0f, 1.0f}, {pi / 8.0f, 0.5f}};
    for (const auto& step : steps) {
        selection->update(step.dt);
        EXPECT_NEAR(a->opacity(), step.opacity, 1e-5f) << "after " << step.dt;
    }
    // Takes the blink to its peak of 1.0. If adding b did not restart it, the update by 0 would
    // leave a at 1.0 and not at 0.5.
    selection->update(pi / 8.0f);
    selection->addObject(b);
    selection->update(0.0f);
    EXPECT_NEAR(a->opacity(), 0.5f, 1e-6f);
    EXPECT_NEAR(b->opacity(), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(other->opacity(), 1.0f) << "only members blink";
}

TEST_F(SelectionTest, LeavingMembersGetTheLayersFadingBack) {
    // Three layer records drawn in the order of the values 1, 3, 0; the gameplay layer edited.
    const int32_t values[3] = {1, 3, 0};
    std::vector<Piece*> pieces;
    for (int32_t i = 0; i < 3; ++i) {
        // The index is the layer's place in the drawing order, which differs from its value: value
        // 0, the edited layer, is drawn last at index 2.
        world->layerRecord(values[i]).index = i;
        pieces.push_back(add(ObjectType::Obstacle, 1.0f + static_cast<float>(i), 1.0f, 0.4f, values[i]));
    }
    // The values fit (255 - 75 * sqrt(d)) / 255, with d the distance in drawing order from the
    // edited layer: d = 2 gives about 0.584, d = 1 gives about 0.706 and d = 0 gives 1.
    const float faded[3] = {(255.0f - 75.0f * std::sqrt(2.0f)) / 255.0f, 180.0f / 255.0f, 1.0f};
    for (bool oneAtATime : {false, true}) {
        for (Piece* piece : pieces) {
            selection->addObject(piece);
        }
        // Puts the members at the blink's 0.5, so the opacities checked below must have been
        // written when they left.
        selection->update(0.0f);
        if (oneAtATime) {
            for (Piece* piece : pieces) {
                selection->removeObject(piece);
            }
        } else {
            selection->deselectAll();
        }
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(pieces[i]->opacity(), faded[i], 1e-6f)
                << (oneAtATime ? "removed, " : "deselected, ") << i;
        }
    }
    // The see-through view: the topmost layer value (the record count) vanishes, the rest show at half.
    picking->setSeeThrough(true, true);
    for (Piece* piece : pieces) {
        selection->addObject(piece);
    }
    selection->update(0.0f);
    selection->deselectAll();
    EXPECT_FLOAT_EQ(pieces[0]->opacity(), 0.5f);
    EXPECT_FLOAT_EQ(pieces[1]->opacity(), 0.0f);
    EXPECT_FLOAT_EQ(pieces[2]->opacity(), 0.5f);
    picking->setSeeThrough(false, true);
}

TEST_F(SelectionTest, LeavingTheSelectionKeepsLinkOffsetsRemovingOneRecapturesThem) {
    auto* leader = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* follower = add(ObjectType::Obstacle, 3.0f, 1.0f);
    world->m_links->link(follower, leader);
    for (bool deselect : {true, false}) {
        // Linking anew with the leader back at x = 1 gives both passes the same stored offset, 3 -
        // 1 = 2. The previous pass left the leader at x = 2.
        world->m_links->unlink(follower, leader);
        leader->setPosition(q::Position{1.0f, 1.0f, 0.0f});
        world->m_links->link(follower, leader);
        world->m_links->refresh(follower);
        selection->addObject(leader);
        selection->addObject(follower);
        ASSERT_FLOAT_EQ(world->m_links->links().front().offsetX, 2.0f);
        // The leader moved without its follower (as a move with the follower held still does).
        leader->setPosition(q::Position{2.0f, 1.0f, 0.0f});
        if (deselect) {
            // The real distance is now 3 - 2 = 1, but the stored 2 must survive.
            selection->deselectAll();
            EXPECT_FLOAT_EQ(world->m_links->links().front().offsetX, 2.0f) << "deselectAll";
        } else {
            // Removing a single member stores the offset anew from the current positions: 3 - 2 =
            // 1.
            selection->removeObject(leader);
            EXPECT_FLOAT_EQ(world->m_links->links().front().offsetX, 1.0f) << "removeObject";
            selection->deselectAll();
        }
    }
}

TEST_F(SelectionTest, ScaleQueries) {
    struct Member {
        float scale, minScale, maxScale;
        bool scalable;
    };
    struct Case {
        const char* name;
        std::vector<Member> members;
        // The lowest minimum and the highest maximum of the members that can scale. With no such
        // member the results are 100000 and 0.
        float smallestMin, largestMax;
        // Each member allows the factors from min / scale to max / scale. A common range exists
        // when the highest lower bound does not exceed the lowest upper bound; 1.5 against 1
        // fails. It is also false when no member can scale.
        bool common;
        // The slider position of factor 1, which changes nothing: (1 - low) / (high - low). For
        // bounds 0.5 and 2 that is 0.5 / 1.5, about 0.333. Where the range is missing or has no
        // width, as with 1 to 1, the middle 0.5 is expected, which avoids dividing by zero. With
        // no scalable member the bounds are minus and plus 1.0e6.
        float neutral;
    } cases[] = {
        {"one member", {{0.5f, 0.25f, 1.0f, true}}, 0.25f, 1.0f, true, (1.0f - 0.5f) / (2.0f - 0.5f)},
        // factors: [0.5, 2] and [0.5, 4]: [0.5, 2]
        {"two members",
         {{0.5f, 0.25f, 1.0f, true}, {0.25f, 0.125f, 1.0f, true}},
         0.125f,
         1.0f,
         true,
         (1.0f - 0.5f) / (2.0f - 0.5f)},
        // factors [0.5, 1] and [1.5, 4]: no common factor
        {"no common range",
         {{1.0f, 0.5f, 1.0f, true}, {0.25f, 0.375f, 1.0f, true}},
         0.375f,
         1.0f,
         false,
         0.5f},
        {"none can scale", {{1.0f, 0.5f, 1.0f, false}}, 100000.0f, 0.0f, false, (1.0f + 1.0e6f) / 2.0e6f},
        {"a scale of 0 adds no bound",
         {{0.0f, 0.5f, 1.0f, true}, {0.5f, 0.25f, 1.0f, true}},
         0.25f,
         1.0f,
         true,
         (1.0f - 0.5f) / (2.0f - 0.5f)},
        {"min equals max", {{1.0f, 1.0f, 1.0f, true}}, 1.0f, 1.0f, true, 0.5f},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ScalablePiece>> pieces;
        selection->deselectAll();
        for (const Member& m : c.members) {
            pieces.push_back(std::make_unique<ScalablePiece>(m.scale, m.minScale, m.maxScale, m.scalable));
            selection->addObject(pieces.back().get());
        }
        EXPECT_FLOAT_EQ(selection->smallestMinScale(), c.smallestMin) << c.name;
        EXPECT_FLOAT_EQ(selection->largestMaxScale(), c.largestMax) << c.name;
        EXPECT_EQ(selection->hasCommonScaleRange(), c.common) << c.name;
        EXPECT_NEAR(selection->neutralScaleSliderValue(), c.neutral, 1e-6f) << c.name;
        // The pieces are destroyed at the end of this pass, so the selection has to release them
        // first.
        selection->deselectAll();
    }
}

TEST_F(SelectionTest, MirrorAverageAndAvatarQueries) {
    ScalablePiece fixed(1.0f, 0.5f, 1.0f, true, false);
    ScalablePiece mirrorable(1.0f, 0.5f, 1.0f, true, true);
    fixed.setPlacementPosition(q::Position{1.0f, 2.0f, 3.0f});
    mirrorable.setPlacementPosition(q::Position{3.0f, 4.0f, 5.0f});
    // An empty selection gives the origin and does not divide by a count of zero.
    EXPECT_EQ(selection->averagePosition(), (q::Position{0.0f, 0.0f, 0.0f}));
    selection->addObject(&fixed);
    EXPECT_FALSE(selection->anyCanMirror());
    // One member that can be mirrored is enough, even beside one that cannot.
    selection->addObject(&mirrorable);
    EXPECT_TRUE(selection->anyCanMirror());
    // Averaged per component: (1 + 3) / 2 = 2, (2 + 4) / 2 = 3 and (3 + 5) / 2 = 4.
    EXPECT_EQ(selection->averagePosition(), (q::Position{2.0f, 3.0f, 4.0f}));
    selection->deselectAll();

    // The checkpoint is kept out of the world: nothing here is about the world's checkpoints.
    Piece checkpoint(ObjectType::Checkpoint, 0);
    Piece obstacle(ObjectType::Obstacle, 0);
    q::GameObject* playerAvatar = addAvatar(0, 6.0f, 2.0f);
    q::GameObject* neutralAvatar = addAvatar(4, 7.0f, 2.0f);
    TestJoint toPlayer;
    // This joint is tied at end 1 and the next one at end 0, so both ends are in use across the
    // rows.
    toPlayer.setConnectedObject(1, playerAvatar);
    TestJoint toNeutral;
    toNeutral.setConnectedObject(0, neutralAvatar);
    // The move is refused only when a checkpoint and a joint to a player's avatar are selected
    // together. Either one without the other allows it, and so does a joint to the neutral
    // player's avatar.
    struct Case {
        const char* name;
        std::vector<q::GameObject*> members;
        bool mayMove;
    } cases[] = {
        {"a checkpoint", {&checkpoint}, true},
        {"a checkpoint and a joint to a player's avatar", {&checkpoint, &toPlayer}, false},
        {"a checkpoint and a joint to the neutral player's avatar", {&checkpoint, &toNeutral}, true},
        {"a joint to a player's avatar without a checkpoint", {&obstacle, &toPlayer}, true},
    };
    for (const Case& c : cases) {
        selection->deselectAll();
        for (q::GameObject* member : c.members) {
            // The qualified call adds through the base class and skips the selection's own
            // addObject, which also reacts to checkpoints by making them current.
            selection->q::ObjectGroup::addObject(member);
        }
        EXPECT_EQ(selection->mayMoveAvatarsToCheckpoint(), c.mayMove) << c.name;
    }
    // The pieces and joints live on this test's stack, so the selection must be emptied before
    // they go.
    selection->deselectAll();
}

TEST_F(SelectionTest, MovesGoAboutTheShownMembersOrAboutAllWhenNoneShows) {
    q::ObjectGroup::setShownFilter(
        [this](const q::GameObject* m) { return picking->isShownWhileEditing(m); });
    auto* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* trigger = add(ObjectType::Trigger, 3.0f, 3.0f);
    auto* event = add(ObjectType::Event, 5.0f, 5.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(trigger);
    group->addObject(event);
    // Hidden by its group, the event stays out of the centre even when the mask shows its
    // category.
    group->hidden().push_back(event);
    struct Case {
        const char* name;
        uint32_t mask;
        std::vector<q::GameObject*> members;
        // The mean of the shown members. With everything on, the obstacle at 1 and the trigger at
        // 3 give 2. Without logic (bit 8) only the obstacle counts, giving 1. With trigger and
        // event alone none shows, so both count: (3 + 5) / 2 = 4.
        q::Position centre;
    } cases[] = {
        {"all shown but the hidden member", 0xffff, {obstacle, trigger, event}, {2.0f, 2.0f, 0.0f}},
        {"logic switched off", 0xffff & ~8u, {obstacle, trigger, event}, {1.0f, 1.0f, 0.0f}},
        {"a group with every member hidden", 0xffff & ~8u, {trigger, event}, {4.0f, 4.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        picking->setVisibilityMask(c.mask);
        selection->deselectAll();
        for (q::GameObject* member : c.members) {
            selection->q::ObjectGroup::addObject(member);
        }
        EXPECT_EQ(selection->centre(true), c.centre) << c.name;
        // All pieces are in layer 0, so the centre within that layer must be the same.
        EXPECT_EQ(selection->centreInLayer(true, 0), c.centre) << c.name;
    }
    selection->deselectAll();
}

TEST_F(SelectionTest, UngroupingShowsTheHiddenMembersAgain) {
    auto* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    auto* event = add(ObjectType::Event, 2.0f, 1.0f);
    auto* other = add(ObjectType::Obstacle, 3.0f, 1.0f);
    selection->addObjects({obstacle, event});
    selection->groupMembers();
    ASSERT_EQ(world->m_groups->groups().size(), 1u);
    EXPECT_TRUE(selection->isRegisteredGroup());
    q::ObjectGroup* group = world->m_groups->groups().front();
    // Hides the event, a logic object, through the group's hidden list and not through the
    // visibility mask.
    group->hideLogicMembers(*selection);
    EXPECT_FALSE(event->isVisible());
    picking->setVisibilityMask(0xffff & ~8u); // logic switched off: the event stays hidden after all
    // The event loses the group that hid it, so it would show again. The mask has to be applied
    // once more to keep it hidden while logic is off.
    selection->ungroupMembers();
    EXPECT_TRUE(world->m_groups->groups().empty());
    EXPECT_FALSE(selection->isRegisteredGroup());
    EXPECT_EQ(world->m_visibilityMask, static_cast<int32_t>(0xffff & ~8u)) << "the mask is applied again";
    // With logic back on the event shows, so nothing of the former group still hides it.
    picking->setVisibilityMask(0xffff);
    EXPECT_TRUE(event->isVisible());
    // Ungrouping keeps the selection and its order. The event is still a member although its
    // category was off and no group held it any more.
    EXPECT_EQ(selection->members(), (std::vector<q::GameObject*>{obstacle, event}));
    (void)other;
}

TEST_F(SelectionTest, ASelectedCheckpointBecomesCurrentAndTakesTheAvatarsUnlessOneIsTiedDown) {
    std::vector<q::Checkpoint*> checkpoints;
    for (int32_t i = 0; i < 3; ++i) {
        auto* checkpoint = new q::Checkpoint(World::instance());
        // The checkpoints and their spawn points are at x = 10, 20 and 30, so a move to
        // checkpoints[1] puts the avatar at 20.
        const float x = 10.0f * static_cast<float>(i + 1);
        checkpoint->setPlacementAll(q::Position{x, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        checkpoint->spawnX = x;
        checkpoint->spawnY = 1.0f;
        world->addObject(checkpoint, true, false);
        checkpoints.push_back(checkpoint);
    }
    q::GameObject* avatar = addAvatar(0, 1.0f, 2.0f);
    TestJoint tie;
    tie.setConnectedObject(0, avatar);
    for (bool tied : {false, true}) {
        selection->deselectAll();
        // Both passes start from checkpoint 0 with the avatar at x = 1, because the free pass has
        // moved them.
        world->checkpoints().setIndex(0);
        avatar->setTransform(q::Position{1.0f, 2.0f, 0.0f}, 0.0f);
        if (tied) {
            // The joint must be a member before the checkpoint is added, because adding the
            // checkpoint is what decides whether the avatars move.
            selection->addObject(&tie);
        }
        selection->addObject(checkpoints[1]);
        // The checkpoint becomes current in both passes. The joint only holds the avatar back, at
        // x = 1.
        EXPECT_EQ(world->checkpoints().index(), 1) << (tied ? "tied" : "free");
        EXPECT_FLOAT_EQ(avatar->position().x, tied ? 1.0f : 20.0f) << (tied ? "tied" : "free");
    }
    // The joint is on the stack and is still selected after the second pass, so it is released
    // here.
    selection->deselectAll();
}

} // namespace
