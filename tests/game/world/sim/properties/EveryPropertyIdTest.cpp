// Every property id against its expected class (tests/fixtures/properties/expected-ids.txt, written
// out by hand from the class lists, not from the binding), on the level holding one object of every
// class (tests/fixtures/properties/every-class.dat, written by level-make).
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/Magnet.h"
#include "game/elements/machinery/ObjectEmitter.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/MultiplayerStart.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ValueSource.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/properties/ObjectProperty.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/ObjectPropertyValueSetter.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/XmlElements.h"

#include "tests/support/FileText.h"
#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ExpectedId {
    int32_t id = 0;
    // "value", "link", "inert-value" or "inert-link".
    std::string idClass;
    // A value id: its widget (toggle, slider, valuesetter, tab or button), the value applied and the
    // value shown after it (a button shows none); a link id: "picker" or "bound".
    std::string widget;
    float applied = 0.0f;
    float shown = 0.0f;
    // "on=<type>.<kind>": the value is applied on the first object of that type and kind, not on
    // the obstacle.
    int32_t onType = -1;
    int32_t onKind = -1;
};

std::vector<ExpectedId> expectedIds() {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/expected-ids.txt");
    std::vector<ExpectedId> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        ExpectedId row;
        fields >> row.id >> row.idClass >> row.widget;
        std::vector<float> numbers;
        std::string field;
        while (fields >> field) {
            if (field.rfind("on=", 0) == 0) {
                const size_t dot = field.find('.');
                row.onType = std::stoi(field.substr(3, dot - 3));
                row.onKind = dot == std::string::npos ? 0 : std::stoi(field.substr(dot + 1));
            } else {
                numbers.push_back(std::stof(field));
            }
        }
        row.applied = numbers.size() > 0 ? numbers[0] : 0.0f;
        row.shown = numbers.size() > 1 ? numbers[1] : 0.0f;
        rows.push_back(row);
    }
    return rows;
}

// What a property of its own handlers edits (tests/fixtures/properties/kinds.txt, written out from
// the property rows, not from the data): its kind, the bounds its row sets and its category heading.
struct PropertyKind {
    int32_t id = 0;
    // flag, number, whole, choice, text, action or link.
    std::string kind;
    std::optional<float> least;
    std::optional<float> greatest;
    int32_t category = -1;
};

std::vector<PropertyKind> propertyKinds() {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/kinds.txt");
    std::vector<PropertyKind> rows;
    std::string line;
    auto bound = [](const std::string& text) {
        return text == "-" ? std::optional<float>() : std::stof(text);
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        PropertyKind row;
        std::string least;
        std::string greatest;
        fields >> row.id >> row.kind >> least >> greatest >> row.category;
        row.least = bound(least);
        row.greatest = bound(greatest);
        rows.push_back(row);
    }
    return rows;
}

std::optional<float> numberAttribute(const XmlNode* definition, const char* name) {
    const char* text = xmlTextAttribute(definition, name);
    return text ? std::optional<float>(std::stof(text)) : std::nullopt;
}

bool whole(float value) {
    return std::trunc(value) == value;
}

std::vector<uint8_t> everyClassLevel() {
    std::ifstream in(std::string(QUILLOW_FIXTURES) + "/properties/every-class.dat", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t everyWidgetKind(const std::string& name) {
    return name == "toggle"        ? q::ObjectProperty::Toggle
           : name == "slider"      ? q::ObjectProperty::Slider
           : name == "valuesetter" ? q::ObjectProperty::ValueSetter
           : name == "tab"         ? q::ObjectProperty::Tab
           : name == "button"      ? q::ObjectProperty::Button
                                   : -1;
}

float everyShown(const std::vector<q::GameObject*>& members, int32_t id) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    if (const auto* toggle = dynamic_cast<const q::ObjectPropertyToggle*>(widget.get())) {
        return toggle->value ? 1.0f : 0.0f;
    }
    if (const auto* stepped = dynamic_cast<const q::SteppedValueProperty*>(widget.get())) {
        return stepped->value;
    }
    if (const auto* tab = dynamic_cast<const q::ObjectPropertyTab*>(widget.get())) {
        return static_cast<float>(tab->selectedIndex);
    }
    if (const auto* setter = dynamic_cast<const q::ObjectPropertyValueSetter*>(widget.get())) {
        return setter->value;
    }
    return -12345.0f;
}

// What the level file does not keep of an object: its base members and its live body.
std::vector<float> everyLiveState(const q::GameObject& object) {
    std::vector<float> state = {static_cast<float>(object.flags()), object.opacity(),
                                object.isDynamic() ? 1.0f : 0.0f};
    for (int index = 0; index < 5; ++index) {
        state.push_back(object.bodyParam(index));
    }
    if (const b2Body* body = object.body()) {
        state.insert(state.end(),
                     {static_cast<float>(body->GetType()), body->GetLinearDamping(),
                      body->GetAngularDamping(), body->IsBullet() ? 1.0f : 0.0f, body->GetMass()});
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            const b2Filter& filter = fixture->GetFilterData();
            state.insert(state.end(),
                         {fixture->GetDensity(), fixture->GetFriction(), fixture->GetRestitution(),
                          static_cast<float>(filter.categoryBits), static_cast<float>(filter.maskBits),
                          fixture->IsSensor() ? 1.0f : 0.0f});
        }
    }
    return state;
}

class EveryPropertyIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        rows = expectedIds();
        ASSERT_EQ(rows.size(), 415u);
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].id, static_cast<int32_t>(i));
        }
        const std::vector<uint8_t> file = everyClassLevel();
        ASSERT_FALSE(file.empty());
        ASSERT_NO_FATAL_FAILURE(load(file));
    }
    void TearDown() override {
        world.reset();
        unloadSampleDawnDefinitions();
    }

    void load(const std::vector<uint8_t>& file) {
        world.reset();
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_random.seed(1);
        world->setupSinglePlayer(0);
        ByteBuffer bytes(file.data(), file.size());
        ASSERT_EQ(world->m_level->load(bytes, false), 0);
    }
    std::vector<uint8_t> saved() const {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
    }
    // The object a bound value id is tried on.
    q::GameObject* objectFor(const ExpectedId& row) const {
        if (row.onType < 0) {
            return theObstacle();
        }
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == row.onType && object->kind() == row.onKind) {
                return object;
            }
        }
        return nullptr;
    }
    q::GameObject* theObstacle() const {
        for (q::GameObject* object : world->m_levelObjects) {
            if (dynamic_cast<q::Obstacle*>(object)) {
                return object;
            }
        }
        return nullptr;
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
    std::vector<ExpectedId> rows;
};

// The level holds an object of every type and kind that offers properties, and the obstacle is
// one turned by its own motor.
TEST_F(EveryPropertyIdTest, TheLevelHoldsAnObjectOfEveryClass) {
    using namespace q::ObjectType;
    struct Case {
        int32_t type;
        int32_t firstKind;
        int32_t lastKind;
    } cases[] = {{Avatar, 0, 0},         {Item, 0, 11},       {Obstacle, 0, 0},      {Background, 0, 0},
                 {ParticleEffect, 0, 0}, {Checkpoint, 0, 0},  {BlackFiller, 0, 0},   {Trigger, 0, 4},
                 {Event, 0, 8},          {Event, 10, 10},     {ValueSource, 0, 9},   {Eyes, 0, 0},
                 {Joint, 0, 3},          {Filter, 0, 2},      {Portal, 0, 0},        {Toner, 0, 0},
                 {Magnet, 0, 0},         {BlowVacuum, 0, 0},  {ObjectEmitter, 0, 0}, {GravityChanger, 0, 0},
                 {TimeScape, 0, 0},      {LabelObject, 0, 0}, {ForceObject, 0, 0},   {LinkerObject, 0, 0}};
    for (const Case& c : cases) {
        for (int32_t kind = c.firstKind; kind <= c.lastKind; ++kind) {
            const bool oneClass = c.firstKind == c.lastKind && c.firstKind == 0 && c.type != Trigger;
            bool found = false;
            for (const q::GameObject* object : world->m_levelObjects) {
                found = found || (object->typeId() == c.type && (oneClass || object->kind() == kind));
            }
            EXPECT_TRUE(found) << "type " << c.type << " kind " << kind;
        }
    }
    auto* obstacle = dynamic_cast<q::Obstacle*>(theObstacle());
    ASSERT_NE(obstacle, nullptr);
    EXPECT_TRUE(obstacle->hasFlag(q::ObstacleFlag::AngularMotor));
    EXPECT_NE(obstacle->body(), nullptr);
}

