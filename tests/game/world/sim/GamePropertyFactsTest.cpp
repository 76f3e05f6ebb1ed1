/*
 * Checks which property ids an object offers while the game's property facts are installed. The
 * fixture builds a world and installs the facts, and offered() collects one object's ids into a
 * set. Three influences are covered: the object's own fields and definition element, a value
 * source connected through the world's signal network, and the mode of the level. The first test
 * is a table of object builders; the other two change the surroundings of an existing object and
 * ask again, which shows that the answer follows the present state.
 */
#include "game/world/sim/GamePropertyFacts.h"
#include "engine/core/base/PoolManager.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/elements/scenery/Background.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventWorld.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/Trigger.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/logic/ValueSourceState.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/joints/JointKinds.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "platform/Clock.h"
#include "services/util/XmlAttributes.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace q::SignalSystem;

// A world with the game's property facts installed; the facts are taken out again afterwards so
// that no other test sees them.
struct GamePropertyFactsTest : ::testing::Test {
    // Services are cleared before the world is built, so nothing another test left registered can
    // reach it.
    GamePropertyFactsTest() {
        WorldServices::clear();
        registerLogicLibrary();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->setStepClock(&clock);
        q::installPropertyFacts();
    }
    ~GamePropertyFactsTest() override {
        // The facts go first, then the kept obstacles, which were made with World::instance() and
        // so are destroyed while that world still exists. The world follows after them.
        q::setPropertyFacts(nullptr);
        keep.clear();
        world.reset();
        WorldServices::clear();
        engine::PoolManager::purge();
    }
    // The cast is not checked at run time; it relies on the world's logic object being a
    // SignalNetwork.
    SignalNetwork& network() { return static_cast<SignalNetwork&>(*world->m_logic); }
    // A definition element parsed from the text (kept as long as the fixture).
    XmlNode* element(const char* text, const char* path = nullptr) {
        // rapidxml parses in place and its nodes point into the text, so each text needs a
        // writable copy that outlives them. The unique_ptr keeps the string at a fixed address
        // while the vector grows.
        texts.push_back(std::make_unique<std::string>(text));
        auto& document = documents.emplace_back(std::make_unique<rapidxml::xml_document<>>());
        document->parse<0>(texts.back()->data());
        XmlNode* node = document->first_node();
        // The path is a run of names, each ended by a zero, with an empty name at the end. For
        // "graphics\0graphic\0" the literal's own closing zero is that empty name: the walk goes
        // from layer to graphics to graphic and stops. A missing child ends it with null, and
        // without a path the root element is returned.
        for (const char* name = path; node && name && *name; name += std::strlen(name) + 1) {
            node = node->first_node(name);
        }
        return node;
    }

    NullWorldRenderer renderer;
    platform::FakeClock clock;
    std::unique_ptr<World> world;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<>>> documents;
    // Objects the cases connect to.
    std::vector<std::unique_ptr<q::GameObject>> keep;
};

// A snapshot: the set does not follow later changes, so the tests call this again after each one.
std::set<int32_t> offered(const q::GameObject& object) {
    std::set<int32_t> ids;
    q::applicablePropertyIds(ids, &object, false);
    return ids;
}

