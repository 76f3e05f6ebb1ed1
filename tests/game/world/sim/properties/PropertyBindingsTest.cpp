// The editable properties' handler tables as the start fills them, the generic value and link
// handlers, and the properties every level object has, on objects of the sample data set with real
// Box2D bodies.
#include "game/world/sim/PropertyBindings.h"
#include "game/elements/lasers/Portal.h"
#include "game/elements/markers/EndPoint.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/TriggerButton.h"
#include "game/logic/ValueSourceCurve.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/obstacles/ObstacleDefinition.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "services/bytes/ByteBuffer.h"

#include "tests/support/SampleDawnDefinitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t kStoneSlab = 1;
constexpr int32_t kPineCrate = 2;

using Members = std::vector<q::GameObject*>;

// The value a widget shows, in member units (the rows here have no "UIFactor").
float shown(const q::ObjectProperty& widget) {
    if (const auto* toggle = dynamic_cast<const q::ObjectPropertyToggle*>(&widget)) {
        return toggle->value ? 1.0f : 0.0f;
    }
    if (const auto* slider = dynamic_cast<const q::ObjectPropertySlider*>(&widget)) {
        return slider->value;
    }
    ADD_FAILURE() << "widget kind " << widget.widgetKind() << " for " << widget.propertyId;
    return -12345.0f;
}

float shownOf(const Members& members, int32_t id) {
    std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
    return widget ? shown(*widget) : -12345.0f;
}

// A selection that counts the panel rebuilds it would ask for.
class CountingGroup : public q::ObjectGroup {
public:
    void propertiesChanged() override { ++rebuilds; }
    int32_t rebuilds = 0;
};

// The lines the editor's hooks are asked to make and remove.
struct Line {
    q::GameObject* owner;
    q::GameObject* linked;
    int32_t id;
    bool operator<(const Line& o) const {
        return std::tie(owner, linked, id) < std::tie(o.owner, o.linked, o.id);
    }
    bool operator==(const Line&) const = default;
};

std::set<Line> gLines;

void recordLines() {
    gLines.clear();
    q::SignalSystem::ConnectionLines::createHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
        gLines.insert({s, t, id});
    };
    q::SignalSystem::ConnectionLines::removeHook = [](q::GameObject* s, q::GameObject* t, int32_t id) {
        gLines.erase({s, t, id});
    };
}

class PropertyBindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadSampleDawnDefinitions(std::string(QUILLOW_SAMPLE_DATA)));
        world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
        world->m_random.seed(1);
    }
    void TearDown() override {
        q::SignalSystem::ConnectionLines::createHook = nullptr;
        q::SignalSystem::ConnectionLines::removeHook = nullptr;
        world.reset();
        unloadSampleDawnDefinitions();
    }

    template <typename T> T* place(T* object, float x, float y) {
        object->setPlacementAll(q::Position{x, y, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(object, true, true);
        if (!object->body()) {
            object->createBody(q::Position{x, y, 0.0f}, 0.0f);
        }
        return object;
    }
    q::Obstacle* obstacle(int32_t kind, float x) {
        return place(new q::Obstacle(World::instance(), kind, q::Position{x, 1.0f, 0.0f}), x, 1.0f);
    }

    NullWorldRenderer renderer;
    std::unique_ptr<World> world;
};

bool inList(std::span<const int32_t> ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// ---- The tables ----

// The ids bound so far, by kind: 0 flag, 1 number.
const std::array<std::pair<int32_t, int>, 17> kBoundValueIds = {{{0, 0},
                                                                 {1, 1},
                                                                 {2, 0},
                                                                 {3, 0},
                                                                 {4, 0},
                                                                 {5, 0},
                                                                 {6, 0},
                                                                 {82, 0},
                                                                 {83, 0},
                                                                 {177, 0},
                                                                 {100, 1},
                                                                 {106, 1},
                                                                 {129, 0},
                                                                 {105, 1},
                                                                 {107, 1},
                                                                 {108, 1},
                                                                 {109, 0}}};

TEST_F(PropertyBindingsTest, EveryIdKeepsTheInvariantsOfItsClass) {
    // Written out as the classes list them, not taken from the binding.
    const std::set<int32_t> inertLinks = {222, 240, 242, 254, 265, 266, 268,
                                          288, 308, 309, 310, 316, 376, 385};
    std::set<int32_t> inertValues;
    for (auto [first, last] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {223, 236}, {239, 239}, {241, 241}, {243, 249}, {252, 253}, {255, 261}, {271, 287},
             {289, 289}, {293, 305}, {307, 307}, {311, 315}, {317, 331}, {334, 335}, {353, 354},
             {359, 370}, {372, 373}, {375, 375}, {377, 383}, {386, 386}, {403, 406}, {409, 414}}) {
        for (int32_t id = first; id <= last; ++id) {
            inertValues.insert(id);
        }
    }
    ASSERT_EQ(inertValues.size(), 121u);
    for (int32_t id = 0; id < 415; ++id) {
        SCOPED_TRACE(id);
        const size_t at = static_cast<size_t>(id);
        const bool adder = q::sPropertyPickAdders[at] != nullptr;
        EXPECT_EQ(adder, q::sPropertyPickClearers[at] != nullptr);
        EXPECT_FALSE(adder && q::sPropertyValueAppliers[at]);
        EXPECT_EQ(inList(q::inertValuePropertyIds(), id), inertValues.contains(id));
        EXPECT_EQ(inList(q::inertLinkPropertyIds(), id), inertLinks.contains(id));
        if (inertValues.contains(id)) {
            EXPECT_EQ(q::sPropertyWidgetCreators[at], &q::noPropertyWidget);
            EXPECT_EQ(q::sPropertyValueAppliers[at], &q::ignorePropertyValue);
            EXPECT_FALSE(adder);
        } else if (inertLinks.contains(id)) {
            EXPECT_EQ(q::sPropertyWidgetCreators[at], &q::noPropertyWidget);
            EXPECT_EQ(q::sPropertyValueAppliers[at], nullptr);
            EXPECT_EQ(q::sPropertyPickAdders[at], &q::ignorePropertyPick);
            EXPECT_EQ(q::sPropertyPickClearers[at], &q::ignorePropertyPick);
        }
    }
    for (auto [id, kind] : kBoundValueIds) {
        SCOPED_TRACE(id);
        const size_t at = static_cast<size_t>(id);
        EXPECT_NE(q::sPropertyWidgetCreators[at], nullptr);
        EXPECT_NE(q::sPropertyWidgetCreators[at], &q::noPropertyWidget);
        EXPECT_NE(q::sPropertyValueAppliers[at], nullptr);
        EXPECT_EQ(q::sPropertyPickAdders[at], nullptr);
        // The definition gives the widget of the kind.
        const char* type = xmlTextAttribute(q::propertyDefinition(id), "type");
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type, kind == 0 ? "toggle" : "slider");
    }
    // The bound value ids share one creator and one applier: the generic pair.
    for (auto [id, kind] : kBoundValueIds) {
        EXPECT_EQ(q::sPropertyValueAppliers[static_cast<size_t>(id)], q::sPropertyValueAppliers[0]) << id;
    }
}

TEST_F(PropertyBindingsTest, RegisteringAgainGivesTheSameTables) {
    const auto creators = q::sPropertyWidgetCreators;
    const auto appliers = q::sPropertyValueAppliers;
    const auto adders = q::sPropertyPickAdders;
    const auto clearers = q::sPropertyPickClearers;
    q::registerGameLibraries();
    EXPECT_TRUE(creators == q::sPropertyWidgetCreators);
    EXPECT_TRUE(appliers == q::sPropertyValueAppliers);
    EXPECT_TRUE(adders == q::sPropertyPickAdders);
    EXPECT_TRUE(clearers == q::sPropertyPickClearers);
}

// ---- The generic value pair ----

TEST_F(PropertyBindingsTest, TheWidgetShowsTheFirstMemberAndWhetherAllAgree) {
    q::Obstacle* a = obstacle(kPineCrate, 10.0f);
    q::Obstacle* b = obstacle(kPineCrate, 12.0f);
    struct Case {
        const char* what;
        float first;
        float second;
        bool same;
    } cases[] = {
        {"1.0 and 1.5", 1.0f, 1.5f, false},
        {"equal", 2.0f, 2.0f, true},
        {"-0.0 and 0.0", -0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->setBodyParam(0, c.first);
        b->setBodyParam(0, c.second);
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget({a, b}, 100);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->widgetKind(), q::ObjectProperty::Slider);
        EXPECT_EQ(shown(*widget), c.first);
        EXPECT_EQ(widget->valuesAgree, c.same);
    }
    // An empty selection shows 0, all the same.
    std::unique_ptr<q::ObjectProperty> empty = q::createPropertyWidget({}, 100);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(shown(*empty), 0.0f);
    EXPECT_TRUE(empty->valuesAgree);
}

