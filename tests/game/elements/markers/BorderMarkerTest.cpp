/*
 * Pins down where a level border marker may stand relative to the checkpoints and how a group's
 * icon follows its members. The tests build a fresh world in play or editor mode with checkpoints
 * at x 10 and 60, then drive markers and groups directly and read back positions, bodies and world
 * membership. Group icons come from a hook that is not tied to one world, so the tests that need
 * icons install it and the teardown takes it away.
 */
#include "engine/scene/node/Node.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/markers/GroupIcon.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class BorderMarkerTest : public ::testing::Test {
protected:
    // The old world goes before the new one is built; assigning alone would construct the new
    // World while the old one still lives. The editor flag is set before anything is added, since
    // bodies and icons depend on it.
    void makeWorld(bool editor) {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_editor = editor;
        world->createPhysicsWorld();
        tools::addCheckpoints(*world, {10.0f, 60.0f});
    }
    void TearDown() override {
        world.reset();
        q::ObjectGroup::setIconMaker(nullptr);
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

TEST_F(BorderMarkerTest, MarkersStayOutsideTheCheckpointsAndAtY5) {
    // With the first checkpoint at 10, a left marker must stay below 9.99: 9.98 is kept, 9.995 is
    // refused and gives 0. On the right the limit is 60.01, so 60.005 gives 70. Those fallbacks
    // equal both the x the marker was built with and 10 beyond the outermost checkpoint. Whatever
    // y is asked for, 5 comes out.
    struct Case {
        const char* name;
        int32_t side;
        float x;
        float y;
        float expectedX;
    } cases[] = {
        {"left, further left", 0, -20.0f, 3.0f, -20.0f},
        {"left, just outside the first checkpoint", 0, 9.98f, 5.0f, 9.98f},
        {"left, within 0.01 of the first checkpoint", 0, 9.995f, 5.0f, 0.0f},
        {"left, right of the first checkpoint", 0, 30.0f, 5.0f, 0.0f},
        {"right, further right", 1, 80.0f, 8.0f, 80.0f},
        {"right, within 0.01 of the last checkpoint", 1, 60.005f, 5.0f, 70.0f},
        {"right, left of the last checkpoint", 1, 40.0f, 5.0f, 70.0f},
    };
    for (bool editor : {false, true}) {
        for (const Case& c : cases) {
            makeWorld(editor);
            q::LevelBorderMarker marker(world.get(), c.side == 0 ? 0.0f : 70.0f, c.side);
            marker.setPosition(q::Position{c.x, c.y, 0.0f});
            EXPECT_FLOAT_EQ(marker.position().x, c.expectedX) << c.name;
            EXPECT_FLOAT_EQ(marker.position().y, 5.0f) << c.name;
            ASSERT_NE(marker.blackArea(), nullptr);
            // The black area is placed in pixels, 64 to a world unit, so x -20 gives -1280. Anchor
            // 1 puts its right edge on a left marker, anchor 0 its left edge on a right one.
            EXPECT_FLOAT_EQ(marker.blackArea()->getPosition().x, c.expectedX * 64.0f) << c.name;
            EXPECT_FLOAT_EQ(marker.blackArea()->getAnchorPoint().x, c.side == 0 ? 1.0f : 0.0f) << c.name;
        }
    }
}

TEST_F(BorderMarkerTest, MarkersAndGroupIconsHaveBodiesOnlyInTheEditor) {
    for (bool editor : {false, true}) {
        makeWorld(editor);
        q::LevelBorderMarker marker(world.get(), 0.0f, 0);
        EXPECT_EQ(marker.body() != nullptr, editor);
        q::installGroupIconMaker();
        ObjectGroupRegistry groups(world.get());
        q::ObjectGroup* group = groups.createGroup();
        if (!editor) {
            EXPECT_EQ(group->icon(), nullptr);
            continue;
        }
        ASSERT_NE(group->icon(), nullptr);
        EXPECT_EQ(group->icon()->typeId(), q::ObjectType::GroupIcon);
        EXPECT_NE(group->icon()->body(), nullptr);
        EXPECT_EQ(static_cast<q::GroupIcon*>(group->icon())->group(), group);
    }
}

TEST_F(BorderMarkerTest, AGroupIconFollowsItsShownMembersAndLeavesWithItsGroup) {
    makeWorld(true);
    q::installGroupIconMaker();
    auto member = [this](float x, float y, float angle) {
        auto* object = new q::GameObject();
        object->setPlacementAll(q::Position{x, y, 0.0f}, angle, 1.0f, 1.0f);
        world->addObject(object, true, false);
        return object;
    };
    // Compares addresses without reading through them, so it can be asked about an icon that is
    // already gone.
    auto inWorld = [this](const q::GameObject* object) {
        return std::find(world->m_allObjects.begin(), world->m_allObjects.end(), object) !=
               world->m_allObjects.end();
    };
    q::GameObject* a = member(0.0f, 0.0f, 0.5f);
    q::GameObject* b = member(4.0f, 2.0f, 1.0f);
    q::GameObject* c = member(8.0f, 10.0f, 1.5f);
    q::ObjectGroup* group = world->m_groups->createGroup();
    q::GameObject* icon = group->icon();
    ASSERT_NE(icon, nullptr);
    for (q::GameObject* object : {a, b, c}) {
        group->addObject(object);
    }
    EXPECT_EQ(world->m_groups->findGroupOf(icon), group);

    // The icon stands at the mean of the shown members: (0 + 4 + 8) / 3 = 4 and (0 + 2 + 10) / 3 =
    // 4. Its angle is c's 1.5, or b's 1.0 once c is hidden. With nobody shown it falls back to the
    // mean of all members and angle 0.
    struct Case {
        const char* name;
        std::vector<q::GameObject*> hidden;
        float x;
        float y;
        float angle;
    } cases[] = {
        {"every member shown", {}, 4.0f, 4.0f, 1.5f},
        {"the last member hidden", {c}, 2.0f, 1.0f, 1.0f},
        {"the first member hidden", {a}, 6.0f, 6.0f, 1.5f},
        {"every member hidden", {a, b, c}, 4.0f, 4.0f, 0.0f},
    };
    for (const Case& row : cases) {
        // The list is written through a reference, so the icon is moved by an explicit updateIcon
        // afterwards.
        group->hidden() = row.hidden;
        group->updateIcon();
        EXPECT_FLOAT_EQ(icon->position().x, row.x) << row.name;
        EXPECT_FLOAT_EQ(icon->position().y, row.y) << row.name;
        EXPECT_NEAR(icon->angle(), row.angle, 1e-6f) << row.name;
    }
    group->hidden().clear();

    // A member's removal moves the icon; the group of one member left dissolves with its icon.
    world->removeObject(c, true);
    ASSERT_EQ(world->m_groups->groups().size(), 1u);
    EXPECT_FLOAT_EQ(icon->position().x, 2.0f);
    EXPECT_TRUE(inWorld(icon));
    world->removeObject(b, true);
    EXPECT_TRUE(world->m_groups->groups().empty());
    EXPECT_FALSE(inWorld(icon));

    // A group taken apart by the editor takes its icon along; an icon deleted on its own is
    // forgotten by its group.
    q::GameObject* d = member(1.0f, 1.0f, 0.0f);
    q::ObjectGroup* pair = world->m_groups->createGroup();
    // The first group has dissolved, so a is free to join another.
    pair->addObject(a);
    pair->addObject(d);
    q::GameObject* pairIcon = pair->icon();
    ASSERT_NE(pairIcon, nullptr);
    q::ObjectGroup like = *pair;
    EXPECT_EQ(like.icon(), nullptr) << "a copy never holds the icon";
    world->removeObject(pairIcon, true);
    EXPECT_EQ(pair->icon(), nullptr);
    pair->createIcon(world.get());
    pairIcon = pair->icon();
    ASSERT_NE(pairIcon, nullptr);
    EXPECT_FLOAT_EQ(pairIcon->position().x, 0.5f);
    // The argument is a separate copy, so the group is found by likeness and not by its address.
    world->m_groups->removeGroupsLike(&like);
    EXPECT_FALSE(inWorld(pairIcon));
}

} // namespace
