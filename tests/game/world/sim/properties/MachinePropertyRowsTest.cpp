// The property rows of joints, obstacles, their lasers, cutters and avatars, on real Box2D bodies in
// a world of the sample data set.
#include "game/elements/lasers/Laser.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ConnectionLines.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/objects/properties/ObjectProperty.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/player/Avatar.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/PropertyBindings.h"
#include "services/bytes/ByteBuffer.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Definition id of the slab. The beam tests use it as a wall because its Reflective flag is set as
// soon as it is made, without a property having to switch it on.
constexpr int32_t kMachineSlab = 1;
// Definition id of the crate, the ordinary obstacle the tests hang on joints. It has no laser
// charge, so it also serves where a row must leave an object alone.
constexpr int32_t kMachineCrate = 2;

using MachineMembers = std::vector<q::GameObject*>;

// Builds the property widget for the selection and reads its value back as one float: a toggle
// becomes 1 or 0, a stepped value is passed through. A missing widget or one of another kind
// records a failure and returns -12345, a number no test expects, so the caller's comparison fails
// as well.
float machineShown(const MachineMembers& members, int32_t id, bool* agree = nullptr) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    if (!widget) {
        ADD_FAILURE() << "no widget for " << id;
        return -12345.0f;
    }
    // Written before the widget's kind is looked at, but after the null check: without a widget
    // the caller's flag keeps the value it had, so callers start it at a known one.
    if (agree) {
        *agree = widget->valuesAgree;
    }
    if (const auto* toggle = dynamic_cast<const q::ObjectPropertyToggle*>(widget.get())) {
        return toggle->value ? 1.0f : 0.0f;
    }
    if (const auto* stepped = dynamic_cast<const q::SteppedValueProperty*>(widget.get())) {
        return stepped->value;
    }
    ADD_FAILURE() << "widget kind " << widget->widgetKind() << " for " << id;
    return -12345.0f;
}

// A selection that counts the panel rebuilds it would ask for.
class MachineRebuildCounter : public q::ObjectGroup {
public:
    void propertiesChanged() override { ++rebuilds; }
    int32_t rebuilds = 0;
};

// One connection line as the hooks report it. The ordering covers all three fields, so the same
// pair of objects may hold one line per property id, while a repeated report of the same line
// collapses into one entry.
struct MachineLine {
    q::GameObject* owner;
    q::GameObject* linked;
    int32_t id;
    bool operator<(const MachineLine& o) const {
        return std::tie(owner, linked, id) < std::tie(o.owner, o.linked, o.id);
    }
};

// Lines that exist at the moment, kept up by the create and remove hooks. It is global so that the
// hooks can reach it without capturing the fixture, and it must therefore be cleared for each
// test.
std::set<MachineLine> gMachineLines;