TEST_F(EveryPropertyIdTest, EveryIdHasTheHandlersOfItsClass) {
    for (const ExpectedId& row : rows) {
        SCOPED_TRACE(row.id);
        const size_t at = static_cast<size_t>(row.id);
        const auto creator = q::sPropertyWidgetCreators[at];
        const auto applier = q::sPropertyValueAppliers[at];
        const auto adder = q::sPropertyPickAdders[at];
        const auto clearer = q::sPropertyPickClearers[at];
        EXPECT_FALSE(applier && adder);
        EXPECT_EQ(adder == nullptr, clearer == nullptr);
        if (row.idClass == "inert-value") {
            EXPECT_EQ(creator, &q::noPropertyWidget);
            EXPECT_EQ(applier, &q::ignorePropertyValue);
            EXPECT_EQ(adder, nullptr);
        } else if (row.idClass == "inert-link") {
            EXPECT_EQ(creator, &q::noPropertyWidget);
            EXPECT_EQ(applier, nullptr);
            EXPECT_EQ(adder, &q::ignorePropertyPick);
            EXPECT_EQ(clearer, &q::ignorePropertyPick);
        } else if (row.idClass == "link") {
            EXPECT_TRUE(row.widget == "picker" || row.widget == "bound") << row.widget;
            EXPECT_NE(creator, nullptr);
            EXPECT_NE(creator, &q::noPropertyWidget);
            EXPECT_EQ(applier, nullptr);
            EXPECT_NE(adder, nullptr);
            EXPECT_NE(adder, &q::ignorePropertyPick);
        } else {
            ASSERT_EQ(row.idClass, "value");
            // Every value id names its widget; none is left unbound.
            EXPECT_NE(everyWidgetKind(row.widget), -1) << row.widget;
            EXPECT_NE(creator, nullptr);
            EXPECT_NE(creator, &q::noPropertyWidget);
            EXPECT_NE(applier, nullptr);
            EXPECT_NE(applier, &q::ignorePropertyValue);
            EXPECT_EQ(adder, nullptr);
        }
    }
}

TEST_F(EveryPropertyIdTest, BoundValueIdsShowWhatWasAppliedAlsoAfterASaveAndALoad) {
    std::vector<const ExpectedId*> bound;
    for (const ExpectedId& row : rows) {
        if (row.idClass != "value") {
            continue;
        }
        SCOPED_TRACE(row.id);
        q::GameObject* obstacle = objectFor(row);
        ASSERT_NE(obstacle, nullptr);
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({obstacle}, row.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->widgetKind(), everyWidgetKind(row.widget));
        // A button is an action: it shows no value to compare.
        if (row.widget == "button") {
            continue;
        }
        bound.push_back(&row);
        q::applyPropertyValue({obstacle}, row.id, row.applied);
        EXPECT_FLOAT_EQ(everyShown({obstacle}, row.id), row.shown);
    }
    ASSERT_FALSE(bound.empty());
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    for (const ExpectedId* row : bound) {
        q::GameObject* obstacle = objectFor(*row);
        ASSERT_NE(obstacle, nullptr) << row->id;
        EXPECT_FLOAT_EQ(everyShown({obstacle}, row->id), row->shown) << row->id;
    }
}

// The ids that edit the same member share all their handlers: one creator, applier, adder and
// clearer for the whole set, so a widget, a push or a link means the same on every id of the set.
TEST_F(EveryPropertyIdTest, EverySetOfIdsSharingAllTheirHandlersHasOneHandler) {
    // Written out from the class lists, not taken from the binding.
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
        const size_t first = static_cast<size_t>(set.front());
        SCOPED_TRACE(set.front());
        EXPECT_NE(q::sPropertyWidgetCreators[first], nullptr);
        EXPECT_NE(q::sPropertyWidgetCreators[first], &q::noPropertyWidget);
        for (int32_t id : set) {
            const size_t at = static_cast<size_t>(id);
            EXPECT_EQ(q::sPropertyWidgetCreators[at], q::sPropertyWidgetCreators[first]) << id;
            EXPECT_EQ(q::sPropertyValueAppliers[at], q::sPropertyValueAppliers[first]) << id;
            EXPECT_EQ(q::sPropertyPickAdders[at], q::sPropertyPickAdders[first]) << id;
            EXPECT_EQ(q::sPropertyPickClearers[at], q::sPropertyPickClearers[first]) << id;
        }
    }
}

