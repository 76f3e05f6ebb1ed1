// The logic objects' property rows on real triggers, events, filters and value sources in a World
// with its signal network: the switches, the outputs and their line names, the lists and
// references, the settings with their publishing, a saved level read back, and hostile values.
#include "game/elements/forces/Magnet.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSource.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/logic/ValueSourceInputs.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/sim/PropertyBindings.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/DefinitionsGeneration.h"
#include "services/gamedata/GameData.h"
#include "services/util/XmlAttributes.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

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

namespace ss = q::SignalSystem;
using Members = std::vector<q::GameObject*>;

// Obstacle type for each crate the tests build. The output tests rely on such an obstacle having
// no signal input: picked as an output's target, it leaves the slot empty.
constexpr int32_t kLogicPineCrate = 2;

// A selection that counts how often it is told its properties changed, so that a test can tell a
// request to rebuild the widgets from a change in the data. The pick, clear and group calls take
// it; the calls that take a plain list of objects bypass it.
class CountingSelection : public q::ObjectGroup {
public:
    void propertiesChanged() override { ++rebuilds; }
    int32_t rebuilds = 0;
};

// A connection line as the editor's hooks are asked for it.
struct LogicLine {
    // The end passed first to the hook. For an output this is the object being fed, not the one
    // sending: the output test expects {first, owner, name}.
    q::GameObject* source;
    q::GameObject* target;
    // The line's name. It can differ from the property id used to make the link: an item filter's
    // output picked through 91 gets a line named 11.
    int32_t id;
    // Order for the std::set below. All three fields take part, so two lines between the same pair
    // of objects under different names are both kept.
    bool operator<(const LogicLine& o) const {
        return std::tie(source, target, id) < std::tie(o.source, o.target, o.id);
    }
    // Comparing two whole sets in an expectation needs equality of their elements as well as their
    // order.
    bool operator==(const LogicLine&) const = default;
};

// Lines that exist at the moment, as the hooks report them. The hooks are lambdas without
// captures, so the record lives at namespace scope and SetUp empties it for each test.
std::set<LogicLine> gLogicLines;
// Calls of the create hook. The set hides a line made twice, because the second insert changes
// nothing; this count shows it.
int32_t gLinesMade = 0;

// Reads a setting through its property row, the same way for every class. The row is not asked
// whether it owns the object, so the caller must pass one of the row's own class. An unknown id
// fails the test and yields a number no test expects, instead of dereferencing null.
float rowValue(const q::GameObject* object, int32_t id) {
    const q::ValuePropertyRow* row = q::valuePropertyRow(id);
    EXPECT_NE(row, nullptr) << id;
    return row ? row->read(*object) : -12345.0f;
}

// Builds the widget for the selection and returns the targets its object picker shows. When the
// widget is no picker, the test fails, the list is empty and agree stays as it was, so callers
// start agree at the opposite of what they expect.
Members pickerTargets(const Members& members, int32_t id, bool* agree = nullptr) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    const auto* picker = dynamic_cast<const q::ObjectPropertyObjectPicker*>(widget.get());
    EXPECT_NE(picker, nullptr) << id;
    if (!picker) {
        return {};
    }
    if (agree) {
        *agree = picker->valuesAgree;
    }
    return picker->targets;
}

// Plain definitions for the ids of the logic rows (a toggle for a flag, a slider without bounds or
// factor for a number), each keeping the sample's default: the values applied reach the rows as
// they are, whatever the sample data's bounds.
class PlainLogicDefinitions {
public:
    // Swaps in the plain definitions. The sample definitions must be loaded first, because each
    // old default is read from them here.
    PlainLogicDefinitions() {
        auto& definitions = GameData::instance()->propertyDefinitions;
        const q::PropertyRowFamily family = q::logicPropertyRows();
        // Ids to replace, each with its value row. A null row marks a link, which gets a node with
        // an id but neither type nor default.
        std::vector<std::pair<int32_t, const q::ValuePropertyRow*>> ids;
        for (const q::ValuePropertyRow& row : family.values) {
            ids.emplace_back(row.id, &row);
        }
        for (const q::LinkPropertyRow& link : family.links) {
            ids.emplace_back(link.id, nullptr);
        }
        for (auto [id, row] : ids) {
            auto found = definitions.find(id);
            // Null when the sample data has no definition for the id; the destructor then erases
            // the entry instead of restoring it.
            XmlNode* old = found == definitions.end() ? nullptr : found->second;
            m_saved.emplace_back(id, old);
            // The node comes from m_document's pool, so it lives exactly as long as this object.
            // The map must not keep it any longer, which is why the destructor takes it out.
            XmlNode* node = m_document.allocate_node(rapidxml::node_element, "property");
            node->append_attribute(
                m_document.allocate_attribute("id", m_document.allocate_string(std::to_string(id).c_str())));
            if (row) {
                const char* type = row->kind == q::PropertyValueKind::Flag ? "toggle" : "slider";
                // The type is a string literal and can be referenced directly. The id above and
                // the default below are copied into the document's pool, as rapidxml stores only
                // pointers and the id's std::string is a temporary.
                node->append_attribute(m_document.allocate_attribute("type", type));
                const char* fallback = xmlTextAttribute(old, "default");
                node->append_attribute(m_document.allocate_attribute(
                    "default", m_document.allocate_string(fallback ? fallback : "0")));
            }
            definitions[id] = node;
        }
        // Called once after the whole batch, and again after the restore, since both edit the map
        // in place.
        noteDefinitionsChanged();
    }
    // Puts the saved nodes back and erases the ids that had none. The body runs before the members
    // are destroyed, so the map has let go of the plain nodes by the time m_document frees them.
    ~PlainLogicDefinitions() {
        auto& definitions = GameData::instance()->propertyDefinitions;
        for (auto [id, old] : m_saved) {
            if (old) {
                definitions[id] = old;
            } else {
                definitions.erase(id);
            }
        }
        noteDefinitionsChanged();
    }

private:
    // Owns every node, attribute and copied string that the constructor puts into the definitions.
    rapidxml::xml_document<char> m_document;
    // The definition each id had before, in the order of replacement; null stands for none.
    std::vector<std::pair<int32_t, XmlNode*>> m_saved;
};

// Gives each test a fresh World with its signal network, the plain definitions and hooks that
// record connection lines. Tests place objects, edit them through the property calls and then look
// at the objects' fields, the rows' readings or the recorded lines. Those that need time to pass
// call startNetwork and then runTicks. Setup and teardown mirror each other: the definitions
// outlive the World, and the sample data outlives the definitions.
class LogicPropertyRowsTest : public ::testing::Test {
public:
    void SetUp() override {
        // A failed load ends SetUp here and skips the test body, but TearDown still runs; its
        // resets do nothing on empty pointers.
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        definitions = std::make_unique<PlainLogicDefinitions>();
        makeWorld();
        // Emptied after the World is built and before the hooks are set, so that a test starts
        // with no lines and a count of zero.
        gLogicLines.clear();
        gLinesMade = 0;
        // Records a line under the exact ends and name it was asked for. The arguments' order
        // matters to the tests, which check which end comes first.
        ss::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gLogicLines.insert({s, t, id});
            ++gLinesMade;
        };
        // The editor's registry removes a line named from either end.
        ss::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
            gLogicLines.erase({s, t, id});
            gLogicLines.erase({t, s, id});
        };
    }
    // The hooks go first, so that nothing done while the World is destroyed reaches them. Then the
    // World, the plain definitions and the sample data go, in the reverse order of their making.
    void TearDown() override {
        ss::ConnectionLines::createHook = nullptr;
        ss::ConnectionLines::removeHook = nullptr;
        world.reset();
        definitions.reset();
        unloadSampleDawnDefinitions();
    }

    // Replaces the World with an empty one; the save tests call it again to load into. Every
    // object pointer and network reference taken before the call is dead afterwards.
    void makeWorld() {
        // The old World is destroyed before the new one is constructed. Assigning alone would
        // build the second while the first still exists, and the tests reach the current one
        // through World::instance().
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        // A fixed seed makes anything drawn from the World's random numbers repeat from run to
        // run.
        world->m_random.seed(1);
    }
    // The result of the cast is dereferenced unchecked, so the World's logic must be a
    // SignalNetwork. The reference belongs to the current World and must be fetched again after
    // makeWorld.
    ss::SignalNetwork& network() const { return *dynamic_cast<ss::SignalNetwork*>(world->m_logic.get()); }

    // Puts a new object into the World at a position, with angle 0 and scale 1, and returns it in
    // its own type so that the test can reach its fields.
    template <typename T> T* place(T* object, float x = 5.0f, float y = 5.0f) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        // A body is made only when adding the object has not already made one, so an object never
        // gets a second.
        if (!object->body()) {
            object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return object;
    }
    // A crate at height 1. Tests that need several give them different x, and those are the
    // numbers the distance and angle tests count on.
    q::Obstacle* crate(float x = 10.0f) {
        return place(new q::Obstacle(World::instance(), kLogicPineCrate, q::Position{x, 1.0f, 0.0f}), x,
                     1.0f);
    }
    // Runs the network from the level start for the ticks, on the engine's tick count.
    void startNetwork() {
        // The start comes before the restart; the interval test later calls the restart alone to
        // begin again on a network that is already running.
        network().start();
        network().restart(false);
    }
    // Advances only the tick count and the network's active objects; the World itself is not
    // stepped, so nothing moves. The count goes up before the update, so the first update sees the
    // next tick and not the one the network started on.
    void runTicks(int32_t ticks) {
        for (int32_t i = 0; i < ticks; ++i) {
            ++world->m_tick;
            network().updateActive();
        }
    }

    std::unique_ptr<PlainLogicDefinitions> definitions;
    // Declared before the World, which holds a pointer to it, so that it is destroyed after the
    // World.
    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