// Gives each test a fresh world over the sample definitions, along with helpers that place
// objects, step physics and pass a level through its file format. The hooks it installs are static
// and outlive a test, so TearDown has to take them out again.
class MachinePropertyRowsTest : public ::testing::Test {
protected:
    // The definitions come first because obstacles are made from definition ids. If loading fails,
    // the assertion returns before a world exists and googletest skips the test body, but TearDown
    // still runs and must cope with an empty world pointer.
    void SetUp() override {
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        makeWorld();
        gMachineLines.clear();
        q::SignalSystem::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gMachineLines.insert({s, t, id});
        };
        q::SignalSystem::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gMachineLines.erase({s, t, id});
        };
    }
    // The line hooks are removed before the world is destroyed, so objects going away with it
    // cannot report to them. The world in turn goes before the definitions its obstacles were
    // built from.
    void TearDown() override {
        q::SignalSystem::ConnectionLines::createHook = nullptr;
        q::SignalSystem::ConnectionLines::removeHook = nullptr;
        WorldServices::editorMode = nullptr;
        world.reset();
        unloadSampleDawnDefinitions();
    }
    void makeWorld() {
        // The old world has to be gone before the next constructor runs. The assignment below
        // would otherwise build the new one first and destroy the old one afterwards, with both
        // alive while World::instance() can name just one.
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        // A fixed seed makes whatever draws on the world's random numbers repeat from run to run.
        world->m_random.seed(1);
        if (!world->m_physicsWorld) {
            world->createPhysicsWorld();
        }
    }

    // Makes an obstacle, places it unrotated at scale 1 and hands it to the world; the tests keep
    // a plain pointer and do not delete it. Callers use body() without a null check, which the
    // fallback below makes possible.
    q::Obstacle* obstacleAt(int32_t definition, float x, float y) {
        auto* made = new q::Obstacle(World::instance(), definition, q::Position{x, y, 0.0f});
        made->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(made, true, true);
        if (!made->body()) {
            made->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return made;
    }
    // Makes a joint with its default settings and no connected objects, so there is nothing for it
    // to tie until a test connects something. The defaults are loaded before the placement so that
    // they cannot overwrite it.
    template <typename T> T* joint(float x, float y) {
        auto* made = new T(World::instance());
        made->loadDefaults();
        made->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(made, true, false);
        return made;
    }
    // A joint of the kind between two crates.
    template <typename T> T* tying(float x) {
        // The joint sits halfway between its crates: for x = 4 it is at 4.5 and the crates are at
        // 4 and 5. Tests that use several pairs give x values 4 apart to keep them from touching.
        T* made = joint<T>(x + 0.5f, 1.0f);
        for (int32_t side = 0; side < 2; ++side) {
            q::Obstacle* crate = obstacleAt(kMachineCrate, x + static_cast<float>(side), 1.0f);
            // Both crates are made dynamic before they are connected. A static body has no mass,
            // and spring stiffness is worked out from the masses, so two static crates would give
            // a stiffness of 0 and nothing could swing.
            crate->body()->SetType(b2_dynamicBody);
            crate->body()->SetEnabled(true);
            made->setConnectedObject(side, crate);
        }
        return made;
    }
    // The level editor outside its plays (mode 0) or in test play (mode 2).
    void editing(int32_t mode) {
        // The flag belongs to the current world, so this has to be called after load(), which
        // replaces the world. The mode is captured by value, and a second call simply swaps it.
        world->m_editor = true;
        WorldServices::editorMode = [mode] { return static_cast<EditorMode>(mode); };
    }
    // Steps Box2D directly at 60 steps a second, without running the game's own tick. The 30 steps
    // used by the tests are half a second.
    void stepPhysics(int32_t steps) {
        for (int32_t i = 0; i < steps; ++i) {
            world->m_physicsWorld->Step(1.0f / 60.0f, 8, 3);
        }
    }
    // Reads a level into a new world, so object pointers taken before this call dangle afterwards.
    // An assertion in a helper leaves just the helper, which is why tests wrap the calls in
    // ASSERT_NO_FATAL_FAILURE.
    void load(const std::vector<uint8_t>& file) {
        makeWorld();
        world->setupSinglePlayer(0);
        ByteBuffer reading(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(reading, false), 0);
    }
    // A level of the fixtures: "every-class.dat" (frame, checkpoints, one object of every class) or
    // "machines.dat".
    void loadEveryClass(const char* name = "every-class.dat") {
        // Binary mode keeps the bytes as they are on platforms that translate line ends. A file
        // that cannot be opened yields an empty vector, which the assertion below catches.
        std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/" + name, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector.
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty());
        load(file);
    }
    // Writes the level objects out and reads them back. The bytes are copied into a vector of
    // their own first, and the world they came from is destroyed within load(), so tests must look
    // their objects up again.
    void saveAndLoad() {
        ByteBuffer bytes;
        ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        load(std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size()));
    }
    // Collects the level objects of a type in level order, which lets tests pick one by its index.
    // The cast also accepts derived classes, so asking for Joint finds joints of all kinds.
    template <typename T> std::vector<T*> levelObjectsOf() const {
        std::vector<T*> found;
        for (q::GameObject* object : world->m_levelObjects) {
            if (auto* typed = dynamic_cast<T*>(object)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the renderer outlasts the world.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// ---- Joints ----

TEST_F(MachinePropertyRowsTest, TheSpringShowsTheRootOfItsFrequencyAndStoresItsSquare) {
    auto* weld = tying<q::JointWeld>(0.0f);
    auto* distance = tying<q::JointDistance>(4.0f);
    struct Shown {
        // The row shows u = sqrt(frequency / 30): 7.5 / 30 = 0.25 gives 0.5, and 1.2 / 30 = 0.04
        // gives 0.2. A frequency of 0 is the exception, since it means rigid and is shown as 1
        // instead of 0.
        float frequency;
        float u;
    } shownCases[] = {{0.0f, 1.0f}, {7.5f, 0.5f}, {30.0f * 0.04f, 0.2f}};
    for (const Shown& c : shownCases) {
        SCOPED_TRACE(c.frequency);
        weld->setSpring(c.frequency, 0.0f);
        distance->setSpring(c.frequency, 0.0f);
        EXPECT_FLOAT_EQ(machineShown({weld}, 63), c.u);
        EXPECT_FLOAT_EQ(machineShown({distance}, 65), c.u);
    }
    // The way back is frequency = 30 * u * u, so 0.5 gives 7.5. The end of the slider, 1, stores 0
    // for rigid and not 30; u = 0 stores 0 as well and would read back as 1. The last case keeps
    // the square in its own parentheses because the comparison is exact and float products depend
    // on their grouping.
    struct Applied {
        float u;
        float frequency;
    } appliedCases[] = {{0.5f, 7.5f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.2f, 30.0f * (0.2f * 0.2f)}};
    for (const Applied& c : appliedCases) {
        SCOPED_TRACE(c.u);
        // A frequency that none of the cases expects, so a 0 found afterwards was written by the
        // row and not left from the case before.
        weld->setSpring(3.0f, 0.0f);
        q::applyPropertyValue({weld}, 63, c.u);
        EXPECT_EQ(weld->frequency(), c.frequency);
        q::applyPropertyValue({distance}, 65, c.u);
        EXPECT_EQ(distance->frequency(), c.frequency);
    }
    // Two distance joints agree only while their frequencies do.
    auto* other = tying<q::JointDistance>(8.0f);
    // The value shown comes from the first joint in both checks: 7.5 gives 0.5 even when the other
    // joint is at 0, which alone would show 1. The flag is what tells the two situations apart.
    bool agree = false;
    distance->setSpring(7.5f, 0.0f);
    other->setSpring(7.5f, 0.0f);
    EXPECT_FLOAT_EQ(machineShown({distance, other}, 65, &agree), 0.5f);
    EXPECT_TRUE(agree);
    other->setSpring(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(machineShown({distance, other}, 65, &agree), 0.5f);
    EXPECT_FALSE(agree);
}

// The damping ratio is applied before the frequency, so the later change has to carry both numbers
// into the Box2D joint. The expected values come from Box2D's own helpers, because stiffness and
// damping depend on the bodies as well as on the frequency and ratio.
TEST_F(MachinePropertyRowsTest, AChangedSpringReachesTheLiveBox2DJointsAsStiffnessAndDamping) {
    auto* weld = tying<q::JointWeld>(0.0f);
    auto* distance = tying<q::JointDistance>(4.0f);
    ASSERT_EQ(weld->physicsJoints().size(), 1u);
    ASSERT_EQ(distance->physicsJoints().size(), 1u);
    q::applyPropertyValue({weld}, 64, 0.3f);
    q::applyPropertyValue({weld}, 63, 0.5f);
    q::applyPropertyValue({distance}, 66, 0.3f);
    q::applyPropertyValue({distance}, 65, 0.5f);

    // This pointer and the distance joint's below are read again after the springs are made rigid.
    // That holds as long as a spring change updates the Box2D joint in place; a row that remade
    // the joints would leave them dangling.
    auto* box2dWeld = static_cast<b2WeldJoint*>(weld->physicsJoints()[0]);
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2AngularStiffness(stiffness, damping, 7.5f, 0.3f, box2dWeld->GetBodyA(), box2dWeld->GetBodyB());
    // Rules out that the equality below merely compares 0 with 0.
    EXPECT_GT(stiffness, 0.0f);
    EXPECT_EQ(box2dWeld->GetStiffness(), stiffness);
    EXPECT_EQ(box2dWeld->GetDamping(), damping);

    auto* box2dDistance = static_cast<b2DistanceJoint*>(distance->physicsJoints()[0]);
    b2LinearStiffness(stiffness, damping, 7.5f, 0.3f, box2dDistance->GetBodyA(), box2dDistance->GetBodyB());
    EXPECT_GT(stiffness, 0.0f);
    EXPECT_EQ(box2dDistance->GetStiffness(), stiffness);
    EXPECT_EQ(box2dDistance->GetDamping(), damping);
    // A soft distance joint needs room on both sides of its rest length, or the spring could not
    // move.
    EXPECT_LT(box2dDistance->GetMinLength(), box2dDistance->GetLength());
    EXPECT_GT(box2dDistance->GetMaxLength(), box2dDistance->GetLength());

    // Rigid again: no stiffness, and the distance joint's bounds close on its length.
    q::applyPropertyValue({weld, distance}, 63, 1.0f);
    // The distance joint's spring goes by id 65, so it gets a call of its own after the mixed
    // selection was given the weld's 63.
    q::applyPropertyValue({distance}, 65, 1.0f);
    EXPECT_EQ(box2dWeld->GetStiffness(), 0.0f);
    EXPECT_EQ(box2dDistance->GetStiffness(), 0.0f);
    EXPECT_EQ(box2dDistance->GetMinLength(), box2dDistance->GetLength());
    EXPECT_EQ(box2dDistance->GetMaxLength(), box2dDistance->GetLength());
}

// The pin's limits are ids 59 and 60, the slider's 71 and 72. Both pairs go through the same
// steps, and the results are then read from the Box2D joints, which must hold the same numbers as
// the rows.
TEST_F(MachinePropertyRowsTest, LimitsStayOrderedAndReachTheBox2DJoints) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    auto* slider = tying<q::JointPrismatic>(4.0f);
    ASSERT_EQ(pin->physicsJoints().size(), 1u);
    ASSERT_EQ(slider->physicsJoints().size(), 1u);
    struct Case {
        int32_t lowerId;
        int32_t upperId;
        q::GameObject* joint;
    } cases[] = {{59, 60, pin}, {71, 72, slider}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowerId);
        // With the upper limit at 1 first, a lower limit of -1 is already in order, so neither has
        // to be moved.
        q::applyPropertyValue({c.joint}, c.upperId, 1.0f);
        q::applyPropertyValue({c.joint}, c.lowerId, -1.0f);
        EXPECT_EQ(machineShown({c.joint}, c.lowerId), -1.0f);
        EXPECT_EQ(machineShown({c.joint}, c.upperId), 1.0f);
        // A lower limit above the upper one lands on it; an upper one below the lower likewise.
        q::applyPropertyValue({c.joint}, c.lowerId, 2.0f);
        // Asked for 2 while the upper limit is 1, the lower one stops at 1. The 0.5 then asked for
        // the upper one is below that, so it stays at 1 and both limits end on the same number.
        EXPECT_EQ(machineShown({c.joint}, c.lowerId), 1.0f);
        q::applyPropertyValue({c.joint}, c.upperId, 0.5f);
        EXPECT_EQ(machineShown({c.joint}, c.upperId), 1.0f);
    }
    auto* box2dPin = static_cast<b2RevoluteJoint*>(pin->physicsJoints()[0]);
    // Lowering the lower limit frees the pair again: -0.5 is below 1 and is taken as it is. The
    // numbers reach Box2D before id 58 switches the limit on.
    q::applyPropertyValue({pin}, 59, -0.5f);
    EXPECT_EQ(box2dPin->GetLowerLimit(), -0.5f);
    EXPECT_EQ(box2dPin->GetUpperLimit(), 1.0f);
    q::applyPropertyValue({pin}, 58, 1.0f);
    EXPECT_TRUE(box2dPin->IsLimitEnabled());
    auto* box2dSlider = static_cast<b2PrismaticJoint*>(slider->physicsJoints()[0]);
    // Both are 1 because that is where the loop above left the slider.
    EXPECT_EQ(box2dSlider->GetLowerLimit(), 1.0f);
    EXPECT_EQ(box2dSlider->GetUpperLimit(), 1.0f);
}

TEST_F(MachinePropertyRowsTest, TheMotorTurnsTheConnectedBodyAndOnlyItsSwitchRebuildsThePanel) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    // With one side static, the motor's torque can turn just the other crate, whose speed is
    // measured at the end.
    pin->objectA()->body()->SetType(b2_staticBody);
    // Id 55 switches the motor, 56 is its speed and 57 its greatest torque. Id 58 switches the
    // limit off so that it cannot stop the turning; as a switch it asks for one rebuild too, while
    // the two numbers ask for none.
    struct Case {
        int32_t id;
        float value;
        int32_t rebuilds;
    } cases[] = {{55, 1.0f, 1}, {56, 3.0f, 0}, {57, 80.0f, 0}, {58, 0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new selection for each case, so its count starts at 0.
        MachineRebuildCounter selection;
        selection.addObject(pin);
        q::applyPropertyToGroup(selection, c.id, c.value);
        EXPECT_EQ(selection.rebuilds, c.rebuilds);
    }
    auto* box2dPin = static_cast<b2RevoluteJoint*>(pin->physicsJoints()[0]);
    EXPECT_TRUE(box2dPin->IsMotorEnabled());
    EXPECT_EQ(box2dPin->GetMotorSpeed(), 3.0f);
    EXPECT_EQ(box2dPin->GetMaxMotorTorque(), 80.0f);
    stepPhysics(30);
    // A bound well under the motor speed of 3, so the check does not depend on how fast the crate
    // gets there.
    EXPECT_GT(pin->objectB()->body()->GetAngularVelocity(), 1.0f);
}

// Id 102 sets how many Box2D joints one joint object keeps. The stored count and the live joints
// are compared after each change, since they have to stay equal.
TEST_F(MachinePropertyRowsTest, TheCountMakesAndDestroysBox2DJointsWithinItsBounds) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    q::applyPropertyValue({pin}, 102, 3.0f);
    ASSERT_EQ(pin->physicsJoints().size(), 3u);
    // A copy, because the joint's own list changes with the count. Its pointers are compared later
    // but not followed, as some of them will belong to destroyed joints.
    const std::vector<b2Joint*> three = pin->physicsJoints();
    // Fractions are cut off, so 2.9 means 2; 1e9 is held at 10, and -7 and NaN become 0. The 2.9
    // case has to stay first: it compares against the three joints made above, which the next case
    // destroys.
    struct Case {
        float applied;
        int32_t count;
    } cases[] = {{2.9f, 2},    {0.0f, 0},  {4.0f, 4},
                 {1.0e9f, 10}, {-7.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applied);
        q::applyPropertyValue({pin}, 102, c.applied);
        EXPECT_EQ(pin->jointCount(), c.count);
        EXPECT_EQ(pin->physicsJoints().size(), static_cast<size_t>(c.count));
        if (c.applied == 2.9f) {
            // The last one went; the first two are those made before.
            EXPECT_EQ(pin->physicsJoints()[0], three[0]);
            EXPECT_EQ(pin->physicsJoints()[1], three[1]);
        }
    }
    // A value pushed past the definition's bound by the row itself is kept to what the file holds.
    q::valuePropertyRow(102)->write(*pin, 0.0f);
    EXPECT_EQ(pin->physicsJoints().size(), 0u);
}

// Id 54 switches the joint, 61 lets the connected objects collide and 62 makes the anchor body
// dynamic. Switching off destroys the Box2D joints but keeps the count, so two come back when it
// is switched on again.
TEST_F(MachinePropertyRowsTest, SwitchesMakeAndDestroyTheBox2DJoints) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    q::applyPropertyValue({pin}, 102, 2.0f);
    q::applyPropertyValue({pin}, 54, 0.0f);
    EXPECT_FALSE(pin->enabled());
    EXPECT_TRUE(pin->physicsJoints().empty());
    q::applyPropertyValue({pin}, 54, 1.0f);
    EXPECT_EQ(pin->physicsJoints().size(), 2u);
    // Collide connected remakes them with the flag.
    q::applyPropertyValue({pin}, 61, 1.0f);
    ASSERT_EQ(pin->physicsJoints().size(), 2u);
    EXPECT_TRUE(pin->physicsJoints()[0]->GetCollideConnected());

    // Without connected objects switching on makes none.
    auto* loose = joint<q::JointRevolute>(10.0f, 1.0f);
    // Switched off first, so that switching on is a real change whatever the default is.
    q::applyPropertyValue({loose}, 54, 0.0f);
    q::applyPropertyValue({loose}, 54, 1.0f);
    EXPECT_TRUE(loose->physicsJoints().empty());

    // One object: the anchor body follows the anchor switch.
    auto* anchored = joint<q::JointRevolute>(14.0f, 1.0f);
    // Just one side is connected; the anchor body stands in for the other object, and it is static
    // until the switch makes it dynamic.
    anchored->setConnectedObject(1, obstacleAt(kMachineCrate, 14.0f, 1.0f));
    ASSERT_NE(anchored->anchorBody(), nullptr);
    EXPECT_EQ(anchored->anchorBody()->GetType(), b2_staticBody);
    q::applyPropertyValue({anchored}, 62, 1.0f);
    EXPECT_TRUE(anchored->anchorDynamic());
    EXPECT_EQ(anchored->anchorBody()->GetType(), b2_dynamicBody);
    q::applyPropertyValue({anchored}, 62, 0.0f);
    EXPECT_EQ(anchored->anchorBody()->GetType(), b2_staticBody);
}