// A level can connect a value source to any id of any object: every value id takes NaN, the
// infinities, the float range's ends and -0.0 pushed through a value source, on an object of its
// class (which stays one the level file and Box2D can take) and on an object of another class,
// which is left as it was.
TEST_F(EveryPropertyIdTest, HostilePushesReachOnlyTheClassesOfTheirId) {
    // Two value sources that feed nothing: a source is not connected to itself.
    std::vector<q::SignalSystem::ValueSource*> sources;
    for (q::GameObject* object : world->m_levelObjects) {
        auto* found = dynamic_cast<q::SignalSystem::ValueSource*>(object);
        if (found && found->targets.empty() && sources.size() < 2) {
            sources.push_back(found);
        }
    }
    ASSERT_EQ(sources.size(), 2u);
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, -0.0f};
    // Each value pushed, then `check` run.
    auto push = [&](q::GameObject* target, int32_t id, const std::function<void()>& check) {
        q::SignalSystem::ValueSource* source = sources[target == sources[0] ? 1 : 0];
        const float kept = source->value;
        ASSERT_EQ(source->addTarget(target, id, false, false), 0) << id;
        for (float value : hostile) {
            source->value = value;
            source->pushToTargets();
            check();
        }
        source->removeTarget(target, id, false);
        source->value = kept;
    };
    // The objects tried as the other class: the first that does not offer the id.
    std::vector<q::GameObject*> others;
    for (int32_t type : {q::ObjectType::Obstacle, q::ObjectType::LabelObject, q::ObjectType::Portal}) {
        for (q::GameObject* object : world->m_levelObjects) {
            if (object->typeId() == type) {
                others.push_back(object);
                break;
            }
        }
    }
    ASSERT_EQ(others.size(), 3u);
    int32_t triedOnOthers = 0;
    for (const ExpectedId& row : rows) {
        if (row.idClass != "value") {
            continue;
        }
        SCOPED_TRACE(row.id);
        q::GameObject* owner = objectFor(row);
        ASSERT_NE(owner, nullptr);
        // The properties every level object has belong to no class.
        const bool everyObject =
            row.id <= 6 || row.id == 82 || row.id == 83 || row.id == 100 || row.id == 106 || row.id == 177;
        for (q::GameObject* other : everyObject ? std::vector<q::GameObject*>{} : others) {
            std::set<int32_t> offered;
            q::applicablePropertyIds(offered, other, true);
            if (other == owner || offered.contains(row.id)) {
                continue;
            }
            const std::vector<float> liveBefore = everyLiveState(*other);
            const std::vector<uint8_t> before = saved();
            EXPECT_NO_FATAL_FAILURE(push(other, row.id, [&] {
                EXPECT_EQ(everyLiveState(*other), liveBefore) << "type " << other->typeId();
            }));
            EXPECT_TRUE(saved() == before) << "type " << other->typeId();
            ++triedOnOthers;
            break;
        }
        EXPECT_NO_FATAL_FAILURE(push(owner, row.id, [&] {
            if (row.widget != "button") {
                const float shown = everyShown({owner}, row.id);
                EXPECT_TRUE(std::isfinite(shown)) << shown;
            }
        }));
    }
    // Nearly every value id belongs to some classes only: most were tried on another class.
    EXPECT_GT(triedOnOthers, 150);
    // Every object still saves and loads.
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    world->physicsWorld()->Step(1.0f / 60.0f, 8, 3);
}

