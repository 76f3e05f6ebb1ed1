// The editor's visibility mask: which objects each bit shows, sensors and black fillers needing
// bit 7 as well, and the members a group hides staying hidden.
#include "LevelTestWorld.h"
#include "game/world/core/ObjectGroup.h"

namespace {

// Remembers what it was last told.
class ShownProbe : public ValueObject {
public:
    using ValueObject::ValueObject;
    void setVisible(bool visible) override { shown = visible; }
    bool isVisible() const override { return shown; }
    bool shown = true;
};

class VisibilityMaskTest : public LevelTestWorld {
protected:
    ShownProbe* probe(int32_t type, uint32_t flags = q::ObjectFlag::Defaults) {
        auto* object = new ShownProbe(type);
        object->setFlags(flags);
        world->addObject(object, true, false);
        return object;
    }
};

TEST_F(VisibilityMaskTest, BitsShowTheirObjects) {
    ShownProbe* obstacle = probe(q::ObjectType::Obstacle);
    ShownProbe* sensor = probe(q::ObjectType::Obstacle, q::ObjectFlag::Defaults | q::ObjectFlag::Sensor);
    ShownProbe* filler = probe(q::ObjectType::BlackFiller);
    ShownProbe* item = probe(q::ObjectType::Item);
    ShownProbe* sensorItem = probe(q::ObjectType::Item, q::ObjectFlag::Defaults | q::ObjectFlag::Sensor);
    ShownProbe* effect = probe(q::ObjectType::ParticleEffect);
    ShownProbe* checkpoint = probe(q::ObjectType::Checkpoint);
    ShownProbe* magnet = probe(q::ObjectType::Magnet);
    ShownProbe* label = probe(q::ObjectType::LabelObject);
    ShownProbe* border = probe(q::ObjectType::LevelBorderMarker);
    struct Case {
        int32_t mask;
        // obstacle, sensor, filler, item, sensor item, effect, checkpoint, magnet, label, border
        bool shown[10];
    } cases[] = {
        {131, {true, true, true, true, true, false, false, false, true, false}}, // the default
        {3, {true, false, false, true, false, false, false, false, false, false}},
        {0x80, {false, false, false, false, false, false, false, false, true, false}},
        {0x60, {false, false, false, false, false, true, true, true, false, true}},
        {0xFF, {true, true, true, true, true, true, true, true, true, true}},
    };
    ShownProbe* probes[] = {obstacle, sensor,     filler, item,  sensorItem,
                            effect,   checkpoint, magnet, label, border};
    for (const Case& c : cases) {
        world->applyVisibilityMask(c.mask);
        EXPECT_EQ(world->m_visibilityMask, c.mask);
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(probes[i]->shown, c.shown[i]) << "mask " << c.mask << ", probe " << i;
        }
    }
    // A member its group hides stays hidden under a mask that shows its kind.
    q::ObjectGroup* group = world->m_groups->createGroup();
    group->addObject(obstacle);
    group->hidden().push_back(obstacle);
    world->applyVisibilityMask(0xFF);
    EXPECT_FALSE(obstacle->shown);
    EXPECT_TRUE(sensor->shown);
}

} // namespace