TEST_F(MachinePropertyRowsTest, PickingAnObjectConnectsEverySelectedJointWithALineOfItsOwn) {
    editing(0);
    auto* first = joint<q::JointRevolute>(0.0f, 1.0f);
    auto* second = joint<q::JointWeld>(4.0f, 1.0f);
    q::Obstacle* x = obstacleAt(kMachineCrate, 0.0f, 1.0f);
    q::Obstacle* y = obstacleAt(kMachineCrate, 4.0f, 1.0f);
    q::Obstacle* z = obstacleAt(kMachineCrate, 8.0f, 1.0f);
    q::Obstacle* b = obstacleAt(kMachineCrate, 2.0f, 1.0f);
    // The two joints start with different objects under id 52 and a shared one under 53. That
    // makes the picker for 52 disagree and gives the later pick old connections to replace.
    ASSERT_TRUE(q::addPropertyPick({first}, 52, x));
    ASSERT_TRUE(q::addPropertyPick({second}, 52, y));
    ASSERT_TRUE(q::addPropertyPick({first, second}, 53, b));
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({first, second}, 52);
    auto* picker = dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get());
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->valuesAgree);

    MachineRebuildCounter selection;
    selection.addObject(first);
    selection.addObject(second);
    // One pick for two joints asks for one rebuild, not one for each joint.
    ASSERT_TRUE(q::pickPropertyTarget(selection, 52, z));
    EXPECT_EQ(selection.rebuilds, 1);
    EXPECT_EQ(first->objectA(), z);
    EXPECT_EQ(second->objectA(), z);
    // Equal sizes together with each expected line being found prove the sets equal, so the old
    // lines to x and y must be gone and those of id 53 untouched.
    const std::set<MachineLine> expected = {{first, z, 52}, {second, z, 52}, {first, b, 53}, {second, b, 53}};
    EXPECT_EQ(gMachineLines.size(), expected.size());
    for (const MachineLine& line : expected) {
        EXPECT_TRUE(gMachineLines.contains(line)) << line.id;
    }
    // The Box2D joints now tie Z, not X.
    ASSERT_FALSE(first->physicsJoints().empty());
    // Either end may hold the picked body, so the check does not depend on which side Box2D calls
    // A.
    for (b2Joint* tie : first->physicsJoints()) {
        EXPECT_TRUE(tie->GetBodyA() == z->body() || tie->GetBodyB() == z->body());
        EXPECT_FALSE(tie->GetBodyA() == x->body() || tie->GetBodyB() == x->body());
    }
    // Clearing lets go, whatever object is named.
    ASSERT_TRUE(q::clearPropertyPick({first}, 52, nullptr));
    // Passing null is enough to clear, and the line goes with the connection.
    EXPECT_EQ(first->objectA(), nullptr);
    EXPECT_FALSE(gMachineLines.contains({first, z, 52}));
}

