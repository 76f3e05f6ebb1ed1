// The properties of object emitters, impact sounds, magnets, blow vacuums, gravity changers,
// particle effects, force objects, linkers, portals and time scapes, on objects of the sample data
// set in a real World with Box2D bodies.
#include "game/elements/effects/ParticleEffect.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/forces/GravityChanger.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/forces/TimeScape.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ConnectionLines.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/properties/ObjectProperty.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/PropertyBindings.h"
#include "platform/NullAudioBackend.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"

#include "tests/support/SampleDawnDefinitions.h"
#include "tests/support/SoundFixtureFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Members = std::vector<q::GameObject*>;

// Pushed into rows and appliers as a number that compares unequal to everything, itself included.
// A range check written as two comparisons lets it through, so the tests name the exact result
// they expect for it.
constexpr float kPushedNaN = std::numeric_limits<float>::quiet_NaN();

// The lines the editor's hooks are asked to make and remove.
struct ForceLine {
    q::GameObject* owner;
    q::GameObject* linked;
    int32_t id;
    // The order serves only std::set, which treats two lines as one when neither sorts before the
    // other. Owner, linked object and id must therefore all take part: if the id were left out, an
    // object linked to the same crate through 195 and 196 would show a single line.
    bool operator<(const ForceLine& o) const {
        return std::tie(owner, linked, id) < std::tie(o.owner, o.linked, o.id);
    }
    bool operator==(const ForceLine&) const = default;
};

// Kept outside the fixture because the hooks' lambdas capture nothing and can't reach its members.
// SetUp empties it, so no lines carry over from one test to the next. As a set it holds a line
// created twice as one entry.
std::set<ForceLine> gForceLines;

// A selection that counts the panel rebuilds it asks for.
class ForceRebuildCountingGroup : public q::ObjectGroup {
public:
    // Counts instead of doing the base group's work, so a test reads how many times a pick asked
    // for a rebuild without any panel existing.
    void propertiesChanged() override { ++rebuilds; }
    int32_t rebuilds = 0;
};

// An avatar for the force object's target: a level's own (the neutral player's) unless the test
// hands it to a player.
class TargetAvatar : public q::GameObject {
public:
    int32_t typeId() const override { return q::ObjectType::Avatar; }
};

// Reads through the row's own function, but only after its owns check, where a row without that
// check accepts any object. A missing row or a foreign object gives -12345, a number no case here
// expects, so a wrong id fails a comparison instead of passing as a stored 0.
float forceRowValue(const q::GameObject& object, int32_t id) {
    const q::ValuePropertyRow* row = q::valuePropertyRow(id);
    return row && (!row->owns || row->owns(object)) ? row->read(object) : -12345.0f;
}

// Builds the panel's widget for this one object and copies the targets out of it, so the result
// outlives the widget. An empty list can mean no link, but also no widget or one that isn't an
// object picker; tests that expect emptiness therefore see the same id filled first.
std::vector<q::GameObject*> linksOf(const q::GameObject& object, int32_t id) {
    std::unique_ptr<q::ObjectProperty> widget =
        q::createPropertyWidget({const_cast<q::GameObject*>(&object)}, id);
    const auto* picker = dynamic_cast<const q::ObjectPropertyObjectPicker*>(widget.get());
    return picker ? picker->targets : std::vector<q::GameObject*>{};
}

class ForcePropertyRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample definitions have to be in place before any element is built from them. A
        // fatal failure here makes the test framework skip the test's body, so no test runs on a
        // half-made world.
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        makeWorld();
        gForceLines.clear();
        q::SignalSystem::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gForceLines.insert({s, t, id});
        };
        q::SignalSystem::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gForceLines.erase({s, t, id});
        };
    }
    void TearDown() override {
        // The hooks go before the world does, so nothing the world's destruction triggers is
        // written into the set of lines. The world in turn is destroyed while the definitions are
        // still loaded.
        q::SignalSystem::ConnectionLines::createHook = nullptr;
        q::SignalSystem::ConnectionLines::removeHook = nullptr;
        WorldServices::editorMode = nullptr;
        world.reset();
        unloadSampleDawnDefinitions();
    }

    void makeWorld() {
        // The old world is destroyed before the new one is constructed. With the assignment below
        // alone, both would exist for a moment, while the helpers reach the world through
        // World::instance() as well as through the pointer.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        // A fixed seed gives every world the same start of its random sequence, so a test's result
        // doesn't vary from run to run.
        world->m_random.seed(1);
        world->setupSinglePlayer(0);
    }

    // The world as the editor's edit mode (1) or test play (2) has it.
    void editing(int32_t mode) {
        // This flag belongs to the current World, while the mode function below is global. A test
        // that loads a level gets a new World and must call this again, even though the mode
        // function is still installed.
        world->m_editor = true;
        // Static, since the lambda below captures nothing and is called long after this function
        // has returned. It reads the value at each call, so a later call with another mode takes
        // effect at once.
        static int32_t sMode = 0;
        sMode = mode;
        WorldServices::editorMode = [] { return static_cast<EditorMode>(sMode); };
    }

    // Puts an object into the level at a spot and returns it with its own type, so that calls can
    // be chained from new. The body is made here only if adding the object didn't already make
    // one: a second createBody would be one too many, and without any body the portal test could
    // not mark it.
    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        if (!object->body()) {
            object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return object;
    }
    // Each helper has its own height, so tests choose only x. That x also serves as a name across
    // a save and a load, when pointers no longer help: a link to the crate placed at 30 is
    // recognised by its position.
    q::Obstacle* crate(float x) {
        return place(new q::Obstacle(World::instance(), 2, q::Position{x, 1.0f, 0.0f}), x, 1.0f);
    }
    q::ObjectEmitter* emitter(float x) {
        return place(new q::ObjectEmitter(world.get(), q::Position{x, 5.0f, 0.0f}), x, 5.0f);
    }
    // Portals find their partner in the order of placing. The tests rely on it: the second one
    // placed is linked with the first, both ways, and a third stays single.
    q::Portal* portal(float x) {
        return place(new q::Portal(World::instance(), q::Position{x, 3.0f, 0.0f}), x, 3.0f);
    }
    q::GravityChanger* changer(float x) {
        return place(new q::GravityChanger(world.get(), q::Position{x, 8.0f, 0.0f}), x, 8.0f);
    }
    q::ForceObject* force(float x) {
        return place(
            new q::ForceObject(world.get(), q::Position{x, 2.0f, 0.0f}, 0.0f, q::ForceObject::Linear), x,
            2.0f);
    }
    q::Magnet* magnet(float x) {
        return place(new q::Magnet(world.get(), q::Position{x, 4.0f, 0.0f}), x, 4.0f);
    }
    q::BlowVacuum* vacuum(float x) {
        return place(new q::BlowVacuum(world.get(), q::Position{x, 6.0f, 0.0f}), x, 6.0f);
    }

    // Compares addresses and never looks into the object, so it may be asked about one that the
    // world has already removed and perhaps deleted.
    bool inWorld(const q::GameObject* object) const {
        return std::find(world->m_allObjects.begin(), world->m_allObjects.end(), object) !=
               world->m_allObjects.end();
    }

    // A level is saved with its end point.
    std::vector<uint8_t> saved() {
        // Adds an end point at (40, 5) when the level has none, so the first call can change the
        // level it saves. Later calls find that end point and add nothing, which lets a test
        // compare the bytes of two saves.
        if (!world->checkpoints().endPoint()) {
            place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
        }
        ByteBuffer bytes;
        // An EXPECT, because the fatal ASSERT macros return without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
    }
    // Replaces the world, so every object pointer taken before the call is dead afterwards and
    // must be looked up again. In load(saved()) the argument is evaluated first, so the old level
    // is in the bytes before its world is destroyed. Callers wrap the call because a fatal failure
    // in here ends only this function.
    void load(const std::vector<uint8_t>& file) {
        makeWorld();
        ByteBuffer bytes(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(bytes, false), 0);
    }
    // Gives the first match in the level's own list, or null. The save and load tests place a
    // single object of each type they look up, so the same call finds its counterpart in the
    // loaded level.
    q::GameObject* firstOfType(int32_t type) const {
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == type) {
                return object;
            }
        }
        return nullptr;
    }

    // Declared before the world, which holds a pointer to it. Members are destroyed in reverse
    // order, so the renderer outlives the world even without the reset in TearDown.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// ---- Every row, stored and read back after a save and a load ----

