/*
 * Builds a world with an emitter, a linker and a keyframe camera, saves it through LevelFile into
 * a byte buffer and loads that into a second world, then checks that settings, placements and
 * references come back. The fixture adds the marker classes and an obstacle creator to the
 * machinery's registrations, because loading has to build objects from their stored types. One
 * emission before the save puts a runtime copy in the world that the bytes must leave out.
 */
#include "game/elements/machinery/KeyframeCamera.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "tests/game/elements/machinery/MachineryTestWorld.h"

using machinerytest::Block;
using machinerytest::MachineryTest;

namespace {

class LevelRoundTripTest : public MachineryTest {
protected:
    void SetUp() override {
        MachineryTest::SetUp();
        q::registerMarkerClasses();
        // Obstacles in the file have to come back as Block, since Block reads back the friction it
        // wrote and the test reaches that value through a cast to Block.
        q::registerObjectCreator(q::ObjectType::Obstacle, [](World*, int32_t) { return new Block(); });
    }
    // Sets the placement, which the test compares after loading, and makes no body itself, unlike
    // addBlock of the base fixture.
    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        return object;
    }
};

TEST_F(LevelRoundTripTest, TheMachineryComesBackFromItsLevelFileWithoutTheCopies) {
    place(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    place(new q::Checkpoint(World::instance()), 5.0f, 2.0f)->role = q::Checkpoint::Start;
    place(new q::Checkpoint(World::instance()), 150.0f, 2.0f)->role = q::Checkpoint::End;
    place(new q::EndPoint(World::instance()), 150.0f, 5.0f);
    place(new q::LevelBorderMarker(World::instance()), 160.0f, 5.0f);
    Block* templ = place(new Block(), 20.0f, 3.0f);
    templ->friction = 0.6f;
    Block* leader = place(new Block(), 30.0f, 1.0f);
    Block* follower = place(new Block(), 33.0f, 2.0f);
    auto* emitter = place(new q::ObjectEmitter(world.get()), 22.0f, 5.0f);
    emitter->setTemplate(templ, true);
    emitter->setInstanceCount(4);
    emitter->intervalBase = 45;
    emitter->areaWidth = 3.0f;
    auto* linker = place(new q::LinkerObject(world.get()), 31.0f, 1.0f);
    linker->keepWorldOffset = true;
    linker->setLinkedObject(0, leader);
    linker->setLinkedObject(1, follower);
    place(new q::KeyframeCamera(world.get()), 40.0f, 8.0f);
    emitter->emit(*world);
    ASSERT_EQ(world->m_obstacles.size(), 4u) << "three blocks and a copy";

    ByteBuffer level;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, level, true), 0);
    // From here on the objects are taken from the new world's lists; the pointers made above
    // belong to the world that this assignment replaces.
    world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    ASSERT_EQ(world->m_level->load(level, false), 0);

    ASSERT_EQ(world->m_obstacles.size(), 3u) << "the copy was not saved";
    ASSERT_EQ(world->m_keyframeCameras.all.size(), 1u);
    EXPECT_EQ(world->m_keyframeCameras.all[0]->placementPosition(), (q::Position{40.0f, 8.0f, 0.0f}));

    ASSERT_EQ(world->m_objectEmitters.all.size(), 1u);
    auto* readEmitter = dynamic_cast<q::ObjectEmitter*>(world->m_objectEmitters.all[0]);
    ASSERT_NE(readEmitter, nullptr);
    ASSERT_NE(readEmitter->templateObject(), nullptr);
    EXPECT_EQ(readEmitter->templateObject()->placementPosition(), (q::Position{20.0f, 3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(dynamic_cast<Block*>(readEmitter->templateObject())->friction, 0.6f);
    EXPECT_EQ(readEmitter->instanceCount(), 4);
    EXPECT_EQ(readEmitter->intervalBase, 45);
    EXPECT_FLOAT_EQ(readEmitter->areaWidth, 3.0f);
    EXPECT_EQ(readEmitter->placementPosition(), (q::Position{22.0f, 5.0f, 0.0f}));

    ASSERT_EQ(world->m_linkers.all.size(), 1u);
    auto* readLinker = dynamic_cast<q::LinkerObject*>(world->m_linkers.all[0]);
    ASSERT_NE(readLinker, nullptr);
    ASSERT_NE(readLinker->linkedObject(0), nullptr);
    ASSERT_NE(readLinker->linkedObject(1), nullptr);
    // The two ends stand at different x, 30 and 33, so swapped references would show here.
    EXPECT_EQ(readLinker->linkedObject(0)->placementPosition().x, 30.0f);
    EXPECT_EQ(readLinker->linkedObject(1)->placementPosition().x, 33.0f);
    EXPECT_TRUE(readLinker->keepWorldOffset);
    // The follower at (33, 2) less the leader at (30, 1) gives (3, 1).
    EXPECT_FLOAT_EQ(readLinker->offsetX, 3.0f) << "captured after the read";
    EXPECT_FLOAT_EQ(readLinker->offsetY, 1.0f);
}

} // namespace
