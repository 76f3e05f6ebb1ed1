// The editor's picking on small headless worlds: which object a touch picks and what it lists,
// which objects a rectangle highlights, how the layers fade and switch, the blink of the objects
// near the camera, and what the category masks do to the selection and to new objects.
#include "PickingTestWorld.h"

#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/physics/ShapeCache.h"
#include "game/world/sim/WorldSimulationSetup.h"
#include "tests/support/GameDataFolder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

namespace {

using pickingtest::PickingTestWorld;
using pickingtest::Piece;
namespace ObjectType = q::ObjectType;

using EditorPickingTest = PickingTestWorld;

// Places a few objects at known points, lets the picking work on them and compares what it
// returns, highlights or selects. A touch goes through pickAt, which returns the best object and
// fills a set and an ordered list; a rectangle goes through pickInRect into the highlight, and
// applyAreaSelection carries that into the selection. The masks limit what can be highlighted and
// later trim the selection, while the active layer decides which bodies are on and which objects
// blink. Time and camera are the plain values nowMs and viewX, which the tests set by hand, so no
// result depends on a real clock.
TEST_F(EditorPickingTest, TouchPicksTheNearestAndTheSmallerOnATie) {
    struct Case {
        const char* name;
        float radiusA, radiusB; // A at x = +0.5, B at x = -0.5: both 0.25 m² from the touch at 0
        bool bFirst;            // B made before A
        char best;              // 'A', 'B', or '1' for the first found (equal radii)
    } cases[] = {
        {"smaller second", 1.0f, 0.6f, false, 'B'},
        {"smaller first", 1.0f, 0.6f, true, 'B'},
        {"larger second", 0.6f, 1.0f, false, 'A'},
        {"equal radii", 0.8f, 0.8f, false, '1'},
    };
    // The pieces of earlier cases stay in the world; 10 m between the cases keeps them out of the
    // next touch.
    float x = 0.0f; // each case at a place of its own
    for (const Case& c : cases) {
        x += 10.0f;
        // Turning the order of creation round shows that the radius decides the tie and not which
        // piece was made first.
        Piece* b = c.bFirst ? add(ObjectType::Obstacle, x - 0.5f, 0.0f, c.radiusB) : nullptr;
        Piece* a = add(ObjectType::Obstacle, x + 0.5f, 0.0f, c.radiusA);
        if (!b) {
            b = add(ObjectType::Obstacle, x - 0.5f, 0.0f, c.radiusB);
        }
        std::set<q::GameObject*> hits;
        std::vector<q::GameObject*> list;
        // The touch is 0.5 m from both centres and the smallest radius is 0.6, so both pieces lie
        // under it in each case.
        q::GameObject* best = picking->pickAt(at(x, 0.0f), &hits, &list);
        ASSERT_EQ(list.size(), 2u) << c.name;
        EXPECT_EQ(hits, (std::set<q::GameObject*>{a, b})) << c.name;
        if (c.best == '1') {
            // Which of the two is found first is not fixed by this test, so the best is compared
            // with the head of the list and not with a or b.
            EXPECT_EQ(best, list[0]) << c.name << ": the list keeps the found order on equal distances";
        } else {
            EXPECT_EQ(best, c.best == 'A' ? a : b) << c.name;
        }
    }
}

TEST_F(EditorPickingTest, TouchListsByDistanceAndSkipsEdgesAndPlainObjects) {
    // The farthest piece is made first, so the order near, middle, far (0.2, 0.5 and 0.9 m) can
    // only come from sorting. With a radius of 1 m all three cover the touch.
    Piece* far = add(ObjectType::Item, 0.9f, 0.0f, 1.0f);
    Piece* near = add(ObjectType::Obstacle, 0.2f, 0.0f, 1.0f);
    // The edge and the plain object stand exactly at the touch. If they counted, one of them would
    // be the nearest and head the list.
    add(ObjectType::Edge, 0.0f, 0.0f, 1.0f);
    add(ObjectType::Base, 0.0f, 0.0f, 1.0f);
    Piece* middle = add(ObjectType::Trigger, -0.5f, 0.0f, 1.0f);
    std::vector<q::GameObject*> list;
    EXPECT_EQ(picking->pickAt(at(0.0f, 0.0f), nullptr, &list), near);
    EXPECT_EQ(list, (std::vector<q::GameObject*>{near, middle, far}));
    // The touch at (5, 5) is more than 1 m from each piece. The set is optional: null is passed
    // for it here and above.
    EXPECT_EQ(picking->pickAt(at(5.0f, 5.0f), nullptr, &list), nullptr) << "nothing there";
}

TEST_F(EditorPickingTest, TheLastCheckpointStandsForTheEndPoint) {
    Piece* first = add(ObjectType::Checkpoint, 5.0f, 2.0f);
    Piece* last = add(ObjectType::Checkpoint, 50.0f, 2.0f);
    Piece* end = add(ObjectType::EndPoint, 50.0f, 9.0f);
    struct Case {
        Piece* touched;
        Piece* listed;
    } cases[] = {{first, first}, {last, end}};
    for (const Case& c : cases) {
        std::set<q::GameObject*> hits;
        std::vector<q::GameObject*> list;
        const q::Position p = c.touched->position();
        // The returned object and the list differ on purpose: a touch at (50, 2) returns the
        // checkpoint itself but lists and collects the end point. Code that uses both must not
        // expect the best to be in the list.
        EXPECT_EQ(picking->pickAt(at(p.x, p.y), &hits, &list), c.touched) << "the best keeps the checkpoint";
        EXPECT_EQ(list, (std::vector<q::GameObject*>{c.listed}));
        EXPECT_EQ(hits, (std::set<q::GameObject*>{c.listed}));
    }
}

TEST_F(EditorPickingTest, RectangleTakesGroupsNeutralAvatarsAndSelectableCategories) {
    // Everything stands in the rectangle from (0, 0) to (10, 4) but the far group member.
    Piece* member = add(ObjectType::Obstacle, 1.0f, 1.0f);
    // At x = 30 this lies far outside the rectangle and can be highlighted only through its group.
    Piece* farMember = add(ObjectType::Item, 30.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(member);
    group->addObject(farMember);
    Piece* obstacle = add(ObjectType::Obstacle, 2.0f, 1.0f);
    Piece* item = add(ObjectType::Item, 3.0f, 1.0f);
    Piece* label = add(ObjectType::LabelObject, 3.5f, 1.0f);
    // The edge, the plain object and the property line lie inside the rectangle but are in none of
    // the expected sets, not even with every category selectable.
    Piece* edge = add(ObjectType::Edge, 4.0f, 1.0f);
    Piece* plain = add(ObjectType::Base, 4.5f, 1.0f);
    Piece* line = add(ObjectType::PropertyLine, 5.0f, 1.0f);
    std::vector<q::GameObject*> playerAvatars;
    // The avatars of players 0 to 3 stand at x = 6, 6.5, 7 and 7.5, all within the rectangle, and
    // must stay out of the highlight. The avatar made with number 4 is the neutral one and is
    // taken under each of the masks below.
    for (int32_t player = 0; player < 4; ++player) {
        playerAvatars.push_back(addAvatar(player, 6.0f + static_cast<float>(player) * 0.5f, 2.0f));
    }
    q::GameObject* neutral = addAvatar(4, 8.5f, 2.0f);
    // The mask has one bit per category: bit 0 for obstacles, 128 (bit 7) for labels. With
    // obstacles locked, the member inside the rectangle is dropped but still brings in its
    // partner, an item. With only labels allowed the partner's own category is off, so the group
    // adds nothing.
    struct Case {
        const char* name;
        uint32_t selectable;
        std::set<q::GameObject*> highlighted;
    } cases[] = {
        {"all selectable", 0xffff, {member, farMember, obstacle, item, label, neutral}},
        {"obstacles locked", 0xffff & ~1u, {farMember, item, label, neutral}}, // a locked member too
        {"only labels", 128, {label, neutral}},
    };
    for (const Case& c : cases) {
        picking->setSelectableMask(c.selectable);
        for (bool reversed : {false, true}) {
            // The two corners may come in either order, as when a rectangle is dragged from the
            // top right to the bottom left.
            picking->pickInRect(at(reversed ? 10.0f : 0.0f, reversed ? 4.0f : 0.0f),
                                at(reversed ? 0.0f : 10.0f, reversed ? 0.0f : 4.0f));
            // Each call replaces the highlight. The second and third cases expect fewer objects
            // than the first, so anything left over from an earlier rectangle would show up here.
            EXPECT_EQ(picking->highlightSet(), c.highlighted)
                << c.name << (reversed ? ", corners reversed" : "");
        }
    }
    for (q::GameObject* avatar : playerAvatars) {
        EXPECT_FALSE(picking->highlightSet().count(avatar));
    }
    (void)edge, (void)plain, (void)line;
}

TEST_F(EditorPickingTest, RectangleGivesTheObjectsItDropsTheirOpacityBack) {
    Piece* left = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* right = add(ObjectType::Obstacle, 6.0f, 1.0f);
    picking->pickInRect(at(0.0f, 0.0f), at(10.0f, 4.0f));
    // The pulse is 0.2 + 0.8 (sin(t / 100) + 1) / 2 with t in milliseconds. The three times give
    // sines of 0, 1 and -1, hence 0.6, 1.0 and 0.2.
    nowMs = 0.0;
    picking->pulseHighlights();
    EXPECT_FLOAT_EQ(left->opacity(), 0.6f) << "0.2 + 0.8 (sin 0 + 1) / 2";
    nowMs = 100.0 * M_PI / 2.0;
    picking->pulseHighlights();
    EXPECT_FLOAT_EQ(right->opacity(), 1.0f);
    nowMs = 100.0 * 3.0 * M_PI / 2.0;
    picking->pulseHighlights();
    EXPECT_FLOAT_EQ(right->opacity(), 0.2f);
    // Taken while both pieces are at their faintest, so that giving the opacity back to the
    // dropped one can be seen. The new rectangle ends at x = 3 and leaves out the piece at x = 6.
    picking->pickInRect(at(0.0f, 0.0f), at(3.0f, 4.0f));
    EXPECT_EQ(picking->highlightSet(), (std::set<q::GameObject*>{left}));
    EXPECT_FLOAT_EQ(right->opacity(), 1.0f) << "left the highlight";
    EXPECT_FLOAT_EQ(left->opacity(), 0.2f) << "still highlighted: untouched";
}

TEST_F(EditorPickingTest, AreaSelectionTogglesTheHighlightIntoTheSelection) {
    Piece* a = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* b = add(ObjectType::Obstacle, 2.0f, 1.0f);
    Piece* c = add(ObjectType::Obstacle, 8.0f, 1.0f);
    std::vector<int32_t> modes;
    // Collects each change of mode that is reported, so that the end of the test can also show
    // where none was.
    picking->hooks.pickModeChanged = [&](int32_t mode) { modes.push_back(mode); };

    picking->pickInRect(at(0.0f, 0.0f), at(3.0f, 3.0f));
    picking->applyAreaSelection(false);
    // Compared as sets, since the order in which a rectangle's objects join the selection is not
    // part of this check.
    EXPECT_EQ(std::set<q::GameObject*>(selection->members().begin(), selection->members().end()),
              (std::set<q::GameObject*>{a, b}));
    // The highlight is used up by the selection, so the next rectangle starts from an empty one.
    EXPECT_TRUE(picking->highlightSet().empty());
    EXPECT_EQ(picking->pickMode(), 1);

    // Additive over b and c: b was selected and leaves, c joins.
    picking->pickInRect(at(1.5f, 0.0f), at(9.0f, 3.0f));
    picking->applyAreaSelection(true);
    EXPECT_EQ(std::set<q::GameObject*>(selection->members().begin(), selection->members().end()),
              (std::set<q::GameObject*>{a, c}));

    // Not additive over a alone: the rest is let go first.
    picking->pickInRect(at(0.0f, 0.0f), at(1.5f, 3.0f));
    picking->applyAreaSelection(false);
    // a was already selected. It is still here because the old selection is let go before the
    // toggling; otherwise toggling a would have taken it out.
    EXPECT_EQ(selection->members(), (std::vector<q::GameObject*>{a}));

    // Additive over a again: the selection empties and the pick mode follows.
    picking->pickInRect(at(0.0f, 0.0f), at(1.5f, 3.0f));
    picking->applyAreaSelection(true);
    EXPECT_TRUE(selection->empty());
    EXPECT_EQ(picking->pickMode(), 0);
    // Only two changes are reported for four selections: 1 when the first objects join and 0 when
    // the last one leaves. The third selection lets everything go on its way but ends with a
    // selected object, and reports nothing.
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(world->m_links->moveSelectedFollowers) << "lowered once the toggling is over";
}

TEST_F(EditorPickingTest, ToggleOfAGroupIconTakesItsGroup) {
    Piece* first = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* second = add(ObjectType::Item, 3.0f, 1.0f);
    Piece* icon = add(ObjectType::GroupIcon, 2.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(first);
    group->addObject(second);
    // The maker is static, so it is set just for this one icon and cleared right after. If it
    // stayed, later groups would be given this same piece as their icon.
    q::ObjectGroup::setIconMaker([icon](World*, q::ObjectGroup&) { return icon; });
    group->createIcon(world.get());
    q::ObjectGroup::setIconMaker(nullptr);
    ASSERT_EQ(group->icon(), icon);

    // The icon stands for its group: both members join and the icon itself does not.
    picking->toggleObjectInSelection(icon, false);
    EXPECT_EQ(std::set<q::GameObject*>(selection->members().begin(), selection->members().end()),
              (std::set<q::GameObject*>{first, second}));
    EXPECT_EQ(picking->pickMode(), 1);
    // Toggling again does not undo the first toggle: only one member leaves, and the other stays
    // selected.
    picking->toggleObjectInSelection(icon, false);
    EXPECT_EQ(selection->members(), (std::vector<q::GameObject*>{second})) << "the first member leaves";

    selection->deselectAll();
    // The call that takes a list of objects treats an icon in the same way, starting here from an
    // empty selection.
    picking->toggleObjectsInSelection({icon});
    EXPECT_EQ(selection->members().size(), 2u);
    group->forgetIcon(icon); // the world lets the icon go as any object
}

TEST_F(EditorPickingTest, HoverJoinsAndLeavesTheHighlight) {
    Piece* a = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* b = add(ObjectType::Obstacle, 3.0f, 1.0f);
    picking->setHoveredObject(a);
    // Stands for a pulse caught halfway. With the opacity away from 1, the checks can see that
    // losing the hover puts it back.
    a->setOpacity(0.3f);
    // Only one object is hovered at a time, so hovering b also takes a out of the highlight.
    picking->setHoveredObject(b);
    EXPECT_EQ(picking->highlightSet(), (std::set<q::GameObject*>{b}));
    EXPECT_FLOAT_EQ(a->opacity(), 1.0f);
    b->setOpacity(0.3f);
    picking->clearHoveredObject();
    EXPECT_TRUE(picking->highlightSet().empty());
    EXPECT_EQ(picking->hoveredObject(), nullptr);
    EXPECT_FLOAT_EQ(b->opacity(), 1.0f);
}

// An editor world with the joints' definitions: every kind picks with the sensor box "pick" of 1 m.
class JointPickingTest : public PickingTestWorld {
protected:
    void SetUp() override {
        // One entry for each of the four joint kinds the tests place, all naming the same
        // collision shape.
        data.write("tools.xml", R"(<tools><joints>
  <revolute gfx="joint-revolute.png" collision="pick"/>
  <weld gfx="joint-weld.png" collision="pick"/>
  <prismatic gfx="joint-prismatic.png" collision="pick"/>
  <distance gfx="joint-distance.png" collision="pick"/>
</joints></tools>)");
        ASSERT_TRUE(data.load());
        const auto shapes = data.tree.path("shapes.plist");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before loadBodies reads it. The corners at 16 points and a ratio of 32 points
        // per metre give a box reaching 0.5 m to each side of its centre.
        std::ofstream(shapes) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>bodies</key><dict>
    <key>pick</key><dict>
      <key>anchorpoint</key><string>{0.5,0.5}</string>
      <key>fixtures</key><array><dict>
        <key>fixture_type</key><string>POLYGON</string>
        <key>isSensor</key><true/>
        <key>polygons</key><array>
          <array><string>{-16,-16}</string><string>{16,-16}</string><string>{16,16}</string><string>{-16,16}</string></array>
        </array>
      </dict></array>
    </dict>
  </dict>
  <key>metadata</key><dict><key>ptm_ratio</key><real>32</real></dict>
</dict></plist>)";
        // The cache is one for the whole process; emptying it first keeps shapes loaded by other
        // tests from mixing with this one.
        ShapeCache::instance().clear();
        ASSERT_TRUE(ShapeCache::instance().loadBodies(shapes, ""));
        // The base SetUp comes after the definitions and shapes are loaded, so they are in place
        // when the world is made.
        PickingTestWorld::SetUp();
        world->m_editor = true;
        // The shape lists reach the joints through the world's services.
        registerShapeServices();
    }
    void TearDown() override {
        // The world goes first, while its shape services and the cached shapes are still there;
        // only then are they taken away.
        PickingTestWorld::TearDown();
        WorldServices::attachShape = nullptr;
        WorldServices::shapeAnchor = nullptr;
        ShapeCache::instance().clear();
    }
    // A joint of the kind placed at the point as the editor places one, joining the two objects.
    q::Joint* place(q::Joint* joint, float x, float y, q::GameObject* a, q::GameObject* b) {
        const q::Position at{x, y, 0.0f};
        joint->setPlacementAll(at, 0.0f, 1.0f, 1.0f);
        joint->createBody(at, 0.0f);
        joint->createEditorSprite();
        world->addObject(joint, true, false);
        // Slots 0 and 1 are the two ends of the joint. They are filled once the joint has its body
        // and is in the world.
        joint->setConnectedObject(0, a);
        joint->setConnectedObject(1, b);
        return joint;
    }
    // A member and not a local of SetUp, so that the data lasts as long as the test.
    GameDataFolder data;
};

// A joint sits between the two objects it joins, over both: a touch on it picks the joint.
TEST_F(JointPickingTest, ATouchOnAJointPicksItOverTheObjectsItJoins) {
    q::Joint* const kinds[] = {new q::JointRevolute(World::instance()), new q::JointWeld(World::instance()),
                               new q::JointPrismatic(World::instance()),
                               new q::JointDistance(World::instance())};
    float x = 0.0f;
    for (q::Joint* kind : kinds) {
        // Each kind gets a place of its own, 10 m on, since the earlier joints and pieces stay in
        // the world.
        x += 10.0f;
        // Slab and crate, each with a radius of 0.5 m, meet exactly at the touch. Both are found,
        // but their centres are 0.5 m away while that of the joint is at 0, so the joint wins by
        // distance.
        Piece* slab = add(ObjectType::Obstacle, x - 0.5f, 3.0f, 0.5f);
        Piece* crate = add(ObjectType::Obstacle, x + 0.5f, 3.0f, 0.5f);
        q::Joint* joint = place(kind, x, 3.0f, slab, crate);
        SCOPED_TRACE(joint->kind());
        std::set<q::GameObject*> hits;
        std::vector<q::GameObject*> list;
        EXPECT_EQ(picking->pickAt(at(x, 3.0f), &hits, &list), joint);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), joint) << "the nearest first";
        EXPECT_EQ(hits, (std::set<q::GameObject*>{joint, slab, crate}));
        // 0.7 m up is beyond the box's half height of 0.5 m. It also misses slab and crate, whose
        // centres are then about 0.86 m away.
        EXPECT_EQ(picking->pickAt(at(x, 3.0f + 0.7f), nullptr, nullptr), nullptr) << "above the box";
    }
}