TEST_F(PropertyBindingsTest, AppliedValuesAreConvertedByTheirKindAndDefinition) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t id;
        float value;
        float stored;
    } cases[] = {
        {82, 0.5f, 1.0f},    // a flag is set by anything but 0
        {82, nan, 1.0f},     // NaN too
        {82, 0.0f, 0.0f},    //
        {82, -0.0f, 0.0f},   //
        {106, 250.0f, 1.0f}, // a slider keeps within its definition's bounds (0 to 1)
        {106, -3.0f, 0.0f},  //
        {106, 0.25f, 0.25f}, //
        {100, nan, 0.0f},    // NaN takes the lower bound
        {100, 7.5f, 7.5f},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " given " << c.value);
        q::applyPropertyValue({crate}, c.id, c.value);
        EXPECT_EQ(shownOf({crate}, c.id), c.stored);
    }
}

TEST_F(PropertyBindingsTest, OnlyAToggleOrTabChangeAsksTheSelectionForARebuild) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    struct Case {
        int32_t id;
        float value;
        int32_t rebuilds;
    } cases[] = {{0, 1.0f, 1}, {82, 0.0f, 1}, {1, 0.5f, 0}, {100, 2.0f, 0}, {105, 0.3f, 0}};
    for (const Case& c : cases) {
        CountingGroup selection;
        selection.addObject(crate);
        q::applyPropertyToGroup(selection, c.id, c.value);
        EXPECT_EQ(selection.rebuilds, c.rebuilds) << c.id;
    }
}

// ---- The properties of every object, on real bodies ----

TEST_F(PropertyBindingsTest, CollisionBitsRewriteTheFilterOfEveryFixture) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* portal = place(new q::Portal(World::instance()), 20.0f, 3.0f);
    ASSERT_NE(crate->body(), nullptr);
    ASSERT_NE(portal->body(), nullptr);
    struct Case {
        int32_t id;
        uint32_t bit;
    } cases[] = {{2, 0x8}, {3, 0x10}, {4, 0x20}, {5, 0x40}, {6, 0x80}, {83, 0x100}};
    for (const Case& c : cases) {
        for (float value : {1.0f, 0.0f, 0.0f}) {
            SCOPED_TRACE(testing::Message() << c.id << " to " << value);
            // A filter that the flag word does not give: the write replaces it even when the bit
            // stays as it was.
            for (q::GameObject* object : Members{crate, portal}) {
                for (b2Fixture* f = object->body()->GetFixtureList(); f; f = f->GetNext()) {
                    b2Filter odd;
                    odd.categoryBits = 0x1;
                    odd.maskBits = 0x1;
                    f->SetFilterData(odd);
                }
            }
            q::applyPropertyValue({crate, portal}, c.id, value);
            for (q::GameObject* object : Members{crate, portal}) {
                EXPECT_EQ((object->flags() & c.bit) != 0, value != 0.0f);
                const b2Filter expected = object->makeCollisionFilter();
                for (b2Fixture* f = object->body()->GetFixtureList(); f; f = f->GetNext()) {
                    // Bits from 0x400 up are the classes' own and stay.
                    EXPECT_EQ(f->GetFilterData().categoryBits & 0x3FF, expected.categoryBits);
                    EXPECT_EQ(f->GetFilterData().maskBits, expected.maskBits);
                    if (c.id == 3) {
                        EXPECT_EQ(f->IsSensor(), value != 0.0f);
                    }
                }
            }
        }
    }
}

TEST_F(PropertyBindingsTest, CircleCollisionRebuildsTheBodyOnlyOnAChange) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    const bool round = (crate->flags() & q::ObjectFlag::RoundCollision) != 0;
    // A fixture value that only a rebuild gives back from the object's own material.
    auto mark = [&] { crate->body()->GetFixtureList()->SetFriction(0.123f); };
    auto rebuilt = [&] { return crate->body()->GetFixtureList()->GetFriction() != 0.123f; };
    mark();
    q::applyPropertyValue({crate}, 177, round ? 1.0f : 0.0f);
    EXPECT_FALSE(rebuilt());
    q::applyPropertyValue({crate}, 177, round ? 0.0f : 1.0f);
    EXPECT_TRUE(rebuilt());
    EXPECT_NE((crate->flags() & q::ObjectFlag::RoundCollision) != 0, round);
}

