/*
 * Files each object of a level into lists by type, by layer and by activation state, and takes it
 * out again when it goes. addObject fills those lists, removeObject undoes that and deletes the
 * object, and clearObjects does it in bulk for a new level or a new attempt. A sleeping object
 * waits as a proxy in a dormant tree; activateObject swaps that proxy for one in the active tree,
 * and wakeObject then unfreezes the object and drops the proxy. Proxy ids mean something only
 * together with m_layerIndexed, which says whether they belong to the world's trees or to a
 * layer's. clearObjects ends with no Box2D world, so createPhysicsWorld has to run before bodies
 * are made again.
 */
#include "game/world/core/World.h"

#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/BoxOverlap.h"
#include "game/world/core/ElementLists.h"
#include "game/world/core/Joint.h"
#include "game/world/core/JointRegistry.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LinkRegistry.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/TimeStopOverlay.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/core/WorldServices.h"
#include "platform/Clock.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <set>

using q::GameObject;
namespace ObjectType = q::ObjectType;

namespace {

// Keeps the order of the remaining entries and does nothing when the object is absent. That lets
// removal try list after list without knowing which ones hold the object, at the cost of a linear
// search in each.
void eraseFirst(ObjectList& list, const GameObject* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it != list.end()) {
        list.erase(it);
    }
}

void eraseFrom(TypedObjectLists& lists, const GameObject* object) {
    eraseFirst(lists.all, object);
    eraseFirst(lists.active, object);
}

// Collects the user data of the proxies a tree query reports.
struct TreeCollector {
    // The query callback receives only a proxy id, so the collector needs the tree to turn that id
    // back into the object stored as user data.
    const b2DynamicTree* tree;
    ObjectList found;
    bool QueryCallback(int32 proxy) {
        found.push_back(static_cast<GameObject*>(tree->GetUserData(proxy)));
        // Returning true tells Box2D to go on; false would end the query at the first hit.
        return true;
    }
};

// CreateProxy stores a box slightly fatter than the one given, so an object just outside the asked
// box can be reported too. The result is a separate list, which leaves the caller free to change
// the tree while walking it.
ObjectList queryTree(const b2DynamicTree& tree, const b2AABB& box) {
    TreeCollector collector{&tree, {}};
    tree.Query(&collector, box);
    return collector.found;
}

} // namespace

// Splits the types between the two indexing schemes. The types activateObject files into active
// lists answer true, those of activateLayerObject false; triggers occur in both and are divided by
// kind. EndPoint answers true as well, though activateObject keeps no active list for it.
bool isIndexedByBodyBounds(const GameObject* object) {
    switch (object->typeId()) {
    case ObjectType::Avatar:
    case ObjectType::Item:
    case ObjectType::Obstacle:
    case ObjectType::Edge:
    case ObjectType::EndPoint:
    case ObjectType::Portal:
    case ObjectType::GravityChanger:
    case ObjectType::TimeScape:
        return true;
    case ObjectType::Trigger:
        return object->kind() == 0 || object->kind() == 1; // the area and button triggers
    default:
        return false;
    }
}

// Being of the avatar type is not enough: one of the first four player slots has to list the
// object. An avatar placed in the level, or one already taken off its player's list, gives false,
// as do null and an object without a world.
bool isPlayerAvatar(const GameObject* object) {
    if (!object || object->typeId() != ObjectType::Avatar) {
        return false;
    }
    World* world = object->world();
    return world && world->playerSlotOf(object) >= 0;
}

World::World(engine::Node* scene, WorldRenderer* renderer, LevelInfo* levelInfo)
    : m_scene(scene), m_renderLayer(renderer), m_levelInfo(levelInfo) {
    // The world owns a LevelInfo on both paths: it makes an empty one when given null, and
    // otherwise takes over the pointer passed in, which the caller must then not delete.
    if (!m_levelInfo) {
        m_ownedLevelInfo = std::make_unique<LevelInfo>();
        m_levelInfo = m_ownedLevelInfo.get();
    } else {
        m_ownedLevelInfo.reset(levelInfo);
    }
    m_level = new LevelContainer(this);
    m_activeObstacles.reserve(256);
    m_activeItems.reserve(128);
    m_activeEdges.reserve(128);
    // The first seed is the installed clock's millisecond count (kept to 32 bits), as a new
    // attempt's is: a test that installs a fake clock draws the same numbers on every run.
    m_random.seed(static_cast<uint32_t>(nowMs()));
    if (WorldLogic::maker) {
        m_logic = WorldLogic::maker(*this);
    }
    m_joints = new JointRegistry(this);
    m_groups = new ObjectGroupRegistry(this);
    m_links = new LinkRegistry(this);
    // The new world becomes the current one at once, even if another still exists. This comes
    // before the physics world and the players are set up, so code that looks up the current world
    // from here on finds this one.
    s_instance = this;
    q::ObjectHost::setCurrent(this);
    createPhysicsWorld();
    // Slots 0 to 3 are the ones playerSlotOf searches; the player with index 4 is skipped wherever
    // avatars are cleared.
    m_players.resize(5);
    for (int32_t i = 0; i < 5; ++i) {
        m_players[static_cast<size_t>(i)].index = i;
    }
    // m_activePlayers holds pointers into m_players, so that vector must keep its size from here
    // on: growing it could move the players and leave these pointers dangling.
    m_activePlayers.push_back(&m_players[0]);
}

World::~World() {
    // Objects still reach the world (their host) while they go, so it is current until the end;
    // then a newer world stays current, and none is when this was the current one.
    World* const current = s_instance;
    q::ObjectHost* const host = q::ObjectHost::current();
    s_instance = this;
    q::ObjectHost::setCurrent(this);
    // The wall's body goes while the Box2D world is still there.
    delete m_screenWall;
    m_screenWall = nullptr;
    // Passing true deletes the objects themselves and also the Box2D world, which makes the later
    // delete of m_physicsWorld a harmless delete of null.
    clearObjects(true);
    // Whatever else is left: runtime objects and objects of types without a list.
    while (!m_allObjects.empty()) {
        // Detaching is what shortens m_allObjects. Without it the loop would meet the same,
        // already deleted, object again.
        removeObject(m_allObjects.back(), true);
    }
    // The registries go after the objects because removeObject calls into the links, the groups
    // and the joints.
    delete m_links;
    delete m_groups;
    delete m_joints;
    delete m_level;
    delete m_physicsWorld;
    m_physicsWorld = nullptr;
    delete m_contactListener;
    delete m_destructionListener;
    s_instance = current == this ? nullptr : current;
    q::ObjectHost::setCurrent(host == this ? nullptr : host);
}

// The order matters: clearObjects deletes the Box2D world, so the new one can only be made after
// it. The mission totals go back to zero so that nothing counted for the previous level carries
// over.
void World::prepareForLevelLoad() {
    clearObjects(true);
    createPhysicsWorld();
    for (int32_t& total : m_missionTotals) {
        total = 0;
    }
}

int32_t World::parseLevelToPlay(ByteBuffer& bytes, bool checkFirst) {
    m_menuLevel = false;
    if (checkFirst) {
        // The checking pass reads from a copy, so the position in the caller's buffer stays at the
        // start for the real load. A non-zero result is handed back before the second load begins.
        ByteBuffer copy = bytes;
        if (const int32_t checked = m_level->load(copy, true); checked != 0) {
            return checked;
        }
    }
    return m_level->load(bytes, false);
}

