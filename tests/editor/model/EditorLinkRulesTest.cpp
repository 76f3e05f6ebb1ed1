// Which objects a group may be linked to through a property, and which object and property a
// dragged connection line lands on.
#include "tests/editor/tools/PickingTestWorld.h"

#include "editor/model/EditorController.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/joints/JointKinds.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/WorldServices.h"
#include "game/world/sim/GameRegistration.h"
#include "services/gamedata/DefinitionsGeneration.h"
#include "services/gamedata/GameData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace T = q::ObjectType;

// Property definitions of the test's own: "isInputOverride" 1 (an input), 0, 2 and absent.
constexpr const char* kDefinitions = R"(<properties>
  <property id="52" isInputOverride="1"/>
  <property id="150" isInputOverride="1"/>
  <property id="151" isInputOverride="0"/>
  <property id="152" isInputOverride="2"/>
</properties>)";

// Fixture for the link rules: a picking world plus a small set of property definitions laid over
// the loaded ones. Tests use two sorts of objects: pieces, which the fixture owns and which stay
// outside the world, and real game objects that placed() adds to it. SetUp changes process-wide
// state such as the definition map, so whatever it changes has to be put back in TearDown.
class LinkRulesTest : public pickingtest::PickingTestWorld {
protected:
    void SetUp() override {
        // Registration comes before the base SetUp, and TearDown unwinds in the opposite order:
        // the base first, then the object creators.
        q::registerGameLibraries();
        pickingtest::PickingTestWorld::SetUp();
        // The parser works in place: it writes into the buffer and its nodes point into it. That
        // is why the definitions are parsed from a mutable member string and not from the constant
        // itself.
        document.parse<0>(definitionText.data());
        std::map<int32_t, XmlNode*>& definitions = GameData::instance()->propertyDefinitions;
        // This copies the map of pointers, not the nodes, which is enough because the loop below
        // only replaces entries and leaves the old nodes untouched.
        saved = definitions;
        // The document's first node is the properties element, so its first child is the first
        // property.
        for (XmlNode* node = document.first_node()->first_node(); node; node = node->next_sibling()) {
            // An id that is already defined now points at the test's node, and other ids keep
            // their entries. 53 and 153 are not set here, so the tests that use them rely on these
            // ids having no override of 1 or 0 respectively.
            definitions[xmlIntAttribute(node, "id", -1)] = node;
        }
        // The map is edited directly, so the change is announced once the last entry is in;
        // TearDown does the same after restoring the old map.
        noteDefinitionsChanged();
    }
    void TearDown() override {
        // The map must drop the test's nodes here, while the document still exists. The document
        // is destroyed with the fixture after TearDown, and any entry left behind would then
        // dangle.
        GameData::instance()->propertyDefinitions = saved;
        noteDefinitionsChanged();
        pickingtest::PickingTestWorld::TearDown();
        q::clearObjectCreators();
        // The game's world services (a checkpoint that is added takes the avatars along, ...) and the
        // element families' hooks would otherwise act in the tests that run after this one.
        WorldServices::clear();
        ElementLists::clear();
        ElementLists::setTimeStopped = nullptr;
    }