TEST_F(PropertyBindingsTest, MaterialValuesReachTheLiveBody) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    b2Body* body = crate->body();
    ASSERT_NE(body, nullptr);
    // Three fixtures.
    b2CircleShape circle;
    circle.m_radius = 0.2f;
    body->CreateFixture(&circle, 1.0f);
    body->CreateFixture(&circle, 1.0f);
    auto fixtures = [&] {
        std::vector<b2Fixture*> all;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            all.push_back(f);
        }
        return all;
    };
    ASSERT_GE(fixtures().size(), 3u);
    body->SetType(b2_dynamicBody);

    q::applyPropertyValue({crate}, 105, 0.5f);
    for (b2Fixture* f : fixtures()) {
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.5f);
    }
    q::applyPropertyValue({crate}, 106, 0.75f);
    for (b2Fixture* f : fixtures()) {
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.75f);
    }
    q::applyPropertyValue({crate}, 100, 3.0f);
    const float heavy = body->GetMass();
    for (b2Fixture* f : fixtures()) {
        EXPECT_FLOAT_EQ(f->GetDensity(), 3.0f);
    }
    q::applyPropertyValue({crate}, 100, 1.5f);
    EXPECT_NEAR(body->GetMass(), heavy / 2.0f, heavy * 1e-4f);

    q::applyPropertyValue({crate}, 107, 0.1f);
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 6.0f);
    EXPECT_FLOAT_EQ(shownOf({crate}, 107), 0.1f);
    q::applyPropertyValue({crate}, 108, 0.2f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 12.0f);

    // An inactive body keeps its fixtures and damping; the object keeps the value.
    body->SetEnabled(false);
    q::applyPropertyValue({crate}, 105, 0.9f);
    q::applyPropertyValue({crate}, 106, 0.1f);
    q::applyPropertyValue({crate}, 107, 0.5f);
    q::applyPropertyValue({crate}, 108, 0.5f);
    for (b2Fixture* f : fixtures()) {
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.5f);
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.75f);
    }
    EXPECT_FLOAT_EQ(body->GetLinearDamping(), 6.0f);
    EXPECT_FLOAT_EQ(body->GetAngularDamping(), 12.0f);
    EXPECT_FLOAT_EQ(shownOf({crate}, 105), 0.9f);
    EXPECT_FLOAT_EQ(shownOf({crate}, 106), 0.1f);
    EXPECT_FLOAT_EQ(shownOf({crate}, 107), 0.5f);
    // The bullet flag reaches even an inactive body, and only bit 0 changes.
    const uint32_t before = crate->flags();
    q::applyPropertyValue({crate}, 109, 1.0f);
    EXPECT_TRUE(body->IsBullet());
    EXPECT_EQ(crate->flags(), before | q::ObjectFlag::Bullet);
    q::applyPropertyValue({crate}, 109, 0.0f);
    EXPECT_FALSE(body->IsBullet());
    EXPECT_EQ(crate->flags(), before & ~q::ObjectFlag::Bullet);
}

TEST_F(PropertyBindingsTest, AnObjectWithoutABodyKeepsOnlyTheMember) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    crate->destroyBody();
    ASSERT_EQ(crate->body(), nullptr);
    q::applyPropertyValue({crate}, 100, 4.0f);
    q::applyPropertyValue({crate}, 109, 1.0f);
    q::applyPropertyValue({crate}, 177, (crate->flags() & q::ObjectFlag::RoundCollision) ? 0.0f : 1.0f);
    EXPECT_EQ(crate->body(), nullptr);
    EXPECT_EQ(crate->bodyParam(0), 4.0f);
    EXPECT_NE(crate->flags() & q::ObjectFlag::Bullet, 0u);
    // The body made later is a bullet body of that density.
    crate->createBody(crate->placementPosition(), 0.0f);
    ASSERT_NE(crate->body(), nullptr);
    EXPECT_TRUE(crate->body()->IsBullet());
    EXPECT_FLOAT_EQ(crate->body()->GetFixtureList()->GetDensity(), 4.0f);
}