// Deleting a Box2D world frees its bodies without telling the objects that hold them, so objects
// must have let go of their bodies before this is called. The new world has zero gravity: whatever
// pull objects feel has to be applied from outside Box2D.
void World::createPhysicsWorld() {
    delete m_physicsWorld;
    m_physicsWorld = new b2World(b2Vec2(0.0f, 0.0f));
    m_physicsWorld->SetContinuousPhysics(true);
    // Forces stay on the bodies after a step until ClearForces is called, so several steps in a
    // row can act under the same forces. Whoever steps this world has to clear them.
    m_physicsWorld->SetAutoClearForces(false);
    // Body tags restart from 0 with each physics world, so the same order of creation gives the
    // same tags in the next attempt.
    m_bodyCounter = 0;
}

// UpdatePairs looks up the neighbours of each moved proxy, reports the pairs and then resets the
// move buffer. Here the pairs are thrown away, so contacts that would have come from them are not
// made; this is fit only for the moment before the bodies are destroyed. It does nothing while
// Box2D is in the middle of a step.
void World::dropMovedProxies() {
    if (!m_physicsWorld || m_physicsWorld->IsLocked()) {
        return;
    }
    struct NoPairs {
        void AddPair(void*, void*) {}
    } none;
    const_cast<b2ContactManager&>(m_physicsWorld->GetContactManager()).m_broadPhase.UpdatePairs(&none);
}

// With all set, the objects are deleted and the lists end empty, as for a new level. Without it
// the level's objects stay and lose only their bodies, while player avatars and launched obstacles
// are removed, as for a new attempt. In both cases the trees start afresh, the active lists are
// emptied and the Box2D world is gone at the end.
void World::clearObjects(bool all) {
    // Every body goes below. Box2D takes each destroyed body's proxies out of its buffer of moved
    // proxies by walking the whole buffer, and after a load or a rebuild nothing has stepped since the
    // bodies were made, so the buffer holds them all and the walks add up to the square of the bodies.
    // It is emptied first, its pairs unused: none of the bodies will touch another again.
    dropMovedProxies();
    // The editor's lines go before the objects they join, whose unlinking then finds none.
    if (m_lineRegistry) {
        if (all) {
            m_lineRegistry->clear();
        } else {
            m_lineRegistry->destroyLineBodies();
        }
    }
    // The emitters' copies go first, through removeObject, while every list still holds them.
    if (machineryClearing) {
        machineryClearing(*this, all);
    }
    // A time stop ends with the attempt. The frozen objects get their dynamic flag back first: it is
    // what their next start and the level file go by. The tint goes with the other objects when all
    // go, else on its own.
    for (GameObject* object : m_timeStoppedObjects) {
        object->setDynamic(true);
    }
    m_timeStoppedObjects.clear();
    m_frozenMotion.clear();
    m_timeStopped = false;
    if (TimeStopOverlay* overlay = m_timeStopOverlay) {
        m_timeStopOverlay = nullptr;
        if (!all) {
            removeObject(overlay, true);
        }
    }
    for (Player* player : m_activePlayers) {
        if (player->index == 4) {
            continue;
        }
        // removeObject edits the player's own list, so the walk runs over a copy. Since that list
        // is emptied beforehand, isPlayerAvatar already answers false for these avatars while they
        // are being removed.
        ObjectList avatars = player->avatars;
        player->avatars.clear();
        for (GameObject* avatar : avatars) {
            removeObject(avatar, true);
        }
    }
    // Swapped out first for the same reason: removeObject erases from m_runtimeObstacles, which
    // would upset a loop running over it.
    ObjectList launched;
    launched.swap(m_runtimeObstacles);
    for (GameObject* object : launched) {
        removeObject(object, true);
    }
    if (all) {
        m_avatarLinks.clear();
    }
    // An object can be reached more than once, for instance an obstacle through m_obstacles and
    // again through m_allObjects, so destroyBody has to accept an object whose body is already
    // gone.
    auto destroyBodies = [](const ObjectList& list) {
        for (GameObject* object : list) {
            object->destroyBody();
        }
    };
    ObjectList* typed[] = {
        &m_keyframeCameras.all, &m_portals.all,    &m_toners, &m_magnets.all, &m_blowVacuums.all,
        &m_forces.all,          &m_lasers.all,     &m_labels, &m_linkers.all, &m_objectEmitters.all,
        &m_gravityChangers.all, &m_timeScapes.all, &m_avatars};
    ObjectList* level[] = {&m_obstacles,    &m_items, &m_edges,       &m_checkpoints.m_list,
                           &m_blackFillers, &m_eyes,  &m_backgrounds, &m_particleEffects};
    if (m_logic) {
        m_logic->destroyBodies();
        if (all) {
            m_logic->clear();
        }
    }
    if (all) {
        // Every list ends empty, so the objects are not taken out one by one (which costs a search
        // of each list per object): the lists are emptied first, then every object is let go in
        // the order it was added.
        ObjectList objects;
        objects.swap(m_allObjects);
        // Joints come in through addObject like other objects, so they are in the swapped list and
        // are deleted with it below; the registry only has to drop its entries.
        m_joints->forget();
        m_groups->clear();
        m_links->clear();
        for (ObjectList* list : typed) {
            list->clear();
        }
        for (ObjectList* list : level) {
            list->clear();
        }
        for (TypedObjectLists* lists :
             {&m_keyframeCameras, &m_portals, &m_magnets, &m_blowVacuums, &m_forces, &m_lasers, &m_linkers,
              &m_objectEmitters, &m_gravityChangers, &m_timeScapes}) {
            lists->all.clear();
        }
        m_checkpoints.m_endPoint = m_checkpoints.m_borderLeft = m_checkpoints.m_borderRight =
            m_currentGravityChanger = nullptr;
        m_gravityChangerInPlay = nullptr;
        m_spawnedEffects.clear();
        m_liveEffectCounts.clear();
        m_finishedEffects.clear();
        m_levelObjects.clear();
        m_levelObjectIndex.clear();
        m_markers.clear();
        // The layer records survive with their factors and drawing order. Only their object lists
        // are emptied, since the objects are about to be deleted.
        for (auto& [id, layer] : m_layers) {
            layer.objects.clear();
            layer.managed.clear();
        }
        for (Player& player : m_players) {
            player.avatars.clear();
        }
        // The connections are cut in a pass of their own, before the first delete, so that no
        // object disconnects from a neighbour that has already been freed.
        for (GameObject* object : objects) {
            object->disconnectAll();
        }
        // Newest first: each sprite is then the last of its batch, which lets it go without moving
        // the others.
        for (auto object = objects.rbegin(); object != objects.rend(); ++object) {
            delete *object;
        }
    } else {
        // Joints go before the bodies they hold together: Box2D destroys a body's joints along
        // with it, which would leave the joint objects pointing at freed memory.
        for (q::Joint* joint : m_joints->joints()) {
            joint->destroyBody();
        }
        for (ObjectList* list : typed) {
            destroyBodies(*list);
        }
        for (ObjectList* list : level) {
            destroyBodies(*list);
        }
        for (GameObject* object :
             {m_checkpoints.m_endPoint, m_checkpoints.m_borderLeft, m_checkpoints.m_borderRight}) {
            if (object) {
                object->destroyBody();
            }
        }
        // Whatever else holds a body (objects of types without a list of their own).
        destroyBodies(m_allObjects);
    }
    // The trees index bodies that are gone now; the next start fills them again.
    for (GameObject* object : m_allObjects) {
        object->setDormantProxy(-1);
        object->setActiveProxy(-1);
    }
    m_dormantTree = std::make_unique<b2DynamicTree>();
    m_activeTree = std::make_unique<b2DynamicTree>();
    // An empty set means that objects count as belonging to the world's trees until
    // moveProxiesToLayerTrees puts them in again.
    m_layerIndexed.clear();
    for (auto& [id, layer] : m_layers) {
        layer.dormantTree = std::make_unique<b2DynamicTree>();
        layer.activeTree = std::make_unique<CountedTree>();
    }
    // The active lists are emptied on both paths, because each object that is kept has to be
    // activated anew and would otherwise be listed twice.
    m_activeObstacles.clear();
    m_activeItems.clear();
    m_activeEdges.clear();
    m_activeAvatars.clear();
    m_activeBackgrounds.clear();
    m_activeParticleEffects.clear();
    m_activeEyes.clear();
    for (TypedObjectLists* lists :
         {&m_keyframeCameras, &m_portals, &m_magnets, &m_blowVacuums, &m_forces, &m_lasers, &m_linkers,
          &m_objectEmitters, &m_gravityChangers, &m_timeScapes}) {
        lists->active.clear();
    }
    // The attempt's power-up effects and the impacts still waiting for their sounds go with it.
    m_itemEffects.reset();
    m_impacts.reset();
    // The screen wall's body and the listeners belong to this Box2D world: they go with it (the
    // wall first, while the destruction listener is still installed).
    delete m_screenWall;
    m_screenWall = nullptr;
    // The listeners are unhooked before they are deleted, so the physics world does not hold a
    // pointer to a freed one while it is taken down itself.
    if (m_physicsWorld) {
        m_physicsWorld->SetContactListener(nullptr);
        m_physicsWorld->SetDestructionListener(nullptr);
    }
    delete m_contactListener;
    m_contactListener = nullptr;
    delete m_destructionListener;
    m_destructionListener = nullptr;
    delete m_physicsWorld;
    m_physicsWorld = nullptr;
    m_bodyCounter = 0;
}