// ---- The switches ----

TEST_F(LogicPropertyRowsTest, TheEnabledSwitchEditsLogicObjectsOnly) {
    // A selection of one logic object and one crate. The switch has to show the mix, change the
    // event and leave the crate's flags as they were.
    auto* event = place(new ss::EventEnabler());
    q::Obstacle* slab = crate();
    const uint32_t slabFlags = slab->flags();
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({event, slab}, 7);
    ASSERT_NE(widget, nullptr);
    // The event alone reads 1, so the disagreement comes from the crate in the selection.
    EXPECT_FALSE(widget->valuesAgree);
    EXPECT_EQ(rowValue(event, 7), 1.0f);
    q::applyPropertyValue({event, slab}, 7, 0.0f);
    EXPECT_FALSE(event->enabled);
    EXPECT_EQ(slab->flags(), slabFlags);
    // NaN counts as on.
    q::applyPropertyValue({event}, 7, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(event->enabled);
}

// A curve switched off holds its value until it is switched on again.
TEST_F(LogicPropertyRowsTest, ACurveSwitchedOffHoldsItsValue) {
    // Runs 35 ticks in all on a curve of 100 that does not loop, so it never reaches its end and a
    // value standing still can only come from the switch.
    auto* curve = place(new ss::ValueSourceCurve());
    curve->from = 0.0f;
    curve->to = 100.0f;
    curve->duration = 100;
    curve->loop = false;
    startNetwork();
    runTicks(10);
    const float running = curve->value;
    EXPECT_GT(running, 0.0f);
    q::applyPropertyValue({curve}, 7, 0.0f);
    // Read after the switch has been applied, so that whatever the switching itself does to the
    // value is not mistaken for the curve running on.
    const float held = curve->value;
    runTicks(20);
    EXPECT_EQ(curve->value, held);
    q::applyPropertyValue({curve}, 7, 1.0f);
    runTicks(5);
    // The curve rises from 0 to 100, so a larger value shows that it moves again, and that it went
    // on from the held value instead of starting over.
    EXPECT_GT(curve->value, held);
}

// Switching 349 on puts an object into its active list once, whatever number of times it is
// applied; switching it off takes nothing out at once.
TEST_F(LogicPropertyRowsTest, KeepActiveActivatesAnObjectOnce) {
    auto* curve = place(new ss::ValueSourceCurve());
    auto* event = place(new ss::EventDynamic());
    startNetwork();
    // Counts occurrences and not mere presence, because the mistake to catch is the same object
    // listed twice.
    auto count = [](const auto& list, const q::GameObject* object) {
        return std::count(list.begin(), list.end(), object);
    };
    // Both objects are first brought to off and the lists emptied by hand. Whatever the defaults
    // and the start put there is gone, and the next call is a real change from off to on.
    q::applyPropertyValue({curve, event}, 349, 0.0f);
    network().activeValueSources.clear();
    network().activeEvents.clear();
    q::applyPropertyValue({curve, event}, 349, 1.0f);
    // The second application finds the flag already set; activating regardless would make the
    // counts 2.
    q::applyPropertyValue({curve, event}, 349, 1.0f);
    EXPECT_EQ(count(network().activeValueSources, curve), 1);
    EXPECT_EQ(count(network().activeEvents, event), 1);
    EXPECT_TRUE(curve->alwaysActive);
    q::applyPropertyValue({curve}, 349, 0.0f);
    EXPECT_FALSE(curve->alwaysActive);
    // Switching off clears the flag and leaves the entry in the list.
    EXPECT_EQ(count(network().activeValueSources, curve), 1);
    // Already set: nothing is activated again, even after the lists were emptied.
    network().activeEvents.clear();
    q::applyPropertyValue({event}, 349, 1.0f);
    EXPECT_EQ(count(network().activeEvents, event), 0);
}

// ---- Outputs ----

struct OutputCase {
    const char* name;
    // The property id the output is picked and cleared through. One id can lead to different slots
    // and line names, depending on the owner's class.
    int32_t id;
    // Builds the owner inside the running test, so the table itself creates no objects.
    std::function<q::GameObject*(LogicPropertyRowsTest&)> make;
    // Index into the dispatcher's outputs that the id must reach. The input trigger shows that
    // slots do not follow the ids' order: 356, 358 and 357 are slots 0, 1 and 2.
    size_t slot;
    // The name the lines of the slot carry.
    int32_t lineName;
};

// Adds a factory for tables of cases, so that one loop can run the same checks on many classes.
class LogicOutputTest : public LogicPropertyRowsTest {
public:
    // Returns a function that places a new T in the test it is given. The result is a plain
    // GameObject, so the loops find the wider interfaces by casting.
    template <typename T> static std::function<q::GameObject*(LogicPropertyRowsTest&)> maker() {
        return [](LogicPropertyRowsTest& t) -> q::GameObject* { return t.place(new T()); };
    }
    using LogicPropertyRowsTest::place;
};

// Takes each output through its whole life: first pick, replacement, repeated pick, clear, clear
// while empty, and a target that cannot receive. A link has three traces, the slot, the target's
// sources and the line, and they must change together.
TEST_F(LogicOutputTest, AnOutputFeedsOneTargetWithOneLineNamedBySlot) {
    const OutputCase cases[] = {
        {"area", 8, maker<ss::TriggerArea>(), 0, 8},
        {"hit", 81, maker<ss::TriggerHit>(), 0, 81},
        {"interval", 97, maker<ss::TriggerInterval>(), 0, 97},
        {"input pressed", 356, maker<ss::TriggerInput>(), 0, 356},
        {"input held", 358, maker<ss::TriggerInput>(), 1, 358},
        {"input released", 357, maker<ss::TriggerInput>(), 2, 357},
        {"event", 11, maker<ss::EventDynamic>(), 0, 11},
        {"delay filter", 11, maker<ss::FilterDelay>(), 0, 11},
        {"random", 11, maker<ss::ValueSourceRandom>(), 0, 20},
        {"compare passes", 91, maker<ss::FilterCompare>(), 0, 91},
        {"compare fails", 92, maker<ss::FilterCompare>(), 1, 92},
        {"item passes", 91, maker<ss::FilterItem>(), 0, 11},
        {"item fails", 92, maker<ss::FilterItem>(), 1, 11},
        {"curve", 20, maker<ss::ValueSourceCurve>(), 0, 20},
        {"curve cycle", 19, maker<ss::ValueSourceCurve>(), 1, 19},
        {"variable", 20, maker<ss::ValueSourceVariable>(), 0, 20},
        {"hit second", 221, maker<ss::TriggerHit>(), 1, 221},
    };
    // Each test here that looks at connection lines first puts the World into editor mode.
    world->m_editor = true;
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        q::GameObject* owner = c.make(*this);
        auto* dispatcher = dynamic_cast<ss::SignalDispatcher*>(owner);
        ASSERT_NE(dispatcher, nullptr);
        auto* first = place(new ss::EventEnabler());
        auto* second = place(new ss::EventEnabler());
        // Cleared after the owner and both targets are placed, so that the comparisons below see
        // only the lines of this case.
        gLogicLines.clear();
        CountingSelection selection;
        selection.addObject(owner);
        ASSERT_TRUE(q::pickPropertyTarget(selection, c.id, first));
        // The slot holds a SignalReceiver pointer. The cast turns the event into that base before
        // comparing, since a base within an object can have an address of its own.
        EXPECT_EQ(dispatcher->outputs[c.slot], static_cast<ss::SignalReceiver*>(first));
        EXPECT_EQ(gLogicLines, (std::set<LogicLine>{{first, owner, c.lineName}}));
        // A second target takes the place of the first, with its line.
        ASSERT_TRUE(q::pickPropertyTarget(selection, c.id, second));
        EXPECT_EQ(gLogicLines, (std::set<LogicLine>{{second, owner, c.lineName}}));
        // Replacing a target also takes the dispatcher out of the old target's sources; left
        // there, the old event would still count the owner as feeding it.
        EXPECT_TRUE(first->sources.empty());
        EXPECT_EQ(second->sources.size(), 1u);
        EXPECT_EQ(pickerTargets({owner}, c.id), Members{second});
        // Picking it again leaves it once in the target's sources.
        ASSERT_TRUE(q::pickPropertyTarget(selection, c.id, second));
        // The count of 1 shows that the repeated pick neither added a second entry nor lost the
        // first.
        EXPECT_EQ(second->sources.size(), 1u);
        // The clearer empties the slot whatever object it is given.
        EXPECT_TRUE(q::clearPropertyPickFromGroup(selection, c.id, first));
        // The clear was given first while the slot held second, and the slot is empty all the
        // same.
        EXPECT_EQ(dispatcher->outputs[c.slot], nullptr);
        EXPECT_TRUE(gLogicLines.empty());
        EXPECT_TRUE(second->sources.empty());
        // Clearing an empty slot changes nothing and still rebuilds.
        const int32_t rebuilds = selection.rebuilds;
        EXPECT_TRUE(q::clearPropertyPickFromGroup(selection, c.id, second));
        // Compared with the count taken just before, because the earlier picks and clears of this
        // case may have asked for rebuilds too.
        EXPECT_EQ(selection.rebuilds, rebuilds + 1);
        // An object without a signal input leaves the slot empty, without a line.
        ASSERT_TRUE(q::pickPropertyTarget(selection, c.id, first));
        // The pick still reports success: the crate takes the place of first and, having no input
        // to connect, leaves the slot null.
        ASSERT_TRUE(q::pickPropertyTarget(selection, c.id, crate()));
        EXPECT_EQ(dispatcher->outputs[c.slot], nullptr);
        EXPECT_TRUE(gLogicLines.empty());
    }
}

