#include "engine/scene/node/Node.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/markers/GroupIcon.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "tools/common/StandInWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class BorderMarkerTest : public ::testing::Test {
protected:
    void makeWorld(bool editor) {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo(0));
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
            q::LevelBorderMarker marker(c.side == 0 ? 0.0f : 70.0f, c.side);
            marker.setPosition(q::Position{c.x, c.y, 0.0f});
            EXPECT_FLOAT_EQ(marker.position().x, c.expectedX) << c.name;
            EXPECT_FLOAT_EQ(marker.position().y, 5.0f) << c.name;
            ASSERT_NE(marker.blackArea(), nullptr);
            EXPECT_FLOAT_EQ(marker.blackArea()->getPosition().x, c.expectedX * 64.0f) << c.name;
            EXPECT_FLOAT_EQ(marker.blackArea()->getAnchorPoint().x, c.side == 0 ? 1.0f : 0.0f) << c.name;
        }
    }
}

TEST_F(BorderMarkerTest, MarkersAndGroupIconsHaveBodiesOnlyInTheEditor) {
    for (bool editor : {false, true}) {
        makeWorld(editor);
        q::LevelBorderMarker marker(0.0f, 0);
        EXPECT_EQ(marker.body() != nullptr, editor);
        q::installGroupIconMaker();
        ObjectGroupRegistry groups;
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

} // namespace