// The switch picks the list for the type, and managed decides whether the object also enters its
// layer's second list. A type without a case gets no list here, yet addObject still puts it in
// m_allObjects and in its layer.
void World::fileByType(GameObject* object) {
    bool managed = false;
    switch (object->typeId()) {
    case ObjectType::Avatar:
        // A player's avatar is already held by the player's own list and must not land in
        // m_avatars too. This works only if the avatar was put on that list before addObject, as
        // spawnPlayerAvatars does.
        if (playerSlotOf(object) < 0) {
            m_avatars.push_back(object);
            managed = true;
        }
        break;
    case ObjectType::Item:
        m_items.push_back(object);
        break;
    case ObjectType::Obstacle:
        m_obstacles.push_back(object);
        break;
    case ObjectType::Edge:
        m_edges.push_back(object);
        break;
    case ObjectType::Background:
        m_backgrounds.push_back(object);
        break;
    case ObjectType::ParticleEffect:
        m_particleEffects.push_back(object);
        managed = true;
        break;
    case ObjectType::Checkpoint:
        m_checkpoints.m_list.push_back(object);
        managed = true;
        break;
    case ObjectType::EndPoint:
        m_checkpoints.setEndPoint(object);
        break;
    // The markers are told apart by arrival and not by position: the first one filed becomes the
    // left border, the second the right, and a further one replaces the right.
    case ObjectType::LevelBorderMarker:
        (m_checkpoints.m_borderLeft ? m_checkpoints.m_borderRight : m_checkpoints.m_borderLeft) = object;
        break;
    case ObjectType::BlackFiller:
        m_blackFillers.push_back(object);
        break;
    case ObjectType::Trigger:
        // Kind 1, the button trigger, is the one kind kept out of the layer's managed list.
        managed = object->kind() != 1;
        break;
    case ObjectType::Event:
    case ObjectType::ValueSource:
    case ObjectType::Filter:
    case ObjectType::PropertyLine:
    case ObjectType::GroupIcon:
        managed = true;
        break;
    case ObjectType::Eyes:
        m_eyes.push_back(object);
        break;
    case ObjectType::Joint:
        m_joints->add(static_cast<q::Joint*>(object));
        managed = true;
        break;
    case ObjectType::Portal:
        m_portals.all.push_back(object);
        break;
    case ObjectType::KeyframeCamera:
        m_keyframeCameras.all.push_back(object);
        managed = true;
        break;
    case ObjectType::Toner:
        m_toners.push_back(object);
        managed = true;
        break;
    case ObjectType::Magnet:
        m_magnets.all.push_back(object);
        managed = true;
        break;
    case ObjectType::BlowVacuum:
        m_blowVacuums.all.push_back(object);
        managed = true;
        break;
    case ObjectType::ObjectEmitter:
        m_objectEmitters.all.push_back(object);
        managed = true;
        break;
    case ObjectType::GravityChanger:
        m_gravityChangers.all.push_back(object);
        break;
    case ObjectType::TimeScape:
        m_timeScapes.all.push_back(object);
        break;
    case ObjectType::Laser:
        m_lasers.all.push_back(object);
        break;
    case ObjectType::LabelObject:
        m_labels.push_back(object);
        break;
    case ObjectType::ForceObject:
        m_forces.all.push_back(object);
        managed = true;
        break;
    case ObjectType::LinkerObject:
        m_linkers.all.push_back(object);
        managed = true;
        break;
    default:
        break;
    }
    if (managed) {
        // Indexing the map creates the layer's record if the level has not used that layer before.
        m_layers[object->layer()].managed.push_back(object);
    }
}

// The world is set first because filing and the hooks may ask the object for it. inLevelList is
// for objects that belong to the level itself; avatars and launched obstacles pass false and so
// stay out of the level's order and have no render tag of their own.
void World::addObject(GameObject* object, bool inLevelList, bool runAddHook) {
    object->setWorld(this);
    fileByType(object);
    ElementLists::runObjectAdded(*this, object);
    m_allObjects.push_back(object);
    if (m_logic) {
        m_logic->objectAdded(object);
    }
    if (inLevelList) {
        // The index is taken before the push, so it equals the position the object is about to
        // get. removeObject keeps the two in step and renderTagOf reads the index.
        m_levelObjectIndex[object] = static_cast<int32_t>(m_levelObjects.size());
        m_levelObjects.push_back(object);
    }
    m_layers[object->layer()].objects.push_back(object);
    if (m_lineRegistry && object->typeId() == q::ObjectType::PropertyLine) {
        m_lineRegistry->registerLine(object);
    }
    // While a level loads or objects are being merged, the hook is held back whatever the caller
    // asked for, so it does not run on a half-built set of objects.
    if (runAddHook && !(m_level && m_level->loading) && !LevelFile::sMergingObjects) {
        onObjectAdded(object);
    }
}