TEST_F(ForcePropertyRowsTest, EveryValueRowKeepsWhatItStoredThroughASaveAndALoad) {
    struct Case {
        int32_t type;
        int32_t id;
        // The value written; a flag is written as the opposite of what the new object has.
        float value;
        // With this set, the value column is ignored and 1 minus the present value is written: a
        // switch that starts at 1 gets 0. What is stored thus differs from a new object's state,
        // and a flag that the file dropped would be noticed after the load.
        bool flag;
    } cases[] = {
        {q::ObjectType::ObjectEmitter, 190, 0, true},
        {q::ObjectType::ObjectEmitter, 191, 7.5f, false},
        {q::ObjectType::ObjectEmitter, 192, 1.25f, false},
        {q::ObjectType::ObjectEmitter, 193, -2.5f, false},
        {q::ObjectType::ObjectEmitter, 194, 0.75f, false},
        {q::ObjectType::ObjectEmitter, 197, 45, false},
        {q::ObjectType::ObjectEmitter, 198, 6, false},
        {q::ObjectType::ObjectEmitter, 200, 3.5f, false},
        {q::ObjectType::ObjectEmitter, 201, 4, false},
        {q::ObjectType::ObjectEmitter, 203, 0.4f, false},
        {q::ObjectType::ObjectEmitter, 204, 0.3f, false},
        {q::ObjectType::ObjectEmitter, 208, 0, true},
        {q::ObjectType::Obstacle, 150, 3, false},
        {q::ObjectType::Magnet, 173, 0, true},
        {q::ObjectType::Magnet, 174, -12.5f, false},
        {q::ObjectType::Magnet, 175, 4.25f, false},
        {q::ObjectType::Magnet, 202, 0, true},
        {q::ObjectType::BlowVacuum, 181, 0, true},
        {q::ObjectType::BlowVacuum, 182, 3.5f, false},
        {q::ObjectType::BlowVacuum, 183, 6.5f, false},
        {q::ObjectType::BlowVacuum, 264, 0, true},
        {q::ObjectType::ForceObject, 393, 0, true},
        {q::ObjectType::ForceObject, 394, 8.5f, false},
        {q::ObjectType::ForceObject, 397, 0, true},
        {q::ObjectType::ForceObject, 398, 0, true},
        {q::ObjectType::LinkerObject, 400, 0, true},
        {q::ObjectType::LinkerObject, 408, 0, true},
        {q::ObjectType::Portal, 110, 0, true},
        {q::ObjectType::Portal, 138, 2, false},
        {q::ObjectType::TimeScape, 387, 0, true},
    };
    crate(0.0f);
    emitter(4.0f);
    magnet(8.0f);
    vacuum(12.0f);
    force(16.0f);
    place(new q::LinkerObject(world.get(), q::Position{20.0f, 2.0f, 0.0f}), 20.0f, 2.0f);
    portal(24.0f);
    place(new q::TimeScape(world.get(), q::Position{28.0f, 2.0f, 0.0f}), 28.0f, 2.0f);

    // Runs parallel to the cases. The written values must be kept, since those of the flags are
    // worked out from the objects' state at the time and can't be derived again from the loaded
    // ones.
    std::vector<float> stored;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        q::GameObject* object = firstOfType(c.type);
        ASSERT_NE(object, nullptr);
        const q::ValuePropertyRow* row = q::valuePropertyRow(c.id);
        ASSERT_NE(row, nullptr);
        const float value = c.flag ? 1.0f - forceRowValue(*object, c.id) : c.value;
        // Goes straight to the row, without the applier's handling in between, so the check that
        // follows is about what the row itself stores.
        row->write(*object, value);
        EXPECT_FLOAT_EQ(forceRowValue(*object, c.id), value);
        EXPECT_NE(q::createPropertyWidget({object}, c.id), nullptr);
        stored.push_back(value);
    }
    // The load comes after all the writes. Rows of one object that overwrote each other's member
    // would pass the check right after their own write but fail in the loop below.
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Looked up again, as the objects written to above died with their world.
        q::GameObject* object = firstOfType(cases[i].type);
        ASSERT_NE(object, nullptr) << cases[i].id;
        EXPECT_FLOAT_EQ(forceRowValue(*object, cases[i].id), stored[i]) << cases[i].id;
    }
}

// A row reads and writes only the classes it names: any other object reads 0 and is left as it is.
TEST_F(ForcePropertyRowsTest, ARowLeavesObjectsOfOtherClassesAlone) {
    q::Obstacle* box = crate(0.0f);
    q::Magnet* pull = magnet(4.0f);
    // This first save also adds the end point that saving needs. Taken before the pushes, it
    // leaves the values pushed below as the only thing that could make the second save differ.
    const std::vector<uint8_t> before = saved();
    for (int32_t id : {190, 191, 197, 201, 173, 181, 182, 206, 393, 394, 400, 110, 138, 387}) {
        // None of these ids is meant for an obstacle. The 150 below is the reverse: the obstacle's
        // own id pushed into a magnet.
        q::applyPropertyValue({box}, id, 3.0f);
    }
    q::applyPropertyValue({pull}, 150, 3.0f);
    // The comparison is made inside EXPECT_TRUE so that a failure doesn't print two whole level
    // files.
    EXPECT_TRUE(saved() == before);
}