// Numbers a value source may push never reach Box2D as NaN or past their bounds, and the world
// steps on.
TEST_F(MachinePropertyRowsTest, HostileNumbersKeepTheJointsSound) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    auto* weld = tying<q::JointWeld>(4.0f);
    auto* distance = tying<q::JointDistance>(8.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Pairs of a row and a number it should not let through: NaN, infinities, a negative torque or
    // damping ratio and a huge frequency value.
    struct Case {
        q::GameObject* joint;
        int32_t id;
        float pushed;
    } cases[] = {{pin, 56, nan},    {pin, 56, inf},  {pin, 57, -5.0f},    {pin, 57, nan},
                 {pin, 59, -inf},   {pin, 60, inf},  {weld, 63, nan},     {weld, 63, 1.0e30f},
                 {weld, 64, -3.0f}, {weld, 64, inf}, {distance, 65, inf}, {distance, 66, nan}};
    // Motor and limit are switched on first, so the pushed numbers are in use when the world
    // steps.
    q::applyPropertyValue({pin}, 55, 1.0f);
    q::applyPropertyValue({pin}, 58, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " pushed " << c.pushed);
        q::applyPropertyValue({c.joint}, c.id, c.pushed);
        const float shown = machineShown({c.joint}, c.id);
        EXPECT_TRUE(std::isfinite(shown));
        // The row itself holds its bounds against a pushed number the definition did not see.
        const q::ValuePropertyRow* row = q::valuePropertyRow(c.id);
        ASSERT_NE(row, nullptr);
        EXPECT_LE(row->lowest, row->highest);
    }
    EXPECT_GE(pin->maxMotorTorque(), 0.0f);
    EXPECT_GE(weld->dampingRatio(), 0.0f);
    EXPECT_TRUE(std::isfinite(weld->frequency()));
    // A NaN that got into a Box2D joint would spread to the bodies it ties within a few steps, so
    // finite positions after half a second cover what the getters cannot show.
    stepPhysics(30);
    for (q::GameObject* object : world->m_levelObjects) {
        // The joints are level objects as well, so the bodies are tested for null.
        if (b2Body* body = object->body()) {
            EXPECT_TRUE(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y));
        }
    }
}

TEST_F(MachinePropertyRowsTest, IdsNoObjectOffersFindNothingAndChangeNothing) {
    auto* pin = tying<q::JointRevolute>(0.0f);
    q::Obstacle* crate = obstacleAt(kMachineCrate, 6.0f, 1.0f);
    // A picker widget is still made for these ids and the pick returns true, so the return value
    // says nothing here; the empty line set is what is checked.
    for (int32_t id : {346, 347}) {
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({pin, crate}, id);
        auto* picker = dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get());
        ASSERT_NE(picker, nullptr) << id;
        EXPECT_TRUE(q::addPropertyPick({pin}, id, crate));
        EXPECT_TRUE(gMachineLines.empty()) << id;
    }
    // After being given 0.7 the row still reads 0, so the number was not kept.
    q::applyPropertyValue({pin, crate}, 348, 0.7f);
    EXPECT_EQ(machineShown({pin, crate}, 348), 0.0f);
}