// Searches the lists whatever the object's type, so it needs no mirror of the switch in
// fileByType. The single slots are compared by pointer and set to null, or they would go on
// pointing at the deleted object.
void World::unfileByType(GameObject* object) {
    eraseFirst(m_items, object);
    eraseFirst(m_activeItems, object);
    eraseFirst(m_obstacles, object);
    eraseFirst(m_activeObstacles, object);
    eraseFirst(m_edges, object);
    eraseFirst(m_activeEdges, object);
    eraseFirst(m_avatars, object);
    eraseFirst(m_activeAvatars, object);
    eraseFirst(m_particleEffects, object);
    eraseFirst(m_activeParticleEffects, object);
    eraseFirst(m_blackFillers, object);
    eraseFirst(m_backgrounds, object);
    eraseFirst(m_activeBackgrounds, object);
    eraseFirst(m_checkpoints.m_list, object);
    eraseFirst(m_eyes, object);
    eraseFirst(m_activeEyes, object);
    for (GameObject** slot : {&m_checkpoints.m_endPoint, &m_checkpoints.m_borderLeft,
                              &m_checkpoints.m_borderRight, &m_currentGravityChanger}) {
        if (*slot == object) {
            *slot = nullptr;
        }
    }
    for (Player& player : m_players) {
        eraseFirst(player.avatars, object);
    }
}

void World::removeProxies(GameObject* object) {
    // Every type, not only obstacles: a proxy left behind would hand a deleted object to the next
    // activation query. The proxies are in the trees that the last activation step used.
    if (inLayerTrees(object)) {
        WorldLayer& layer = m_layers[object->layer()];
        // The membership is dropped only after it has chosen the trees. From here on the object
        // counts as using the world's trees, which is why moveProxiesToLayerTrees inserts it after
        // calling this and not before.
        m_layerIndexed.erase(object);
        if (object->dormantProxy() >= 0) {
            layer.dormantTree->DestroyProxy(object->dormantProxy());
        }
        // Through the layer's own tree, which counts its proxies.
        if (object->activeProxy() >= 0) {
            layer.activeTree->DestroyProxy(object->activeProxy());
        }
    } else {
        if (object->dormantProxy() >= 0) {
            m_dormantTree->DestroyProxy(object->dormantProxy());
        }
        if (object->activeProxy() >= 0) {
            m_activeTree->DestroyProxy(object->activeProxy());
        }
    }
    object->setDormantProxy(-1);
    object->setActiveProxy(-1);
}

// Takes ownership and deletes the previous listener, so the one already installed must not be
// passed in again. clearObjects deletes it along with the Box2D world, which means the next world
// needs it installed afresh.
void World::installDestructionListener(b2DestructionListener* listener) {
    delete m_destructionListener;
    m_destructionListener = listener;
    if (m_physicsWorld) {
        m_physicsWorld->SetDestructionListener(listener);
    }
}

// A launched obstacle goes straight onto the active list and skips the dormant tree, since it is
// in play from the start. The runtime list is what lets clearObjects remove it when an attempt
// restarts and the level's own obstacles stay.
void World::addRuntimeObstacle(GameObject* launched) {
    addObject(launched, false, true);
    m_runtimeObstacles.push_back(launched);
    m_activeObstacles.push_back(launched);
}

// With detach the object is taken out of the lists, registries and trees before it is deleted.
// Without it those are left alone, so the caller must have dealt with them already or they keep a
// dangling pointer. Null is ignored.
void World::removeObject(GameObject* object, bool detach) {
    if (!object) {
        return;
    }
    if (object == m_timeStopOverlay) {
        m_timeStopOverlay = nullptr;
    }
    // Forgets the object among those frozen by a time stop, or the clear that ends the stop would
    // set the dynamic flag on freed memory.
    if (!m_timeStoppedObjects.empty()) {
        eraseFirst(m_timeStoppedObjects, object);
        m_frozenMotion.erase(object);
    }
    forgetAvatarInLinkRecords(object);
    forgetSpawnedEffect(object);
    ElementLists::runObjectRemoved(*this, object);
    if (detach && m_lineRegistry) {
        m_lineRegistry->onObjectRemoved(object);
    }
    if (detach) {
        unfileByType(object);
        auto layerIt = m_layers.find(object->layer());
        if (layerIt != m_layers.end()) {
            eraseFirst(layerIt->second.objects, object);
            eraseFirst(layerIt->second.managed, object);
        }
        m_joints->removeObject(object);
        m_groups->removeObject(object);
        m_links->removeObject(object);
        for (TypedObjectLists* lists :
             {&m_keyframeCameras, &m_portals, &m_magnets, &m_blowVacuums, &m_forces, &m_lasers, &m_linkers,
              &m_objectEmitters, &m_gravityChangers, &m_timeScapes}) {
            eraseFrom(*lists, object);
        }
        eraseFirst(m_toners, object);
        eraseFirst(m_labels, object);
        eraseFirst(m_markers, object);
        eraseFirst(m_runtimeObstacles, object);
        eraseFirst(m_allObjects, object);
        auto indexIt = m_levelObjectIndex.find(object);
        if (indexIt != m_levelObjectIndex.end()) {
            const auto position = static_cast<size_t>(indexIt->second);
            m_levelObjectIndex.erase(indexIt);
            if (position < m_levelObjects.size() && m_levelObjects[position] == object) {
                m_levelObjects.erase(m_levelObjects.begin() + static_cast<std::ptrdiff_t>(position));
                // Everything behind the gap moves up one place and its index has to follow.
                // Removing position 2 of five objects moves those at 3 and 4 to 2 and 3, and their
                // entries are rewritten to match; their render tags change with them.
                for (size_t i = position; i < m_levelObjects.size(); ++i) {
                    m_levelObjectIndex[m_levelObjects[i]] = static_cast<int32_t>(i);
                }
            }
        }
        // Has to happen while the object's layer can still be read, as the layer decides which
        // trees are searched.
        removeProxies(object);
    }
    // No impact record may outlive its object.
    if (const auto* impactObject = dynamic_cast<const ImpactObject*>(object)) {
        m_impacts.forgetObject(impactObject);
    }
    if (m_logic) {
        m_logic->objectRemoved(object);
    }
    // By now the lists and registries have let go of a detached object. Its remaining connections
    // are cut last, right before the memory is freed.
    object->disconnectAll();
    delete object;
}

void World::remapObjectReferences(const ObjectList& sources, const ObjectList& copies) {
    ElementLists::runRemap(*this, sources, copies);
}

void World::onObjectAdded(GameObject* object) {
    const int32_t type = object->typeId();
    if ((type == q::ObjectType::Checkpoint || type == q::ObjectType::MultiplayerStart) &&
        WorldServices::checkpointAdded) {
        WorldServices::checkpointAdded(*this, object);
    }
    if (m_lineRegistry) {
        m_lineRegistry->onObjectAdded(object);
    }
    // Refreshes the object's links once it is filed. As part of this hook it is skipped during
    // loading and merging.
    m_links->refresh(object);
}

// The old layer is read from the object and its own layer value is not changed here, so this must
// be called while layer() still gives the layer being left.
void World::moveObjectToLayer(GameObject* object, int32_t newLayer) {
    auto it = m_layers.find(object->layer());
    if (it != m_layers.end()) {
        eraseFirst(it->second.objects, object);
        eraseFirst(it->second.managed, object);
    }
    m_layers[newLayer].objects.push_back(object);
}