// The multiplayer start is no object of its own in a level file: the checkpoints of a level that is
// not single-player make theirs, read them with their own records and keep them out of the level's
// object list. The level of every class turned co-operative: the start checkpoint's three starts
// take links through 407, and a fresh World reads them back, made by the checkpoint, links and all.
TEST_F(EveryPropertyIdTest, TheCheckpointsOfACoopLevelMakeTheirMultiplayerStartsWithTheirLinks) {
    world->levelInfo()->setMode(GameMode::Coop);
    q::Checkpoint* start = nullptr;
    for (q::GameObject* object : world->checkpoints().list()) {
        auto* checkpoint = dynamic_cast<q::Checkpoint*>(object);
        if (checkpoint && checkpoint->role == q::Checkpoint::Start) {
            start = checkpoint;
        }
    }
    ASSERT_NE(start, nullptr);
    start->setMultiplayerStarts(true);
    ASSERT_NE(start->multiplayerStarts[0], nullptr);
    q::GameObject* tied = theObstacle();
    ASSERT_NE(tied, nullptr);
    q::MultiplayerStart* second = start->multiplayerStarts[1];
    ASSERT_TRUE(q::addPropertyPick({second}, 407, tied));
    ASSERT_EQ(second->linkedObjects.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(load(saved()));
    EXPECT_EQ(world->levelInfo()->mode(), GameMode::Coop);
    std::vector<q::MultiplayerStart*> starts;
    for (q::GameObject* object : world->m_allObjects) {
        if (object->typeId() == q::ObjectType::MultiplayerStart) {
            starts.push_back(dynamic_cast<q::MultiplayerStart*>(object));
        }
    }
    ASSERT_EQ(starts.size(), 3u);
    for (q::GameObject* object : world->m_levelObjects) {
        EXPECT_NE(object->typeId(), q::ObjectType::MultiplayerStart);
    }
    q::Checkpoint* owner = nullptr;
    for (q::GameObject* object : world->checkpoints().list()) {
        auto* checkpoint = dynamic_cast<q::Checkpoint*>(object);
        if (checkpoint && checkpoint->multiplayerStarts[0]) {
            owner = checkpoint;
        }
    }
    ASSERT_NE(owner, nullptr);
    for (size_t slot = 0; slot < 3; ++slot) {
        EXPECT_NE(std::find(starts.begin(), starts.end(), owner->multiplayerStarts[slot]), starts.end())
            << slot;
    }
    const q::MultiplayerStart* readBack = owner->multiplayerStarts[1];
    ASSERT_EQ(readBack->linkedObjects.size(), 1u);
    EXPECT_EQ(readBack->linkedObjects.front(), theObstacle());
    EXPECT_TRUE(owner->multiplayerStarts[0]->linkedObjects.empty());
    // The start's widget lists the link; the clearer takes it away.
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({owner->multiplayerStarts[1]}, 407);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(q::clearPropertyPick({owner->multiplayerStarts[1]}, 407, theObstacle()));
    EXPECT_TRUE(owner->multiplayerStarts[1]->linkedObjects.empty());
}

// The panel names each row and its help after the id: an id without texts would show its raw key.
TEST_F(EveryPropertyIdTest, EveryIdWithAWidgetHasANameAndAHelpTextInEveryLanguage) {
    const std::string texts = readFileText(std::string(QUILLOW_SAMPLE_DATA) + "/lang.json");
    ASSERT_FALSE(texts.empty());
    for (const ExpectedId& row : rows) {
        if (row.idClass != "value" && row.idClass != "link") {
            continue;
        }
        for (const std::string& key :
             {"OBJPROPERTIES_" + std::to_string(row.id), "HELP_OBJECTPROPERTIES_" + std::to_string(row.id)}) {
            // One key a line: `  "KEY": ["English", "Russian"],`.
            const size_t at = texts.find("\n  \"" + key + "\": [\"");
            ASSERT_NE(at, std::string::npos) << key;
            const std::string line = texts.substr(at + 1, texts.find('\n', at + 1) - at - 1);
            EXPECT_EQ(line.find("\"\""), std::string::npos) << line;
            EXPECT_NE(line.find("\", \""), std::string::npos) << line;
        }
    }
}

// Every property with handlers of its own has the definition its kind asks for: a flag a switch, a
// number a slider or value setter within the row's bounds, a whole number one that steps by whole
// numbers (or a choice of whole numbers), a choice a choice row, a link no value widget; and it is
// listed under the heading of what it edits. A number shown as a switch can only be set to 0 or 1.
TEST_F(EveryPropertyIdTest, EveryDefinitionFitsTheKindOfItsProperty) {
    const std::vector<PropertyKind> kinds = propertyKinds();
    ASSERT_EQ(kinds.size(), 280u);
    for (const PropertyKind& row : kinds) {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.kind);
        const XmlNode* definition = q::propertyDefinition(row.id);
        ASSERT_NE(definition, nullptr);
        const char* typeText = xmlTextAttribute(definition, "type");
        const std::string type = typeText ? typeText : "";
        EXPECT_EQ(xmlIntAttribute(definition, "category", -1), row.category);
        if (row.kind == "link") {
            EXPECT_EQ(type, "");
            continue;
        }
        if (row.kind == "text" || row.kind == "action") {
            // Its creator makes a button whatever the definition says.
            continue;
        }
        if (row.kind == "flag") {
            EXPECT_EQ(type, "toggle");
            continue;
        }
        if (row.kind == "choice" || type == "tab") {
            ASSERT_TRUE(row.kind == "choice" || row.kind == "whole") << type;
            EXPECT_EQ(type, "tab");
            for (const XmlNode* choice = firstChildElement(definition); choice;
                 choice = nextSiblingElement(choice)) {
                const std::optional<float> value = numberAttribute(choice, "value");
                ASSERT_TRUE(value.has_value());
                EXPECT_TRUE(whole(*value)) << *value;
                EXPECT_GE(*value, row.least.value_or(*value));
                EXPECT_LE(*value, row.greatest.value_or(*value));
            }
            continue;
        }
        EXPECT_TRUE(type == "slider" || type == "valuesetter") << type;
        const std::optional<float> least = numberAttribute(definition, "min");
        const std::optional<float> greatest = numberAttribute(definition, "max");
        const std::optional<float> step = numberAttribute(definition, "step");
        const float factor = numberAttribute(definition, "UIFactor").value_or(1.0f);
        const float start = numberAttribute(definition, "default").value_or(0.0f);
        ASSERT_TRUE(least && greatest && step);
        EXPECT_LT(*least, *greatest);
        EXPECT_GT(*step, 0.0f);
        EXPECT_LE(*step, *greatest - *least);
        EXPECT_GE(*least, row.least.value_or(*least));
        EXPECT_LE(*greatest, row.greatest.value_or(*greatest));
        EXPECT_GE(start, *least);
        EXPECT_LE(start, *greatest);
        if (row.kind == "whole") {
            EXPECT_EQ(factor, 1.0f);
            EXPECT_EQ(*step, 1.0f);
            EXPECT_TRUE(whole(*least) && whole(*greatest) && whole(start))
                << *least << " " << *greatest << " " << start;
        }
    }
}