// Clearing through 91 on an item filter removes the line named 11.
TEST_F(LogicOutputTest, ClearingTheItemFilterThroughItsOwnIdRemovesTheLineNamedBySlot) {
    world->m_editor = true;
    auto* item = place(new ss::FilterItem());
    auto* event = place(new ss::EventDynamic());
    q::addPropertyPick({item}, 91, event);
    ASSERT_EQ(gLogicLines, (std::set<LogicLine>{{event, item, 11}}));
    q::clearPropertyPick({item}, 91, nullptr);
    EXPECT_TRUE(gLogicLines.empty());
    EXPECT_EQ(item->outputs[0], nullptr);
}

// The widget shows the union of what the selected triggers feed, and a separate flag says whether
// they are alike. After b is cleared, a still feeds the event, so the target list stays {event}
// while the flag turns false.
TEST_F(LogicOutputTest, TwoAreaTriggersAgreeOnlyWhenBothFeedTheSameEvent) {
    auto* a = place(new ss::TriggerArea());
    auto* b = place(new ss::TriggerArea());
    auto* event = place(new ss::EventEnabler());
    q::addPropertyPick({a, b}, 8, event);
    bool agree = false;
    EXPECT_EQ(pickerTargets({a, b}, 8, &agree), Members{event});
    EXPECT_TRUE(agree);
    q::clearPropertyPick({b}, 8, event);
    EXPECT_EQ(pickerTargets({a, b}, 8, &agree), Members{event});
    EXPECT_FALSE(agree);
}

// The hit trigger's second slot is offered by no object, so a deleted line of it reaches nothing.
TEST_F(LogicOutputTest, TheHitTriggersSecondSlotIsReachedByNothing) {
    auto* hit = place(new ss::TriggerHit());
    auto* event = place(new ss::EventDynamic());
    std::set<int32_t> ids;
    // Asks which properties the trigger offers, which is narrower than what the rows can do:
    // picked directly by id, 221 does fill the second slot, as the table of outputs shows.
    q::applicablePropertyIds(ids, hit, true);
    EXPECT_TRUE(ids.contains(81));
    EXPECT_FALSE(ids.contains(221));
    // Connected directly and not through a row, so that there is a link the two deletions could
    // wrongly remove.
    hit->connect(1, event);
    // A line can be deleted from either end, so both orders are tried and the link must survive
    // both.
    q::deletePropertyLine(hit, 221, event);
    q::deletePropertyLine(event, 221, hit);
    EXPECT_EQ(hit->outputs[1], static_cast<ss::SignalReceiver*>(event));
}

// An object the network does not list is left alone by the outputs found through it.
TEST_F(LogicOutputTest, AnObjectOutsideTheNetworkIsSkipped) {
    // A filter on the stack that is never added to the World, so the network does not know it. Its
    // class would fit the id, which leaves the missing listing as the reason to skip it.
    ss::FilterCompare loose;
    auto* event = place(new ss::EventDynamic());
    q::addPropertyPick({&loose}, 92, event);
    EXPECT_EQ(loose.outputs[1], nullptr);
    EXPECT_TRUE(pickerTargets({&loose}, 92).empty());
}

// ---- Value settings ----

struct StoreCase {
    const char* name;
    int32_t id;
    std::function<q::GameObject*(LogicPropertyRowsTest&)> make;
    // The number handed to the row, as a widget or a value source would send it.
    float applied;
    // What the same row reads back afterwards, with truncation and limits already applied.
    float stored;
};

// Applies one number to a new object per case and reads it back. Whole-number settings drop the
// fraction toward zero, so -0.5 becomes 0 where rounding down would give -1. Limits then apply: an
// interval of 0, -5 or NaN becomes 1, a player of 7 becomes 3, and 3e38 is cut to 1.0e9. NaN turns
// the fire-once flag on but makes the operand 0.
TEST_F(LogicOutputTest, SettingsAreStoredByTheirKindAndRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const StoreCase cases[] = {
        {"start delay truncated", 94, maker<ss::TriggerInterval>(), 2.7f, 2.0f},
        {"start delay toward zero", 94, maker<ss::TriggerInterval>(), -0.5f, 0.0f},
        {"interval truncated", 93, maker<ss::TriggerInterval>(), 2.9f, 2.0f},
        {"interval at least 1", 93, maker<ss::TriggerInterval>(), 0.0f, 1.0f},
        {"negative interval", 93, maker<ss::TriggerInterval>(), -5.0f, 1.0f},
        {"NaN interval", 93, maker<ss::TriggerInterval>(), nan, 1.0f},
        {"dynamic mode", 9, maker<ss::EventDynamic>(), 2.9f, 2.0f},
        {"dynamic mode toward zero", 9, maker<ss::EventDynamic>(), -0.5f, 0.0f},
        {"duration truncated", 16, maker<ss::ValueSourceCurve>(), 2.5f, 2.0f},
        {"duration at least 1", 16, maker<ss::ValueSourceCurve>(), 0.0f, 1.0f},
        {"random interval at least 1", 25, maker<ss::ValueSourceRandom>(), -3.0f, 1.0f},
        {"smoothing mode capped", 33, maker<ss::ValueSourceVariable>(), 2.7f, 1.0f},
        {"smoothing mode floored", 33, maker<ss::ValueSourceVariable>(), -4.0f, 0.0f},
        {"watched player capped", 355, maker<ss::TriggerInput>(), 7.0f, 3.0f},
        {"watched player floored", 355, maker<ss::TriggerInput>(), -1.0f, 0.0f},
        {"direction flag whole", 350, maker<ss::ValueSourceAngle>(), 0.5f, 0.0f},
        {"direction flag set", 350, maker<ss::ValueSourceAngle>(), 3.0f, 1.0f},
        {"operand huge", 87, maker<ss::EventSetValue>(), 3e38f, 1.0e9f},
        {"operand NaN", 87, maker<ss::EventSetValue>(), nan, 0.0f},
        {"time scale", 176, maker<ss::EventGameLogic>(), 0.5f, 0.5f},
        {"fire once NaN", 122, maker<ss::TriggerHit>(), nan, 1.0f},
        {"restart flag off", 101, maker<ss::EventMover>(), 0.0f, 0.0f},
        {"item kind", 124, maker<ss::FilterItem>(), 5.0f, 5.0f},
        {"delay filter ticks", 123, maker<ss::FilterDelay>(), 12.8f, 12.0f},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        q::GameObject* object = c.make(*this);
        q::applyPropertyValue({object}, c.id, c.applied);
        EXPECT_EQ(rowValue(object, c.id), c.stored);
    }
}