// The starting box is a square around the position: at (3, 2) with radius 1 it runs from (2, 1) to
// (4, 3). It is what comes back when there is no body or the body has no fixtures; otherwise the
// union of the fixtures' boxes takes its place.
b2AABB World::bodyBounds(const GameObject* object) const {
    b2AABB box;
    const q::Position p = object->position();
    const float r = object->boundingRadius();
    box.lowerBound = b2Vec2(p.x - r, p.y - r);
    box.upperBound = b2Vec2(p.x + r, p.y + r);
    b2Body* body = object->body();
    if (!body) {
        return box;
    }
    bool first = true;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        // A chain shape has one child per segment and a box for each, so asking for child 0 alone
        // would miss most of a long edge.
        for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            b2AABB fixtureBox;
            fixture->GetShape()->ComputeAABB(&fixtureBox, body->GetTransform(), child);
            // The first fixture box replaces the radius square instead of being joined to it.
            // Joined, the square would widen the result for a body smaller than its radius
            // suggests.
            if (first) {
                box = fixtureBox;
                first = false;
            } else {
                box.Combine(fixtureBox);
            }
        }
    }
    return box;
}

// Unlike bodyBounds this needs no body and starts from the placement position, not the current
// one, so the box stays where the object was placed.
b2AABB World::layerBox(const GameObject* object) const {
    const q::Position& p = object->placementPosition();
    const float r = object->boundingRadius();
    b2AABB box;
    box.lowerBound = b2Vec2(p.x - r, p.y - r);
    box.upperBound = b2Vec2(p.x + r, p.y + r);
    return box;
}

// Brings a sleeping object into the active set, still frozen. withJoints carries the step on to
// what it is joined to, and advanceFrontier lets it push the activation frontier forward.
// Collected objects are left asleep.
void World::activateObject(GameObject* object, bool withJoints, bool advanceFrontier) {
    // The active flag alone is not enough: clearObjects takes the bodies away without resetting
    // the flag, and such an object still has to be activated in the next attempt.
    if (object->body() && object->isActive()) {
        return;
    }
    // A power-up collected earlier in the attempt stays asleep, its proxies as they are.
    if (object->isCollected()) {
        return;
    }
    // A body parked since the reset is made now, where it was and with its tag.
    object->unparkBody();
    switch (object->typeId()) {
    case ObjectType::Obstacle:
        m_activeObstacles.push_back(object);
        break;
    case ObjectType::Item:
        m_activeItems.push_back(object);
        break;
    case ObjectType::Edge:
        m_activeEdges.push_back(object);
        break;
    case ObjectType::Avatar:
        m_activeAvatars.push_back(object);
        break;
    case ObjectType::Portal:
        m_portals.active.push_back(object);
        break;
    case ObjectType::GravityChanger:
        m_gravityChangers.active.push_back(object);
        break;
    case ObjectType::TimeScape:
        m_timeScapes.active.push_back(object);
        break;
    case ObjectType::Trigger:
        if (m_logic) {
            m_logic->activate(object);
        }
        break;
    default:
        break;
    }
    // Activation is only the first of two stages. The object is listed and can be found in the
    // active tree, but stays frozen until wakeObject releases it.
    object->setFrozen(true);
    object->setActive(true);
    // Has to come before the ids are used below: a proxy id from a layer's tree given to the
    // world's tree would destroy an unrelated proxy.
    moveProxiesToWorldTrees(object);
    if (object->dormantProxy() >= 0) {
        m_dormantTree->DestroyProxy(object->dormantProxy());
        object->setDormantProxy(-1);
    }
    if (object->activeProxy() < 0) {
        object->setActiveProxy(m_activeTree->CreateProxy(bodyBounds(object), object));
    }
    if (withJoints) {
        // The visited set keeps the walk from circling forever when joints form a ring.
        std::set<const q::Joint*> visited;
        m_joints->visitConnected(object, true, visited);
    }
    // The frontier moves only forward: at 40, an object at 42 raises it to 42 and one at 38 leaves
    // it alone.
    if (advanceFrontier && object->position().x > m_activationFrontier) {
        m_activationFrontier = object->position().x;
    }
}

// The second stage: releases a frozen object, activating it first if it still slept. That
// activation leaves the frontier where it is, so waking something far ahead does not make the area
// in between count as reached.
void World::wakeObject(GameObject* object, bool withJoints) {
    if (object->isCollected()) {
        return;
    }
    if (!object->isActive()) {
        activateObject(object, withJoints, false);
    }
    // An object that already moves is left alone, which also ends the recursion when connected
    // objects wake each other.
    if (!object->frozen()) {
        return;
    }
    object->setFrozen(false);
    // A released object needs no place in the active tree, which holds those still waiting to be
    // woken. Its box there would not follow it as it moves.
    if (object->activeProxy() >= 0) {
        m_activeTree->DestroyProxy(object->activeProxy());
        object->setActiveProxy(-1);
    }
    if (withJoints) {
        std::set<const q::Joint*> visited;
        m_joints->visitConnected(object, false, visited);
    }
}

// Only removes the old proxies; afterwards both ids are -1 and the caller creates what it needs in
// the world's tree.
void World::moveProxiesToWorldTrees(GameObject* object) {
    if (inLayerTrees(object)) {
        removeProxies(object);
    }
}

void World::moveProxiesToLayerTrees(GameObject* object) {
    if (!inLayerTrees(object)) {
        removeProxies(object);
        // Inserted after the removal, because removeProxies uses the membership to find the old
        // trees and then erases it.
        m_layerIndexed.insert(object);
    }
}

void World::deactivateObject(GameObject* object) {
    // Its dormant box is made from the body.
    object->unparkBody();
    moveProxiesToWorldTrees(object);
    if (object->body() && !object->body()->IsEnabled()) {
        object->body()->SetEnabled(true); // creates the fixtures' broad-phase proxies
    }
    if (object->dormantProxy() >= 0) {
        m_dormantTree->DestroyProxy(object->dormantProxy());
    }
    // The box is taken from the body's pose at this moment, so an object that has moved sleeps,
    // and is later found, where it is now. The type's active list is not touched here.
    object->setDormantProxy(m_dormantTree->CreateProxy(bodyBounds(object), object));
    object->setActive(false);
    object->setFrozen(true);
    if (object->activeProxy() >= 0) {
        m_activeTree->DestroyProxy(object->activeProxy());
    }
    object->setActiveProxy(-1);
}

// The flag says that the caller has already destroyed the object's active proxy. The id stored in
// the object is then stale and must not be destroyed a second time.
void World::deactivateLayerObject(GameObject* object, bool alreadyOutOfActiveTree) {
    if (!inLayerTrees(object)) {
        moveProxiesToLayerTrees(object);
        // Moving between the trees has just removed both proxies, so there is nothing left in the
        // active tree, whatever the caller said.
        alreadyOutOfActiveTree = true;
    }
    WorldLayer& layer = m_layers[object->layer()];
    if (!alreadyOutOfActiveTree && object->activeProxy() >= 0) {
        layer.activeTree->DestroyProxy(object->activeProxy());
    }
    if (object->dormantProxy() >= 0) {
        layer.dormantTree->DestroyProxy(object->dormantProxy());
    }
    object->setDormantProxy(layer.dormantTree->CreateProxy(layerBox(object), object));
    object->setActiveProxy(-1);
    object->setActive(false);
}

