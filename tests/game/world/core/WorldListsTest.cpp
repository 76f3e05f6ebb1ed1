/*
 * Checks how World files objects into its lists, layers and trees, and takes them out again. A
 * table of types drives one test that adds an object, looks at the lists it should be in, and
 * removes it. Further tests follow objects with physics bodies through deactivation, activation
 * and waking, where they move between a dormant and an active tree, and clear the world with and
 * without dropping its lists. Others check the level index and which World counts as the current
 * one.
 */
#include "LevelTestWorld.h"

#include "game/world/core/JointRegistry.h"

#include <functional>
#include <set>

namespace {

// One row of the filing table. An empty list function means the row names no list to check;
// managed tells whether the object must also be in its layer's managed list. The list is a
// function of the World because the table is built before a test has its world.
struct FilingCase {
    int32_t type;
    int32_t kind;
    std::function<const ObjectList*(World&)> list;
    bool managed;
};

// Lets a row choose the kind, since filing can depend on it as well as on the type: type 11 is
// layer-managed with kind 0 but not with kind 1.
class FiledKindObject : public ValueObject {
public:
    FiledKindObject(int32_t type, int32_t kind) : ValueObject(type), m_kind(kind) {}
    int32_t kind() const override { return m_kind; }
    int32_t m_kind;
};

const FilingCase filingCases[] = {
    {0, 0, [](World& w) { return &w.m_avatars; }, true},
    {1, 3, [](World& w) { return &w.m_items; }, false},
    {2, 0, [](World& w) { return &w.m_obstacles; }, false},
    {3, 0, [](World& w) { return &w.m_edges; }, false},
    {4, 0, [](World& w) { return &w.m_backgrounds; }, false},
    {5, 0, [](World& w) { return &w.m_particleEffects; }, true},
    {7, 0, [](World& w) { return &w.checkpoints().list(); }, true},
    {10, 0, [](World& w) { return &w.m_blackFillers; }, false},
    {11, 0, nullptr, true},
    {11, 1, nullptr, false}, // button triggers are not layer-managed
    {12, 3, nullptr, true},
    {15, 0, [](World& w) { return &w.m_eyes; }, false},
    {19, 0, [](World& w) { return &w.m_portals.all; }, false},
    {20, 0, [](World& w) { return &w.m_keyframeCameras.all; }, true},
    {21, 0, [](World& w) { return &w.m_toners; }, true},
    {22, 0, [](World& w) { return &w.m_magnets.all; }, true},
    {23, 0, [](World& w) { return &w.m_blowVacuums.all; }, true},
    {24, 0, [](World& w) { return &w.m_objectEmitters.all; }, true},
    {25, 0, [](World& w) { return &w.m_gravityChangers.all; }, false},
    {26, 0, [](World& w) { return &w.m_timeScapes.all; }, false},
    {27, 0, [](World& w) { return &w.m_lasers.all; }, false},
    {33, 0, nullptr, true},
    {34, 0, [](World& w) { return &w.m_labels; }, false},
    {35, 0, [](World& w) { return &w.m_forces.all; }, true},
    {36, 0, [](World& w) { return &w.m_linkers.all; }, true},
    {6, 0, nullptr, false},
};

class WorldFilingTest : public LevelTestWorld, public testing::WithParamInterface<FilingCase> {};

TEST_P(WorldFilingTest, AddFilesAndRemoveUnfiles) {
    const FilingCase& row = GetParam();
    auto* object = new FiledKindObject(row.type, row.kind);
    // The layer is set before the object is added, so that adding files it in the record of layer
    // 1, which is checked below.
    object->setLayer(1, false);
    world->addObject(object, true, true);
    if (row.list) {
        EXPECT_EQ(row.list(*world)->size(), 1u);
    }
    // The reference is kept across the removal, so the layer's record must outlive its last
    // object.
    WorldLayer& layer = world->layerRecord(1);
    EXPECT_EQ(layer.objects.size(), 1u);
    EXPECT_EQ(layer.managed.size(), row.managed ? 1u : 0u);
    EXPECT_EQ(world->m_levelObjects.size(), 1u);
    EXPECT_EQ(world->renderTagOf(object), 0);

    world->removeObject(object, true);
    if (row.list) {
        EXPECT_TRUE(row.list(*world)->empty());
    }
    EXPECT_TRUE(layer.objects.empty());
    EXPECT_TRUE(layer.managed.empty());
    EXPECT_TRUE(world->m_allObjects.empty());
    EXPECT_TRUE(world->m_levelObjects.empty());
    EXPECT_TRUE(world->m_levelObjectIndex.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, WorldFilingTest, testing::ValuesIn(filingCases));

class WorldTest : public LevelTestWorld {
protected:
    // An object of the type with a static box body at x.
    ValueObject* withBody(int32_t type, float x) {
        auto* object = new ValueObject(type);
        b2BodyDef def;
        def.position.Set(x, 1.0f);
        b2Body* body = world->physicsWorld()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1.0f);
        object->adopt(body);
        world->addObject(object, true, false);
        return object;
    }
    static b2AABB everywhere() {
        b2AABB box;
        box.lowerBound.Set(-1000.0f, -1000.0f);
        box.upperBound.Set(1000.0f, 1000.0f);
        return box;
    }
};

TEST_F(WorldTest, MarkersAvatarsAndTheLevelIndex) {
    auto* left = add(new q::LevelBorderMarker(World::instance()), 0.0f, 5.0f);
    auto* right = add(new q::LevelBorderMarker(World::instance()), 10.0f, 5.0f);
    EXPECT_EQ(right->side, 1);
    auto* third = add(new q::LevelBorderMarker(World::instance()), 20.0f, 5.0f);
    EXPECT_EQ(world->checkpoints().borderLeft(), left);
    EXPECT_EQ(world->checkpoints().borderRight(), third) << "a third marker overwrites the second slot";
    EXPECT_EQ(world->renderTagOf(third), 2);
    // Removing the marker at index 1 moves the third from index 2 to 1.
    world->removeObject(right, true);
    EXPECT_EQ(world->renderTagOf(third), 1) << "indices follow removals";

    auto* own = new ValueObject(0);
    // The avatar is entered with its player before it is added. A type 0 object that belongs to no
    // player goes to m_avatars, as the filing table shows; a player's own is kept out of that list
    // but still joins m_allObjects.
    world->m_players[0].avatars.push_back(own);
    world->addObject(own, false, true);
    EXPECT_TRUE(world->m_avatars.empty());
    EXPECT_EQ(world->m_allObjects.back(), own);
    EXPECT_TRUE(isPlayerAvatar(own));
}

TEST_F(WorldTest, ClearingForARestartKeepsTheListsButNoBodies) {
    buildMinimalLevel();
    auto* obstacle = withBody(2, 3.0f);
    auto* camera = withBody(20, 4.0f);
    // Clearing with false drops the bodies and the physics world but keeps the objects filed. Five
    // objects of the prepared level plus the two added here make the seven expected below.
    world->clearObjects(false);
    EXPECT_EQ(world->m_levelObjects.size(), 7u);
    EXPECT_EQ(world->m_obstacles.size(), 1u);
    EXPECT_EQ(world->checkpoints().list().size(), 2u);
    EXPECT_EQ(obstacle->body(), nullptr);
    EXPECT_EQ(camera->body(), nullptr);
    EXPECT_EQ(world->physicsWorld(), nullptr);

    world->createPhysicsWorld();
    world->clearObjects(true);
    EXPECT_TRUE(world->m_levelObjects.empty());
    EXPECT_TRUE(world->m_allObjects.empty());
    EXPECT_TRUE(world->m_obstacles.empty());
    EXPECT_TRUE(world->checkpoints().list().empty());
    EXPECT_EQ(world->checkpoints().endPoint(), nullptr);
    EXPECT_EQ(world->checkpoints().borderLeft(), nullptr);
}

// Every removed object leaves the trees, whatever its type: a later activation query must not
// meet it (under AddressSanitizer a stale proxy would hand out a freed object).
TEST_F(WorldTest, RemovingAnyObjectTakesItOutOfTheTrees) {
    // For each type, three objects cover the places a removal has to clean up: sleeping stays in
    // the dormant tree, awake moves on to the active tree, and layered has no body and goes to its
    // layer's dormant tree.
    for (int32_t type : {2, 1, 20, 7, 22, 3}) {
        SCOPED_TRACE(type);
        auto* sleeping = withBody(type, 5.0f);
        auto* awake = withBody(type, 6.0f);
        auto* layered = new ValueObject(type);
        layered->setPlacementAll(q::Position{7.0f, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(layered, true, false);
        world->deactivateObject(sleeping);
        world->deactivateObject(awake);
        world->activateObject(awake, false, false);
        world->deactivateLayerObject(layered, false);
        EXPECT_GE(sleeping->dormantProxy(), 0);
        EXPECT_GE(awake->activeProxy(), 0);
        world->removeObject(sleeping, true);
        world->removeObject(awake, true);
        world->removeObject(layered, true);
        EXPECT_TRUE(world->queryDormant(everywhere()).empty());
        EXPECT_TRUE(world->queryActive(everywhere()).empty());
        world->activateDormantIn(everywhere());
        EXPECT_TRUE(world->m_activeObstacles.empty());
        EXPECT_TRUE(world->m_activeItems.empty());
        EXPECT_TRUE(world->m_allObjects.empty());
    }
}

TEST_F(WorldTest, ActivationInTwoStages) {
    auto* obstacle = withBody(2, 5.0f);
    auto* far = withBody(2, 500.0f);
    auto* jointed = withBody(2, 501.0f);
    auto* joint = add(new TestJoint(), 0.0f, 0.0f);
    joint->setConnectedObject(0, far);
    joint->setConnectedObject(1, jointed);
    for (q::GameObject* object : {static_cast<q::GameObject*>(obstacle), static_cast<q::GameObject*>(far),
                                  static_cast<q::GameObject*>(jointed)}) {
        world->deactivateObject(object);
        EXPECT_FALSE(object->isActive());
    }
    // The window covers x from 0 to 10, so it reaches the obstacle at 5 but not the pair at 500
    // and 501.
    b2AABB window;
    window.lowerBound.Set(0.0f, 0.0f);
    window.upperBound.Set(10.0f, 10.0f);
    world->activateDormantIn(window);
    // First stage: the object becomes active but stays frozen, and changes from the dormant to the
    // active tree. A proxy of -1 means it is not in that tree. The frontier of 5.0 is the x of the
    // object just activated.
    EXPECT_TRUE(obstacle->isActive());
    EXPECT_TRUE(obstacle->frozen());
    EXPECT_EQ(obstacle->dormantProxy(), -1);
    EXPECT_GE(obstacle->activeProxy(), 0);
    EXPECT_EQ(world->m_activeObstacles, ObjectList{obstacle});
    EXPECT_EQ(world->activationFrontier(), 5.0f);
    EXPECT_FALSE(far->isActive());

    // Second stage: waking ends the freeze and takes the object out of the active tree, while it
    // stays in m_activeObstacles.
    world->wakeObject(obstacle, true);
    EXPECT_FALSE(obstacle->frozen());
    EXPECT_EQ(obstacle->activeProxy(), -1);

    // Waking also works on an object that skipped the first stage. The joint brings in its partner
    // at 501, so the active obstacles are now obstacle, far and jointed.
    world->wakeObject(far, true);
    EXPECT_TRUE(jointed->isActive()) << "jointed objects wake together";
    EXPECT_FALSE(jointed->frozen());
    EXPECT_EQ(world->m_activeObstacles.size(), 3u);
}

TEST(WorldInstanceTest, TheNewestWorldIsCurrentAndNoDestroyedWorldIsReachable) {
    NullWorldRenderer renderer;
    auto first = std::make_unique<World>(nullptr, &renderer, nullptr);
    EXPECT_EQ(World::instance(), first.get());
    EXPECT_EQ(first->m_activePlayers.size(), 1u);
    EXPECT_EQ(first->m_gravity, b2Vec2(0.0f, -9.81f));
    EXPECT_EQ(first->m_visibilityMask, 131);
    EXPECT_EQ(first->physicsWorld()->GetBodyCount(), 0);
    auto second = std::make_unique<World>(nullptr, &renderer, nullptr);
    EXPECT_EQ(World::instance(), second.get());
    // An older world must not clear the current pointer when it goes, because by then the pointer
    // belongs to the newer one.
    first.reset();
    EXPECT_EQ(World::instance(), second.get()) << "an older world going leaves the newer one current";
    EXPECT_EQ(q::ObjectHost::current(), second.get());
    first = std::make_unique<World>(nullptr, &renderer, nullptr);
    EXPECT_EQ(World::instance(), first.get());
    // When the current world goes, the result is null even though second is still alive: there is
    // no falling back to an older world.
    first.reset();
    EXPECT_EQ(World::instance(), nullptr);
    second.reset();
    EXPECT_EQ(World::instance(), nullptr);
    EXPECT_EQ(q::ObjectHost::current(), nullptr);
    first.reset();
    EXPECT_EQ(World::instance(), nullptr);
}

// The objects a layer tree holds, in no particular order.
std::set<const q::GameObject*> treeObjects(const b2DynamicTree& tree, const b2AABB& box) {
    struct Collector {
        const b2DynamicTree* tree;
        std::set<const q::GameObject*> found;
        // The tree calls this for each proxy whose stored box overlaps the query box. The user
        // data is an untyped pointer, so the cast relies on the world having stored a GameObject
        // pointer there.
        bool QueryCallback(int32_t proxy) {
            found.insert(static_cast<const q::GameObject*>(tree->GetUserData(proxy)));
            return true;
        }
    } collector{&tree, {}};
    tree.Query(&collector, box);
    return collector.found;
}

// Layer objects are filed by their layer id alone: two parallax layers with the same id (here the
// backgrounds at x 7 and 9 on layer 2) share that id's dormant and active trees, and an object on
// another id never enters them.
TEST_F(WorldTest, LayersWithOneIdShareOnePairOfTrees) {
    auto onLayer = [&](int32_t layer, float x) {
        auto* object = new ValueObject(q::ObjectType::Background);
        object->setPlacementAll(q::Position{x, 1.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        object->setLayer(layer, false);
        world->addObject(object, true, false);
        world->deactivateLayerObject(object, false);
        return object;
    };
    auto objectsIn = [&](const b2DynamicTree& tree) { return treeObjects(tree, everywhere()); };
    auto* near = onLayer(2, 7.0f);
    auto* far = onLayer(2, 9.0f);
    auto* other = onLayer(3, 8.0f);
    WorldLayer& shared = world->layerRecord(2);
    EXPECT_EQ(&shared, &world->layerRecord(2));
    EXPECT_EQ(shared.objects.size(), 2u);
    EXPECT_EQ(objectsIn(*shared.dormantTree), (std::set<const q::GameObject*>{near, far}));
    EXPECT_EQ(objectsIn(*world->layerRecord(3).dormantTree), (std::set<const q::GameObject*>{other}));

    // Activating one object moves it alone: near stays dormant in the same layer, and layer 3
    // keeps an empty active tree.
    world->activateLayerObject(far);
    EXPECT_EQ(objectsIn(*shared.dormantTree), (std::set<const q::GameObject*>{near}));
    EXPECT_EQ(objectsIn(*shared.activeTree), (std::set<const q::GameObject*>{far}));
    EXPECT_TRUE(objectsIn(*world->layerRecord(3).activeTree).empty());
}

} // namespace