// A row leaves the objects of other classes as they are: the shared ids touch only their own.
TEST_F(LogicOutputTest, SharedIdsTouchOnlyTheirOwnClasses) {
    // Four classes selected together, with ids that only some of them understand. The variable
    // named sound holds an EventVisibility.
    auto* camera = place(new ss::EventCamera());
    auto* sound = place(new ss::EventVisibility());
    auto* interval = place(new ss::TriggerInterval());
    auto* input = place(new ss::TriggerInput());
    // The camera event has a mode of its own, which id 9, the dynamic event's mode, must not
    // overwrite.
    const int32_t cameraMode = camera->mode;
    q::applyPropertyValue({camera, sound, interval, input}, 93, 40.0f);
    q::applyPropertyValue({camera, sound, interval, input}, 355, 2.0f);
    q::applyPropertyValue({camera, sound, interval, input}, 9, 2.0f);
    // The same id and value go to two event classes: the visibility event takes the flag and the
    // camera event keeps its true.
    q::applyPropertyValue({sound}, 101, 0.0f);
    q::applyPropertyValue({camera}, 101, 0.0f);
    EXPECT_EQ(interval->interval, 40);
    EXPECT_EQ(input->player, 2);
    EXPECT_EQ(camera->mode, cameraMode);
    EXPECT_FALSE(sound->resetAtCheckpoint);
    EXPECT_TRUE(camera->resetAtCheckpoint);
}

// Several flags share one mask byte, so a row must change its own bit and keep the rest.
TEST_F(LogicPropertyRowsTest, ReactionAndSideFlagsChangeOnlyTheirOwnBit) {
    auto* area = place(new ss::TriggerArea());
    auto* hit = place(new ss::TriggerHit());
    struct Case {
        q::GameObject* object;
        // Points at the byte inside the object, so the check sees the stored bits and not what a
        // row reports about them.
        uint8_t* mask;
        int32_t bit1Id;
        int32_t bit0Id;
    } cases[] = {{area, &area->triggerMask, 38, 37},
                 {hit, &hit->sideMasks[0], 74, 73},
                 {hit, &hit->sideMasks[1], 78, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit1Id);
        *c.mask = 5;
        // From 5 (binary 101), setting bit 1 gives 7 (binary 111).
        q::applyPropertyValue({c.object}, c.bit1Id, 1.0f);
        EXPECT_EQ(*c.mask, 7);
        // Clearing bit 0 of 7 gives 6 (binary 110). The untouched bit 2 survives both steps.
        q::applyPropertyValue({c.object}, c.bit0Id, 0.0f);
        EXPECT_EQ(*c.mask, 6);
    }
    // Side A's bit 2 and side B's bit 2 are apart.
    hit->sideMasks = {0, 0};
    // Id 79 is bit 2 of side B, so the second mask becomes 4. A row using the wrong side would put
    // the 4 into the first.
    q::applyPropertyValue({hit}, 79, 1.0f);
    EXPECT_EQ(hit->sideMasks[0], 0);
    EXPECT_EQ(hit->sideMasks[1], 4);
}

// Side A taking every avatar and side B every static obstacle: a dynamic obstacle matches neither.
TEST_F(LogicPropertyRowsTest, HitTriggerSidesMatchTheClassesTheirBitsName) {
    // Id 73 sets bit 0 of side A and 79 sets bit 2 of side B; the index given to sideMatches is 0
    // for A and 1 for B.
    auto* hit = place(new ss::TriggerHit());
    q::applyPropertyValue({hit}, 73, 1.0f);
    q::applyPropertyValue({hit}, 79, 1.0f);
    q::Obstacle* ground = crate();
    q::Obstacle* loose = crate(14.0f);
    // The two crates are of one type and differ only in this state, so it must be what decides the
    // match.
    loose->setDynamic(true);
    ground->setDynamic(false);
    // The static crate fits side B alone; the dynamic one fits neither side, since no bit for
    // dynamic obstacles is set.
    EXPECT_TRUE(hit->sideMatches(ground, 1));
    EXPECT_FALSE(hit->sideMatches(ground, 0));
    EXPECT_FALSE(hit->sideMatches(loose, 0));
    EXPECT_FALSE(hit->sideMatches(loose, 1));
}

// Both operands are 3, which separates comparisons that accept equal values from those that do
// not. The result is a mask of outputs: 1 is the passing slot, 2 the failing slot and 3 both.
TEST_F(LogicPropertyRowsTest, TheCompareFilterSendsByItsComparison) {
    auto* filter = place(new ss::FilterCompare());
    q::applyPropertyValue({filter}, 89, 3.0f);
    q::applyPropertyValue({filter}, 90, 3.0f);
    struct Case {
        float comparison;
        uint8_t outputs;
    } cases[] = {{2.0f, 2}, {4.0f, 1}, {9.0f, 1}, {0.0f, 1}, {1.0f, 2}};
    for (const Case& c : cases) {
        q::applyPropertyValue({filter}, 88, c.comparison);
        // Comparison 2 asks for greater, and 3 > 3 is false, so the failing output is taken. The 9
        // is accepted like the others and passes here.
        EXPECT_EQ(filter->receive(), c.outputs) << c.comparison;
    }
    // Switched off, it passes on both.
    q::applyPropertyValue({filter}, 7, 0.0f);
    EXPECT_EQ(filter->receive(), 3);
}

// Interval 30 with the limit 3: three firings half a second apart, then nothing until a restart.
// Each firing adds 1 to a variable through a set-value event.
TEST_F(LogicPropertyRowsTest, AnIntervalWithALimitFiresItsCountThenWaitsForARestart) {
    // The chain is interval, set-value event, variable, so the variable's target counts the
    // firings.
    auto* interval = place(new ss::TriggerInterval());
    auto* adder = place(new ss::EventSetValue());
    auto* counter = place(new ss::ValueSourceVariable());
    q::applyPropertyValue({interval}, 93, 30.0f);
    q::applyPropertyValue({interval}, 94, 0.0f);
    q::applyPropertyValue({interval}, 95, 1.0f);
    q::applyPropertyValue({interval}, 96, 3.0f);
    q::applyPropertyValue({adder}, 85, 1.0f);
    q::applyPropertyValue({adder}, 87, 1.0f);
    // The variable starts from 0; the restart further down has to bring it back there, or the
    // second round would end at 6.
    q::applyPropertyValue({counter}, 32, 0.0f);
    q::applyPropertyValue({counter}, 31, 0.0f);
    // The counting event is linked to the variable it changes, then the trigger to the event. Both
    // links go through the rows, as the editor makes them.
    q::addPropertyPick({adder}, 86, counter);
    q::addPropertyPick({interval}, 97, adder);
    // Keeps all three in the network's active lists, which are what runTicks advances.
    q::applyPropertyValue({interval, adder, counter}, 349, 1.0f);
    startNetwork();
    // Enough for three firings 30 ticks apart, whether the first comes at once (0, 30, 60) or
    // after a full interval (30, 60, 90).
    runTicks(95);
    EXPECT_EQ(counter->target, 3.0f);
    // On reaching its limit the trigger switches itself off, and the restart must switch it on
    // again for the second round to count.
    EXPECT_FALSE(interval->enabled);
    // Without the limit, 200 more ticks would bring at least six further firings.
    runTicks(200);
    EXPECT_EQ(counter->target, 3.0f);
    network().restart(false);
    runTicks(95);
    EXPECT_EQ(counter->target, 3.0f); // the variable went back to 0 and counted three again
    EXPECT_FALSE(interval->enabled);
}