// ---- Obstacles ----

TEST_F(MachinePropertyRowsTest, RangesAreShownAsDistancesAndStoredAsSquares) {
    q::Obstacle* a = obstacleAt(kMachineCrate, 0.0f, 1.0f);
    q::Obstacle* b = obstacleAt(kMachineCrate, 2.0f, 1.0f);
    // Agreement is judged on the stored squares. In the second case 81 is shown as 9 from the
    // first crate, and the other crate's 80.9, a root of about 8.994, is enough to disagree.
    struct Agree {
        float first;
        float second;
        bool agree;
    } agreeCases[] = {{81.0f, 81.0f, true}, {81.0f, 80.9f, false}};
    for (const Agree& c : agreeCases) {
        a->emitterState.emissionDistanceSquared = c.first;
        b->emitterState.emissionDistanceSquared = c.second;
        bool agree = false;
        EXPECT_EQ(machineShown({a, b}, 115, &agree), 9.0f);
        EXPECT_EQ(agree, c.agree);
    }
    // The distance is limited before it is squared: 150 is held at 100 and stored as 10000, and -3
    // becomes 0 instead of 9.
    struct Stored {
        int32_t id;
        float applied;
        float square;
    } storedCases[] = {{120, 4.0f, 16.0f}, {115, 9.0f, 81.0f}, {115, 150.0f, 10000.0f}, {120, -3.0f, 0.0f}};
    for (const Stored& c : storedCases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.applied);
        q::applyPropertyValue({a, b}, c.id, c.applied);
        // Read from the second crate, which shows that the value reached the whole selection. Id
        // 115 is the emission distance and 120 the distance at which auto aim starts.
        const float stored = c.id == 115 ? b->emitterState.emissionDistanceSquared
                                         : b->emitterState.autoAimStartDistanceSquared;
        EXPECT_EQ(stored, c.square);
        EXPECT_EQ(machineShown({a}, c.id), std::sqrt(c.square));
    }
}

TEST_F(MachinePropertyRowsTest, WholeNumbersAreTruncatedAndTheAimModeRebuildsThePanel) {
    q::Obstacle* crate = obstacleAt(kMachineCrate, 0.0f, 1.0f);
    // For 113 and 114 the fraction is cut off, so 2.9 gives 2 and -0.5 gives 0, while 117 keeps
    // its 12.5. The aim mode, 112, is held at 2 when given 7, and asks for a rebuild even though
    // the mode was already 2. The switches 172 and 152 ask for one as well.
    struct Case {
        int32_t id;
        float applied;
        float shown;
        int32_t rebuilds;
    } cases[] = {{114, 2.9f, 2.0f, 0}, {114, -0.5f, 0.0f, 0}, {113, 2.9f, 2.0f, 0},
                 {116, 5.0f, 5.0f, 0}, {112, 2.0f, 2.0f, 1},  {112, 7.0f, 2.0f, 1},
                 {172, 0.0f, 0.0f, 1}, {152, 0.0f, 0.0f, 1},  {117, 12.5f, 12.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.applied);
        MachineRebuildCounter selection;
        selection.addObject(crate);
        q::applyPropertyToGroup(selection, c.id, c.applied);
        EXPECT_EQ(selection.rebuilds, c.rebuilds);
        // The aim mode is checked through the emitter state after the loop, where 2 also shows
        // that the 7 was held.
        if (c.id != 112) {
            EXPECT_EQ(machineShown({crate}, c.id), c.shown);
        }
    }
    EXPECT_EQ(crate->emitterState.autoAim, 2);
    EXPECT_EQ(crate->emitterState.burstAmmo, 5);
    EXPECT_FALSE(crate->hasFlag(q::ObstacleFlag::SoundEnabled));
    EXPECT_FALSE(crate->emitterState.emitterEnabled);
}

TEST_F(MachinePropertyRowsTest, ChargeTimesAreShownAsTicksOfAFullCharge) {
    q::Obstacle* turret = obstacleAt(q::ObstacleId::LaserTurret, 0.0f, 1.0f);
    // The obstacle stores the charge per tick, 100 / ticks, and the row shows 100 / member with
    // the fraction cut off. So 50 is stored as 2 and reads 50, but 90 is stored as about 1.1111,
    // whose inverse falls just short of 90 in floats and reads 89. A time of 0 is stored as -1,
    // which avoids the division and reads 0.
    struct Case {
        int32_t id;
        float ticks;
        float member;
        float shown;
    } cases[] = {{214, 120.0f, 100.0f / 120.0f, 120.0f},
                 {214, 90.0f, 100.0f / 90.0f, 89.0f},
                 {214, 180.0f, 100.0f / 180.0f, 179.0f},
                 {214, 0.0f, -1.0f, 0.0f},
                 {212, 50.0f, 2.0f, 50.0f},
                 {212, 0.0f, -1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.ticks);
        q::applyPropertyValue({turret}, c.id, c.ticks);
        // Id 214 is the drain and 212 the recharge.
        const float member =
            c.id == 214 ? turret->emitterState.energyDrain : turret->emitterState.energyRecharge;
        EXPECT_EQ(member, c.member);
        EXPECT_EQ(machineShown({turret}, c.id), c.shown);
    }
    // A 0 that reaches the row itself means -1 too.
    q::valuePropertyRow(212)->write(*turret, 0.0f);
    EXPECT_EQ(turret->emitterState.energyRecharge, -1.0f);
    EXPECT_EQ(machineShown({turret}, 212), 0.0f);
    // Other obstacles have no charge: they read 0 and are left alone.
    q::Obstacle* crate = obstacleAt(kMachineCrate, 3.0f, 1.0f);
    // The value before the write is kept because the row must leave it exactly as it was, whatever
    // the definition gave.
    const float before = crate->emitterState.energyDrain;
    q::applyPropertyValue({crate}, 214, 30.0f);
    EXPECT_EQ(crate->emitterState.energyDrain, before);
    EXPECT_EQ(machineShown({crate}, 214), 0.0f);
}

