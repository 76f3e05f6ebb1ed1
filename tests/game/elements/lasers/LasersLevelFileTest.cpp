// Portals and lasers in a level file: the portals pair again in the order they are read and the
// laser finds its emitter by its index; the editor's templates take out the layers they do not
// bring with both portals of a pair and the laser with its emitter.
#include "game/elements/lasers/Laser.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/EndPoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "services/bytes/ByteBuffer.h"
#include "tests/game/elements/lasers/LasersTestWorld.h"

namespace {

// Needs no set-up of its own. Each test saves the object list of one world to bytes, destroys that
// world and reads the bytes into a new one, so whatever is found afterwards came from the file.
class LasersLevelFileTest : public laserstest::LasersTestWorld {};

TEST_F(LasersLevelFileTest, PortalsPairAgainInTheirOrderAndTheLaserKeepsItsEmitter) {
    // The levels here contain markers, and the reader has to make them again from their records.
    q::registerMarkerClasses();
    for (q::GameObject* marker : std::initializer_list<q::GameObject*>{
             new q::LevelBorderMarker(World::instance()), new q::Checkpoint(World::instance()),
             new q::Checkpoint(World::instance()), new q::EndPoint(World::instance()),
             new q::LevelBorderMarker(World::instance())}) {
        world->addObject(marker, true, true);
    }
    // An odd number of portals: the first two pair and the third is left without a partner.
    const float xs[] = {2.0f, 6.0f, 9.0f};
    for (float x : xs) {
        auto* portal = new q::Portal(World::instance(), q::Position{x, 1.0f, 0.0f});
        // Gives the kinds 1, 2 and 2, so the first and the last can be told apart after loading.
        portal->kind = x > 5.0f ? 2 : 1;
        world->addObject(portal, true, true);
    }
    auto* laser = new q::Laser(World::instance(), q::Position{0.0f, 0.0f, 0.0f});
    // Only the field is set, so the laser itself stays at x = 0 when it is saved. The unpaired
    // portal serves as its emitter.
    laser->attachedObject = world->m_portals.all[2];
    laser->maxReflections = 3;
    world->addObject(laser, true, true);

    ByteBuffer bytes;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
    // The old world goes first. A plain assignment would build the new one while the old still
    // stood, and World::instance() hands out a single world.
    world.reset();
    world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    ByteBuffer reading(bytes.data(), bytes.size());
    ASSERT_EQ(world->m_level->load(reading, false), 0);

    // The casts below index this list, so a wrong count has to end the test here.
    ASSERT_EQ(world->m_portals.all.size(), 3u);
    auto* a = static_cast<q::Portal*>(world->m_portals.all[0]);
    auto* b = static_cast<q::Portal*>(world->m_portals.all[1]);
    auto* c = static_cast<q::Portal*>(world->m_portals.all[2]);
    EXPECT_EQ(a->position().x, 2.0f);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(c->kind, 2);
    // Pairing follows the order of reading: the second portal links with the first, and the third
    // finds none free.
    EXPECT_EQ(a->linkedPortal, b);
    EXPECT_EQ(b->linkedPortal, a);
    EXPECT_EQ(c->linkedPortal, nullptr);
    ASSERT_EQ(world->m_lasers.all.size(), 1u);
    auto* read = static_cast<q::Laser*>(world->m_lasers.all[0]);
    EXPECT_EQ(read->attachedObject, c);
    EXPECT_EQ(read->maxReflections, 3);
    // The laser was saved at x = 0 and its record holds no placement, so the 9 comes from the
    // emitter found by its index.
    EXPECT_EQ(read->placementPosition().x, 9.0f);
}

// When the layer is dropped, the two portals and the laser are all on it and are also tied to each
// other. Removing one can take others along, so an object reached both ways must be taken out just
// once.
TEST_F(LasersLevelFileTest, TemplatesTakeOutPairsAndEmittersWithTheirLasersOnce) {
    q::registerMarkerClasses();
    // Each template keeps one layer: the background template the scenery layers, the foreground
    // template the playing layer 0. A pair of portals and a laser riding on the second portal are
    // put on the given layer.
    struct Case {
        // Chooses the loader: true for the background template, false for the foreground one.
        bool background;
        int32_t layer;
        // Whether the template keeps this layer, and with it all three objects.
        bool kept;
    } cases[] = {{true, 0, false}, {true, 2, true}, {false, 2, false}, {false, 0, true}};
    for (const Case& c : cases) {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
        for (q::GameObject* marker : std::initializer_list<q::GameObject*>{
                 new q::LevelBorderMarker(World::instance()), new q::Checkpoint(World::instance()),
                 new q::Checkpoint(World::instance()), new q::EndPoint(World::instance()),
                 new q::LevelBorderMarker(World::instance())}) {
            world->addObject(marker, true, true);
        }
        for (float x : {2.0f, 6.0f}) {
            auto* portal = new q::Portal(World::instance(), q::Position{x, 1.0f, 0.0f});
            // Set before the portal is added, so that it joins the world on its final layer.
            portal->setLayer(c.layer, false);
            world->addObject(portal, true, true);
        }
        auto* laser = new q::Laser(World::instance(), q::Position{0.0f, 0.0f, 0.0f});
        laser->setLayer(c.layer, false);
        // The second portal is the emitter, so the laser depends on an object that the first
        // portal's removal can take along.
        laser->attachedObject = world->m_portals.all[1];
        world->addObject(laser, true, true);
        ByteBuffer bytes;
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);

        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->createPhysicsWorld();
        ByteBuffer reading(bytes.data(), bytes.size());
        ASSERT_EQ(c.background ? LevelFile::loadBackgroundTemplate(*world, reading)
                               : LevelFile::loadForegroundTemplate(*world, reading),
                  0);
        // The flag is static and outlives the world, so one left raised would carry over into the
        // next load.
        EXPECT_FALSE(LevelFile::sMergingObjects);
        // Labels a failure with its case, such as "background layer 2".
        const std::string name =
            std::string(c.background ? "background" : "foreground") + " layer " + std::to_string(c.layer);
        // Nothing may be left of a dropped layer, and the checks below would index empty lists.
        if (!c.kept) {
            EXPECT_TRUE(world->m_portals.all.empty()) << name;
            EXPECT_TRUE(world->m_lasers.all.empty()) << name;
            continue;
        }
        ASSERT_EQ(world->m_portals.all.size(), 2u) << name;
        ASSERT_EQ(world->m_lasers.all.size(), 1u) << name;
        // The references must point at the objects of the new world, whose lists hold the portals
        // in the order they were saved.
        EXPECT_EQ(static_cast<q::Portal*>(world->m_portals.all[0])->linkedPortal, world->m_portals.all[1])
            << name;
        EXPECT_EQ(static_cast<q::Laser*>(world->m_lasers.all[0])->attachedObject, world->m_portals.all[1])
            << name;
    }
}

} // namespace