TEST_F(PropertyBindingsTest, TheTurretAnchorMovesOnlyWhenTheObstacleIsNotFrozen) {
    q::Obstacle* turret = obstacle(kStoneSlab, 10.0f);
    turret->setFlag(q::ObstacleFlag::AngularMotor, true);
    turret->rebuildBody();
    ASSERT_NE(turret->motor.anchor, nullptr);
    struct Case {
        bool frozen;
        float value;
        b2BodyType anchor;
    } cases[] = {
        {true, 1.0f, b2_staticBody},
        {false, 1.0f, b2_dynamicBody},
        {false, 0.0f, b2_staticBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frozen " << c.frozen << ", " << c.value);
        turret->setFrozen(c.frozen);
        q::applyPropertyValue({turret}, 129, c.value);
        EXPECT_EQ(turret->motor.anchor->GetType(), c.anchor);
        EXPECT_EQ(turret->hasFlag(q::ObstacleFlag::MotorAnchorDynamic), c.value != 0.0f);
        EXPECT_EQ(shownOf({turret}, 129), c.value);
    }
    // A button's base moves by its flag byte; an area trigger has no second body and is left alone.
    auto* button = place(new q::SignalSystem::TriggerButton(), 30.0f, 0.5f);
    auto* area = place(new q::SignalSystem::TriggerArea(), 40.0f, 2.0f);
    button->setFrozen(false);
    q::applyPropertyValue({button, area}, 129, 1.0f);
    EXPECT_TRUE(button->baseDynamic);
    if (button->body()) {
        EXPECT_EQ(button->body()->GetType(), b2_dynamicBody);
    }
    EXPECT_EQ(shownOf({area}, 129), 0.0f);
}

// Every saved row comes back from the level file.
TEST_F(PropertyBindingsTest, AppliedValuesSurviveASaveAndALoad) {
    // A level is saved with its end point.
    place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    struct Case {
        int32_t id;
        float value;
    } cases[] = {{0, 1.0f},   {82, 0.0f},   {2, 1.0f},   {3, 1.0f},   {4, 0.0f},
                 {5, 1.0f},   {6, 0.0f},    {83, 1.0f},  {177, 1.0f}, {100, 2.5f},
                 {106, 0.4f}, {105, 0.35f}, {107, 0.2f}, {108, 0.3f}, {109, 1.0f}};
    for (const Case& c : cases) {
        q::applyPropertyValue({crate}, c.id, c.value);
    }
    ByteBuffer bytes;
    ASSERT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
    world.reset();
    world = std::make_unique<World>(nullptr, &renderer, new LevelInfo());
    world->m_random.seed(1);
    ByteBuffer read(bytes.data(), bytes.size());
    ASSERT_EQ(world->m_level->load(read, false), 0);
    q::GameObject* loaded = nullptr;
    for (q::GameObject* object : world->m_levelObjects) {
        if (dynamic_cast<q::Obstacle*>(object)) {
            loaded = object;
        }
    }
    ASSERT_NE(loaded, nullptr);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(shownOf({loaded}, c.id), c.value) << c.id;
    }
}

// The ids that edit nothing give no widget and leave the level as it was, byte for byte.
TEST_F(PropertyBindingsTest, InertIdsChangeNothingInTheSavedLevel) {
    place(new q::EndPoint(World::instance()), 40.0f, 5.0f);
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* area = place(new q::SignalSystem::TriggerArea(), 20.0f, 2.0f);
    area->addTarget(crate);
    auto saved = [this] {
        ByteBuffer bytes;
        EXPECT_EQ(LevelFile::save(*world, world->m_levelObjects, bytes, false), 0);
        return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.size());
    };
    const std::vector<uint8_t> before = saved();
    const Members both{crate, area};
    for (int32_t id : q::inertValuePropertyIds()) {
        EXPECT_EQ(q::createPropertyWidget(both, id), nullptr) << id;
        for (float value : {0.0f, 1.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
            q::applyPropertyValue(both, id, value);
        }
    }
    for (int32_t id : q::inertLinkPropertyIds()) {
        EXPECT_EQ(q::createPropertyWidget(both, id), nullptr) << id;
        EXPECT_TRUE(q::addPropertyPick(both, id, crate)) << id;
        EXPECT_TRUE(q::clearPropertyPick({area}, id, crate)) << id;
        // The line of an inert link id: both ends stay as they are.
        q::deletePropertyLine(area, id, crate);
    }
    EXPECT_EQ(area->targets, Members{crate});
    EXPECT_TRUE(saved() == before);
}