// The object is appended without a check, so this is meant for one that is not active yet; a
// second call in a row would list it twice.
void World::activateLayerObject(GameObject* object) {
    switch (object->typeId()) {
    case ObjectType::Eyes:
        m_activeEyes.push_back(object);
        break;
    case ObjectType::Background:
        m_activeBackgrounds.push_back(object);
        break;
    case ObjectType::ParticleEffect:
        m_activeParticleEffects.push_back(object);
        break;
    case ObjectType::Magnet:
        m_magnets.active.push_back(object);
        break;
    case ObjectType::ForceObject:
        m_forces.active.push_back(object);
        break;
    case ObjectType::BlowVacuum:
        m_blowVacuums.active.push_back(object);
        break;
    case ObjectType::Laser:
        m_lasers.active.push_back(object);
        break;
    case ObjectType::ObjectEmitter:
        m_objectEmitters.active.push_back(object);
        break;
    case ObjectType::Trigger:
    case ObjectType::Event:
    case ObjectType::ValueSource:
    case ObjectType::Filter:
        if (m_logic) {
            m_logic->activate(object);
        }
        break;
    default:
        break;
    }
    object->setActive(true);
    // Comes before the layer's trees are used, for the same reason as in activateObject: ids left
    // over from the world's trees mean nothing here.
    moveProxiesToLayerTrees(object);
    WorldLayer& layer = m_layers[object->layer()];
    if (object->dormantProxy() >= 0) {
        layer.dormantTree->DestroyProxy(object->dormantProxy());
        object->setDormantProxy(-1);
    }
    if (object->activeProxy() < 0) {
        object->setActiveProxy(layer.activeTree->CreateProxy(layerBox(object), object));
    }
}

bool World::levelBeingEdited() const {
    return m_editor && !WorldServices::editorPlays();
}

// A body may be put away only while its object sleeps and only for these three types. Objects with
// joints are refused because a joint needs both of its bodies to exist.
bool World::canParkBody(const GameObject* object) const {
    switch (object->typeId()) {
    case ObjectType::Obstacle:
    case ObjectType::Item:
    case ObjectType::Edge:
        // Joints are made between bodies by the reset.
        return object->body() && !object->isActive() && m_joints->jointsOf(object).empty();
    default:
        return false;
    }
}

// Afterwards no window query can find the object, so activateDormantIn passes it by until a
// deactivation gives it a new box. The active proxy and the choice of trees stay as they are.
void World::dropDormantProxy(GameObject* object) {
    if (object->dormantProxy() < 0) {
        return;
    }
    if (!inLayerTrees(object)) {
        m_dormantTree->DestroyProxy(object->dormantProxy());
    } else {
        m_layers[object->layer()].dormantTree->DestroyProxy(object->dormantProxy());
    }
    object->setDormantProxy(-1);
}

ObjectList World::queryDormant(const b2AABB& box) const {
    return queryTree(*m_dormantTree, box);
}

ObjectList World::queryActive(const b2AABB& box) const {
    return queryTree(*m_activeTree, box);
}

// The query is finished before the first activation, since activateObject destroys proxies in the
// very tree being searched. An object found here may already have been activated through a joint
// of an earlier one; activateObject then returns at once.
void World::activateDormantIn(const b2AABB& window) {
    ObjectList found = queryDormant(window);
    // The tree's order follows its shape; the serial order is the same on every run.
    std::sort(found.begin(), found.end(),
              [](const GameObject* a, const GameObject* b) { return a->serial() < b->serial(); });
    for (GameObject* object : found) {
        activateObject(object, true, true);
    }
}

namespace {
// A static inside a function is built on first use, so a maker can be set during the program's
// static initialisation without depending on the order of source files.
World::AvatarMaker& avatarMaker() {
    static World::AvatarMaker maker;
    return maker;
}
} // namespace

void World::setAvatarMaker(AvatarMaker maker) {
    avatarMaker() = std::move(maker);
}

void World::spawnPlayerAvatars() {
    if (!avatarMaker()) {
        return;
    }
    for (Player* player : m_activePlayers) {
        if (GameObject* avatar = avatarMaker()(*this, *player)) {
            // The avatar goes on the player's list before addObject, because fileByType asks that
            // list whether it is a player's. The other way round it would also be filed among the
            // level's avatars.
            player->avatars.push_back(avatar);
            addObject(avatar, false, true);
        }
    }
}

// Numbers bodies in the order they are tagged. A null object or one without a body uses up no
// number, so the sequence has no gaps from them.
void World::tagBody(GameObject* object) {
    if (object && object->body()) {
        object->setTag(object->body(), m_bodyCounter++);
    }
}

// Gives back a bare body without fixtures, or null when there is no physics world. The body
// belongs to Box2D and is not stored in the object here, so the caller has to keep it. The user
// data is the way back from the body to its object.
b2Body* World::createStaticBody(GameObject* object, const q::Position& position, float angle) {
    if (!m_physicsWorld) {
        return nullptr;
    }
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = b2Vec2(position.x, position.y);
    def.angle = angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(object);
    return m_physicsWorld->CreateBody(&def);
}

void World::queueRemoval(GameObject* object) {
    // An object queued twice would be deleted twice, so the second request is dropped.
    if (std::find(m_markers.begin(), m_markers.end(), object) == m_markers.end()) {
        m_markers.push_back(object);
    }
}

void World::removeQueuedObjects() {
    ObjectList queued;
    // Swapped out first because removeObject erases from m_markers. An object queued while this
    // runs waits for the next call.
    queued.swap(m_markers);
    for (GameObject* object : queued) {
        removeObject(object, true);
    }
}

void World::recordAttemptObject(AttemptSet set, const GameObject* object) {
    // Each list is checked on its own: an object already recorded for the attempt is still added
    // to the list since the checkpoint if that one lacks it.
    for (auto* list : {&m_attemptSets[set], &m_sinceCheckpointSets[set]}) {
        if (std::find(list->begin(), list->end(), object) == list->end()) {
            list->push_back(object);
        }
    }
}

// Looks through the first four slots only, so an avatar of the fifth player gives -1, just as an
// object that is nobody's avatar does. The result is the position in m_players; playerIndexOf
// turns it into the player's own index.
int32_t World::playerSlotOf(const GameObject* object) const {
    for (size_t slot = 0; slot < 4 && slot < m_players.size(); ++slot) {
        const ObjectList& avatars = m_players[slot].avatars;
        if (std::find(avatars.begin(), avatars.end(), object) != avatars.end()) {
            return static_cast<int32_t>(slot);
        }
    }
    return -1;
}

int32_t World::playerIndexOf(const GameObject* object) const {
    const int32_t slot = playerSlotOf(object);
    return slot >= 0 ? m_players[static_cast<size_t>(slot)].index : -1;
}

void World::removeLevelObjectsWhere(const std::function<bool(const q::GameObject*)>& chosen) {
    // Newest first; a removal may take others along (a laser its carrier, a checkpoint its starts),
    // so the walk goes on from where the list now ends.
    size_t i = m_levelObjects.size();
    while (i > 0) {
        --i;
        q::GameObject* object = m_levelObjects[i];
        if (chosen(object)) {
            removeObject(object, true);
            // Say i is 7 in a list of ten and the removal also takes positions 2 and 3. Seven
            // objects remain, i stays 7 and the walk goes on at 6. An object may be asked about
            // twice that way, but none is passed over and the index stays inside the list.
            i = std::min(i, m_levelObjects.size());
        }
    }
}