TEST_F(LogicPropertyRowsTest, TheGameLogicEventSetsTheTimeScaleItHolds) {
    auto* event = place(new ss::EventGameLogic());
    q::applyPropertyValue({event}, 151, 4.0f);
    q::applyPropertyValue({event}, 176, 0.5f);
    // Executed directly, with no trigger or network run, so the result depends only on the two
    // settings.
    event->execute();
    // What the event sets is the World's target for the time scale, so that is the field to check.
    EXPECT_EQ(world->m_timeScaleTarget, 0.5f);
}

// ---- Lists and references ----

TEST_F(LogicPropertyRowsTest, TheAreaListHoldsAnObjectOnceWithOneLine) {
    world->m_editor = true;
    auto* a = place(new ss::TriggerArea());
    auto* b = place(new ss::TriggerArea());
    q::Obstacle* x = crate();
    q::Obstacle* y = crate(12.0f);
    q::addPropertyPick({a}, 40, x);
    q::addPropertyPick({a}, 40, x);
    EXPECT_EQ(a->targets, Members{x});
    // The second pick of X made neither a second entry nor a second line.
    EXPECT_EQ(gLinesMade, 1);
    // The lists now hold the same two objects in different orders: A has X, Y and B has Y, X.
    q::addPropertyPick({a}, 40, y);
    q::addPropertyPick({b}, 40, y);
    q::addPropertyPick({b}, 40, x);
    bool agree = true;
    // The picker shows each object once, in the order of the first trigger's list. The order
    // counts when comparing, so the two lists do not agree.
    EXPECT_EQ(pickerTargets({a, b}, 40, &agree), (Members{x, y}));
    EXPECT_FALSE(agree);
    // Clearing Y from both and X from a list that lacks it.
    q::Obstacle* z = crate(14.0f);
    // Y goes from both lists in one call. Z is in neither list, so the next call must leave both
    // as they are.
    q::clearPropertyPick({a, b}, 40, y);
    q::clearPropertyPick({a, b}, 40, z);
    EXPECT_EQ(a->targets, Members{x});
    EXPECT_EQ(b->targets, Members{x});
}

// The lines of the hit trigger's sides run from the listed object to the trigger; deleting one
// reaches the clearer through the other end.
TEST_F(LogicPropertyRowsTest, HitSidesListFromTheListedObjectAndClearOneSide) {
    world->m_editor = true;
    auto* one = place(new ss::TriggerHit());
    auto* two = place(new ss::TriggerHit());
    q::Obstacle* x = crate();
    q::Obstacle* z = crate(12.0f);
    // The first trigger lists Z beforehand, so the pick for both triggers below finds one that has
    // it and one that lacks it.
    q::addPropertyPick({one}, 76, z);
    gLogicLines.clear();
    gLinesMade = 0;
    q::addPropertyPick({one, two}, 76, z);
    EXPECT_EQ(one->sideTargets[0], Members{z});
    EXPECT_EQ(two->sideTargets[0], Members{z});
    // Only the trigger that gained Z got a line; redrawing the other's would make the count 2.
    EXPECT_EQ(gLinesMade, 1);
    // The listed object comes first and the trigger second, and that is the order in which the
    // editor hands the line back for deletion.
    EXPECT_EQ(gLogicLines, (std::set<LogicLine>{{z, two, 76}}));
    // X on both sides; clearing it through 80 leaves side A.
    q::addPropertyPick({one}, 76, x);
    // X is now on both sides of one trigger. Ids 76 and 80 lead to separate lists, so clearing
    // through 80 must not touch side A.
    q::addPropertyPick({one}, 80, x);
    q::clearPropertyPick({one}, 80, x);
    EXPECT_TRUE(one->sideTargets[1].empty());
    EXPECT_EQ(one->sideTargets[0], (Members{z, x}));
    // The editor deletes the line it holds, (listed object, trigger, 76).
    q::deletePropertyLine(z, 76, two);
    // Both triggers listed Z under 76, and only the one named as the line's other end loses it.
    EXPECT_TRUE(two->sideTargets[0].empty());
    EXPECT_EQ(one->sideTargets[0], (Members{z, x}));
}

// Every event names its input lines by its own kind, whichever of the seven ids was called.
TEST_F(LogicPropertyRowsTest, EventInputsAreNamedByTheEventsKind) {
    world->m_editor = true;
    q::Obstacle* x = crate();
    struct Case {
        const char* name;
        std::function<ss::Event*()> make;
        // The name this kind of event gives its input lines, expected under all seven ids.
        int32_t lineName;
    } cases[] = {
        {"dynamic", [&] { return place(new ss::EventDynamic()); }, 10},
        {"scaler", [&] { return place(new ss::EventScaler()); }, 27},
        {"enabler", [&] { return place(new ss::EventEnabler()); }, 51},
        {"set value", [&] { return place(new ss::EventSetValue()); }, 86},
        {"mover", [&] { return place(new ss::EventMover()); }, 133},
        {"rotator", [&] { return place(new ss::EventRotator()); }, 136},
        {"visibility", [&] { return place(new ss::EventVisibility()); }, 291},
    };
    for (const Case& c : cases) {
        for (int32_t called : {10, 27, 51, 86, 133, 136, 291}) {
            SCOPED_TRACE(testing::Message() << c.name << " through " << called);
            // A new event for each round, so its input list starts empty and a count of one means
            // this round's pick.
            ss::Event* event = c.make();
            gLogicLines.clear();
            gLinesMade = 0;
            CountingSelection selection;
            selection.addObject(event);
            ASSERT_TRUE(q::pickPropertyTarget(selection, called, x));
            // Picked twice on purpose: the second pick must succeed and add neither an entry nor a
            // line.
            ASSERT_TRUE(q::pickPropertyTarget(selection, called, x));
            EXPECT_EQ(event->targets, Members{x});
            EXPECT_EQ(gLinesMade, 1);
            ASSERT_EQ(gLogicLines.size(), 1u);
            EXPECT_EQ(gLogicLines.begin()->id, c.lineName);
            // Clearing an object that is no input changes nothing and still rebuilds.
            const int32_t rebuilds = selection.rebuilds;
            // The event is not in its own list, which makes it a handy object that is no input.
            EXPECT_TRUE(q::clearPropertyPickFromGroup(selection, called, event));
            EXPECT_EQ(event->targets, Members{x});
            EXPECT_EQ(selection.rebuilds, rebuilds + 1);
            EXPECT_TRUE(q::clearPropertyPickFromGroup(selection, called, x));
            EXPECT_TRUE(event->targets.empty());
            EXPECT_TRUE(gLogicLines.empty());
        }
    }
}