TEST_F(ForcePropertyRowsTest, EveryLinkRowHoldsOneObjectWithOneLineAlsoAfterASaveAndALoad) {
    struct Case {
        int32_t type;
        int32_t id;
    } cases[] = {{q::ObjectType::ObjectEmitter, 195},  {q::ObjectType::ObjectEmitter, 196},
                 {q::ObjectType::Magnet, 189},         {q::ObjectType::BlowVacuum, 184},
                 {q::ObjectType::ParticleEffect, 188}, {q::ObjectType::ForceObject, 396},
                 {q::ObjectType::LinkerObject, 401},   {q::ObjectType::LinkerObject, 402}};
    q::Obstacle* first = crate(0.0f);
    q::Obstacle* second = crate(30.0f);
    emitter(4.0f);
    magnet(8.0f);
    vacuum(12.0f);
    force(16.0f);
    place(new q::LinkerObject(world.get(), q::Position{20.0f, 2.0f, 0.0f}), 20.0f, 2.0f);
    XmlNode* effectDefinition = q::placedEffectDefinition(0);
    ASSERT_NE(effectDefinition, nullptr);
    place(new q::ParticleEffect(world.get(), effectDefinition, q::Position{24.0f, 2.0f, 0.0f}, 0.0f, 1.0f, 0),
          24.0f, 2.0f);
    // Switched on only once all objects are placed, so the picks below run as they would in the
    // editor's edit mode.
    editing(1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        q::GameObject* owner = firstOfType(c.type);
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(q::linkPropertyRow(c.id), nullptr);
        // A new group for each case, so the number of rebuilds starts from 0 and the group holds
        // this owner alone.
        ForceRebuildCountingGroup group;
        group.addObject(owner);
        ASSERT_TRUE(q::pickPropertyTarget(group, c.id, first));
        // Picking another object replaces the first, line and all.
        ASSERT_TRUE(q::pickPropertyTarget(group, c.id, second));
        // One rebuild for each pick: replacing the first object does not ask for an extra one for
        // its removal.
        EXPECT_EQ(group.rebuilds, 2);
        EXPECT_EQ(linksOf(*owner, c.id), Members{second});
        // The owner's link and the editor's line are kept separately, so both are checked: a
        // replaced target whose line stayed would leave a line on screen to an object no longer
        // linked.
        EXPECT_EQ(gForceLines.count({owner, first, c.id}), 0u);
        EXPECT_EQ(gForceLines.count({owner, second, c.id}), 1u);
        group.removeObject(owner);
    }
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    // The load made a new World, whose editor flag this has to set again.
    editing(1);
    for (const Case& c : cases) {
        q::GameObject* owner = firstOfType(c.type);
        ASSERT_NE(owner, nullptr) << c.id;
        const Members links = linksOf(*owner, c.id);
        ASSERT_EQ(links.size(), 1u) << c.id;
        EXPECT_EQ(links.front()->typeId(), q::ObjectType::Obstacle) << c.id;
        // The crates from before the load are gone, so the linked one is told by its place: 30 is
        // the second crate, which the last pick chose, while the first stood at 0.
        EXPECT_FLOAT_EQ(links.front()->position().x, 30.0f) << c.id;
    }
    // The clear takes the held object whatever object it names, its line with it.
    gForceLines.clear();
    for (const Case& c : cases) {
        q::GameObject* owner = firstOfType(c.type);
        q::GameObject* held = linksOf(*owner, c.id).front();
        // The set was emptied above, so the line is put in by hand to give the remove hook
        // something to erase. Without it the count of 0 after the clear would prove nothing.
        gForceLines.insert({owner, held, c.id});
        ForceRebuildCountingGroup group;
        group.addObject(owner);
        // The object named here is the owner itself, which it doesn't hold as a target. The clear
        // must still succeed and empty the link.
        EXPECT_TRUE(q::clearPropertyPickFromGroup(group, c.id, owner)) << c.id;
        EXPECT_TRUE(linksOf(*owner, c.id).empty()) << c.id;
        EXPECT_EQ(gForceLines.count({owner, held, c.id}), 0u) << c.id;
        group.removeObject(owner);
    }
}

// ---- The object emitter ----

TEST_F(ForcePropertyRowsTest, AGroupedTemplateIsTheGroupWithoutItsEmittersWithOneLine) {
    q::ObjectEmitter* spawner = emitter(0.0f);
    q::Obstacle* a = crate(4.0f);
    q::Obstacle* b = crate(8.0f);
    q::ObjectEmitter* other = emitter(12.0f);
    q::Obstacle* alone = crate(16.0f);
    editing(1);
    q::ObjectGroup* grouped = world->m_groups->createGroup();
    for (q::GameObject* member : Members{a, other, b}) {
        // The emitter goes in between the two crates, so the expected {a, b} shows both that it is
        // left out and that the others keep the order of the group.
        grouped->addObject(member);
    }
    ForceRebuildCountingGroup selection;
    selection.addObject(spawner);
    struct Case {
        q::GameObject* picked;
        // The first pick names b, yet all of its group but the emitter becomes the template. The
        // second names a crate outside any group and must replace both earlier members with that
        // single one.
        Members expected;
    } cases[] = {{b, {a, b}}, {alone, {alone}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(q::pickPropertyTarget(selection, 196, c.picked));
        EXPECT_EQ(spawner->templateMembers(), c.expected);
        EXPECT_EQ(spawner->templateObject(), c.picked);
        // Counts the lines of this owner and id whatever they lead to. A line for each template
        // member would give 2 in the first case, and a line left from the earlier pick would give
        // 2 in the second.
        EXPECT_EQ(std::count_if(gForceLines.begin(), gForceLines.end(),
                                [&](const ForceLine& l) { return l.owner == spawner && l.id == 196; }),
                  1);
        EXPECT_EQ(gForceLines.count({spawner, c.picked, 196}), 1u);
    }
    // Names a, which is no longer part of the template: the last pick left only the crate standing
    // alone. The clear empties the template all the same.
    ASSERT_TRUE(q::clearPropertyPickFromGroup(selection, 196, a));
    EXPECT_EQ(spawner->templateObject(), nullptr);
    EXPECT_TRUE(spawner->templateMembers().empty());
    EXPECT_EQ(gForceLines.count({spawner, alone, 196}), 0u);
}

TEST_F(ForcePropertyRowsTest, TheRingOfKeptSetsShrinksFromItsNextSlotAndGrowsAtItsEnd) {
    q::ObjectEmitter* spawner = emitter(0.0f);
    spawner->setTemplate(crate(10.0f), false);
    q::applyPropertyValue({spawner}, 201, 5.0f);
    ASSERT_EQ(spawner->instanceCount(), 5);
    // Eight emissions: the slots 0 to 4 filled, then 0 to 2 again; the next slot is 3.
    for (int i = 0; i < 8; ++i) {
        spawner->emit(*world);
    }
    // Eight emissions in a ring of five leave the next slot at 8 mod 5 = 3. Slot 3 then holds the
    // oldest set and slot 2 the newest, so age and slot number disagree, which is what makes the
    // shrink below worth testing.
    ASSERT_EQ(spawner->nextInstance, 3);
    std::vector<Members> before;
    for (int32_t slot = 0; slot < 5; ++slot) {
        // A copy of the slot's members. The shrink moves and removes sets, so the emitter itself
        // can't tell afterwards what was where.
        before.push_back(spawner->instance(slot));
        ASSERT_EQ(before.back().size(), 1u) << slot;
    }
    // Going from 5 to 2 drops three sets, beginning at the next slot: 3, 4 and 0, the oldest ones.
    // The sets of slots 1 and 2 are left, in that order, and move to 0 and 1.
    q::applyPropertyValue({spawner}, 201, 2.0f);
    EXPECT_EQ(spawner->instanceCount(), 2);
    EXPECT_EQ(spawner->instance(0), before[1]);
    EXPECT_EQ(spawner->instance(1), before[2]);
    // The older of the two remaining sets is now in slot 0, so pointing there keeps the rule that
    // the next emission replaces the oldest set.
    EXPECT_EQ(spawner->nextInstance, 0);
    for (int32_t gone : {3, 4, 0}) {
        // Dropping a set takes its objects out of the world as well. The pointers are only
        // compared here, not followed.
        EXPECT_FALSE(inWorld(before[static_cast<size_t>(gone)].front())) << gone;
    }
    // Growing leaves the kept sets and the next slot where they are and adds empty sets at slots 2
    // and 3.
    q::applyPropertyValue({spawner}, 201, 4.0f);
    EXPECT_EQ(spawner->instanceCount(), 4);
    EXPECT_EQ(spawner->instance(0), before[1]);
    EXPECT_EQ(spawner->instance(1), before[2]);
    EXPECT_TRUE(spawner->instance(2).empty());
    EXPECT_TRUE(spawner->instance(3).empty());
    EXPECT_EQ(spawner->nextInstance, 0);
    EXPECT_TRUE(inWorld(before[1].front()));
}

// The area's corner handle: a drag of (dx, dy) points adds twice as much in metres (64 points a
// metre) to the width and the height, kept within 0 and the "max" of 199 (20) and 200 (60).
TEST_F(ForcePropertyRowsTest, TheAreasHandleResizesItWithinItsDefinitionsBounds) {
    q::ObjectEmitter* spawner = emitter(0.0f);
    struct Case {
        float dx, dy;
        float width, height;
    } cases[] = {{64.0f, 0.0f, 2.0f, 1.0f},
                 {0.0f, 32.0f, 2.0f, 2.0f},
                 {6400.0f, 6400.0f, 20.0f, 60.0f},
                 {-64.0f, 0.0f, 18.0f, 60.0f},
                 {-64000.0f, -64000.0f, 0.0f, 0.0f}};
    // The cases build on one another, so only the first starts from this 0 by 1 area. 64 points
    // make 2 m of width, then 32 points 1 m of height, giving 2 by 2. 6400 points would add 200 m
    // and stop at 20 and 60, and from there -64 points take 2 m off, leaving 18.
    spawner->areaWidth = 0.0f;
    spawner->areaHeight = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.dx << ", " << c.dy);
        spawner->resizeBy(c.dx, c.dy);
        EXPECT_FLOAT_EQ(spawner->areaWidth, c.width);
        EXPECT_FLOAT_EQ(spawner->areaHeight, c.height);
    }
}