// The small rectangle around the joint reaches from x = 9.8 to 10.2, so it also cuts into the slab
// and the crate, which meet at x = 10. Joints have bit 2 of the mask (4): clearing it drops only
// the joint, and setting it alone leaves only the joint.
TEST_F(JointPickingTest, ARectangleTakesJointsUnlessTheyAreLocked) {
    Piece* slab = add(ObjectType::Obstacle, 9.5f, 3.0f, 0.5f);
    Piece* crate = add(ObjectType::Obstacle, 10.5f, 3.0f, 0.5f);
    q::Joint* pin = place(new q::JointRevolute(World::instance()), 10.0f, 3.0f, slab, crate);
    struct Case {
        const char* name;
        uint32_t selectable;
        std::set<q::GameObject*> highlighted;
    } cases[] = {
        {"all selectable", 0xffff, {pin, slab, crate}},
        {"joints locked", 0xffff & ~4u, {slab, crate}},
        {"only joints", 4, {pin}},
    };
    for (const Case& c : cases) {
        picking->setSelectableMask(c.selectable);
        picking->pickInRect(at(9.8f, 2.8f), at(10.2f, 3.2f));
        EXPECT_EQ(picking->highlightSet(), c.highlighted) << c.name;
    }
}

// Five layer records, drawn in the order of the values 10, 20, 30, 40 and 0 (the gameplay layer
// last): editor layer k is record 4 - k. One object on each.
class EditorLayersTest : public PickingTestWorld {
protected:
    void SetUp() override {
        PickingTestWorld::SetUp();
        // The position in this array is the record number and the number is the layer's value.
        // Record 4 has the value 0 and is editor layer 0; record 0 has the value 10 and is editor
        // layer 4.
        const int32_t values[5] = {10, 20, 30, 40, 0};
        for (int32_t i = 0; i < 5; ++i) {
            world->layerRecord(values[i]).index = i;
            // The horizontal factor rises from 0.2 on record 0 to 1.0 on record 4, so each layer
            // follows the camera at a speed of its own.
            world->layerRecord(values[i]).factor = b2Vec2(0.2f * static_cast<float>(i + 1), 1.0f);
            // All five pieces stand at the same point, so whatever tells them apart in a test
            // comes from their layer.
            pieces[i] = add(ObjectType::Obstacle, 10.0f, 5.0f, 0.4f, values[i]);
        }
    }
    std::vector<float> opacities() const {
        std::vector<float> result;
        for (Piece* piece : pieces) {
            result.push_back(piece->opacity());
        }
        return result;
    }
    // Indexed by record and not by editor layer: the piece of editor layer k is pieces[4 - k].
    Piece* pieces[5] = {};
};