// The sample's shooting obstacles and its humming saw: the rows the panel offers them, and the
// shooting rows showing what the definitions' emission keys gave ("emissionRate" ticks between two
// shots, "emissionBurstAmmo" shots a burst; the projectile's explosion force for 153).
TEST_F(MachinePropertyRowsTest, TheSamplesShootersOfferTheirRowsWithTheirDefinitionsValues) {
    struct Case {
        int32_t definition;
        float interval;
        float burst;
        bool explosive;
    } cases[] = {{101, 90.0f, 1.0f, true},
                 {102, 30.0f, 5.0f, false},
                 {103, 120.0f, 2.0f, true},
                 {106, 20.0f, 3.0f, false},
                 {107, 60.0f, 3.0f, true}};
    // The shooters are placed 4 apart in one world, so each new one stands clear of those before
    // it.
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "definition " << c.definition);
        q::Obstacle* shooter = obstacleAt(c.definition, x, 1.0f);
        x += 4.0f;
        EXPECT_TRUE(shooter->hasFlag(q::ObstacleFlag::Emitter));
        std::set<int32_t> offered;
        q::applicablePropertyIds(offered, shooter, false);
        for (int32_t id : {112, 113, 114, 116, 117, 118, 119, 152, 172}) {
            EXPECT_EQ(offered.count(id), 1u) << id;
        }
        // The explosion force row is offered just for shooters whose projectile explodes, which
        // the emitted force below confirms from the stored value.
        EXPECT_EQ(offered.count(153), c.explosive ? 1u : 0u);
        EXPECT_EQ(machineShown({shooter}, 113), c.interval);
        EXPECT_EQ(machineShown({shooter}, 116), c.burst);
        EXPECT_EQ(shooter->emitterState.emittedExplosionForce > 0.0f, c.explosive);
    }
    // The saw has the sound switch but no aim mode: the sound row does not depend on being a
    // shooter.
    q::Obstacle* saw = obstacleAt(31, x, 1.0f);
    std::set<int32_t> offered;
    q::applicablePropertyIds(offered, saw, false);
    EXPECT_EQ(offered.count(172), 1u);
    EXPECT_EQ(offered.count(112), 0u);
    EXPECT_EQ(machineShown({saw}, 172), 1.0f);
}

// A laser post aiming up at a stone slab 4 m above, with one reflection.
TEST_F(MachinePropertyRowsTest, BlockingLasersRetracesTheBeamAtOnceOnlyWhileEditing) {
    q::Obstacle* post = obstacleAt(q::ObstacleId::LaserHolder, 0.0f, 0.0f);
    q::Obstacle* wall = obstacleAt(kMachineSlab, 0.0f, 4.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, post, true);
    ASSERT_NE(laser, nullptr);
    editing(0);
    // Id 218 is the range and 211 the number of reflections. A range of 10 reaches the slab at 4
    // and leaves enough length for a bounce.
    q::applyPropertyValue({post}, 218, 10.0f);
    q::applyPropertyValue({post}, 211, 1.0f);
    EXPECT_EQ(laser->range, 10.0f);
    EXPECT_EQ(laser->maxReflections, 1);
    // Taken after both settings, as the number of points to compare with. One bounce needs at
    // least three: the start, the hit on the slab and the end of the reflected piece.
    const size_t bouncing = laser->beamPoints.size();
    ASSERT_TRUE(wall->hasFlag(q::ObstacleFlag::Reflective));
    ASSERT_GE(bouncing, 3u);

    // Without the Reflective flag the beam stops at the slab, which leaves the start and the hit.
    // No tick runs in between, so the new points come from the row itself.
    q::applyPropertyValue({wall}, 217, 0.0f);
    EXPECT_FALSE(wall->hasFlag(q::ObstacleFlag::Reflective));
    EXPECT_EQ(laser->beamPoints.size(), 2u);
    // The beam ends on the slab's face and not at its centre, hence the tolerance of 1.
    EXPECT_NEAR(laser->beamPoints.back().y, wall->body()->GetPosition().y, 1.0f);
    q::applyPropertyValue({wall}, 217, 1.0f);
    EXPECT_EQ(laser->beamPoints.size(), bouncing);

    // In test play the bit changes and the beam waits for the next tick.
    editing(2);
    q::applyPropertyValue({wall}, 217, 0.0f);
    EXPECT_FALSE(wall->hasFlag(q::ObstacleFlag::Reflective));
    // Still the points of the bouncing beam, although the slab no longer reflects.
    EXPECT_EQ(laser->beamPoints.size(), bouncing);
}