// Widgets for the ids every member offers, in the order of the definition file; none for an empty
// selection.
TEST_F(PropertyBindingsTest, ASelectionListsTheIdsItsMembersShare) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* area = place(new q::SignalSystem::TriggerArea(), 20.0f, 2.0f);
    auto ids = [](const q::ObjectGroup& group) {
        std::vector<int32_t> listed;
        for (const auto& widget : group.propertyWidgets()) {
            listed.push_back(widget->propertyId);
        }
        return listed;
    };
    q::ObjectGroup both;
    both.addObject(crate);
    both.addObject(area);
    both.rebuildPropertyIds();
    q::ObjectGroup alone;
    alone.addObject(area);
    alone.rebuildPropertyIds();
    const std::vector<int32_t> shared = ids(both);
    const std::vector<int32_t> own = ids(alone);
    EXPECT_FALSE(shared.empty());
    // Every shared id is the area trigger's too, and its own link list (40) is not shared.
    for (int32_t id : shared) {
        EXPECT_NE(std::find(own.begin(), own.end(), id), own.end()) << id;
    }
    EXPECT_EQ(std::find(shared.begin(), shared.end(), 40), shared.end());
    // In the definitions' order.
    for (size_t i = 1; i < shared.size(); ++i) {
        EXPECT_LT(both.propertyWidgets()[i - 1]->order, both.propertyWidgets()[i]->order);
    }
    q::ObjectGroup none;
    none.rebuildPropertyIds();
    EXPECT_TRUE(none.propertyWidgets().empty());
}

// A level can connect a value source to any id of any object: hostile numbers never reach Box2D
// or the file as they are, and objects of other classes stay as they were.
TEST_F(PropertyBindingsTest, HostileValuesAreKeptInRangeAndOtherClassesUntouched) {
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* area = place(new q::SignalSystem::TriggerArea(), 40.0f, 2.0f);
    crate->setFrozen(false);
    crate->body()->SetType(b2_dynamicBody);
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, -0.0f};
    for (auto [id, kind] : kBoundValueIds) {
        const float areaBefore = shownOf({area}, id);
        const uint32_t areaFlags = area->flags();
        for (float value : values) {
            SCOPED_TRACE(testing::Message() << id << " given " << value);
            q::applyPropertyValue({crate}, id, value);
            const float stored = shownOf({crate}, id);
            EXPECT_TRUE(std::isfinite(stored));
            EXPECT_LE(std::fabs(stored), 1.0e9f);
            if (id == 105 || id == 107 || id == 108 || id == 109 || id == 129) {
                q::applyPropertyValue({area}, id, value);
                if (id == 129 || id == 105) {
                    EXPECT_EQ(shownOf({area}, id), areaBefore);
                    EXPECT_EQ(area->flags(), areaFlags);
                }
            }
        }
        // The body is still one Box2D can step.
        world->physicsWorld()->Step(1.0f / 60.0f, 8, 3);
        EXPECT_TRUE(std::isfinite(crate->body()->GetPosition().x)) << id;
    }
}

// Makes the curve a straight ramp from 0 to 1 over `duration` ticks, played once from the start.
void rampOnce(q::SignalSystem::ValueSourceCurve& curve, int32_t duration) {
    curve.easing = 0;
    curve.from = 0.0f;
    curve.to = 1.0f;
    curve.duration = duration;
    curve.loop = curve.pingPong = curve.phaseShift = false;
    curve.delay = 0;
}

// A curve drives the opacity and the density of an obstacle each tick through its own group: the
// selection holding the obstacle is never asked to rebuild its panel. (A headless obstacle has no
// sprite, so its opacity reads 1 whatever it is given; the density shows the pushes.)
TEST_F(PropertyBindingsTest, AValueSourceDrivesPropertiesEachTickWithoutARebuild) {
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* curve = place(new q::SignalSystem::ValueSourceCurve(), 5.0f, 5.0f);
    rampOnce(*curve, 10);
    CountingGroup selection;
    selection.addObject(crate);
    ASSERT_EQ(curve->addTarget(crate, 1, false, false), 0);
    ASSERT_EQ(curve->addTarget(crate, 100, false, false), 0);
    network->start();
    network->restart(false);
    for (int32_t tick = 1; tick <= 10; ++tick) {
        world->m_tick = tick;
        network->updateActive();
        const float expected = static_cast<float>(tick) / 10.0f;
        EXPECT_NEAR(crate->bodyParam(0), expected, 1e-5f) << "tick " << tick;
        EXPECT_NEAR(crate->body()->GetFixtureList()->GetDensity(), expected, 1e-5f) << "tick " << tick;
    }
    EXPECT_EQ(selection.rebuilds, 0);
}