// Properties that hold one object instead of a list: a new pick replaces the old one and moves the
// line with it. Each case ends with its reference empty, so the next case on the same owner starts
// clean.
TEST_F(LogicPropertyRowsTest, SingleReferencesMoveTheirLine) {
    world->m_editor = true;
    auto* distance = place(new ss::ValueSourceDistance());
    auto* info = place(new ss::ValueSourceObjectInfo());
    auto* delay = place(new ss::ValueSourceDelay());
    // The delay accepts value sources only, so its case uses a curve and a variable where the
    // others use crates.
    auto* curve = place(new ss::ValueSourceCurve());
    auto* other = place(new ss::ValueSourceVariable());
    q::Obstacle* x = crate();
    q::Obstacle* y = crate(12.0f);
    struct Case {
        q::GameObject* owner;
        int32_t id;
        q::GameObject* first;
        q::GameObject* second;
    } cases[] = {{distance, 140, x, y}, {distance, 141, y, x}, {info, 337, x, y}, {delay, 344, curve, other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        gLogicLines.clear();
        q::addPropertyPick({c.owner}, c.id, c.first);
        q::addPropertyPick({c.owner}, c.id, c.second);
        EXPECT_EQ(pickerTargets({c.owner}, c.id), Members{c.second});
        // One line after two picks: the first object's line went when the second took its place.
        ASSERT_EQ(gLogicLines.size(), 1u);
        // Here the line's name is the property id itself, unlike the outputs, whose owner chooses
        // it.
        EXPECT_EQ(gLogicLines.begin()->id, c.id);
        // A clear with any object empties it; the owner never references itself.
        q::clearPropertyPick({c.owner}, c.id, y);
        // The object given to the clear need not be the one held. The delay case shows it: Y is a
        // crate the delay never referenced.
        EXPECT_TRUE(pickerTargets({c.owner}, c.id).empty());
        EXPECT_TRUE(gLogicLines.empty());
        q::addPropertyPick({c.owner}, c.id, c.owner);
        EXPECT_TRUE(pickerTargets({c.owner}, c.id).empty());
    }
    // The delay replays value sources only.
    q::addPropertyPick({delay}, 344, x);
    // A crate is refused outright; the input was already empty and stays null.
    EXPECT_EQ(delay->delayInput, nullptr);
}

// ---- Publishing ----

// A value source feeding the left operand of a compare filter: what reaches the filter shows what
// the source published.
class LogicPublishTest : public LogicPropertyRowsTest {
protected:
    // Links the source to the filter's left operand and returns the filter. Publishing writes into
    // left, so a test sees whether a value arrived, and which.
    ss::FilterCompare* fed(ss::ValueSource* source) {
        auto* filter = place(new ss::FilterCompare());
        EXPECT_EQ(source->addTarget(filter, 89, false, false), 0);
        // The mark is set after linking, so a value sent while the link is made cannot pass for a
        // later publish.
        filter->left = kUntouched;
        return filter;
    }
    // A number none of these tests publishes. Finding it still in the operand means nothing
    // arrived.
    static constexpr float kUntouched = -777.0f;
};

TEST_F(LogicPublishTest, ACurveSettingPublishesOnlyWhenItChanges) {
    auto* curve = place(new ss::ValueSourceCurve());
    curve->from = 2.0f;
    curve->to = 8.0f;
    curve->duration = 100;
    ss::FilterCompare* filter = fed(curve);
    // The start is already 2, so the call changes nothing and must publish nothing.
    q::applyPropertyValue({curve}, 14, 2.0f);
    EXPECT_EQ(filter->left, kUntouched);
    // The curve has not run and stands at its start, so the new start is also the value it
    // publishes.
    q::applyPropertyValue({curve}, 14, 4.0f);
    EXPECT_EQ(filter->left, 4.0f);
    // 2.5 ticks store 2; the same again stores nothing.
    q::applyPropertyValue({curve}, 16, 2.5f);
    EXPECT_EQ(curve->duration, 2);
    filter->left = kUntouched;
    // The comparison is made after truncation: 2.9 becomes 2, which is the duration already
    // stored, so it counts as no change.
    q::applyPropertyValue({curve}, 16, 2.9f);
    EXPECT_EQ(filter->left, kUntouched);
}

// The offset publishes after every store: a moved end reaches what it feeds with the same offset.
TEST_F(LogicPublishTest, TheAngleOffsetPublishesEvenUnchanged) {
    auto* angle = place(new ss::ValueSourceAngle());
    q::Obstacle* a = crate(0.0f);
    q::Obstacle* b = place(
        new q::Obstacle(World::instance(), kLogicPineCrate, q::Position{10.0f, 11.0f, 0.0f}), 10.0f, 11.0f);
    // The fields are set directly, so that the offset's row is the only thing here that can
    // publish.
    angle->angleMode = 0;
    angle->absolute = true;
    angle->setLink(0, a);
    angle->setLink(1, b);
    // Applying the offset computes the direction from A at (0, 1) to B at (10, 11), which is
    // diagonal and therefore not 0.
    q::applyPropertyValue({angle}, 351, 0.0f);
    const float direction = angle->value;
    EXPECT_NE(direction, 0.0f);
    ss::FilterCompare* filter = fed(angle);
    // The rotations' difference (0) in place of the direction, without a publish of its own.
    angle->angleMode = 1;
    q::applyPropertyValue({angle}, 351, 0.0f);
    // The same offset of 0 was applied again, yet the filter holds the new result and not the
    // mark. A row that skipped equal values would leave -777 there.
    EXPECT_EQ(filter->left, 0.0f);
}

// The function from 0 to 1 at input -3 gives 3 both ways: nothing is pushed. The same input twice
// publishes once.
TEST_F(LogicPublishTest, AFunctionChangeWithTheSameOutputPushesNothing) {
    auto* function = place(new ss::ValueSourceFunction());
    q::applyPropertyValue({function}, 341, 0.0f);
    q::applyPropertyValue({function}, 342, -3.0f);
    ss::FilterCompare* filter = fed(function);
    q::applyPropertyValue({function}, 341, 1.0f);
    // The new function is stored although nothing was sent: the output is what is compared, not
    // the setting.
    EXPECT_EQ(function->function, 1);
    EXPECT_EQ(filter->left, kUntouched);
    q::applyPropertyValue({function}, 342, -4.0f);
    // Shows that the link works, so the silence before came from the equal outputs and not from a
    // missing connection.
    EXPECT_EQ(filter->left, 4.0f);
    filter->left = kUntouched;
    q::applyPropertyValue({function}, 342, -4.0f);
    EXPECT_EQ(filter->left, kUntouched);
}

TEST_F(LogicPublishTest, TheToggleTakesItsStartOnlyWhenTheStartChanges) {
    auto* toggle = place(new ss::ValueSourceToggle());
    // Start and state are set apart by hand, as if the toggle had been switched during play.
    // Applying the same start must not throw that state away.
    toggle->initialValue = 5.0f;
    toggle->state = 0.0f;
    q::applyPropertyValue({toggle}, 343, 5.0f);
    EXPECT_EQ(toggle->state, 0.0f);
    ss::FilterCompare* filter = fed(toggle);
    q::applyPropertyValue({toggle}, 343, 6.0f);
    // A start that really changes replaces the state and is published at once.
    EXPECT_EQ(toggle->state, 6.0f);
    EXPECT_EQ(filter->left, 6.0f);
}

TEST_F(LogicPublishTest, AVariableTargetPublishesAndItsModeOnlyOnAChange) {
    auto* variable = place(new ss::ValueSourceVariable());
    // With 32 at 0, the target given next reaches the filter as it is.
    q::applyPropertyValue({variable}, 32, 0.0f);
    ss::FilterCompare* filter = fed(variable);
    q::applyPropertyValue({variable}, 31, 2.5f);
    EXPECT_EQ(filter->left, 2.5f);
    q::applyPropertyValue({variable}, 33, 1.0f);
    // Marked again after the first change of mode, which may publish. What follows tests only the
    // repeated value.
    filter->left = kUntouched;
    q::applyPropertyValue({variable}, 33, 1.0f);
    EXPECT_EQ(filter->left, kUntouched);
}

// The random mode takes the widget's value as it is and always asks for a rebuild.
TEST_F(LogicPublishTest, TheRandomModeAlwaysRebuilds) {
    auto* random = place(new ss::ValueSourceRandom());
    // The mode is already on, so the first application changes nothing and the rebuild it asks for
    // is not tied to a change.
    random->onSignal = true;
    CountingSelection selection;
    selection.addObject(random);
    // Goes through the selection and not through a plain list, because it is the selection that is
    // told to rebuild.
    q::applyPropertyToGroup(selection, 24, 1.0f);
    EXPECT_EQ(selection.rebuilds, 1);
    EXPECT_TRUE(random->onSignal);
    q::applyPropertyToGroup(selection, 24, 0.0f);
    EXPECT_EQ(selection.rebuilds, 2);
    EXPECT_FALSE(random->onSignal);
}

// A distance's axis takes effect at its next computation; its sign follows 139.
TEST_F(LogicPublishTest, TheDistanceOutputsItsSignOnlyWhenAsked) {
    auto* distance = place(new ss::ValueSourceDistance());
    // A is at x 3 and B at x 1, both at the same height, so the difference from A to B is -2 and
    // its size 2.
    q::Obstacle* a = crate(3.0f);
    q::Obstacle* b = crate(1.0f);
    q::addPropertyPick({distance}, 140, a);
    q::addPropertyPick({distance}, 141, b);
    q::applyPropertyValue({distance}, 143, 2.0f);
    q::applyPropertyValue({distance}, 142, 0.0f);
    ss::FilterCompare* filter = fed(distance);
    // Called by hand because this test never runs the network; nothing else here would compute the
    // distance.
    distance->publishValue();
    EXPECT_NEAR(distance->value, 2.0f, 1e-5f);
    q::applyPropertyValue({distance}, 139, 1.0f);
    // Turning the sign on only stores the setting, so the filter keeps 2 until the next publish
    // brings -2.
    EXPECT_NEAR(filter->left, 2.0f, 1e-5f); // nothing published yet
    distance->publishValue();
    EXPECT_NEAR(distance->value, -2.0f, 1e-5f);
    EXPECT_NEAR(filter->left, -2.0f, 1e-5f);
    q::applyPropertyValue({distance}, 142, 1.0f);
    // The changed axis waits in the same way: the filter still holds the last published -2.
    EXPECT_NEAR(filter->left, -2.0f, 1e-5f);
}

// ---- A saved level ----

// Every logic class with its settings, lists, outputs and keep-active flags: read back the same.
TEST_F(LogicPropertyRowsTest, EverySettingAndLinkSurvivesASaveAndALoad) {
    place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
    q::Obstacle* x = crate();
    auto* area = place(new ss::TriggerArea());
    auto* hit = place(new ss::TriggerHit());
    auto* interval = place(new ss::TriggerInterval());
    auto* input = place(new ss::TriggerInput());
    auto* dynamicEvent = place(new ss::EventDynamic());
    auto* enabler = place(new ss::EventEnabler());
    auto* setValue = place(new ss::EventSetValue());
    auto* camera = place(new ss::EventCamera());
    auto* gameLogic = place(new ss::EventGameLogic());
    auto* mover = place(new ss::EventMover());
    auto* compare = place(new ss::FilterCompare());
    auto* delayFilter = place(new ss::FilterDelay());
    auto* item = place(new ss::FilterItem());
    auto* curve = place(new ss::ValueSourceCurve());
    auto* random = place(new ss::ValueSourceRandom());
    auto* variable = place(new ss::ValueSourceVariable());
    auto* distance = place(new ss::ValueSourceDistance());
    auto* operation = place(new ss::ValueSourceOperation());
    auto* info = place(new ss::ValueSourceObjectInfo());
    auto* angle = place(new ss::ValueSourceAngle());
    auto* function = place(new ss::ValueSourceFunction());
    auto* toggle = place(new ss::ValueSourceToggle());
    auto* delay = place(new ss::ValueSourceDelay());
    (void)camera;
    (void)angle;
    (void)gameLogic;
    (void)mover;
    (void)random;
    (void)operation;
    (void)function;
    (void)toggle;
    // A copy of the list. Handing all objects to each call below is enough, because a row changes
    // only objects of its own classes.
    Members everything(world->m_levelObjects.begin(), world->m_levelObjects.end());
    // Values chosen to fit their settings, so that loading has no reason to adjust them. The last
    // entry, 7 at 0, switches every logic object off before some are switched on again.
    const std::pair<int32_t, float> values[] = {
        {37, 1},    {38, 0},     {39, 1},      {121, 0},    {93, 30}, {94, 7},      {95, 1},     {96, 3},
        {73, 1},    {74, 1},     {75, 0},      {77, 0},     {78, 1},  {79, 1},      {122, 0},    {355, 2},
        {88, 4},    {89, 1.5f},  {90, -2.25f}, {123, 9},    {124, 5}, {306, 1},     {9, 2},      {84, 3},
        {85, 3},    {87, 0.75f}, {151, 4},     {176, 0.5f}, {101, 0}, {12, 1},      {13, 3},     {14, 1.25f},
        {15, 6.5f}, {16, 45},    {17, 1},      {18, 1},     {29, 12}, {209, 1},     {21, 77},    {22, -1.5f},
        {23, 9.5f}, {24, 1},     {25, 8},      {31, 3.5f},  {32, 1},  {33, 1},      {34, 0.25f}, {35, 0.125f},
        {36, 2.5f}, {251, 1},    {139, 1},     {142, 2},    {143, 2}, {144, 6},     {145, 4.5f}, {146, -3},
        {336, 4},   {338, 1},    {350, 1},     {351, 0.5f}, {341, 5}, {342, -2.5f}, {343, 4},    {345, 20},
        {7, 0},
    };
    for (auto [id, value] : values) {
        q::applyPropertyValue(everything, id, value);
    }
    // With these on and the rest off, both states of the switch go through the file.
    q::applyPropertyValue({area, interval, compare, variable, enabler}, 7, 1.0f);
    q::applyPropertyValue({area, enabler, curve}, 349, 1.0f);
    // Owner, property id and target. The table covers outputs, lists and single references; some
    // targets are crates and some are logic objects.
    const std::pair<q::GameObject*, std::pair<int32_t, q::GameObject*>> links[] = {
        {area, {8, enabler}},
        {area, {40, x}},
        {hit, {81, dynamicEvent}},
        {hit, {76, x}},
        {hit, {80, area}},
        {interval, {97, setValue}},
        {input, {356, enabler}},
        {input, {358, compare}},
        {input, {357, delayFilter}},
        {enabler, {51, x}},
        {enabler, {11, compare}},
        {setValue, {86, variable}},
        {compare, {91, item}},
        {compare, {92, enabler}},
        {item, {91, setValue}},
        {delayFilter, {11, item}},
        {curve, {20, enabler}},
        {curve, {19, setValue}},
        {distance, {140, x}},
        {distance, {141, area}},
        {info, {337, x}},
        {delay, {344, curve}},
        {dynamicEvent, {10, x}},
    };
    for (const auto& [owner, link] : links) {
        // Each link must really be made. One that failed would be missing both before and after
        // the load, and the comparison could not notice.
        ASSERT_TRUE(q::addPropertyPick({owner}, link.first, link.second));
    }

    // Every row's reading of every object, links as positions in the level's object list.
    auto snapshot = [&] {
        // Read from the World current at the time of the call, so the same lambda serves the
        // original and the loaded level.
        std::vector<q::GameObject*> objects(world->m_levelObjects.begin(), world->m_levelObjects.end());
        // Links are recorded as positions, because loading creates new objects and pointers could
        // not be compared. An object that is not in the list gets the list's size, which no real
        // position has.
        auto indexOf = [&](q::GameObject* o) {
            return static_cast<int32_t>(std::find(objects.begin(), objects.end(), o) - objects.begin());
        };
        // Keyed by the object's position and the property id. A value setting holds one number, a
        // link the positions of its targets in order.
        std::map<std::pair<int32_t, int32_t>, std::vector<float>> seen;
        // The same range of ids is walked by the test of hostile values.
        for (int32_t id = 0; id < 415; ++id) {
            const q::ValuePropertyRow* valueRow = q::valuePropertyRow(id);
            const q::LinkPropertyRow* linkRow = q::linkPropertyRow(id);
            for (size_t i = 0; i < objects.size(); ++i) {
                q::GameObject* object = objects[i];
                // A row may have no ownership test, so that is checked before it is called; rows
                // without one are left out.
                if (valueRow && valueRow->owns && valueRow->owns(*object)) {
                    seen[{static_cast<int32_t>(i), id}] = {valueRow->read(*object)};
                } else if (linkRow && linkRow->owns && linkRow->owns(*object) &&
                           linkRow->shape == q::LinkShape::Setter) {
                    std::vector<q::GameObject*> linked;
                    linkRow->links(*object, linked);
                    std::vector<float> at;
                    for (q::GameObject* l : linked) {
                        at.push_back(static_cast<float>(indexOf(l)));
                    }
                    // An owner without links is recorded too, with an empty list, so a link lost
                    // in loading shows as a difference.
                    seen[{static_cast<int32_t>(i), id}] = at;
                }
            }
        }
        return seen;
    };
    const auto before = snapshot();
    // Every logic object but the end point and the obstacle has its rows read.
    ASSERT_GT(before.size(), 100u);
    ByteBuffer bytes;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
    // Destroys the first World with all the objects named above. From here on, only the bytes and
    // the first snapshot remain of it.
    makeWorld();
    ByteBuffer read(bytes.data(), bytes.size());
    ASSERT_EQ(world->m_level->load(read, false), 0);
    const auto after = snapshot();
    // Equal sizes together with every old key being found mean that the loaded level has no extra
    // entries either.
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [key, value] : before) {
        auto found = after.find(key);
        // Stops before an end iterator would be dereferenced.
        ASSERT_NE(found, after.end());
        EXPECT_EQ(found->second, value) << "object " << key.first << " id " << key.second;
    }
}