void World::clearGameplayLayer() {
    // Raised for the whole clear, so code reached through the removals can tell it from single
    // deletions.
    m_clearingGameplay = true;
    removeLevelObjectsWhere([](const q::GameObject* object) { return object->layer() == 0; });
    for (Player& player : m_players) {
        if (player.index == 4) {
            continue;
        }
        // Avatars are not in the level's list, so the pass above misses them. The loop ends
        // because each removal takes the avatar off this list.
        while (!player.avatars.empty()) {
            removeObject(player.avatars.back(), true);
        }
    }
    for (q::GameObject** border : {&m_checkpoints.m_borderLeft, &m_checkpoints.m_borderRight}) {
        if (*border) {
            removeObject(*border, true);
            *border = nullptr;
        }
    }
    m_clearingGameplay = false;
}

void World::clearBackgroundLayers() {
    removeLevelObjectsWhere([](const q::GameObject* object) { return object->layer() != 0; });
}

// A stable sort, so checkpoints at the same x keep the order in which they were added.
void World::sortCheckpoints() {
    std::stable_sort(
        m_checkpoints.m_list.begin(), m_checkpoints.m_list.end(),
        [](const GameObject* a, const GameObject* b) { return a->position().x < b->position().x; });
}

// This and the next two calls pass the request on to the renderer and do nothing without one, so
// the world can also run with nothing to draw on.
void World::removeSprite(engine::Sprite* sprite) {
    if (m_renderLayer) {
        m_renderLayer->removeSprite(sprite);
    }
}

void World::spriteMoved(engine::Sprite* sprite) {
    if (m_renderLayer) {
        m_renderLayer->spriteMoved(sprite);
    }
}

void World::reorderSprite(engine::Sprite* sprite, int32_t z, int32_t layer, int32_t renderTag) {
    if (m_renderLayer) {
        m_renderLayer->reorderSprite(sprite, z, layer, renderTag);
    }
}

// The tag is the object's position in the level's order. Objects outside that list get 0, the same
// as the first level object.
int32_t World::renderTagOf(const GameObject* object) const {
    auto it = m_levelObjectIndex.find(object);
    return it == m_levelObjectIndex.end() ? 0 : it->second;
}

void World::applyBackgroundTheme(int32_t themeIndex) {
    // A copy, because each removal erases from m_backgrounds.
    const ObjectList scenery = m_backgrounds;
    for (GameObject* object : scenery) {
        removeObject(object, true);
    }
    for (auto it = m_layers.begin(); it != m_layers.end();) {
        if (it->first == 0) {
            ++it;
            continue;
        }
        const ObjectList objects = it->second.objects;
        for (GameObject* object : objects) {
            // Objects outside the level's list are not deleted with the layer. The lookup uses
            // only the address, so it also passes over an object that an earlier removal took
            // along, whose entry went with it.
            if (m_levelObjectIndex.count(object)) {
                removeObject(object, true);
            }
        }
        if (m_renderLayer) {
            m_renderLayer->removeLayer(it->first);
        }
        m_renderedLayers.erase(std::remove(m_renderedLayers.begin(), m_renderedLayers.end(), it->first),
                               m_renderedLayers.end());
        it = m_layers.erase(it);
    }
    // The theme's layers in its order, which is their drawing order: the first drawn furthest back.
    // Its layer 0 is the gameplay layer, which keeps its own record.
    const XmlNode* theme = themeIndex >= 0 ? firstChildElement(backgroundDocument.first_node()) : nullptr;
    // Theme 2 is reached by stepping over themes 0 and 1. A negative index, or one beyond the last
    // theme, leaves theme null, and then no layers are added.
    for (int32_t skipped = 0; theme && skipped < themeIndex; ++skipped) {
        theme = nextSiblingElement(theme);
    }
    int32_t index = 0;
    for (const XmlNode* layer = firstChildElement(theme ? theme->first_node("layers") : nullptr); layer;
         layer = nextSiblingElement(layer), ++index) {
        const int32_t id = xmlIntAttribute(layer, "id", 0);
        // Skipped layers still count in index: for ids 0, 5 and 7 in that order, layer 5 gets
        // index 1 and layer 7 gets 2. If an id is given twice, the first entry wins.
        if (id == 0 || m_layers.count(id)) {
            continue;
        }
        const float speed = xmlFloatAttribute(layer, "speed", 0.0f);
        WorldLayer& record = m_layers[id];
        record.factor = b2Vec2(speed, speed);
        record.index = index;
        if (m_renderLayer) {
            m_renderLayer->addLayer(id, index, speed, speed);
            m_renderedLayers.push_back(id);
        }
    }
}

void World::rebuildLayers() {
    // The gameplay layer's record (with its trees) is made on first use and emptied with the
    // world's objects. The render layer gets a node for every background layer it does not have
    // yet (one that no theme brought), after the theme's, and the gameplay layer's node anew, drawn
    // above them all.
    m_layers.try_emplace(0);
    if (m_renderLayer) {
        // Finds the first free place above the layers already drawn. With those at 0, 1 and 2, a
        // new background layer gets 3 and the gameplay layer ends up at 4.
        int32_t z = 0;
        for (const auto& [id, layer] : m_layers) {
            if (id != 0 &&
                std::find(m_renderedLayers.begin(), m_renderedLayers.end(), id) != m_renderedLayers.end()) {
                z = std::max(z, layer.index + 1);
            }
        }
        for (auto& [id, layer] : m_layers) {
            if (id == 0 ||
                std::find(m_renderedLayers.begin(), m_renderedLayers.end(), id) != m_renderedLayers.end()) {
                continue;
            }
            layer.index = z++;
            m_renderLayer->addLayer(id, layer.index, layer.factor.x, layer.factor.y);
            m_renderedLayers.push_back(id);
        }
        m_layers[0].index = z;
        // Removed and added again, since its place may have changed now that more layers lie below
        // it.
        m_renderLayer->removeLayer(0);
        m_renderLayer->addLayer(0, z, 1.0f, 1.0f);
    }
    spawnPlayerAvatars();
}