TEST_F(EditorLayersTest, LayersFadeByTheirDistanceFromTheActiveOne) {
    struct Case {
        int32_t active;
        // The fade depends only on how many layers lie between: 1, 0.706, 0.584, 0.491 and 0.412
        // for a distance of 0 to 4. Active layer 2 is record 2, so its neighbours fade alike on
        // both sides; active layer 0 is record 4, so its row rises to the right.
        float fade[5]; // records 0 to 4
    } cases[] = {
        {0, {0.412f, 0.491f, 0.584f, 0.706f, 1.0f}},
        {2, {0.584f, 0.706f, 1.0f, 0.706f, 0.584f}},
        {4, {1.0f, 0.706f, 0.584f, 0.491f, 0.412f}},
    };
    for (const Case& c : cases) {
        picking->setActiveLayer(c.active);
        picking->updateLayerFading();
        const std::vector<float> shown = opacities();
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(shown[i], c.fade[i], 0.0005f) << "active " << c.active << ", record " << i;
        }
    }
    // Left by the last case: editor layer 4 is record 0, whose value is 10.
    EXPECT_EQ(picking->activeLayerKey(), 10);
}

TEST_F(EditorLayersTest, SwitchingLayersSwitchesBodiesAndBlinksTheNewLayerOnce) {
    std::vector<int32_t> lines;
    int32_t changes = 0;
    picking->hooks.showLinesOfLayer = [&](int32_t value) { lines.push_back(value); };
    picking->hooks.activeLayerChanged = [&] { ++changes; };
    // Puts the starting layer into force: it shows that layer's lines and leaves only its bodies
    // on, but does not report a change of layer.
    picking->applyActiveLayer();
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pieces[i]->body()->IsEnabled(), i == 4) << "record " << i;
    }

    // The layer already active: nothing at all.
    picking->setActiveLayer(0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(picking->nearCameraSet().empty());
    // A blink writes the opacity, so a value set by hand that survives the next call shows that
    // none is running. After 250 ms a blink would be at its faintest, 0.2.
    pieces[4]->setOpacity(0.5f);
    nowMs += 250.0;
    picking->blinkNearObjects();
    EXPECT_FLOAT_EQ(pieces[4]->opacity(), 0.5f) << "no blink";
    // The single entry comes from applyActiveLayer; choosing the layer that is already active adds
    // none.
    EXPECT_EQ(lines, (std::vector<int32_t>{0}));

    // Editor layer 1 is record 3 (value 40): its bodies come on, the old layer's go off.
    viewX = 0.0f;
    picking->setActiveLayer(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 40}));
    EXPECT_FALSE(pieces[4]->body()->IsEnabled());
    EXPECT_TRUE(pieces[3]->body()->IsEnabled());
    // With the view at 0 the probe stands at x = 7.5 with a radius of 7.5 m and covers the pieces
    // at x = 10. Only that of the new layer is taken.
    EXPECT_EQ(picking->nearCameraSet(), (std::set<q::GameObject*>{pieces[3]}));
    EXPECT_NEAR(pieces[3]->opacity(), 1.0f, 1e-6f) << "the active layer, not yet blinking";
    // The blink is timed from the switch, so each step below is set from this moment and not from
    // the step before it.
    const double start = nowMs;
    // One blink lasts 500 ms: from 1 down to 0.2 at the middle and back up again.
    struct Step {
        double after;
        float opacity;
    } steps[] = {{125.0, 0.6f}, {250.0, 0.2f}, {375.0, 0.6f}, {500.0, 1.0f}};
    for (const Step& step : steps) {
        nowMs = start + step.after;
        picking->blinkNearObjects();
        EXPECT_NEAR(pieces[3]->opacity(), step.opacity, 1e-5f) << step.after << " ms";
    }
    // An exact comparison: the last step must leave the opacity at 1 and not merely close to it,
    // or the layer would stay slightly see-through.
    EXPECT_EQ(pieces[3]->opacity(), 1.0f) << "ends exactly at 1";
    pieces[3]->setOpacity(0.7f);
    nowMs = start + 600.0;
    picking->blinkNearObjects();
    EXPECT_FLOAT_EQ(pieces[3]->opacity(), 0.7f) << "the blink is over";
}