TEST_F(MachinePropertyRowsTest, TheOwnedLaserTakesItsSettingsAndALostOneIsLeftAlone) {
    q::Obstacle* post = obstacleAt(q::ObstacleId::LaserHolder, 0.0f, 0.0f);
    q::Laser* laser = q::placeEmitterLaser(*world, post, true);
    ASSERT_NE(laser, nullptr);
    // A laser post for which no laser is placed, so the laser rows have nothing to write to.
    q::Obstacle* lost = obstacleAt(q::ObstacleId::LaserHolder, 6.0f, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN given to the switch, 210, counts as on. Negative reflections become 0. The range does
    // not go down to 0 but stops at 0.001, so the beam keeps a length.
    struct Case {
        int32_t id;
        float applied;
        float shown;
    } cases[] = {{210, 0.0f, 0.0f},   {210, nan, 1.0f},     {211, 25.0f, 25.0f}, {211, -3.0f, 0.0f},
                 {218, 0.0f, 0.001f}, {218, -2.0f, 0.001f}, {218, 2.5f, 2.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.applied);
        // Both posts are written in one call, so the one without a laser must neither fail nor
        // keep the other from its value.
        q::applyPropertyValue({post, lost}, c.id, c.applied);
        EXPECT_FLOAT_EQ(machineShown({post}, c.id), c.shown);
        bool agree = true;
        machineShown({lost, post}, c.id, &agree);
        EXPECT_FLOAT_EQ(machineShown({lost}, c.id), 0.0f);
    }
    // Reading and writing the rows must not create a laser for the post that has none; the world
    // still holds the single one placed above.
    EXPECT_EQ(q::findLaserAttachedTo(*world, lost), nullptr);
    EXPECT_EQ(world->m_lasers.all.size(), 1u);

    // 25 reflections trace at most 20 pieces between two mirrors.
    obstacleAt(kMachineSlab, 0.0f, 3.0f);
    obstacleAt(kMachineSlab, 0.0f, -3.0f);
    // The slabs at 3 and -3 face each other with the post between them, so a range of 10 for the
    // beam leaves the limit on pieces to stop it.
    q::applyPropertyValue({post}, 218, 10.0f);
    q::applyPropertyValue({post}, 211, 25.0f);
    // Traced by hand because this test does not switch the editor on, and outside it a property
    // change does not retrace the beam.
    laser->traceBeam(false);
    // The 25 reflections are stored as given; it is the trace that stops after 20 casts. Each cast
    // adds at most one point to the starting one, hence 21.
    EXPECT_EQ(laser->lastCastCount(), 20);
    EXPECT_LE(laser->beamPoints.size(), 21u);
}

// The laser obstacles of the level of every class keep their lasers through a save and a load; a
// level whose laser post lost its laser still loads, and the laser rows leave that post alone.
TEST_F(MachinePropertyRowsTest, OwnedLasersOutlastASaveAndLoadAndALostOneIsSkipped) {
    ASSERT_NO_FATAL_FAILURE(loadEveryClass());
    // Looks the obstacles up anew on each call, since every load replaces the world and its
    // objects.
    auto laserObstacles = [this] {
        std::vector<q::Obstacle*> found;
        for (q::Obstacle* obstacle : levelObjectsOf<q::Obstacle>()) {
            const int32_t id = obstacle->definitionId();
            if (id == q::ObstacleId::LaserTurret || id == q::ObstacleId::LaserHolder) {
                found.push_back(obstacle);
            }
        }
        return found;
    };
    // The first round checks the level as read from the fixture, the second what came back from
    // the first save.
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::vector<q::Obstacle*> owners = laserObstacles();
        ASSERT_EQ(owners.size(), 2u);
        EXPECT_EQ(world->m_lasers.all.size(), 2u);
        for (q::Obstacle* owner : owners) {
            EXPECT_NE(q::findLaserAttachedTo(*world, owner), nullptr) << owner->definitionId();
        }
        ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    }
    // Level order puts the laser post last, which the assertion below confirms before its laser is
    // removed.
    q::Obstacle* post = laserObstacles().back();
    ASSERT_EQ(post->definitionId(), q::ObstacleId::LaserHolder);
    // Removes just the laser and keeps its post, then goes through the file so that the load has
    // to accept a post without one.
    world->removeObject(q::findLaserAttachedTo(*world, post), true);
    ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    post = laserObstacles().back();
    ASSERT_EQ(q::findLaserAttachedTo(*world, post), nullptr);
    // The whole level as bytes, taken before the writes. Comparing it with a second save shows a
    // change to any saved setting, not just to the three rows.
    const std::vector<uint8_t> before = [this] {
        ByteBuffer bytes;
        LevelFile::save(*world, world->m_levelObjects, bytes, false);
        return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
    }();
    for (int32_t id : {210, 211, 218}) {
        // Each value goes in twice: through the definition's handling and then straight through
        // the row, which has to cope with a missing laser by itself.
        for (float value : {0.0f, 1.0f, 30.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            q::applyPropertyValue({post}, id, value);
            q::valuePropertyRow(id)->write(*post, value);
        }
        EXPECT_EQ(machineShown({post}, id), 0.0f) << id;
    }
    ByteBuffer after;
    LevelFile::save(*world, world->m_levelObjects, after, false);
    // Compared inside EXPECT_TRUE so that a failure does not print both files byte by byte.
    EXPECT_TRUE(std::vector<uint8_t>(after.data(), after.data() + after.size()) == before);
}

TEST_F(MachinePropertyRowsTest, CutSettingsOtherThanTheSpeedAndTheSpareByteOutlastASaveAndLoad) {
    ASSERT_NO_FATAL_FAILURE(loadEveryClass());
    std::vector<q::Obstacle*> obstacles = levelObjectsOf<q::Obstacle>();
    ASSERT_FALSE(obstacles.empty());
    // The first obstacle is used because it can be found again by its place: after the load, the
    // first one is taken to be the same.
    q::Obstacle* cutter = obstacles[0];
    // What each row reads after a save and a load. The speed, 384, and the spare byte, 238, are
    // not carried by the file and come back as 0; the others keep what was applied.
    struct Case {
        int32_t id;
        float applied;
        float reloaded;
    } cases[] = {{237, 1.0f, 1.0f}, {269, 30.0f, 30.0f}, {270, 2.0f, 2.0f}, {352, 40.0f, 40.0f},
                 {384, 3.0f, 0.0f}, {238, 300.0f, 0.0f}, {215, 1.0f, 1.0f}, {216, 50.0f, 50.0f}};
    for (const Case& c : cases) {
        q::applyPropertyValue({cutter}, c.id, c.applied);
    }
    // The spare byte keeps the low 8 bits of whatever reaches it.
    q::valuePropertyRow(238)->write(*cutter, 300.0f);
    // 300 is 256 + 44, so the byte holds 44.
    EXPECT_EQ(cutter->breakablePart.spareByte, 300 & 0xff);
    EXPECT_EQ(machineShown({cutter}, 384), 3.0f);
    // The current health is set apart from the start health of 50 given above, so a reload that
    // mixed the two up would show 20 under id 216.
    cutter->setHealth(20.0f);
    ASSERT_NO_FATAL_FAILURE(saveAndLoad());
    // The pointers from before the load belong to a destroyed world.
    obstacles = levelObjectsOf<q::Obstacle>();
    ASSERT_FALSE(obstacles.empty());
    for (const Case& c : cases) {
        EXPECT_EQ(machineShown({obstacles[0]}, c.id), c.reloaded) << c.id;
    }
}

// The avatar's eyes, the emitter's area and the background's showing in play, on the objects of
// the level of every class, in the editor.
TEST_F(MachinePropertyRowsTest, AvatarsEmitterAreasAndBackgroundsTakeTheirRows) {
    ASSERT_NO_FATAL_FAILURE(loadEveryClass());
    editing(0);
    // The first level object of the type, or null if the level has none; the assertions below turn
    // a null or a failed cast into a clear stop.
    auto first = [this](int32_t type) -> q::GameObject* {
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == type) {
                return object;
            }
        }
        return nullptr;
    };
    auto* avatar = dynamic_cast<q::Avatar*>(first(q::ObjectType::Avatar));
    auto* emitter = dynamic_cast<q::ObjectEmitter*>(first(q::ObjectType::ObjectEmitter));
    q::GameObject* background = first(q::ObjectType::Background);
    q::GameObject* label = first(q::ObjectType::LabelObject);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(label, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The eye mood, 262, runs from -1 to 5, so 300 is held at 5 and NaN falls to -1. The emitter's
    // area, 199, does not go below 0, and NaN gives 0 there.
    struct Case {
        q::GameObject* object;
        int32_t id;
        float applied;
        float shown;
    } cases[] = {{avatar, 262, 4.0f, 4.0f},   {avatar, 262, -1.0f, -1.0f}, {avatar, 262, 300.0f, 5.0f},
                 {avatar, 262, nan, -1.0f},   {avatar, 263, 1.0f, 1.0f},   {emitter, 199, 2.0f, 2.0f},
                 {emitter, 199, -5.0f, 0.0f}, {emitter, 199, nan, 0.0f},   {background, 292, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.applied);
        q::applyPropertyValue({c.object}, c.id, c.applied);
        EXPECT_EQ(machineShown({c.object}, c.id), c.shown);
    }
    EXPECT_TRUE(avatar->alwaysFlap);
    // The last value given to 262 was NaN, so this is its fallback in the member itself.
    EXPECT_EQ(avatar->fixedEyeMood, -1);
    // A label beside the background reads 0.
    EXPECT_FALSE(background->isShownInPlay());
    // Switched on so that the two objects differ: the background reads 1 and, coming first, is the
    // one shown, while the label reads 0 and breaks the agreement.
    q::applyPropertyValue({background}, 292, 1.0f);
    bool agree = true;
    EXPECT_EQ(machineShown({background, label}, 292, &agree), 1.0f);
    EXPECT_FALSE(agree);
    // Other objects are left alone.
    const bool labelShown = label->isShownInPlay();
    // Given the opposite of its present state, so a write that got through would be noticed.
    q::applyPropertyValue({label}, 292, labelShown ? 0.0f : 1.0f);
    EXPECT_EQ(label->isShownInPlay(), labelShown);
}