// Each bit shows or hides one family of objects. Sensors need bit 7 on top of their family's bit:
// mask 1 shows the solid obstacles only, mask 129 the sensor obstacles as well. The mask is also
// stored.
void World::applyVisibilityMask(int32_t mask) {
    m_visibilityMask = mask;
    auto bit = [mask](int32_t n) { return (mask & (1 << n)) != 0; };
    auto isSensor = [](const GameObject* object) { return (object->flags() & q::ObjectFlag::Sensor) != 0; };
    for (GameObject* object : m_obstacles) {
        object->setVisible(bit(0) && (!isSensor(object) || bit(7)));
    }
    for (GameObject* object : m_blackFillers) {
        object->setVisible(bit(0) && bit(7));
    }
    for (GameObject* object : m_items) {
        object->setVisible(bit(1) && (!isSensor(object) || bit(7)));
    }
    for (q::Joint* joint : m_joints->joints()) {
        joint->setVisible(bit(2));
    }
    for (GameObject* object : m_particleEffects) {
        object->setVisible(bit(5));
    }
    for (GameObject* object : {m_checkpoints.m_borderLeft, m_checkpoints.m_borderRight}) {
        if (object) {
            object->setVisible(bit(6));
        }
    }
    for (const ObjectList* list :
         {&m_checkpoints.m_list, &m_keyframeCameras.all, &m_toners, &m_magnets.all, &m_forces.all,
          &m_blowVacuums.all, &m_lasers.all, &m_linkers.all, &m_objectEmitters.all}) {
        for (GameObject* object : *list) {
            object->setVisible(bit(6));
        }
    }
    for (GameObject* object : m_labels) {
        object->setVisible(bit(7));
    }
    if (m_logic) {
        m_logic->setVisible(bit(3));
    }
    if (m_lineRegistry) {
        m_lineRegistry->setLinesVisible(bit(4));
    }
    // Members a group hides stay hidden whatever their bit says.
    for (q::ObjectGroup* group : m_groups->groups()) {
        for (GameObject* member : group->hidden()) {
            member->setVisible(false);
        }
    }
}

// Whole milliseconds, rounded down: 1,999,999 nanoseconds give 1.
uint64_t World::nowMs() {
    return platform::nowNanoseconds() / 1000000u;
}

void World::loadKillLineSpeed(float factor) {
    const XmlNode* general = firstChildElement(rootElement(&gameplayDocument), "general");
    // An attribute that is not there counts as 0, so the kill line stands still then too.
    const float target = xmlFloatAttribute(general, "killLineVelX", 0.0f) * factor;
    // A value that is not a number would reach the camera's body: the kill line stands still then.
    m_killLineTarget = isFiniteFloat(target) ? target : 0.0f;
}

namespace {

// The broad phase keeps the proxies moved or made since its last pair update in its move buffer
// and does not show it. An explicit instantiation may name private members: this one hands out
// the member pointers of the buffer and its count.
template <typename Tag, typename Tag::Type member> struct BroadPhaseMember {
    // A friend defined inside the class is found through its argument, so memberOf with a tag
    // object picks the pointer that belongs to that tag.
    friend typename Tag::Type memberOf(Tag) { return member; }
};
struct MoveBufferOf {
    using Type = int32* b2BroadPhase::*;
    // Only declared here; the definition comes from the explicit instantiation below, which is why
    // each tag needs its matching line there.
    friend Type memberOf(MoveBufferOf);
};
struct MoveCountOf {
    using Type = int32 b2BroadPhase::*;
    friend Type memberOf(MoveCountOf);
};
// These lines name Box2D's private members directly, so a Box2D release that renames them or
// changes their types stops the build here and does not fail at run time.
template struct BroadPhaseMember<MoveBufferOf, &b2BroadPhase::m_moveBuffer>;
template struct BroadPhaseMember<MoveCountOf, &b2BroadPhase::m_moveCount>;

// Compares exactly, without tolerance: an answer holds only for the very box that was asked about,
// and one moved by the smallest amount counts as a different question.
bool sameBox(const b2AABB& a, const b2AABB& b) {
    return a.lowerBound.x == b.lowerBound.x && a.lowerBound.y == b.lowerBound.y &&
           a.upperBound.x == b.upperBound.x && a.upperBound.y == b.upperBound.y;
}

} // namespace

int32_t World::askAboutBox(const b2AABB& box) {
    // Only a tick's elements ask, once the window has read the tree (so the questions of a tick
    // are answered by the next one and never pile up).
    if (!m_boxAnswersHold) {
        return -1;
    }
    // The returned number is the position in this list. openBoxAnswers swaps the whole list over,
    // so the same number finds the answer in the next round.
    m_boxesAsked.push_back(box);
    return static_cast<int32_t>(m_boxesAsked.size()) - 1;
}

bool World::openBoxAnswers() {
    // The questions gathered since the last call become the ones being answered, in unchanged
    // order, and the old list is emptied to collect new ones. Answers to the round before are gone
    // after this.
    m_boxesAnswered.swap(m_boxesAsked);
    m_boxesAsked.clear();
    m_boxesTouched.assign(m_boxesAnswered.size(), 0);
    m_boxesUntouched = m_boxesAnswered.size();
    m_boxAnswersHold = true;
    ++m_stretch;
    if (m_boxesAnswered.empty()) {
        return false;
    }
    // The union of the boxes lets a caller rule out anything outside it with a single test. It is
    // not updated when nothing was asked, so it counts only after a return of true.
    m_boxesAnsweredBounds = m_boxesAnswered.front();
    for (const b2AABB& box : m_boxesAnswered) {
        m_boxesAnsweredBounds.Combine(box);
    }
    return true;
}

void World::markTouchedBoxes(const b2AABB& leaf) {
    // The overlap test is symmetric: the leaf is the box that stays.
    const BoxOverlap overlap(leaf);
    const size_t count = m_boxesAnswered.size();
    const b2AABB* boxes = m_boxesAnswered.data();
    uint8_t* touched = m_boxesTouched.data();
    size_t untouched = m_boxesUntouched;
    // Stops as soon as no box is left untouched. Boxes already marked are skipped, so each one
    // lowers the counter at most once.
    for (size_t i = 0; i < count && untouched > 0; ++i) {
        if (!touched[i] && overlap.test(boxes[i])) {
            touched[i] = 1;
            --untouched;
        }
    }
    m_boxesUntouched = untouched;
}

// Gives the number of proxies and the number of entries in the move buffer. Two readings that
// differ show that proxies were made, moved or destroyed in between.
std::pair<int32_t, int32_t> proxyChanges(const b2World& physics) {
    const b2BroadPhase& broadPhase = physics.GetContactManager().m_broadPhase;
    return {broadPhase.GetProxyCount(), broadPhase.*memberOf(MoveCountOf{})};
}

// True is a firm answer; false means either touched or not known. A refused question (-1), a
// number out of range, a changed box or a missing physics world give false, and the caller then
// has to look for itself.
bool World::boxUntouched(int32_t question, const b2AABB& box) const {
    if (!m_boxAnswersHold || !m_physicsWorld || question < 0 ||
        static_cast<size_t>(question) >= m_boxesAnswered.size()) {
        return false;
    }
    const auto index = static_cast<size_t>(question);
    if (m_boxesTouched[index] || !sameBox(m_boxesAnswered[index], box)) {
        return false;
    }
    // The stored answer dates from when the tree was read. Proxies made or moved since then sit in
    // the move buffer, so they are tested against the box here.
    const b2BroadPhase& broadPhase = m_physicsWorld->GetContactManager().m_broadPhase;
    const int32* moved = broadPhase.*memberOf(MoveBufferOf{});
    const int32 count = broadPhase.*memberOf(MoveCountOf{});
    for (int32 i = 0; i < count; ++i) {
        // An entry becomes the null proxy when its proxy is destroyed while still waiting in the
        // buffer, and it has no box to ask for. The fat box is larger than the real one, so a near
        // miss may count as a touch, but a real touch is not overlooked.
        if (moved[i] != b2BroadPhase::e_nullProxy && b2TestOverlap(broadPhase.GetFatAABB(moved[i]), box)) {
            return false;
        }
    }
    return true;
}