// A fan, a magnet and an object emitter placed new blow, pull and launch: their switches start on
// and their strengths, lengths, speeds and intervals start above nothing.
TEST_F(EveryPropertyIdTest, NewFansMagnetsAndEmittersStartFromValuesThatAct) {
    const q::BlowVacuum fan(nullptr);
    EXPECT_TRUE(fan.blowing());
    EXPECT_GT(fan.blowStrength, 0.0f);
    EXPECT_GT(fan.blowHeight, 0.0f);
    EXPECT_GT(fan.blowWidth, 0.0f);
    const q::Magnet magnet(nullptr);
    EXPECT_TRUE(magnet.enabled());
    EXPECT_GT(magnet.strength, 0.0f);
    EXPECT_GT(magnet.radius, 0.0f);
    const q::ObjectEmitter emitter(nullptr);
    EXPECT_TRUE(emitter.emitterOn);
    EXPECT_GT(emitter.launchSpeed, 0.0f);
    EXPECT_GT(emitter.intervalBase, 0);
}

// The ids that edit nothing give no widget on any object and leave the level as it was, byte for
// byte, whatever is applied or picked.
TEST_F(EveryPropertyIdTest, InertIdsLeaveEveryObjectAsItWas) {
    const std::vector<uint8_t> before = saved();
    std::vector<q::GameObject*> everything(world->m_levelObjects.begin(), world->m_levelObjects.end());
    ASSERT_GT(everything.size(), 1u);
    q::GameObject* picked = theObstacle();
    ASSERT_NE(picked, nullptr);
    for (const ExpectedId& row : rows) {
        if (row.idClass != "inert-value" && row.idClass != "inert-link") {
            continue;
        }
        SCOPED_TRACE(row.id);
        for (q::GameObject* object : everything) {
            EXPECT_EQ(q::createPropertyWidget({object}, row.id), nullptr);
        }
        if (row.idClass == "inert-value") {
            for (float value : {0.0f, 1.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
                q::applyPropertyValue(everything, row.id, value);
            }
        } else {
            EXPECT_TRUE(q::addPropertyPick(everything, row.id, picked));
            EXPECT_TRUE(q::clearPropertyPick(everything, row.id, picked));
        }
    }
    EXPECT_TRUE(saved() == before);
}

} // namespace