// Each target of a push is written alone: one crate's density, the other's restitution, and after
// every push the members' list is empty again, so that no target takes another's property.
TEST_F(PropertyBindingsTest, EachTargetOfAPushIsWrittenAloneAndLeavesNoMemberBehind) {
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    q::Obstacle* first = obstacle(kPineCrate, 10.0f);
    q::Obstacle* second = obstacle(kPineCrate, 12.0f);
    auto* curve = place(new q::SignalSystem::ValueSourceCurve(), 5.0f, 5.0f);
    rampOnce(*curve, 10);
    ASSERT_EQ(curve->addTarget(first, 100, false, false), 0);
    ASSERT_EQ(curve->addTarget(second, 106, false, false), 0);
    const float firstRestitution = first->bodyParam(2);
    const float secondDensity = second->bodyParam(0);
    network->start();
    network->restart(false);
    float lastRestitution = second->bodyParam(2);
    for (int32_t tick = 1; tick <= 5; ++tick) {
        world->m_tick = tick;
        network->updateActive();
        EXPECT_NEAR(first->bodyParam(0), static_cast<float>(tick) / 10.0f, 1e-5f) << "tick " << tick;
        EXPECT_NE(second->bodyParam(2), lastRestitution) << "tick " << tick;
        lastRestitution = second->bodyParam(2);
        EXPECT_EQ(first->bodyParam(2), firstRestitution) << "tick " << tick;
        EXPECT_EQ(second->bodyParam(0), secondDensity) << "tick " << tick;
        EXPECT_TRUE(curve->pushMembers.empty()) << "tick " << tick;
    }
}

// ---- Picking and deleting lines ----

// An id without an adder takes the picked object as its value source, in place of the one before;
// deleting that connection's line disconnects it.
TEST_F(PropertyBindingsTest, PickingForAValueIdConnectsTheValueSource) {
    auto* network = dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get());
    ASSERT_NE(network, nullptr);
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* first = place(new q::SignalSystem::ValueSourceCurve(), 5.0f, 5.0f);
    auto* second = place(new q::SignalSystem::ValueSourceCurve(), 6.0f, 5.0f);
    CountingGroup selection;
    selection.addObject(crate);
    ASSERT_TRUE(q::pickPropertyTarget(selection, 100, first));
    EXPECT_EQ(network->valueSourceFor(crate, 100), first);
    ASSERT_TRUE(q::pickPropertyTarget(selection, 100, second));
    EXPECT_EQ(network->valueSourceFor(crate, 100), second);
    EXPECT_FALSE(first->hasTarget(crate, 100));
    q::deletePropertyLine(second, 100, crate);
    EXPECT_EQ(network->valueSourceFor(crate, 100), nullptr);
    EXPECT_FALSE(second->hasTarget(crate, 100));
}

TEST_F(PropertyBindingsTest, PickingLinksThroughTheAdderAndDeletingALineReachesTheClearerFromEitherEnd) {
    recordLines();
    world->m_editor = true;
    q::Obstacle* crate = obstacle(kPineCrate, 10.0f);
    auto* area = place(new q::SignalSystem::TriggerArea(), 40.0f, 2.0f);
    CountingGroup selection;
    selection.addObject(area);
    EXPECT_FALSE(q::pickPropertyTarget(selection, 415, crate));
    ASSERT_TRUE(q::pickPropertyTarget(selection, 40, crate));
    EXPECT_EQ(area->targets, Members{crate});
    EXPECT_EQ(selection.rebuilds, 1);
    // The line of the link, deleted from the obstacle's end: the area trigger's clearer runs with it.
    q::deletePropertyLine(crate, 40, area);
    EXPECT_TRUE(area->targets.empty());
    ASSERT_TRUE(q::pickPropertyTarget(selection, 40, crate));
    q::deletePropertyLine(area, 40, crate);
    EXPECT_TRUE(area->targets.empty());
    // An inert link id and id 415 leave both ends as they are.
    ASSERT_TRUE(q::pickPropertyTarget(selection, 40, crate));
    q::deletePropertyLine(area, 222, crate);
    q::deletePropertyLine(area, 415, crate);
    EXPECT_EQ(area->targets, Members{crate});
}