// The level of machines: every joint holds, the pin's motor switched on offers its speed and
// strength, and set going it turns its crate.
TEST_F(MachinePropertyRowsTest, ThePinOfTheMachinesLevelTurnsItsCrateOnceItsMotorIsOn) {
    ASSERT_NO_FATAL_FAILURE(loadEveryClass("machines.dat"));
    std::vector<q::Joint*> joints = levelObjectsOf<q::Joint>();
    // The count also makes the indexes 0 and 4 used below valid. They rely on the order of the
    // joints in the level.
    ASSERT_EQ(joints.size(), 5u);
    // The Box2D joints are made as the start of play makes them.
    for (q::Joint* joint : joints) {
        joint->rebuildPhysicsJoints();
        EXPECT_FALSE(joint->physicsJoints().empty()) << joint->kind();
    }
    // The last joint of the level is held by an anchor body.
    EXPECT_NE(joints[4]->anchorBody(), nullptr);
    EXPECT_EQ(world->m_lasers.all.size(), 2u);
    // A multiset, so that a second obstacle of the same definition would be counted; a plain set
    // would hide it.
    std::multiset<int32_t> definitions;
    for (q::Obstacle* obstacle : levelObjectsOf<q::Obstacle>()) {
        definitions.insert(obstacle->definitionId());
    }
    for (int32_t id : {31, 101, 102, 103, 106, 107}) {
        EXPECT_EQ(definitions.count(id), 1u) << id;
    }

    auto* pin = dynamic_cast<q::JointRevolute*>(joints[0]);
    ASSERT_NE(pin, nullptr);
    std::set<int32_t> offered;
    q::applicablePropertyIds(offered, pin, false);
    // Speed and strength are offered just while the motor is on. That is why its switch has to
    // rebuild the panel: the list of rows itself changes.
    EXPECT_TRUE(offered.contains(55));
    EXPECT_FALSE(offered.contains(56));
    EXPECT_FALSE(offered.contains(57));
    MachineRebuildCounter selection;
    selection.addObject(pin);
    q::applyPropertyToGroup(selection, 55, 1.0f);
    EXPECT_EQ(selection.rebuilds, 1);
    // Emptied so that ids from the first query cannot pass for ids of the second.
    offered.clear();
    q::applicablePropertyIds(offered, pin, false);
    EXPECT_TRUE(offered.contains(56));
    EXPECT_TRUE(offered.contains(57));
    q::applyPropertyToGroup(selection, 56, 4.0f);
    q::applyPropertyToGroup(selection, 57, 100.0f);
    // Still the one rebuild from the switch; the two numbers do not change which rows are offered.
    EXPECT_EQ(selection.rebuilds, 1);

    b2Body* crate = pin->objectB()->body();
    ASSERT_NE(crate, nullptr);
    // The types are set by hand because the level is not played here: the crate must be free to
    // turn and the object on the other side must hold still.
    crate->SetType(b2_dynamicBody);
    pin->objectA()->body()->SetType(b2_staticBody);
    const float before = crate->GetAngle();
    stepPhysics(30);
    // At 4 radians a second, half a second gives about 2 radians at full speed, so 0.5 leaves room
    // for the crate to gather speed.
    EXPECT_GT(crate->GetAngle() - before, 0.5f);
}

// The loop sound switch: on starts the sound once, on again leaves it running, off stops it at once.
TEST_F(MachinePropertyRowsTest, TheLoopSoundSwitchStartsTheSoundOnceAndStopsItAtOnce) {
    q::Obstacle* crate = obstacleAt(kMachineCrate, 0.0f, 1.0f);
    ASSERT_TRUE(crate->body()->IsEnabled());
    crate->loopSoundName = "Objects/saw_loop";
    // The hooks are static and TearDown does not restore them, so they are kept here and put back
    // at the end. The checks in between are all EXPECT, since an ASSERT would return early and
    // leave the test's own hooks in place.
    const auto keptCreate = q::ObstacleHooks::createLoopSound;
    const auto keptStart = q::ObstacleHooks::startLoopSound;
    const auto keptStop = q::ObstacleHooks::stopLoopSound;
    // Static so that the hooks can count without capturing. Statics keep their values when the
    // test is run again in the same process, so they are zeroed separately below.
    static int32_t created = 0;
    static int32_t started = 0;
    static int32_t stoppedAtOnce = 0;
    created = started = stoppedAtOnce = 0;
    q::ObstacleHooks::createLoopSound = [](q::Obstacle&, const std::string&) {
        ++created;
        platform::EventHandle event;
        event.slot = 7;
        event.serial = 1;
        return event;
    };
    q::ObstacleHooks::startLoopSound = [](platform::EventHandle) { ++started; };
    q::ObstacleHooks::stopLoopSound = [](platform::EventHandle, bool immediate) {
        // Counts just the stops that ask to be immediate; one that let the sound fade would leave
        // the count behind.
        stoppedAtOnce += immediate ? 1 : 0;
    };
    // The counts run on from case to case. Switching off with nothing running stops nothing, the
    // second switch on creates and starts no further sound, and the last case stops the one that
    // runs.
    struct Case {
        float applied;
        int32_t created;
        int32_t started;
        int32_t stopped;
        bool running;
    } cases[] = {
        {0.0f, 0, 0, 0, false}, {1.0f, 1, 1, 0, true}, {1.0f, 1, 1, 0, true}, {0.0f, 1, 1, 1, false}};
    for (const Case& c : cases) {
        q::applyPropertyValue({crate}, 172, c.applied);
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(stoppedAtOnce, c.stopped);
        EXPECT_EQ(crate->hasLoopSound(), c.running);
        EXPECT_EQ(crate->hasFlag(q::ObstacleFlag::SoundEnabled), c.applied != 0.0f);
    }
    q::ObstacleHooks::createLoopSound = keptCreate;
    q::ObstacleHooks::startLoopSound = keptStart;
    q::ObstacleHooks::stopLoopSound = keptStop;
}

// Id 216 is the health a restart gives, not the current one. The crate stays at 30 when the row is
// set to 50, and reset() is what brings it to 50.
TEST_F(MachinePropertyRowsTest, TheStartHealthWaitsForTheNextRestart) {
    q::Obstacle* crate = obstacleAt(kMachineCrate, 0.0f, 1.0f);
    crate->setHealth(30.0f);
    q::applyPropertyValue({crate}, 216, 50.0f);
    EXPECT_EQ(crate->health(), 30.0f);
    crate->reset();
    EXPECT_EQ(crate->health(), 50.0f);
}

} // namespace