    // An object of the type (and kind), outside the world: the rules ask only its type and kind.
    pickingtest::Piece* piece(int32_t type, int32_t kind = 0) {
        // The fixture owns the piece and the caller gets a plain pointer. Growing the vector moves
        // only the unique_ptrs, so pointers handed out earlier stay valid until the fixture is
        // destroyed, which is after TearDown.
        return pieces.emplace_back(std::make_unique<pickingtest::Piece>(type, 0, kind)).get();
    }
    // Returns the concrete type, so that a test can go on to call setLinkedObject or
    // storeConnection on what it placed.
    template <typename O> O* placed(O* object) {
        // Each call passes a new x, whatever position the constructor was given. In the joint and
        // linker test the joint gets 1, the linker's constructor takes 2 and its placement 3.
        object->setPlacementAll(q::Position{next++, 0.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, false);
        return object;
    }
    // Takes base pointers, so a braced list may hold a linker, a joint or a piece alike. The group
    // refers to the same objects the test holds, which the self-link row depends on.
    q::ObjectGroup groupOf(std::vector<q::GameObject*> members) {
        q::ObjectGroup group;
        for (q::GameObject* member : members) {
            group.addObject(member);
        }
        return group;
    }

    // Declared before the document so that it is destroyed after it: the parsed nodes point into
    // this text.
    std::string definitionText = kDefinitions;
    XmlDocument document;
    std::map<int32_t, XmlNode*> saved;
    float next = 1.0f;
    std::vector<std::unique_ptr<pickingtest::Piece>> pieces;
};

// Asks canLink about one group, a single trigger of kind 0, against many targets. Rows mostly come
// in pairs that differ in one thing, such as the kind or the avatar, so a changed rule shows up as
// one failing name.
TEST_F(LinkRulesTest, TargetsByPropertyTypeAndKind) {
    // Also the target of the last row. Property 140 takes even a checkpoint, and that row asks for
    // both directions, so the refusal there can only come from the target being in the group.
    q::GameObject* member = piece(T::Trigger, 0);
    const q::ObjectGroup group = groupOf({member});
    // The first argument separates the two avatars: 4 gives the one the rows call unassigned, 0
    // the player's. Properties 27, 402 and 407 take the first and refuse the second.
    q::Avatar* unassigned = addAvatar(4, 60.0f, 0.0f);
    q::Avatar* playerAvatar = addAvatar(0, 62.0f, 0.0f);
    auto* emitting = new q::Obstacle(World::instance(), 1, q::Position{64.0f, 0.0f, 0.0f});
    emitting->setFlag(q::ObstacleFlag::Emitter, true);
    placed(emitting);
    auto* plain = placed(new q::Obstacle(World::instance(), 1, q::Position{66.0f, 0.0f, 0.0f}));
    auto* laserCarrier = placed(new q::Obstacle(World::instance(), 1, q::Position{68.0f, 0.0f, 0.0f}));
    auto* laser = placed(new q::Laser(World::instance(), q::Position{68.0f, 0.0f, 0.0f}));
    // This pointer is what sets the carrier apart from the plain obstacle, since both are built
    // alike and neither has the emitter flag. Property 51 accepts the one and refuses the other
    // because of it.
    laser->attachedObject = laserCarrier;

    struct Case {
        const char* name;
        int32_t property;
        q::GameObject* target;
        // The two direction flags go straight to canLink. Property 8 with an event passes when
        // outputs are asked for and fails when only inputs are.
        bool inputs;
        bool outputs;
        bool allowed;
    } cases[] = {
        {"signal output to an event", 8, piece(T::Event), false, true, true},
        {"signal output to a filter", 11, piece(T::Filter), false, true, true},
        {"signal output to a value source of kind 1", 356, piece(T::ValueSource, 1), false, true, true},
        {"signal output to a value source of kind 2", 356, piece(T::ValueSource, 2), false, true, false},
        {"signal output to an obstacle", 8, piece(T::Obstacle), false, true, false},
        {"an output property asked as an input", 8, piece(T::Event), true, false, false},
        {"body output to an area trigger", 10, piece(T::Trigger, 0), false, true, true},
        {"body output to a trigger of kind 1", 10, piece(T::Trigger, 1), false, true, true},
        {"body output to a trigger of kind 2", 10, piece(T::Trigger, 2), false, true, false},
        {"body output to a portal", 40, piece(T::Portal), false, true, true},
        {"camera events for 133", 133, piece(T::Event, 3), false, true, true},
        {"other events for 133", 133, piece(T::Event, 2), false, true, false},
        {"an eye for 133 (a target of 27)", 133, piece(T::Eyes), false, true, true},
        {"27 takes an unassigned avatar", 27, unassigned, false, true, true},
        {"27 refuses a player's avatar", 27, playerAvatar, false, true, false},
        {"27 refuses a trigger of kind 1", 27, piece(T::Trigger, 1), false, true, false},
        {"51 takes an emitting obstacle", 51, emitting, false, true, true},
        {"51 takes an obstacle carrying a laser", 51, laserCarrier, false, true, true},
        {"51 refuses a plain obstacle", 51, plain, false, true, false},
        {"51 takes a value source of kind 9", 51, piece(T::ValueSource, 9), false, true, true},
        {"51 refuses a value source of kind 2", 51, piece(T::ValueSource, 2), false, true, false},
        {"86 takes a value source of kind 2", 86, piece(T::ValueSource, 2), false, true, true},
        {"196 takes a plain object", 196, piece(T::Base), false, true, true},
        {"196 refuses a checkpoint", 196, piece(T::Checkpoint), false, true, false},
        {"291 takes a background", 291, piece(T::Background), false, true, true},
        {"344 refuses a background", 344, piece(T::Background), false, true, false},
        {"140 takes anything", 140, piece(T::Checkpoint), false, true, true},
        {"184 takes a player's avatar", 184, playerAvatar, false, true, true},
        {"407 refuses an edge", 407, piece(T::Edge), false, true, false},
        {"407 refuses a line", 407, piece(T::PropertyLine), false, true, false},
        {"407 refuses a player's avatar", 407, playerAvatar, false, true, false},
        {"407 takes an unassigned avatar", 407, unassigned, false, true, true},
        {"401 takes a player's avatar", 401, playerAvatar, false, true, true},
        {"402 refuses a player's avatar", 402, playerAvatar, false, true, false},
        {"402 takes an unassigned avatar", 402, unassigned, false, true, true},
        {"402 takes a label", 402, piece(T::LabelObject), false, true, true},
        // 52 is an input here: only the inputs side has the direction.
        {"an input property asked as an output", 52, piece(T::Obstacle), false, true, false},
        {"an input property asked as an input", 52, piece(T::Obstacle), true, false, true},
        {"no member links to itself", 140, member, true, true, false},
    };
    // The checks do not stop the loop, so one run reports every row that fails, by its name.
    for (const Case& c : cases) {
        EXPECT_EQ(EditorController::canLink(group, c.target, c.property, c.inputs, c.outputs), c.allowed)
            << c.name;
    }
}

// Properties 52 and 53 stand for the joint's first and second end, 401 and 402 for the linker's
// first and second slot. An end refuses what the opposite end holds but still takes what it holds
// itself: with the object in the second end, 52 refuses it and 53 accepts it.
TEST_F(LinkRulesTest, JointsAndLinkersNeverTakeWhatTheirOtherEndHolds) {
    q::GameObject* held = piece(T::Obstacle);
    q::GameObject* free = piece(T::Obstacle);
    auto* joint = placed(new q::JointWeld(world.get()));
    auto* linker = placed(new q::LinkerObject(world.get(), q::Position{next++, 0.0f, 0.0f}));
    struct Case {
        const char* name;
        q::GameObject* owner;
        int32_t otherEnd; // the end that holds `held` (0 first, 1 second)
        int32_t property;
        q::GameObject* target;
        bool allowed;
    } cases[] = {
        // 52 is an input in the test's definitions, 53 an output.
        {"joint: its second object for the first end", joint, 1, 52, held, false},
        {"joint: another object for the first end", joint, 1, 52, free, true},
        {"joint: its second object for the second end", joint, 1, 53, held, true},
        {"joint: its first object for the second end", joint, 0, 53, held, false},
        {"linker: its second object for the first slot", linker, 1, 401, held, false},
        {"linker: its first object for the first slot", linker, 0, 401, held, true},
        {"linker: its first object for the second slot", linker, 0, 402, held, false},
        {"linker: another object for the second slot", linker, 0, 402, free, true},
    };
    for (const Case& c : cases) {
        // Both ends of both objects are emptied for each row. Otherwise the first linker row would
        // leave the held object in slot 1, and the next row, which puts it in slot 0 and expects
        // 401 to take it, would be refused.
        joint->storeConnection(0, nullptr);
        joint->storeConnection(1, nullptr);
        linker->setLinkedObject(0, nullptr);
        linker->setLinkedObject(1, nullptr);
        if (c.owner == joint) {
            joint->storeConnection(c.otherEnd, held);
        } else {
            linker->setLinkedObject(c.otherEnd, held);
        }
        const q::ObjectGroup group = groupOf({c.owner});
        // Exactly one direction is asked for: 52 has override 1 and is asked as an input, the
        // other properties as outputs.
        const bool input = q::propertyInputOverride(c.property) == 1;
        EXPECT_EQ(EditorController::canLink(group, c.target, c.property, input, !input), c.allowed) << c.name;
    }
    joint->storeConnection(0, nullptr);
    joint->storeConnection(1, nullptr);
}

// For these properties the target must be a value source and the input side must be asked. An
// override of 0 closes that side, while 1, 2 and no override leave it open.
TEST_F(LinkRulesTest, OtherPropertiesTakeValueSourcesThatCloseNoLoop) {
    // Connecting value sources needs the concrete network. The assertion ends the test before a
    // failed cast could be dereferenced.
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    auto* first = placed(new q::SignalSystem::ValueSourceOperation());
    auto* second = placed(new q::SignalSystem::ValueSourceOperation());
    q::GameObject* obstacle = piece(T::Obstacle);
    const q::ObjectGroup obstacles = groupOf({obstacle});
    const q::ObjectGroup firsts = groupOf({first});
    // The first value source feeds a property of the second: the second may not feed the first.
    ASSERT_TRUE(network->connectValueSource(first, second, 150));
    struct Case {
        const char* name;
        // A reference, so the groups are named locals that outlive the loop. The first and last
        // rows share target, property and direction and differ only in the group, which pins the
        // last refusal on the loop.
        const q::ObjectGroup& group;
        q::GameObject* target;
        int32_t property;
        bool inputs;
        bool allowed;
    } cases[] = {
        {"a value source for an input", obstacles, second, 150, true, true},
        {"asked as an output", obstacles, second, 150, false, false},
        {"override 0", obstacles, second, 151, true, false},
        {"override 2", obstacles, second, 152, true, true},
        {"no override", obstacles, second, 153, true, true},
        {"not a value source", obstacles, piece(T::Event), 150, true, false},
        {"a loop", firsts, second, 150, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorController::canLink(c.group, c.target, c.property, c.inputs, !c.inputs), c.allowed)
            << c.name;
    }
}

// A dragged line is resolved against the picked objects in turn, so an event that fits nothing is
// passed over for the obstacle behind it. The property is reported only when a single one fits;
// when both slots fit, or the line already names its own, the result is kNoProperty.
TEST_F(LinkRulesTest, ADraggedLineFindsItsTargetAndSaysWhenTwoPropertiesFit) {
    auto* linker = placed(new q::LinkerObject(world.get(), q::Position{next++, 0.0f, 0.0f}));
    q::GameObject* obstacle = piece(T::Obstacle);
    q::GameObject* event = piece(T::Event);
    q::ObjectGroup selection = groupOf({linker});
    q::ObjectGroup obstacleSelection = groupOf({obstacle});
    // One group serves every call and is not reset in between, so no result may depend on what an
    // earlier call left in it.
    q::ObjectGroup scratch;
    // The first pair is the output end and the second the input end. Here the line hangs from the
    // linker's output without naming a property, while ofSlot below fixes it to 402.
    const EditorLinkEnds fromOutput{linker, q::kNoProperty, nullptr, q::kNoProperty};
    const EditorLinkEnds fromObstacleInput{nullptr, q::kNoProperty, obstacle, q::kNoProperty};
    const EditorLinkEnds ofSlot{linker, 402, nullptr, q::kNoProperty};
    struct Case {
        const char* name;
        const q::ObjectGroup& selected;
        EditorLinkEnds line;
        std::vector<q::GameObject*> picked;
        // What the linker's slot 0 holds during the row. With the obstacle there, 402 refuses it
        // and 401 still takes it, as in the joint and linker test, so 401 is the single fit.
        q::GameObject* firstSlot;
        q::GameObject* found;
        int32_t property;
    } cases[] = {
        {"both slots fit the obstacle",
         selection,
         fromOutput,
         {event, obstacle},
         nullptr,
         obstacle,
         q::kNoProperty},
        {"the first slot holds it: only the second fits",
         selection,
         fromOutput,
         {obstacle},
         obstacle,
         obstacle,
         401},
        {"the line's own property", selection, ofSlot, {event, obstacle}, nullptr, obstacle, q::kNoProperty},
        {"nothing fits", selection, fromOutput, {event}, nullptr, nullptr, q::kNoProperty},
        // From the obstacle's input: no property of the obstacle takes the linker, but the linker's
        // slots take the obstacle (the reverse pass answers the selected object).
        {"reverse: both slots",
         obstacleSelection,
         fromObstacleInput,
         {linker},
         nullptr,
         obstacle,
         q::kNoProperty},
        {"reverse: the first slot holds it",
         obstacleSelection,
         fromObstacleInput,
         {linker},
         obstacle,
         obstacle,
         401},
    };
    for (const Case& c : cases) {
        // Set for every row, null included, so that an obstacle stored by one row does not narrow
        // the choice in the next.
        linker->setLinkedObject(0, c.firstSlot);
        int32_t property = -1;
        EXPECT_EQ(EditorController::findLinkTargetAmong(c.picked, c.line, c.selected, scratch, &property),
                  c.found)
            << c.name;
        EXPECT_EQ(property, c.property) << c.name;
        // The same search without an out parameter: the property is optional, and leaving it out
        // must not change the object found.
        EXPECT_EQ(EditorController::findLinkTargetAmong(c.picked, c.line, c.selected, scratch, nullptr),
                  c.found)
            << c.name << ": without out";
    }
    // The last row leaves the obstacle in slot 0. With the slot empty again both slots would take
    // it, so the null result below comes from the line having no ends.
    linker->setLinkedObject(0, nullptr);
    EXPECT_EQ(EditorController::findLinkTargetAmong(std::vector<q::GameObject*>{obstacle}, EditorLinkEnds{},
                                                    selection, scratch, nullptr),
              nullptr)
        << "a line without ends";
}

} // namespace