// ---- Hostile values ----

TEST_F(LogicPropertyRowsTest, HostileNumbersLeaveEverySettingFiniteAndTheLevelReadable) {
    place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
    // Every kind of value source from 0 to 9 comes from the factory; the triggers, filters and
    // events are placed one by one.
    for (int32_t kind = 0; kind <= 9; ++kind) {
        place(ss::makeValueSource(kind));
    }
    place(new ss::TriggerArea());
    place(new ss::TriggerHit());
    place(new ss::TriggerInterval());
    place(new ss::TriggerInput());
    place(new ss::FilterCompare());
    place(new ss::FilterDelay());
    place(new ss::FilterItem());
    place(new ss::EventDynamic());
    place(new ss::EventSetValue());
    place(new ss::EventGameLogic());
    place(new ss::EventCamera());
    Members everything(world->m_levelObjects.begin(), world->m_levelObjects.end());
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, both infinities, numbers near the end of the float range, a negative number and zero.
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, -5.0f, 0.0f};
    // Walks all ids and skips those without a value row, so a new row below the bound is tested
    // without touching this test.
    for (int32_t id = 0; id < 415; ++id) {
        const q::ValuePropertyRow* row = q::valuePropertyRow(id);
        if (!row) {
            continue;
        }
        for (float value : hostile) {
            q::applyPropertyValue(everything, id, value);
            // Read back after each number, since the next one overwrites it. Objects the row does
            // not own are passed over, as reading them would mean nothing.
            for (q::GameObject* object : everything) {
                if (row->owns && row->owns(*object)) {
                    const float stored = row->read(*object);
                    EXPECT_TRUE(std::isfinite(stored)) << id << " given " << value;
                    // The same limit that turns the operand given 3e38 into 1.0e9. Infinity has to
                    // end within it too.
                    EXPECT_LE(std::fabs(stored), 1.0e9f) << id << " given " << value;
                }
            }
        }
    }
    ByteBuffer bytes;
    // The settings must also fit the level format: the save has to succeed and a new World has to
    // accept the bytes.
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
    makeWorld();
    ByteBuffer read(bytes.data(), bytes.size());
    EXPECT_EQ(world->m_level->load(read, false), 0);
}