TEST_F(EditorLayersTest, TheNearCameraProbeFollowsTheLayersParallax) {
    // Record 2 (editor layer 2, value 30) moves by 0.6: with the view at 640 points its probe
    // stands at x = 640 × 0.6 / 64 + 7.5 = 13.5, y = 5, with a radius of 7.5 m.
    Piece* inside = add(ObjectType::Item, 20.9f, 5.0f, 0.05f, 30);
    // The two items lie on either side of the rim: 20.9 is 7.4 m from the probe's centre and 21.1
    // is 7.6 m, with radii of only 0.05 m. Without the factor 0.6 the centre would be at 17.5 and
    // this one would be taken as well.
    Piece* outside = add(ObjectType::Item, 21.1f, 5.0f, 0.05f, 30);
    Piece* otherLayer = add(ObjectType::Item, 13.5f, 5.0f, 0.05f, 20);
    // On the right layer and at the very centre of the probe, so only its type can keep it out.
    Piece* edge = add(ObjectType::Edge, 13.5f, 5.0f, 0.05f, 30);
    picking->applyActiveLayer();
    viewX = 640.0f;
    // Record 1's bodies are on for this probe; the object still stays out by its layer.
    otherLayer->body()->SetEnabled(true);
    picking->setActiveLayer(2);
    const std::set<q::GameObject*>& near = picking->nearCameraSet();
    EXPECT_TRUE(near.count(inside));
    EXPECT_FALSE(near.count(outside));
    EXPECT_FALSE(near.count(otherLayer));
    EXPECT_FALSE(near.count(edge));
    // The layer's own piece at x = 10 is 3.5 m from the centre, well within the probe.
    EXPECT_TRUE(near.count(pieces[2]));
}