// What an object's own state decides: each row builds one object and names ids that must and must
// not be offered in its present state.
TEST_F(GamePropertyFactsTest, TheObjectsOwnStateDecidesWhatIsOffered) {
    struct Case {
        const char* name;
        // A builder, not a ready object, so each object is made when its row runs and destroyed
        // before the next row's is made.
        std::function<std::unique_ptr<q::GameObject>()> make;
        std::vector<int32_t> present;
        // Ids in neither list are not checked, so a row does not pin down the whole set.
        std::vector<int32_t> absent;
    };
    // Makes a builder from three settings. They are captured by value because the builder is run
    // long after this call has returned, when references to the parameters would dangle.
    auto obstacle = [this](const char* definition, uint32_t flags, int32_t aim) {
        return [this, definition, flags, aim]() -> std::unique_ptr<q::GameObject> {
            auto made = std::make_unique<q::Obstacle>(World::instance());
            made->definition = definition ? element(definition) : nullptr;
            made->obstacleFlags = flags;
            // The two rows with definition 101 differ in this value alone: mode 2 brings in 115,
            // 120 and 160, mode 0 leaves them out.
            made->emitterState.autoAim = aim;
            return made;
        };
    };
    const Case cases[] = {
        {"an obstacle of definition 99",
         obstacle(R"(<obstacle id="99"/>)", 0, 0),
         {103, 104},
         {112, 186, 216, 269}},
        {"an obstacle without a definition", obstacle(nullptr, 0, 0), {150}, {103, 104, 112}},
        {"a deadly obstacle", obstacle(nullptr, q::ObstacleFlag::Deadly, 0), {269, 270, 352}, {216}},
        {"a breakable obstacle", obstacle(nullptr, q::ObstacleFlag::Destroyable, 0), {216}, {269}},
        {"an explosive obstacle", obstacle(nullptr, q::ObstacleFlag::Explosive, 0), {186}, {216}},
        {"an emitter obstacle aiming in mode 2",
         obstacle(R"(<obstacle id="101"/>)", 0, 2),
         {112, 115, 120, 160},
         {}},
        {"an emitter obstacle that does not aim",
         obstacle(R"(<obstacle id="101"/>)", 0, 0),
         {112, 153},
         {115, 120, 160}},
        {"a background with opacity and colours",
         [this]() -> std::unique_ptr<q::GameObject> {
             // The background gets the inner graphic element, not the layer, which is why a path
             // is passed along with the text.
             return std::make_unique<q::Background>(
                 World::instance(),
                 element(
                     R"(<layer id="3"><graphics><graphic id="5" opacity="1"><c id="1"/></graphic></graphics></layer>)",
                     "graphics\0graphic\0"),
                 q::Position{}, 0.0f);
         },
         {292, 1, 148},
         {}},
        {"a plain background",
         [this]() -> std::unique_ptr<q::GameObject> {
             // Here the opacity attribute is written but zero and there is no c element, and
             // neither 1 nor 148 is offered.
             return std::make_unique<q::Background>(
                 World::instance(),
                 element(R"(<layer id="3"><graphics><graphic id="5" opacity="0"/></graphics></layer>)",
                         "graphics\0graphic\0"),
                 q::Position{}, 0.0f);
         },
         {292},
         {1, 148}},
        {"a filler with its own blend",
         [] {
             auto filler = std::make_unique<q::BlackFiller>(World::instance());
             // A custom blend swaps the ids: 156 and 157 take the place of 149, which the preset
             // filler in the next row offers.
             filler->setCustomBlend(true, 0x0302, 0x0303);
             return std::unique_ptr<q::GameObject>(std::move(filler));
         },
         {156, 157},
         {149}},
        {"a filler with a preset blend",
         [] { return std::unique_ptr<q::GameObject>(new q::BlackFiller(World::instance())); },
         {149},
         {156, 157}},
        {"an angular force",
         [] {
             // The two force rows differ in the last argument alone, and their lists mirror each
             // other: 395 against 394, 397 and 398.
             return std::unique_ptr<q::GameObject>(
                 new q::ForceObject(nullptr, {}, 0.0f, q::ForceObject::Angular));
         },
         {395},
         {394, 397, 398}},
        {"a linear force",
         [] {
             return std::unique_ptr<q::GameObject>(
                 new q::ForceObject(nullptr, {}, 0.0f, q::ForceObject::Linear));
         },
         {394, 397, 398},
         {395}},
        {"a pin with motor and limit on",
         [] {
             // Switches and their settings are separate ids. With both on, 56, 57, 59 and 60 are
             // offered; the next row, with both off, loses these four but still offers 55 and 58,
             // from which they can be turned on.
             auto pin = std::make_unique<q::JointRevolute>(World::instance());
             pin->setMotorEnabled(true);
             pin->setLimitEnabled(true);
             return std::unique_ptr<q::GameObject>(std::move(pin));
         },
         {56, 57, 59, 60},
         {}},
        {"a pin with motor and limit off",
         [] { return std::unique_ptr<q::GameObject>(new q::JointRevolute(World::instance())); },
         {55, 58, 62},
         {56, 57, 59, 60}},
        {"a slider with its motor on",
         [] {
             // The motor is switched on and the limit left as constructed, so this row shows one
             // group of settings without the other.
             auto slider = std::make_unique<q::JointPrismatic>(World::instance());
             slider->setMotorEnabled(true);
             return std::unique_ptr<q::GameObject>(std::move(slider));
         },
         {68, 69},
         {71, 72}},
        {"a joint with both sides connected",
         [this] {
             auto pin = std::make_unique<q::JointRevolute>(World::instance());
             // The pin is given plain pointers, so the two obstacles are owned by keep, which
             // outlives it. Once both are pushed, size() - 2 is the first of the pair whatever
             // keep held before.
             keep.push_back(std::make_unique<q::Obstacle>(World::instance()));
             keep.push_back(std::make_unique<q::Obstacle>(World::instance()));
             pin->storeConnection(0, keep[keep.size() - 2].get());
             pin->storeConnection(1, keep.back().get());
             return std::unique_ptr<q::GameObject>(std::move(pin));
         },
         {52},
         {62}},
        {"an interval trigger with a count limit",
         [] {
             auto interval = std::make_unique<TriggerInterval>();
             interval->limitFiring = true;
             return std::unique_ptr<q::GameObject>(std::move(interval));
         },
         {96},
         {}},
        {"a shaking camera event",
         [] {
             auto camera = std::make_unique<EventCamera>();
             // Compare with the next row: mode 3 offers 111 and not 178, mode 2 the reverse, and
             // 98 belongs to neither.
             camera->mode = 3;
             return std::unique_ptr<q::GameObject>(std::move(camera));
         },
         {111},
         {98, 178}},
        {"a following camera event",
         [] {
             auto camera = std::make_unique<EventCamera>();
             camera->mode = 2;
             return std::unique_ptr<q::GameObject>(std::move(camera));
         },
         {178, 179, 180},
         {98, 111}},
        {"a game-logic event setting the time scale",
         [] {
             auto logic = std::make_unique<EventGameLogic>();
             logic->mode = 4;
             return std::unique_ptr<q::GameObject>(std::move(logic));
         },
         {176},
         {207}},
        {"a sound event with a play-time limit and two parameters",
         [this] {
             auto sound = std::make_unique<EventSound>();
             sound->limitDuration = true;
             // The row combines two causes, the duration limit and a sound element with two p
             // children, so its lists alone do not tell which id comes from which.
             sound->soundNode = element(R"(<sound id="3"><p seek="1"/><p velocity="2"/></sound>)");
             return std::unique_ptr<q::GameObject>(std::move(sound));
         },
         {161, 163, 166, 164, 170},
         {165, 169, 167}},
        {"a random source drawing on a signal",
         [] {
             auto random = std::make_unique<ValueSourceRandom>();
             // With nothing connected the object's own flag decides: 11 is offered and 25 is not.
             // The network test below turns this round by feeding the switch.
             random->onSignal = true;
             return std::unique_ptr<q::GameObject>(std::move(random));
         },
         {11},
         {25}},
        {"a smoothing variable in mode 1",
         [] {
             auto variable = std::make_unique<ValueSourceVariable>();
             variable->smoothing = true;
             // The mode picks between ids: 1 gives 35, while 0 gives 34 and 36. Id 33 is offered
             // in both smoothing rows.
             variable->smoothingMode = 1;
             return std::unique_ptr<q::GameObject>(std::move(variable));
         },
         {33, 35},
         {34, 36}},
        {"a smoothing variable in mode 0",
         [] {
             auto variable = std::make_unique<ValueSourceVariable>();
             // smoothingMode is left at its initial value, which this row expects to act as mode
             // 0.
             variable->smoothing = true;
             return std::unique_ptr<q::GameObject>(std::move(variable));
         },
         {33, 34, 36},
         {35}},
        {"a distance of measure 2",
         [] {
             auto distance = std::make_unique<ValueSourceDistance>();
             // Id 140 is offered for both measures tested, but 141 goes with measure 2 and is
             // absent for measure 1.
             distance->distanceMode = 2;
             return std::unique_ptr<q::GameObject>(std::move(distance));
         },
         {140, 141},
         {}},
        {"a distance of measure 1",
         [] {
             auto distance = std::make_unique<ValueSourceDistance>();
             distance->distanceMode = 1;
             return std::unique_ptr<q::GameObject>(std::move(distance));
         },
         {140},
         {141}},
        {"an angle in mode 1",
         [] {
             auto angle = std::make_unique<ValueSourceAngle>();
             angle->angleMode = 1;
             return std::unique_ptr<q::GameObject>(std::move(angle));
         },
         {338},
         {350}},
        {"an angle in mode 0",
         [] {
             auto angle = std::make_unique<ValueSourceAngle>();
             // Set explicitly, so the row does not depend on the initial mode. Id 350, absent in
             // mode 1, is offered here.
             angle->angleMode = 0;
             return std::unique_ptr<q::GameObject>(std::move(angle));
         },
         {350},
         {}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<q::GameObject> object = c.make();
        const std::set<int32_t> ids = offered(*object);
        for (int32_t id : c.present) {
            // The row name and id are in the message because one loop checks every row, and the
            // line number would not tell which one failed.
            EXPECT_TRUE(ids.count(id)) << c.name << ": " << id;
        }
        for (int32_t id : c.absent) {
            EXPECT_FALSE(ids.count(id)) << c.name << ": " << id;
        }
    }
}

// A value source of the world's network that feeds a switch offers what the switch would.
TEST_F(GamePropertyFactsTest, AValueSourceOfTheWorldsNetworkDrivesAProperty) {
    auto* pin = new q::JointRevolute(World::instance());
    world->addObject(pin, true, false);
    auto* source = new ValueSourceVariable();
    world->addObject(source, true, true);
    auto* random = new ValueSourceRandom();
    random->onSignal = true;
    world->addObject(random, true, true);

    // The baseline: the motor is off and nothing feeds it, so 56 appearing later must come from
    // the connection.
    EXPECT_FALSE(offered(*pin).count(56));
    // Property 55 is the pin's motor switch and 24 the random source's signal switch; one variable
    // feeds both. These are assertions because the checks below mean nothing without the
    // connections.
    ASSERT_TRUE(network().connectValueSource(source, pin, 55));
    ASSERT_TRUE(network().connectValueSource(source, random, 24));
    std::set<int32_t> ids = offered(*pin);
    EXPECT_TRUE(ids.count(56) && ids.count(57)) << "the motor's settings while its switch is fed";
    EXPECT_FALSE(ids.count(59)) << "the limit is not fed";
    ids = offered(*random);
    // onSignal is still true, which alone would offer 11 and hide 25. The connection to 24
    // outweighs the flag and reverses both.
    EXPECT_TRUE(ids.count(25)) << "a fed signal switch offers the interval";
    EXPECT_FALSE(ids.count(11));

    // Removing the pin's connection must take 56 away again, so the offer cannot be remembered
    // from the earlier call.
    network().disconnectValueSource(source, pin, 55);
    EXPECT_FALSE(offered(*pin).count(56));
}

TEST_F(GamePropertyFactsTest, TheLevelModeDecidesTheCheckpointsCoopSetting) {
    const struct Case {
        int32_t mode;
        bool offered;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    // One checkpoint serves all rows, so the level's mode is the one thing that changes between
    // them. As a local it is destroyed before the fixture's world.
    q::Checkpoint checkpoint(world.get());
    for (const Case& c : cases) {
        world->levelInfo()->setMode(gameModeFrom(c.mode));
        // A set's count is 0 or 1; comparing it with 1 gives the bool that the table holds.
        EXPECT_EQ(offered(checkpoint).count(407) == 1, c.offered) << c.mode;
    }
}

} // namespace