// ---- The generic link shapes, on an object of their own ----

class Linking : public q::GameObject {
public:
    std::vector<q::GameObject*> list;
    q::GameObject* held = nullptr;
};

bool isLinking(const q::GameObject& o) {
    return dynamic_cast<const Linking*>(&o) != nullptr;
}

// Two link ids take test rows here, a list and a single reference; the real rows come back at the
// end of the test.
constexpr int32_t kListId = 407;
constexpr int32_t kSingleId = 402;

const q::LinkPropertyRow kTestLinkRows[] = {
    {.id = kListId,
     .owns = isLinking,
     .shape = q::LinkShape::ObjectList,
     .list = [](q::GameObject& o) { return &static_cast<Linking&>(o).list; }},
    {.id = kSingleId,
     .owns = isLinking,
     .shape = q::LinkShape::SingleReference,
     .held = [](const q::GameObject& o) { return static_cast<const Linking&>(o).held; },
     .hold = [](q::GameObject& o, q::GameObject* object) { static_cast<Linking&>(o).held = object; }},
};

TEST_F(PropertyBindingsTest, ObjectListsAndSingleReferencesKeepTheirLinesInStep) {
    recordLines();
    world->m_editor = true;
    q::installPropertyRows({{}, kTestLinkRows});
    Linking owner1;
    Linking owner2;
    // The owners stand in the test's world, where the editor draws their lines.
    owner1.setWorld(world.get());
    owner2.setWorld(world.get());
    q::Obstacle* a = obstacle(kPineCrate, 10.0f);
    q::Obstacle* b = obstacle(kPineCrate, 12.0f);
    auto picker = [](const Members& members, int32_t id) {
        std::unique_ptr<q::ObjectProperty> widget = q::createPropertyWidget(members, id);
        auto* p = dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get());
        EXPECT_NE(p, nullptr);
        return p ? std::make_pair(p->targets, p->valuesAgree) : std::make_pair(Members{}, false);
    };
    struct AgreeCase {
        Members first;
        Members second;
        bool same;
    } agreeCases[] = {{{a, b}, {a, b}, true}, {{a, b}, {b, a}, false}, {{a}, {a, b}, false}};
    for (const AgreeCase& c : agreeCases) {
        owner1.list = c.first;
        owner2.list = c.second;
        EXPECT_EQ(picker({&owner1, &owner2}, kListId), std::make_pair(c.first, c.same));
    }

    // Adding A to two owners of which one holds it: appended to the other, one line.
    owner1.list = {a};
    owner2.list = {};
    gLines.clear();
    q::addPropertyPick({&owner1, &owner2}, kListId, a);
    q::addPropertyPick({&owner1, &owner2}, kListId, a);
    EXPECT_EQ(owner1.list, Members{a});
    EXPECT_EQ(owner2.list, Members{a});
    EXPECT_EQ(gLines, (std::set<Line>{{&owner2, a, kListId}}));
    q::clearPropertyPick({&owner2}, kListId, a);
    EXPECT_TRUE(owner2.list.empty());
    EXPECT_TRUE(gLines.empty());
    // Clearing an object that is not linked changes nothing.
    q::clearPropertyPick({&owner1}, kListId, b);
    EXPECT_EQ(owner1.list, Members{a});

    // A single reference: a second pick moves the line; a clear with any object empties it.
    q::addPropertyPick({&owner1}, kSingleId, a);
    q::addPropertyPick({&owner1}, kSingleId, b);
    EXPECT_EQ(owner1.held, b);
    EXPECT_EQ(gLines, (std::set<Line>{{&owner1, b, kSingleId}}));
    q::addPropertyPick({&owner1}, kSingleId, b);
    EXPECT_EQ(gLines, (std::set<Line>{{&owner1, b, kSingleId}}));
    EXPECT_EQ(picker({&owner1}, kSingleId), std::make_pair(Members{b}, true));
    q::clearPropertyPick({&owner1}, kSingleId, a);
    EXPECT_EQ(owner1.held, nullptr);
    EXPECT_TRUE(gLines.empty());

    // Other classes are left alone and read as no links.
    q::addPropertyPick({a}, kListId, b);
    q::addPropertyPick({a}, kSingleId, b);
    EXPECT_EQ(picker({a}, kListId), std::make_pair(Members{}, true));
    EXPECT_TRUE(gLines.empty());
    q::registerObjectPropertyHandlers();
}

} // namespace