TEST_F(ForcePropertyRowsTest, HostileNumbersNeverEmptyTheRingNorMakeTheVariationNegative) {
    q::ObjectEmitter* spawner = emitter(0.0f);
    for (float pushed : {0.0f, -3.0f, kPushedNaN, -std::numeric_limits<float>::infinity()}) {
        // Brings the ring back to three sets before each push, so the 1 checked below is the
        // result of that push and not left over from the one before.
        q::applyPropertyValue({spawner}, 201, 3.0f);
        q::applyPropertyValue({spawner}, 201, pushed);
        EXPECT_EQ(spawner->instanceCount(), 1) << pushed;
        // The same number again, this time past the applier and straight into the row. Both ways
        // in must keep at least one set, because an emission takes its slot modulo the ring's
        // length and a length of 0 would divide by zero.
        q::valuePropertyRow(201)->write(*spawner, pushed);
        EXPECT_GE(spawner->instanceCount(), 1) << pushed;
        spawner->emit(*world); // the ring is taken modulo its length
    }
    for (float pushed : {-50.0f, kPushedNaN, -1.0e30f}) {
        q::applyPropertyValue({spawner}, 198, pushed);
        EXPECT_EQ(spawner->intervalRandom, 0) << pushed;
    }
    // An ordinary fraction is cut off, not rounded: 3.7 gives 3, where rounding would give 4.
    q::applyPropertyValue({spawner}, 198, 3.7f);
    EXPECT_EQ(spawner->intervalRandom, 3);
    // A record that holds -50 (written by another program, or damaged) loads as 0.
    spawner->intervalRandom = -50;
    // The field was set directly, past the row that would have made it 0, so the file really holds
    // the negative number and the loading code alone has to deal with it.
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    auto* loaded = dynamic_cast<q::ObjectEmitter*>(firstOfType(q::ObjectType::ObjectEmitter));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->intervalRandom, 0);
}

TEST_F(ForcePropertyRowsTest, TheEmissionSwitchIsTheOneTheEnablerEventSwitches) {
    q::ObjectEmitter* spawner = emitter(0.0f);
    // The switch is turned off from the logic's side and read through the row, then turned on
    // through the row and read from the logic's side. Both directions are needed to show that
    // there is one state behind them and not two copies.
    spawner->setLogicSwitch(false, false);
    EXPECT_FLOAT_EQ(forceRowValue(*spawner, 190), 0.0f);
    q::applyPropertyValue({spawner}, 190, 1.0f);
    EXPECT_TRUE(spawner->emitterOn);
    EXPECT_EQ(spawner->logicSwitch(), std::optional<bool>(true));
    q::applyPropertyValue({spawner}, 190, kPushedNaN); // NaN counts as on
    EXPECT_TRUE(spawner->emitterOn);
}

// ---- Magnets and blow vacuums ----

TEST_F(ForcePropertyRowsTest, TheVacuumsEffectEmitsAsItsSwitchesSay) {
    struct Case {
        const char* name;
        bool blowing;
        bool showEffect;
        int32_t id;
        float value;
        // What the effect must do after the push. The expected result is not simply fan and effect
        // both on: in the first case the effect shows although the fan is off.
        bool emitting;
    } cases[] = {
        {"off, the effect switched on: it shows", false, false, 264, 1, true},
        {"off with the effect shown, switched on: it keeps showing", false, true, 181, 1, true},
        {"on with the effect shown, switched off: it stops", true, true, 181, 0, false},
        {"on without the effect, switched on again: it stays stopped", true, false, 181, 1, false},
        {"on with the effect shown, the effect switched off: it stops", true, true, 264, 0, false},
    };
    for (const Case& c : cases) {
        // A new fan for each case, removed at the end of the loop, so neither its switches nor its
        // effect carry anything over.
        q::BlowVacuum* fan = vacuum(0.0f);
        ASSERT_NE(fan->effect(), nullptr);
        // The two switches set the stage. With the line that forces the effect, the third and
        // fifth cases begin with it emitting and the other three with it stopped, so the second
        // and fourth differ only in what the push of 181 does to a stopped effect.
        fan->setEffectVisible(c.showEffect);
        fan->setEnabled(c.blowing);
        // The first case starts from a stopped effect whatever the switches left it at.
        fan->effect()->setEmitting(c.blowing && c.showEffect);
        q::applyPropertyValue({fan}, c.id, c.value);
        EXPECT_EQ(fan->effect()->emitting, c.emitting) << c.name;
        world->removeObject(fan, true);
    }
}

TEST_F(ForcePropertyRowsTest, TheMagnetsSwitchesDriveItsEffect) {
    q::Magnet* pull = magnet(0.0f);
    // Writing 0 through the row itself already takes the effect away, which gives the test a known
    // start: a magnet without one.
    q::valuePropertyRow(202)->write(*pull, 0.0f);
    ASSERT_EQ(pull->effect(), nullptr);
    q::applyPropertyValue({pull}, 173, 0.0f);
    // Switched on twice: one effect, emitting only while the magnet is on.
    q::applyPropertyValue({pull}, 202, 1.0f);
    q::ParticleEffect* shown = pull->effect();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(inWorld(shown));
    // Unlike the blow vacuum's, this effect stays still while its magnet is off, although it
    // exists and is in the world.
    EXPECT_FALSE(shown->emitting);
    q::applyPropertyValue({pull}, 202, 1.0f);
    EXPECT_EQ(pull->effect(), shown);
    // Counted over the whole world, since an effect made by the second switch-on and then lost by
    // the magnet would not show through pull->effect().
    size_t effects = 0;
    for (const q::GameObject* object : world->m_allObjects) {
        effects += object->typeId() == q::ObjectType::ParticleEffect ? 1u : 0u;
    }
    EXPECT_EQ(effects, 1u);
    q::applyPropertyValue({pull}, 173, 1.0f);
    EXPECT_TRUE(shown->emitting);
    // Already on: nothing changes, not even the effect.
    shown->setEmitting(false);
    // The effect was stopped by hand just before. Had the push of an unchanged value run the
    // switching code again, the effect would be emitting once more.
    q::applyPropertyValue({pull}, 173, 1.0f);
    EXPECT_FALSE(shown->emitting);
    q::applyPropertyValue({pull}, 202, 0.0f);
    EXPECT_EQ(pull->effect(), nullptr);
    // The pointer is only looked for in the list of objects; the effect itself may no longer
    // exist.
    EXPECT_FALSE(inWorld(shown));
}