TEST_F(EditorLayersTest, LayerVisibilityBitsWithoutNodes) {
    // The valid layers are 0 to 4; an index just outside on either side counts as not visible.
    struct Case {
        int32_t index;
        bool visible;
    } cases[] = {{-1, false}, {0, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(picking->isLayerVisible(c.index), c.visible) << c.index;
    }
    picking->setLayerVisible(3, false);
    // Layer 3 has bit 3, so hiding it clears 8 and leaves 0xfff7.
    EXPECT_EQ(picking->layerVisibilityBits(), 0xffffu & ~8u);
    EXPECT_FALSE(picking->isLayerVisible(3));
    EXPECT_EQ(picking->layerValueOf(3), 20);
}

TEST_F(EditorPickingTest, MasksDropMembersTheyNoLongerAllow) {
    Piece* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* item = add(ObjectType::Item, 2.0f, 1.0f);
    Piece* grouped = add(ObjectType::Obstacle, 3.0f, 1.0f);
    Piece* partner = add(ObjectType::Item, 4.0f, 1.0f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(grouped);
    group->addObject(partner);
    // The mask 0xfe clears bit 0, the obstacles. A single obstacle leaves the selection, but the
    // grouped one stays because its partner is an item and still allowed. A snapshot is expected
    // only when something is dropped after a move: dropping without a move gives none, and neither
    // does a move without a drop.
    struct Case {
        const char* name;
        bool selectable; // setSelectableMask, else setVisibilityMask
        bool moved;
        std::vector<Piece*> selected;
        uint32_t mask;
        std::vector<Piece*> kept;
        int32_t snapshots;
    } cases[] = {
        {"obstacles hidden after a move", false, true, {obstacle, item, grouped}, 0xfe, {item, grouped}, 1},
        {"obstacles hidden, nothing moved",
         false,
         false,
         {obstacle, item, grouped},
         0xfe,
         {item, grouped},
         0},
        {"nothing dropped", false, true, {item, grouped}, 0xfe, {item, grouped}, 0},
        {"obstacles locked", true, true, {obstacle, item}, 0xfe, {item}, 1},
        {"all dropped", true, false, {obstacle, item}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        int32_t snapshots = 0;
        std::vector<int32_t> modes;
        // Set anew in each turn because the hooks write to counters that belong to that turn.
        picking->hooks.pushUndoSnapshot = [&] { ++snapshots; };
        picking->hooks.pickModeChanged = [&](int32_t mode) { modes.push_back(mode); };
        // Both masks are opened before the selection is built, since the case before has left one
        // of them narrowed.
        picking->setVisibilityMask(0xffff);
        picking->setSelectableMask(0xffff);
        selection->deselectAll();
        for (Piece* piece : c.selected) {
            // Selecting the grouped piece does not bring in its partner, which is why no expected
            // result lists the partner.
            selection->selectObject(piece, false);
        }
        picking->setPickMode(1);
        // Setting the pick mode may itself be reported. Clearing here leaves only the changes that
        // the mask causes.
        modes.clear();
        selection->setModified(c.moved);
        if (c.selectable) {
            picking->setSelectableMask(c.mask);
        } else {
            picking->setVisibilityMask(c.mask);
            // The visibility mask is also handed on to the world, which must hold the same value.
            EXPECT_EQ(world->m_visibilityMask, static_cast<int32_t>(c.mask)) << c.name;
        }
        // Compared as ordered lists: the members that stay must keep the order in which they were
        // selected.
        EXPECT_EQ(selection->members(), std::vector<q::GameObject*>(c.kept.begin(), c.kept.end())) << c.name;
        EXPECT_EQ(snapshots, c.snapshots) << c.name;
        // The pick mode falls back to 0 only when the mask empties the selection; as long as one
        // member is left, no change is reported.
        EXPECT_EQ(modes, c.kept.empty() ? std::vector<int32_t>{0} : std::vector<int32_t>{}) << c.name;
    }
}

TEST_F(EditorPickingTest, NewObjectsFollowTheMaskOfTheMode) {
    Piece* obstacle = add(ObjectType::Obstacle, 1.0f, 1.0f);
    Piece* effect = add(ObjectType::ParticleEffect, 2.0f, 1.0f);
    // Button and area are both triggers and differ only in the last argument, 1 or 0. The button
    // shows in both modes and the area in neither.
    Piece* button = add(ObjectType::Trigger, 3.0f, 1.0f, 0.4f, 0, 1);
    Piece* area = add(ObjectType::Trigger, 4.0f, 1.0f, 0.4f, 0, 0);
    Piece* eyes = add(ObjectType::Eyes, 5.0f, 1.0f);
    EditorMode mode = EditorMode::Editing;
    // The hook refers to the local variable, so giving mode a new value in the loop is enough to
    // switch modes.
    picking->hooks.mode = [&] { return mode; };
    picking->setVisibilityMask(32); // particle effects only
    struct Case {
        EditorMode mode;
        // In the editor the mask set above decides: 32 is bit 5, so the effect shows and the
        // obstacle does not. In test play that mask is left aside for 131 = 128 + 2 + 1, which has
        // bit 0 but not bit 5, and the two change places.
        bool shown[5]; // obstacle, effect, button, area, eyes
    } cases[] = {
        {EditorMode::Editing, {false, true, true, false, true}},
        {EditorMode::TestPlay, {true, false, true, false, true}}, // the play mask 131
    };
    for (const Case& c : cases) {
        mode = c.mode;
        Piece* pieces[5] = {obstacle, effect, button, area, eyes};
        for (Piece* piece : pieces) {
            // Shown first, so that a hidden piece was hidden by this call and not by the mode
            // before.
            piece->setVisible(true);
            picking->applyCategoryVisibility(piece);
        }
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(pieces[i]->isVisible(), c.shown[i])
                << "mode " << static_cast<int32_t>(c.mode) << ", piece " << i;
        }
    }
}

TEST_F(EditorPickingTest, GizmoReachAndSnapState) {
    // The two points are about 42.4 and 45.3 from (0, 0) in a straight line, so the reach must end
    // between them.
    EXPECT_TRUE(picking->isNearGizmo(engine::Point(30.0f, 30.0f)));
    EXPECT_FALSE(picking->isNearGizmo(engine::Point(32.0f, 32.0f)));
    std::vector<int32_t> states;
    picking->hooks.snapStateChanged = [&](int32_t state) { states.push_back(state); };
    picking->setSnapState(1);
    picking->setSnapState(-1);
    // Each new state is reported once and in order, and -1 is passed on like any other value.
    EXPECT_EQ(states, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(picking->snapState(), -1);
}

} // namespace

namespace {

// The keys name the icon panel's rows in the language file: their texts are fixed.
TEST(EditorCategoryTest, KeysOfTheCategoryBitsAndTypesWithoutOne) {
    // The place in the array is the number of the category bit, so "OBSTACLES" at 0 belongs to the
    // mask value 1 used in the tests above.
    const char* keys[] = {"OBSTACLES", "OBJCAT_0",  "OBJCAT_13", "OBJCAT_12",
                          "LINES",     "OBJCAT_20", "OTHERS",    "OBJCAT_24"};
    for (int32_t n = 0; n < 8; ++n) {
        EXPECT_STREQ(iconCategoryKey(n), keys[n]) << n;
    }
    // There are eight categories, 0 to 7. A number below or above them gives a fixed text and not
    // a null pointer.
    for (int32_t n : {-1, 8, 31}) {
        EXPECT_STREQ(iconCategoryKey(n), "UNKNOWN") << n;
    }
    // Types without a category give -1. A caller must check for this before shifting by the result
    // to build a mask.
    for (int32_t type : {-1, 0, 37, q::ObjectType::GroupIcon, q::ObjectType::Portal}) {
        EXPECT_EQ(objectCategoryBit(type), -1) << type;
    }
}

} // namespace