// A curve drives the interval between 0 and -5 and the keep-active switch on and off for 10,000
// ticks: the interval never takes less than one tick and the active lists do not grow.
TEST_F(LogicPropertyRowsTest, AValueSourceDrivingHostileSettingsEveryTickStaysSafe) {
    auto* interval = place(new ss::TriggerInterval());
    auto* event = place(new ss::EventDynamic());
    auto* curve = place(new ss::ValueSourceCurve());
    auto* flip = place(new ss::ValueSourceCurve());
    // From 0 down to -5, every number this curve sends lies below the smallest interval, so each
    // must be stored as 1.
    curve->from = 0.0f;
    curve->to = -5.0f;
    curve->duration = 7;
    curve->loop = true;
    // Moves between 0 and 1 within two ticks, so the keep-active switch of the event and the
    // trigger is pressed again and again.
    flip->from = 0.0f;
    flip->to = 1.0f;
    flip->duration = 2;
    flip->loop = true;
    // A value source writes through the same property ids as the editor, here 93, so the row's
    // limits have to hold during play as well.
    ASSERT_EQ(curve->addTarget(interval, 93, false, false), 0);
    ASSERT_EQ(flip->addTarget(event, 349, false, false), 0);
    ASSERT_EQ(flip->addTarget(interval, 349, false, false), 0);
    q::applyPropertyValue({interval}, 94, 0.0f);
    q::addPropertyPick({interval}, 97, event);
    startNetwork();
    size_t largest = 0;
    // Shows that the curve really reaches the interval; without it, an interval left at its
    // starting value would also pass the check for at least 1.
    bool driven = false;
    for (int32_t tick = 0; tick < 10000; ++tick) {
        runTicks(1);
        // Checked after each tick and stopping at the first failure, so the message names the tick
        // where it went wrong.
        ASSERT_GE(interval->interval, 1) << tick;
        driven = driven || interval->interval == 1;
        largest = std::max({largest, network().activeEvents.size(), network().activeTriggers.size(),
                            network().activeValueSources.size()});
    }
    EXPECT_TRUE(driven);
    // There are two value sources, one trigger and one event, so no list can hold more than two
    // different objects. A larger size means one was added again while still listed.
    EXPECT_LE(largest, 2u);
}

// ---- The fixture level ----

// logic.dat (written by level-make) reads back with what the road through the editor starts from:
// an area trigger over the start's spawn point that avatars set off and that drives nothing, an
// enabler without targets, a magnet switched off that shows its effect, a curve feeding a slab's
// opacity, a hit trigger listing a crate on each side and a compare filter asking 3 > 1.
TEST_F(LogicPropertyRowsTest, TheLogicFixtureHoldsTheRoadsStartingPoint) {
    // Opened as binary, so that no byte is changed on reading on platforms that translate line
    // ends.
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/logic.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives an empty vector, which fails here and not later in the
    // loader.
    ASSERT_FALSE(file.empty());
    ByteBuffer bytes(file.data(), file.size());
    ASSERT_EQ(world->m_level->load(bytes, false), 0);
    // Collects the level's objects of one class. The pointer argument is never read; callers pass
    // a typed null only to choose T. Objects of classes derived from T are found as well.
    auto all = [this]<typename T>(T*) {
        std::vector<T*> found;
        for (q::GameObject* object : world->m_levelObjects)
            if (auto* typed = dynamic_cast<T*>(object))
                found.push_back(typed);
        return found;
    };
    const auto areas = all(static_cast<ss::TriggerArea*>(nullptr));
    // The count is asserted before index 0 is used, here and for each class below that is read
    // through its first element.
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(rowValue(areas[0], 37), 1.0f) << "avatars set it off";
    EXPECT_EQ(rowValue(areas[0], 38), 0.0f);
    EXPECT_EQ(areas[0]->outputs[0], nullptr);
    const q::Position at = areas[0]->position();
    // The point (5, 1.25) has to lie inside the area: its distance from the centre must be less
    // than half the width and, below, half the height.
    EXPECT_LT(std::fabs(at.x - 5.0f), areas[0]->width / 2.0f) << "over the start's spawn point";
    EXPECT_LT(std::fabs(at.y - 1.25f), areas[0]->height / 2.0f);
    const auto enablers = all(static_cast<ss::EventEnabler*>(nullptr));
    ASSERT_EQ(enablers.size(), 1u);
    EXPECT_TRUE(enablers[0]->targets.empty());
    EXPECT_EQ(enablers[0]->mode, 0);
    const auto magnets = all(static_cast<q::Magnet*>(nullptr));
    ASSERT_EQ(magnets.size(), 1u);
    EXPECT_FALSE(magnets[0]->enabled());
    EXPECT_TRUE(magnets[0]->showEffect());
    const auto curves = all(static_cast<ss::ValueSourceCurve*>(nullptr));
    ASSERT_EQ(curves.size(), 1u);
    // The level may hold several obstacles, so no count is asserted; it is enough that the curve
    // feeds property 1 of one of them.
    const auto slabs = all(static_cast<q::Obstacle*>(nullptr));
    EXPECT_TRUE(
        std::any_of(slabs.begin(), slabs.end(), [&](q::Obstacle* o) { return curves[0]->hasTarget(o, 1); }));
    const auto hits = all(static_cast<ss::TriggerHit*>(nullptr));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->sideTargets[0].size(), 1u);
    EXPECT_EQ(hits[0]->sideTargets[1].size(), 1u);
    EXPECT_EQ(all(static_cast<ss::TriggerInput*>(nullptr)).size(), 1u);
    const auto compares = all(static_cast<ss::FilterCompare*>(nullptr));
    ASSERT_EQ(compares.size(), 1u);
    // Comparison 2 with operands 3 and 1 asks 3 > 1 and passes. With 3 and 3, the compare test
    // above sees the same comparison fail.
    EXPECT_EQ(rowValue(compares[0], 88), 2.0f);
    EXPECT_EQ(rowValue(compares[0], 89), 3.0f);
    EXPECT_EQ(rowValue(compares[0], 90), 1.0f);
}

} // namespace