// The magnet's loop sound in a running level, through the recording mixer of the test sound project
// with a looping event of the magnet's own added: it starts when the magnet wakes; switching the
// magnet off lets it fade out rather than cutting it, switching it on starts it again, and a second
// switch on changes nothing. In the editor's edit mode no magnet makes a sound.
TEST_F(ForcePropertyRowsTest, TheMagnetsSwitchStopsAndStartsItsLoopSoundInARunningLevel) {
    // Declared first so that the folder is there for the whole test, after the block below has
    // changed the project file and the sound system has read it.
    SoundFixtureFolder sounds;
    {
        const std::string path = sounds.tree.path("audio/QuillowSoundEvents.json");
        std::ifstream in(path, std::ios::binary);
        std::string project{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The new group is inserted right behind this text, so the search depends on the file's
        // exact spacing. The inserted JSON ends in a comma, which is valid only because other
        // groups follow it.
        const std::string groups = "\"groups\": [";
        const size_t at = project.find(groups);
        ASSERT_NE(at, std::string::npos);
        project.insert(
            at + groups.size(),
            R"({"path": "Magnets", "events": [{"name": "pull", "sample": "tone.wav", "projectId": 60,)"
            R"( "loop": true, "fadeOut": 0.5, "parameters": [{"name": "near"}, {"name": "strength"},)"
            R"( {"name": "avatars"}]}]},)");
        // The temporary stream closes at the end of this statement, so the changed project is
        // completely written before initSound is called.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << project;
    }
    platform::NullAudioBackend* backend = nullptr;
    GameData::setAudioBackendFactory([&backend](const platform::LowLevelSettings&) {
        auto mixer = std::make_unique<platform::NullAudioBackend>();
        // The mixer is handed over to the sound system, and this raw pointer only looks at it: the
        // test must not delete it.
        backend = mixer.get();
        return mixer;
    });
    engine::FileUtils::instance()->setSearchPaths({sounds.tree.root, std::string(QUILLOW_SAMPLE_DATA) + "/"});
    GameData::instance()->initSound();
    // The factory holds a reference to a local variable of this test, so it must be gone before
    // the test ends. It has done its work during initSound.
    GameData::setAudioBackendFactory(nullptr);
    ASSERT_NE(backend, nullptr);
    platform::EventSystem* system = GameData::instance()->eventSystem;
    ASSERT_NE(system, nullptr);
    // Counts all starts of the loop since the mixer was made. The number can't go down when a
    // voice ends, so the cases compare it with the count taken when the magnet woke.
    auto loopStarts = [&backend] {
        return std::count_if(backend->starts.begin(), backend->starts.end(),
                             [](const platform::VoiceStart& start) { return start.event == "pull"; });
    };

    q::Magnet* pull = magnet(0.0f);
    q::applyPropertyValue({pull}, 173, 1.0f);
    // The magnet is already switched on, and activating it is what makes its loop sound. This
    // gives the single voice that the cases start from.
    world->activateLayerObject(pull);
    const long woken = loopStarts();
    ASSERT_GE(woken, 1);
    ASSERT_EQ(backend->voices.size(), 1u);
    struct Case {
        float on;
        // Starts since the magnet woke.
        long starts;
        // Voices still sounding at once, and after a second of the mixer.
        size_t voicesAtOnce, voicesLater;
    } cases[] = {{0.0f, 0, 1u, 0u},       {1.0f, 1, 1u, 1u}, {1.0f, 1, 1u, 1u},
                 {kPushedNaN, 1, 1u, 1u}, {0.0f, 1, 1u, 0u}, {1.0f, 2, 1u, 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switched to " << c.on);
        q::applyPropertyValue({pull}, 173, c.on);
        // Only a change from off to on adds a start. The sequence off, on, on, NaN, off, on gives
        // 0, 1, 1, 1, 1, 2, with NaN counting as on and so as no change.
        EXPECT_EQ(loopStarts() - woken, c.starts);
        EXPECT_EQ(backend->voices.size(), c.voicesAtOnce);
        system->update(0.0);
        // One second is longer than the event's fade-out of half a second. A magnet switched off
        // still has its voice just after the push, and none after this step.
        system->update(1.0);
        EXPECT_EQ(backend->voices.size(), c.voicesLater);
    }

    editing(1);
    q::Magnet* idle = magnet(6.0f);
    idle->setVisible(true);
    for (float on : {0.0f, 1.0f}) {
        q::applyPropertyValue({idle}, 173, on);
    }
    // Still the 2 that the last case reached: neither showing the second magnet nor switching it
    // off and on has started a voice.
    EXPECT_EQ(loopStarts() - woken, 2);
}

// ---- Gravity changers ----

TEST_F(ForcePropertyRowsTest, TheInitiallyActiveChangerFollowsTheSwitchWhileEditing) {
    struct Case {
        const char* name;
        bool selectA;
        float value;
        // 0 none, 1 A, 2 B.
        int active;
    } cases[] = {
        {"A and B, on: B", true, 1.0f, 2},
        {"A and B, off: none", true, 0.0f, 0},
        {"B alone, off: none, though A was active", false, 0.0f, 0},
        {"B alone, on: B", false, 1.0f, 2},
    };
    q::GravityChanger* a = changer(0.0f);
    q::GravityChanger* b = changer(4.0f);
    editing(1);
    for (const Case& c : cases) {
        // Every case starts with A active, so the third one can show that switching off B, which
        // wasn't active, leaves no changer active at all.
        world->m_currentGravityChanger = a;
        const Members selected = c.selectA ? Members{a, b} : Members{b};
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(selected, 206);
        ASSERT_NE(widget, nullptr);
        // With A active the row reads 1 for A and 0 for B, so the two selected together disagree.
        // B alone has nothing to disagree with.
        EXPECT_EQ(widget->valuesAgree, !c.selectA) << c.name;
        // The value goes to every selected changer, but the world has a single active one. When A
        // and B are both switched on, B is left holding it and A reads 0.
        q::applyPropertyValue(selected, 206, c.value);
        const q::GameObject* expected = c.active == 1 ? a : c.active == 2 ? b : nullptr;
        EXPECT_EQ(world->m_currentGravityChanger, expected) << c.name;
        EXPECT_FLOAT_EQ(forceRowValue(*b, 206), c.active == 2 ? 1.0f : 0.0f) << c.name;
        EXPECT_FLOAT_EQ(forceRowValue(*a, 206), 0.0f) << c.name;
    }
    // The level keeps which one is active at the start.
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    editing(1);
    std::vector<const q::GameObject*> changers;
    for (const q::GameObject* object : world->m_levelObjects) {
        if (object->typeId() == q::ObjectType::GravityChanger) {
            changers.push_back(object);
        }
    }
    ASSERT_EQ(changers.size(), 2u);
    EXPECT_FLOAT_EQ(forceRowValue(*changers[0], 206), 0.0f);
    EXPECT_FLOAT_EQ(forceRowValue(*changers[1], 206), 1.0f);
}

// ---- Force objects ----

TEST_F(ForcePropertyRowsTest, AForceObjectRidesOnlyTheAvatarOfAPlayer) {
    // Searches the registry for this exact pair. The force object's target and its link to a
    // leader are separate things, and this test is about when the second follows from the first.
    auto linked = [this](const q::GameObject* follower, const q::GameObject* leader) {
        for (const LinkRegistry::Link& l : world->m_links->links()) {
            if (l.follower == follower && l.leader == leader) {
                return true;
            }
        }
        return false;
    };
    q::ForceObject* pusher = force(0.0f);
    q::ForceObject* second = force(2.0f);
    auto* playerAvatar = place(new TargetAvatar(), 4.0f, 2.0f);
    auto* levelAvatar = place(new TargetAvatar(), 8.0f, 2.0f);
    ASSERT_FALSE(world->m_players.empty());
    // Being in a player's list is the only difference between the two avatars, which are otherwise
    // of the same class. The pointer is taken out again at the end of the test, so the player
    // isn't left holding it.
    world->m_players[0].avatars.push_back(playerAvatar);
    ASSERT_EQ(world->playerSlotOf(playerAvatar), 0);
    ASSERT_EQ(world->playerSlotOf(levelAvatar), -1);
    editing(1);

    ForceRebuildCountingGroup selection;
    selection.addObject(pusher);
    ASSERT_TRUE(q::pickPropertyTarget(selection, 396, playerAvatar));
    EXPECT_TRUE(linked(pusher, playerAvatar));
    EXPECT_EQ(gForceLines.count({pusher, playerAvatar, 396}), 1u);
    // The level's own avatar becomes the target but gets no link, and the link and the line to the
    // earlier avatar must go even though no new link takes their place.
    ASSERT_TRUE(q::pickPropertyTarget(selection, 396, levelAvatar));
    EXPECT_FALSE(linked(pusher, playerAvatar));
    EXPECT_FALSE(linked(pusher, levelAvatar));
    EXPECT_EQ(pusher->targetObject(), levelAvatar);
    EXPECT_EQ(gForceLines.count({pusher, playerAvatar, 396}), 0u);

    // Both selected, cleared naming neither target: both lines go.
    selection.addObject(second);
    ASSERT_TRUE(q::pickPropertyTarget(selection, 396, playerAvatar));
    EXPECT_TRUE(linked(second, playerAvatar));
    // At this point both force objects aim at the player's avatar, and the clear names the other
    // one. It must empty both targets and leave neither links nor lines.
    ASSERT_TRUE(q::clearPropertyPickFromGroup(selection, 396, levelAvatar));
    EXPECT_EQ(pusher->targetObject(), nullptr);
    EXPECT_EQ(second->targetObject(), nullptr);
    EXPECT_FALSE(linked(pusher, playerAvatar));
    EXPECT_FALSE(linked(second, playerAvatar));
    EXPECT_TRUE(gForceLines.empty());

    // A link id has no applier: a value pushed into it does nothing.
    q::pickPropertyTarget(selection, 396, levelAvatar);
    // Pushing a value has to cope with the empty entry: the call below must neither crash nor
    // change the target.
    EXPECT_EQ(q::sPropertyValueAppliers[396], nullptr);
    q::applyPropertyValue({pusher}, 396, 3.0f);
    EXPECT_EQ(pusher->targetObject(), levelAvatar);
    std::erase(world->m_players[0].avatars, playerAvatar);
}

// With players 0 and 2 playing, player 2 is the second in the player list: a force object aimed at
// its avatar aims at that player's next avatar after a reset, not at nobody (nor at player 0's).
TEST_F(ForcePropertyRowsTest, AForceObjectFindsTheAvatarOfItsPlayerWhenASlotIsLeftEmpty) {
    // An id of -1 leaves a slot empty, so slots 0 and 2 play. The list of active players then has
    // two entries, and position 1 in it belongs to the player with index 2.
    const int32_t avatarIds[4] = {0, -1, 0, -1};
    const int32_t devices[4] = {0, 1, 2, 3};
    const int32_t seconds[4] = {0, 0, 0, 0};
    world->setupPlayers(avatarIds, devices, seconds);
    ASSERT_EQ(world->m_activePlayers.size(), 2u);
    ASSERT_EQ(world->m_activePlayers[1]->index, 2);
    auto* first = place(new TargetAvatar(), 4.0f, 2.0f);
    auto* third = place(new TargetAvatar(), 8.0f, 2.0f);
    auto* thirdAgain = place(new TargetAvatar(), 9.0f, 2.0f);
    world->m_activePlayers[0]->avatars.push_back(first);
    world->m_activePlayers[1]->avatars.push_back(third);
    // The two lookups answer different questions: 1 is the position in the list of active players,
    // 2 the player's own index. Using the index as a position would reach past the end of a list
    // of two. An avatar no player has gives -1.
    EXPECT_EQ(world->playerSlotOf(third), 1);
    EXPECT_EQ(world->playerIndexOf(third), 2);
    EXPECT_EQ(world->playerIndexOf(first), 0);
    EXPECT_EQ(world->playerIndexOf(thirdAgain), -1);

    q::ForceObject* pusher = force(0.0f);
    pusher->setTargetObject(third);
    // The reset gives player 2 a new avatar.
    world->m_activePlayers[1]->avatars = {thirdAgain};
    pusher->reaimAtPlayer();
    EXPECT_EQ(pusher->targetObject(), thirdAgain);
    // A crate riding on player 2's avatar rides on that player's next avatar.
    ASSERT_NE(world->m_links, nullptr);
    q::Obstacle* rider = crate(12.0f);
    world->m_links->link(rider, thirdAgain);
    // The order matters: the links are detached while thirdAgain is still the player's avatar, the
    // avatar is then exchanged, and restoring must find the new one. Here the avatar called third
    // plays the part of the next one.
    world->detachAvatarLinks();
    world->m_activePlayers[1]->avatars = {third};
    world->restoreAvatarLinks();
    std::set<const q::GameObject*> leaders;
    for (const LinkRegistry::Link& l : world->m_links->links()) {
        if (l.follower == rider) {
            leaders.insert(l.leader);
        }
    }
    // The leaders are gathered in a set so that both can be asked for: the link must lead to the
    // avatar of player 2 and must not have slipped to player 0's.
    EXPECT_EQ(leaders.count(third), 1u);
    EXPECT_EQ(leaders.count(first), 0u);
    // The lists are emptied before the world is torn down, so the players aren't left holding the
    // test's avatars.
    world->m_activePlayers[0]->avatars.clear();
    world->m_activePlayers[1]->avatars.clear();
}

// ---- Portals ----

TEST_F(ForcePropertyRowsTest, PortalsOfAPairSwitchTogether) {
    q::Portal* a = portal(0.0f);
    q::Portal* b = portal(6.0f);
    ASSERT_EQ(a->linkedPortal, b);
    ASSERT_EQ(b->linkedPortal, a);
    a->setEnabled(true);
    // Only one portal of the pair is in the selection, and its partner follows.
    q::applyPropertyValue({a}, 110, 0.0f);
    EXPECT_FALSE(a->enabled);
    EXPECT_FALSE(b->enabled);
    // With both selected, each is set and each passes the value on to the other. They must both
    // end up on, which a switch that toggled its partner would not give.
    q::applyPropertyValue({a, b}, 110, 1.0f);
    EXPECT_TRUE(a->enabled);
    EXPECT_TRUE(b->enabled);
    q::Portal* single = portal(12.0f);
    ASSERT_EQ(single->linkedPortal, nullptr);
    q::applyPropertyValue({single}, 110, 0.0f);
    EXPECT_FALSE(single->enabled);
    // The single portal was switched off last, and the pair is untouched by it.
    EXPECT_TRUE(a->enabled);
}

TEST_F(ForcePropertyRowsTest, APortalsKindGoesToItsPartnerAndRebuildsWhatChanged) {
    q::Portal* a = portal(0.0f);
    q::Portal* b = portal(6.0f);
    ASSERT_EQ(a->linkedPortal, b);
    ASSERT_NE(a->body(), nullptr);
    ASSERT_NE(b->body(), nullptr);
    // A mark on each body that a body made anew does not have.
    auto mark = [](q::Portal* p) { p->body()->SetGravityScale(0.125f); };
    auto rebuilt = [](const q::Portal* p) { return p->body() && p->body()->GetGravityScale() != 0.125f; };
    struct Case {
        const char* name;
        // Written through the row as the stored whole number.
        float value;
        int32_t kind;
        bool aRebuilt;
        bool bRebuilt;
    } cases[] = {
        {"the cube: both", 1.0f, 1, true, true},
        {"the cube again: the selected one only", 1.0f, 1, true, false},
        {"the large portal: both", 2.0f, 2, true, true},
        {"a kind the portals do not know: the cube, both", 7.0f, 1, true, true},
        {"a negative kind: the cube, the selected one only", -4.0f, 1, true, false},
    };
    // Each case starts from the kind the one before left. The selected portal is rebuilt on every
    // write, its partner only when its kind changes: 7 becomes 1 while both are at 2, so both are
    // rebuilt, but -4 becomes 1 when both already are.
    for (const Case& c : cases) {
        mark(a);
        mark(b);
        q::valuePropertyRow(138)->write(*a, c.value);
        EXPECT_EQ(a->kind, c.kind) << c.name;
        EXPECT_EQ(b->kind, c.kind) << c.name;
        EXPECT_EQ(rebuilt(a), c.aRebuilt) << c.name;
        EXPECT_EQ(rebuilt(b), c.bRebuilt) << c.name;
        EXPECT_FLOAT_EQ(a->passLimit(), c.kind == 2 ? 4.0f : 1.05f) << c.name;
    }
    // Through the applier the stored number is truncated toward zero.
    q::applyPropertyValue({a}, 138, 0.0f);
    // 1.7 tells truncation from rounding: it must give 1, where rounding would give 2. The 0
    // pushed before makes sure that the 1 comes from this push.
    q::applyPropertyValue({a}, 138, 1.7f);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(b->kind, 1);
    // What a value source may push ends as one of the three kinds on both portals.
    for (float pushed : {7.0f, -3.0f, kPushedNaN, 1.0e30f}) {
        q::applyPropertyValue({a}, 138, pushed);
        EXPECT_TRUE(a->kind >= 0 && a->kind <= 2) << pushed;
        EXPECT_EQ(b->kind, a->kind) << pushed;
    }
    // After all those pushes the portals must still be something that the level file can store and
    // load.
    ASSERT_NO_FATAL_FAILURE(load(saved()));
}

// ---- The impact sound ----

TEST_F(ForcePropertyRowsTest, TheImpactSoundIsOneOfTheOfferedKinds) {
    q::Obstacle* first = crate(0.0f);
    q::Obstacle* second = crate(4.0f);
    // The choice's position, truncated; past either end the nearest choice.
    struct Case {
        float pushed;
        int32_t stored;
    } cases[] = {{2.0f, 2}, {4.9f, 4}, {7.0f, 4}, {-1.0f, 0}, {kPushedNaN, 0}, {3.0e9f, 4}};
    for (const Case& c : cases) {
        // The number has to be limited before it becomes an integer: 3.0e9 is above 2147483647,
        // the largest int32_t, and converting such a float is undefined in C++. Here it ends at 4,
        // the last choice.
        q::applyPropertyValue({first, second}, 150, c.pushed);
        EXPECT_EQ(first->materialType, c.stored) << c.pushed;
        EXPECT_EQ(second->materialType, c.stored) << c.pushed;
    }
    // The level file keeps the kind in a byte: the row never stores more.
    const q::ValuePropertyRow* row = q::valuePropertyRow(150);
    ASSERT_NE(row, nullptr);
    // The row's own limits are those of the stored byte and wider than the choices 0 to 4, to
    // which the applier holds what is pushed.
    EXPECT_EQ(row->lowest, 0.0f);
    EXPECT_EQ(row->highest, 255.0f);
}

// The preview goes through the recording mixer of the test sound project, where every event plays
// one tone and the sized ones take half the strength as their "size".
TEST_F(ForcePropertyRowsTest, TheChosenImpactSoundIsHeardOnceAtTheFirstObstacleOnlyWhileEditing) {
    SoundFixtureFolder sounds;
    platform::NullAudioBackend* backend = nullptr;
    GameData::setAudioBackendFactory([&backend](const platform::LowLevelSettings&) {
        auto mixer = std::make_unique<platform::NullAudioBackend>();
        backend = mixer.get();
        return mixer;
    });
    engine::FileUtils::instance()->setSearchPaths({sounds.tree.root, std::string(QUILLOW_SAMPLE_DATA) + "/"});
    GameData::instance()->initSound();
    platform::GroupHandle group;
    // The result is kept in a variable and asserted only after the factory has been removed, so a
    // failure can't leave behind a factory that refers to this test's locals.
    const bool grouped =
        GameData::instance()->eventProject &&
        GameData::instance()->eventProject->getGroup("Objects", true, &group) == platform::AudioResult::Ok;
    GameData::setAudioBackendFactory(nullptr);
    ASSERT_TRUE(grouped);
    ASSERT_NE(backend, nullptr);
    // Previews are played from this group, so without it the edit mode cases would have no events
    // to find. It is replaced by an empty handle at the end of the test.
    world->m_impacts.setEventGroup(group);

    q::Obstacle* first = crate(3.0f);
    q::Obstacle* second = crate(9.0f);
    ASSERT_GT(first->boundingRadius(), 0.0f);
    struct Case {
        const char* name;
        bool editor;
        int32_t mode;
        float choice;
        // The event heard, or -1 for none.
        int32_t event;
    } cases[] = {
        {"edit mode, kind 2", true, 1, 2.0f, 33}, {"edit mode, kind 3", true, 1, 3.0f, 18},
        {"test play", true, 2, 2.0f, -1},         {"validation play", true, 4, 1.0f, -1},
        {"the game", false, 0, 2.0f, -1},
    };
    for (const Case& c : cases) {
        world->m_editor = c.editor;
        editing(c.mode);
        // Set a second time because editing() turns the flag on whatever the case says. Without
        // this line the case of the game would run as an editor.
        world->m_editor = c.editor;
        const size_t before = backend->starts.size();
        q::applyPropertyValue({first, second}, 150, c.choice);
        // Checked in every case before the sound is: the choice reaches both obstacles even where
        // nothing is to be heard.
        EXPECT_EQ(second->materialType, static_cast<int32_t>(c.choice)) << c.name;
        if (c.event < 0) {
            EXPECT_EQ(backend->starts.size(), before) << c.name;
            continue;
        }
        // One start for two selected obstacles.
        ASSERT_EQ(backend->starts.size(), before + 1) << c.name;
        const platform::VoiceStart& start = backend->starts.back();
        // The mixer reports the event's name, one character followed by the number, so the first
        // character is cut off before the rest is read.
        EXPECT_EQ(std::stoi(start.event.substr(1)), c.event) << c.name;
        if (c.event == 33) {
            // The first obstacle's bounding radius is the strength.
            EXPECT_FLOAT_EQ(start.parameters[1].second, first->boundingRadius() * 0.5f) << c.name;
        }
    }
    world->m_impacts.setEventGroup({});
}

// ---- The fixture level ----

// tests/fixtures/properties/forces.dat, written by level-make, as the rows read it.
TEST_F(ForcePropertyRowsTest, TheFixtureLevelHoldsEveryElementAsTheRowsReadIt) {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/forces.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that is missing or can't be opened reads as empty, so this stops the test before the
    // loader is given nothing.
    ASSERT_FALSE(file.empty());
    ASSERT_NO_FATAL_FAILURE(load(file));
    editing(1);
    // Each list keeps the order of the level, so the indexes 0 and 1 used below mean the first and
    // second element of that type in the file.
    std::map<int32_t, Members> byType;
    for (q::GameObject* object : world->m_levelObjects) {
        byType[object->typeId()].push_back(object);
    }
    using namespace q::ObjectType;
    struct Count {
        int32_t type;
        size_t count;
    } counts[] = {{ObjectEmitter, 2},  {Magnet, 2},      {BlowVacuum, 1},   {GravityChanger, 2},
                  {ParticleEffect, 1}, {ForceObject, 2}, {LinkerObject, 1}, {Portal, 2},
                  {TimeScape, 1},      {Avatar, 2}};
    for (const Count& c : counts) {
        // Looking up a type the level doesn't have adds an empty list to the map, so a missing
        // type shows as a count of 0. Stopping here also protects the checks below, which index
        // the lists directly.
        ASSERT_EQ(byType[c.type].size(), c.count) << "type " << c.type;
    }
    // The emitter that has a template: the crate, with the crate and the slab of its group.
    q::ObjectEmitter* spawner = nullptr;
    for (q::GameObject* object : byType[ObjectEmitter]) {
        auto* candidate = static_cast<q::ObjectEmitter*>(object);
        // Keeps the emitter that has a template, wherever it stands in the level, and passes over
        // the one without.
        spawner = candidate->templateObject() ? candidate : spawner;
    }
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(linksOf(*spawner, 196), Members{spawner->templateObject()});
    ASSERT_EQ(spawner->templateMembers().size(), 2u);
    for (const q::GameObject* member : spawner->templateMembers()) {
        EXPECT_EQ(member->typeId(), Obstacle);
    }
    EXPECT_FLOAT_EQ(forceRowValue(*byType[Magnet][0], 202), 1.0f);
    EXPECT_FLOAT_EQ(forceRowValue(*byType[Magnet][1], 202), 0.0f);
    EXPECT_FLOAT_EQ(forceRowValue(*byType[GravityChanger][0], 206), 1.0f);
    EXPECT_FLOAT_EQ(forceRowValue(*byType[GravityChanger][1], 206), 0.0f);
    EXPECT_FLOAT_EQ(forceRowValue(*byType[TimeScape][0], 387), 1.0f);
    const auto* firstPortal = static_cast<q::Portal*>(byType[Portal][0]);
    EXPECT_EQ(firstPortal->linkedPortal, byType[Portal][1]);
    for (q::GameObject* portal : byType[Portal]) {
        EXPECT_FLOAT_EQ(forceRowValue(*portal, 110), 1.0f);
    }
    const q::GameObject* linker = byType[LinkerObject][0];
    for (int32_t end : {401, 402}) {
        const Members ends = linksOf(*linker, end);
        ASSERT_EQ(ends.size(), 1u) << end;
        EXPECT_EQ(ends.front()->typeId(), Obstacle) << end;
    }
    // A set, so it doesn't matter which of the two force objects comes first. Two of the same mode
    // would leave one entry and fail the comparison.
    const std::set<int32_t> modes = {static_cast<q::ForceObject*>(byType[ForceObject][0])->mode(),
                                     static_cast<q::ForceObject*>(byType[ForceObject][1])->mode()};
    EXPECT_EQ(modes, (std::set<int32_t>{q::ForceObject::Linear, q::ForceObject::Angular}));
}

// ---- The registered tables, with every family bound ----

TEST_F(ForcePropertyRowsTest, TheRegisteredTablesHoldEveryClassInFull) {
    int values = 0, links = 0, inertValues = 0, inertLinks = 0;
    for (int32_t id = 0; id < 415; ++id) {
        const auto at = static_cast<size_t>(id);
        // Every id is bound: an unbound one has no creator.
        ASSERT_NE(q::sPropertyWidgetCreators[at], nullptr) << id;
        const auto applier = q::sPropertyValueAppliers[at];
        const auto adder = q::sPropertyPickAdders[at];
        // An id either takes a value or picks an object, not both. The next check adds that an id
        // with a pick adder also has a clearer, and the other way round.
        ASSERT_FALSE(applier && adder) << id;
        ASSERT_EQ(adder == nullptr, q::sPropertyPickClearers[at] == nullptr) << id;
        // The two inert handlers are asked for first, since they are non-null like the real ones
        // and would otherwise be counted among them.
        if (applier == &q::ignorePropertyValue) {
            ++inertValues;
        } else if (adder == &q::ignorePropertyPick) {
            ++inertLinks;
        } else if (applier) {
            ++values;
        } else if (adder) {
            ++links;
        }
    }
    // The four figures add up to 235 + 45 + 121 + 14 = 415, the number of ids walked, so no id is
    // left without a handler of either sort. Whoever binds a new row or makes an inert one real
    // has to move the figures along.
    EXPECT_EQ(values, 235);
    EXPECT_EQ(links, 45);
    EXPECT_EQ(inertValues, 121);
    EXPECT_EQ(inertLinks, 14);
}

// The ids that edit the same member share one handler of each kind.
TEST_F(ForcePropertyRowsTest, IdsSharingAMemberShareEveryHandler) {
    // Sharing goes across classes: the tests above use 175 on a magnet and 394 on a force object,
    // or 387 on a time scape and 397 on a force object, and each pair goes through the same
    // handlers.
    const std::vector<std::vector<int32_t>> sets = {{8, 20, 41, 81, 186, 205},
                                                    {9, 84, 85, 142, 151},
                                                    {10, 27, 51, 86, 133, 136, 291},
                                                    {11, 97, 356},
                                                    {14, 146},
                                                    {15, 34},
                                                    {19, 221},
                                                    {26, 178, 192},
                                                    {28, 50, 290},
                                                    {30, 122},
                                                    {63, 65},
                                                    {64, 66},
                                                    {87, 176, 216},
                                                    {88, 123, 124},
                                                    {93, 154, 355},
                                                    {94, 306},
                                                    {96, 197},
                                                    {111, 191},
                                                    {137, 213},
                                                    {145, 342},
                                                    {163, 164, 165},
                                                    {166, 167, 168},
                                                    {169, 170, 171},
                                                    {175, 394},
                                                    {179, 193},
                                                    {194, 250},
                                                    {203, 267},
                                                    {209, 251},
                                                    {341, 350},
                                                    {387, 397}};
    for (const std::vector<int32_t>& set : sets) {
        const auto first = static_cast<size_t>(set.front());
        for (int32_t id : set) {
            const auto at = static_cast<size_t>(id);
            // Checked on its own because the comparisons below would also hold between two empty
            // entries. For the appliers and the pick handlers that is fine, as an id has only one
            // of the two sorts.
            ASSERT_NE(q::sPropertyWidgetCreators[at], nullptr) << id;
            EXPECT_EQ(q::sPropertyWidgetCreators[at], q::sPropertyWidgetCreators[first]) << id;
            EXPECT_EQ(q::sPropertyValueAppliers[at], q::sPropertyValueAppliers[first]) << id;
            EXPECT_EQ(q::sPropertyPickAdders[at], q::sPropertyPickAdders[first]) << id;
            EXPECT_EQ(q::sPropertyPickClearers[at], q::sPropertyPickClearers[first]) << id;
        }
    }
}

} // namespace
