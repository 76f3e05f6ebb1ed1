/*
 * Keeps a world's triggers, events, filters and value sources registered and runs those that are
 * awake. Objects enter through objectAdded(), which fills the full lists and the lookup maps;
 * activate() puts them in the active lists, and step() or updateActive() walks these in the order
 * value sources, triggers, events, filters. A graph of which value source drives which gives the
 * sources their order and shows when a link closes a cycle. The full lists also set the record
 * order of the save chunk, so reading must meet the objects in the order they were written.
 */
#include "game/logic/SignalNetwork.h"

#include "engine/core/base/EngineLog.h"
#include "game/logic/Event.h"
#include "game/logic/Filter.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/Trigger.h"
#include "game/logic/TriggerArea.h"
#include "game/logic/ValueSource.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/depth_first_search.hpp>
#include <boost/graph/topological_sort.hpp>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
#include <iterator>

namespace q::SignalSystem {

namespace {

// The two types may differ, so a plain object pointer finds its entry in a list of triggers. The
// result tells removeObject() whether the object was registered at all.
template <typename T, typename U> bool eraseFirst(std::vector<T*>& list, const U* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

bool inKeep(const WorldLogic::KeepSet& keep, const GameObject* object) {
    return keep.contains(object);
}

// Flags an edge to a vertex still on the search path.
struct BackEdgeFlag : boost::default_dfs_visitor {
    // A pointer, because the search takes its visitor by value: a plain flag would be set in a
    // copy that is thrown away.
    bool* found;
    explicit BackEdgeFlag(bool* found) : found(found) {}
    template <typename Edge, typename Graph> void back_edge(Edge, const Graph&) { *found = true; }
};

bool timeStopped(const World& world) {
    return world.m_timeStopped;
}

} // namespace

// Takes an object out of an active list, also in the middle of a walk over that list. If the
// removed entry stood before the walk's place, the place moves back by one: with the walk at 3 and
// entry 1 removed, the current object now stands at 2. When the current object itself goes, the
// place stays and walk() finds another object there.
template <typename T> void SignalNetwork::eraseActive(std::vector<T*>& list, const GameObject* object) {
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) {
        return;
    }
    const auto at = static_cast<size_t>(it - list.begin());
    list.erase(it);
    if (m_walkedList == &list && at < m_walkPlace) {
        --m_walkPlace;
    }
}

// Goes through a list that the visits may change. The size is read again on each round, so an
// object appended during the walk is visited too, and eraseActive() corrects m_walkPlace for
// removals. The outer list and place are put back at the end, so one walk can run inside another.
template <typename T, typename Visit> void SignalNetwork::walk(std::vector<T*>& list, Visit&& visit) {
    const void* outerList = m_walkedList;
    const size_t outerPlace = m_walkPlace;
    m_walkedList = &list;
    for (m_walkPlace = 0; m_walkPlace < list.size();) {
        T* object = list[m_walkPlace];
        visit(object);
        // Gone from its place (out of the list): what followed it stands there now.
        if (m_walkPlace < list.size() && list[m_walkPlace] == object) {
            ++m_walkPlace;
        }
    }
    m_walkedList = outerList;
    m_walkPlace = outerPlace;
}

// The graph of value sources, with an edge from the driving one to the one it drives. List storage
// keeps a vertex descriptor valid while other vertices are removed, which vertexOf relies on.
// Vertices stored this way have no number of their own, so numberVertices() fills in index before
// a search.
struct SignalNetwork::Dependencies {
    struct VertexData {
        LogicObject* valueSource = nullptr;
        int32_t index = 0;
    };
    using Graph = boost::adjacency_list<boost::listS, boost::listS, boost::bidirectionalS, VertexData>;
    using Vertex = Graph::vertex_descriptor;

    Graph graph;
    std::unordered_map<const LogicObject*, Vertex> vertexOf;
};

SignalNetwork::SignalNetwork(World& world)
    : m_world(world), m_dependencies(std::make_unique<Dependencies>()) {}

SignalNetwork::~SignalNetwork() = default;

// Registers an object by its type in the full lists and lookup maps; it does not make it active.
// Loading needs this done first, because readChunk() finds the objects and the receivers their
// records name through these lists and maps.
void SignalNetwork::objectAdded(GameObject* object) {
    switch (object->typeId()) {
    case ObjectType::Trigger:
        if (auto* trigger = dynamic_cast<Trigger*>(object)) {
            addTrigger(trigger);
        }
        break;
    case ObjectType::Event:
        if (auto* event = dynamic_cast<Event*>(object)) {
            addEvent(event);
        }
        break;
    case ObjectType::Filter:
        if (auto* filter = dynamic_cast<LogicObject*>(object)) {
            addFilter(filter);
        }
        break;
    case ObjectType::ValueSource:
        if (auto* valueSource = dynamic_cast<LogicObject*>(object)) {
            addValueSource(valueSource);
        }
        break;
    default:
        // Level elements with a signal output of their own (obstacles, object emitters).
        if (auto* dispatcher = dynamic_cast<SignalDispatcher*>(object)) {
            dispatcherOf[object] = dispatcher;
        }
        break;
    }
}

void SignalNetwork::addTrigger(Trigger* trigger) {
    triggers.push_back(trigger);
    dispatcherOf[trigger] = trigger;
    // Kind 2 is the kind the factory makes a TriggerHit for, which makes the static_cast valid.
    // The same object then stands in both lists.
    if (trigger->kind() == 2) {
        hitTriggers.push_back(static_cast<TriggerHit*>(trigger));
    }
}

void SignalNetwork::addEvent(Event* event) {
    events.push_back(event);
    receiverOf[event] = event;
    dispatcherOf[event] = event;
}

void SignalNetwork::addFilter(LogicObject* filter) {
    filters.push_back(filter);
    if (SignalReceiver* receiver = filter->receiver()) {
        receiverOf[filter] = receiver;
    }
    dispatcherOf[filter] = filter;
}

void SignalNetwork::addValueSource(LogicObject* valueSource) {
    valueSources.push_back(valueSource);
    dispatcherOf[valueSource] = valueSource;
    if (valueSource->kind() == 1 && valueSource->receiver()) {
        receiverOf[valueSource] = valueSource->receiver();
    }
    // The vertex comes with the registration, because connectValueSource() checks for cycles only
    // between value sources that have one.
    const Dependencies::Vertex vertex = boost::add_vertex(m_dependencies->graph);
    m_dependencies->graph[vertex].valueSource = valueSource;
    m_dependencies->vertexOf[valueSource] = vertex;
}

// Undoes addValueSource() and drops the links in both directions. The targets are let go first,
// while the vertex and the driver entries still exist.
void SignalNetwork::removeValueSource(LogicObject* valueSource) {
    if (auto* source = dynamic_cast<ValueSource*>(valueSource)) {
        source->removeAllTargets();
    }
    eraseFirst(valueSources, valueSource);
    eraseActive(activeValueSources, valueSource);
    dispatcherOf.erase(valueSource);
    receiverOf.erase(valueSource);
    for (auto it = valueSourceOf.begin(); it != valueSourceOf.end();) {
        it = it->second == valueSource ? valueSourceOf.erase(it) : std::next(it);
    }
    auto vertex = m_dependencies->vertexOf.find(valueSource);
    if (vertex != m_dependencies->vertexOf.end()) {
        // Boost wants a vertex free of edges before it is removed; clear_vertex() takes off the
        // incoming and outgoing ones.
        boost::clear_vertex(vertex->second, m_dependencies->graph);
        boost::remove_vertex(vertex->second, m_dependencies->graph);
        m_dependencies->vertexOf.erase(vertex);
    }
    eraseFirst(evaluationOrder, valueSource);
}

// Takes an object out of the network in two steps: first its own registration, then the references
// other logic objects hold to it. The second step runs for an object of any type, because a level
// element that is no logic object can still be a target.
void SignalNetwork::removeObject(GameObject* object) {
    switch (object->typeId()) {
    case ObjectType::Trigger:
        if (eraseFirst(triggers, object)) {
            eraseFirst(hitTriggers, object);
            eraseActive(activeTriggers, object);
            eraseFirst(activeHitTriggers, object);
            dispatcherOf.erase(object);
        }
        break;
    case ObjectType::Event:
        if (eraseFirst(events, object)) {
            eraseActive(activeEvents, object);
            receiverOf.erase(object);
            dispatcherOf.erase(object);
        }
        break;
    case ObjectType::Filter:
        if (eraseFirst(filters, object)) {
            eraseActive(activeFilters, object);
            receiverOf.erase(object);
            dispatcherOf.erase(object);
        }
        break;
    case ObjectType::ValueSource:
        if (auto* valueSource = dynamic_cast<LogicObject*>(object);
            valueSource && listContains(valueSources, object)) {
            removeValueSource(valueSource);
        }
        break;
    default:
        dispatcherOf.erase(object);
        break;
    }
    for (TriggerHit* hit : hitTriggers) {
        hit->removeSideTarget(0, object);
        hit->removeSideTarget(1, object);
    }
    for (Trigger* trigger : triggers) {
        if (auto* area = objectAs<TriggerArea>(trigger)) {
            area->removeTarget(object);
        }
    }
    for (Event* event : events) {
        event->forgetObject(object);
    }
    for (LogicObject* valueSource : valueSources) {
        if (auto* source = objectAs<ValueSource>(valueSource)) {
            source->forgetObject(object);
        }
    }
    // Links of value sources to the object's properties.
    for (auto it = valueSourceOf.begin(); it != valueSourceOf.end();) {
        it = it->first.first == object->serial() ? valueSourceOf.erase(it) : std::next(it);
    }
}

// Appends without looking for an earlier entry, so the object must not be in its active list yet;
// ensureActive() is the call that tests first.
void SignalNetwork::activate(GameObject* object) {
    switch (object->typeId()) {
    case ObjectType::Trigger:
        if (auto* trigger = dynamic_cast<Trigger*>(object)) {
            activeTriggers.push_back(trigger);
            if (trigger->kind() == 2) {
                activeHitTriggers.push_back(static_cast<TriggerHit*>(trigger));
                // Raised with each activated hit trigger and lowered by processHitContact() once
                // it finds the active list empty.
                m_hitContactsWanted = true;
            }
        }
        break;
    case ObjectType::Event:
        if (auto* event = dynamic_cast<Event*>(object)) {
            activeEvents.push_back(event);
        }
        break;
    case ObjectType::Filter:
        if (auto* filter = dynamic_cast<LogicObject*>(object)) {
            activeFilters.push_back(filter);
        }
        break;
    case ObjectType::ValueSource:
        if (auto* valueSource = dynamic_cast<LogicObject*>(object)) {
            activeValueSources.push_back(valueSource);
        }
        break;
    default:
        break;
    }
}

void SignalNetwork::ensureActive(GameObject* object) {
    bool active = false;
    switch (object->typeId()) {
    case ObjectType::Trigger:
        active = listContains(activeTriggers, object) || listContains(activeHitTriggers, object);
        break;
    case ObjectType::Event:
        active = listContains(activeEvents, object);
        break;
    case ObjectType::Filter:
        active = listContains(activeFilters, object);
        break;
    case ObjectType::ValueSource:
        active = listContains(activeValueSources, object);
        break;
    default:
        return;
    }
    if (!active) {
        activate(object);
    }
}

// Numbers the vertices from 0 up. The searches use the number as a place in a colour vector with
// one entry per vertex, so it has to be renewed after a vertex was added or removed; both callers
// do so before they search.
void SignalNetwork::numberVertices() {
    int32_t index = 0;
    for (auto [it, end] = boost::vertices(m_dependencies->graph); it != end; ++it) {
        m_dependencies->graph[*it].index = index++;
    }
}

// Searches the whole graph, not just what hangs on the newest link. A source that drives itself
// counts as a cycle, as does A driving B while B drives A.
bool SignalNetwork::hasCycle() {
    numberVertices();
    bool found = false;
    std::vector<boost::default_color_type> colors(boost::num_vertices(m_dependencies->graph));
    auto indexMap = boost::get(&Dependencies::VertexData::index, m_dependencies->graph);
    boost::depth_first_search(m_dependencies->graph, BackEdgeFlag(&found),
                              boost::make_iterator_property_map(colors.begin(), indexMap));
    return found;
}

void SignalNetwork::buildEvaluationOrder() {
    evaluationOrder.clear();
    numberVertices();
    std::vector<Dependencies::Vertex> finished;
    std::vector<boost::default_color_type> colors(boost::num_vertices(m_dependencies->graph));
    auto indexMap = boost::get(&Dependencies::VertexData::index, m_dependencies->graph);
    try {
        boost::topological_sort(m_dependencies->graph, std::back_inserter(finished),
                                boost::vertex_index_map(indexMap).color_map(
                                    boost::make_iterator_property_map(colors.begin(), indexMap)));
    } catch (const boost::not_a_dag&) {
        // Links that close a cycle are refused when made, so only a damaged level gets here.
        engine::engineLog("Level logic: the value sources depend on each other in a cycle; they are "
                          "updated in the order they were placed");
        evaluationOrder = valueSources;
        return;
    }
    // topological_sort() delivers the dependents first, so the result is read backwards: if A
    // drives B, finished holds B, A and the order becomes A, B.
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        evaluationOrder.push_back(m_dependencies->graph[*it].valueSource);
    }
}

void SignalNetwork::start() {
    for (Trigger* trigger : triggers) {
        trigger->start();
    }
    for (Event* event : events) {
        event->start();
    }
    for (LogicObject* filter : filters) {
        filter->start();
    }
    for (LogicObject* valueSource : valueSources) {
        valueSource->start();
    }
    buildEvaluationOrder();
}

// The caller takes the object off its active list first; this only tells the world. The flag picks
// the world call and must match the object's kind: true for triggers of kind 0 and 1, false for
// the rest.
void SignalNetwork::putToSleep(LogicObject* object, bool physics) {
    if (physics) {
        m_world.deactivateObject(object);
    } else {
        // An active layer object has its entry in the layer's active tree, which goes with it.
        m_world.deactivateLayerObject(object, false);
    }
}

// Puts the logic back to its start state: objects are reset and sent to sleep, and the
// always-active ones are woken again. The active lists are emptied first, so that nothing from
// before the restart stays in them.
void SignalNetwork::restart(bool checkpointRestart) {
    activeTriggers.clear();
    activeHitTriggers.clear();
    for (Trigger* trigger : triggers) {
        trigger->resetAtRestart(checkpointRestart);
        if (trigger->kind() == 0 || trigger->kind() == 1) {
            m_world.deactivateObject(trigger);
            if (trigger->alwaysActive) {
                m_world.activateObject(trigger, false, false);
            }
        } else {
            m_world.deactivateLayerObject(trigger, true);
            trigger->setFrozen(false);
            if (trigger->alwaysActive) {
                m_world.activateLayerObject(trigger);
            }
        }
    }
    auto restartLayerObjects = [&](auto& list, auto& active) {
        active.clear();
        for (LogicObject* object : list) {
            object->resetAtRestart(checkpointRestart);
            m_world.deactivateLayerObject(object, true);
            object->setActive(false);
            if (object->alwaysActive) {
                m_world.activateLayerObject(object);
            }
        }
    };
    restartLayerObjects(events, activeEvents);
    restartLayerObjects(filters, activeFilters);
    // In dependency order, so that always-active value sources are updated in it.
    std::vector<LogicObject*> ordered = evaluationOrder;
    // Value sources missing from the order, such as those added since the last start, go at the
    // end; without this they would not be reset.
    for (LogicObject* valueSource : valueSources) {
        if (!listContains(ordered, valueSource)) {
            ordered.push_back(valueSource);
        }
    }
    restartLayerObjects(ordered, activeValueSources);
}

// Updates the active objects without a keep set, so unlike step() it puts none to sleep. While
// time stands still only triggers of kind 1 run, and the state is read once for the whole round.
void SignalNetwork::updateActive() {
    const bool stopped = timeStopped(m_world);
    if (!stopped) {
        walk(activeValueSources, [](LogicObject* source) { source->update(); });
    }
    walk(activeTriggers, [stopped](Trigger* trigger) {
        if (!trigger->frozen() && (trigger->kind() == 1 || !stopped)) {
            trigger->update();
        }
    });
    if (stopped) {
        return;
    }
    walk(activeEvents, [](Event* event) { event->update(); });
    walk(activeFilters, [](LogicObject* filter) { filter->update(); });
}

// Updates the active objects and puts to sleep those outside their keep set, which is physicsKeep
// for triggers of kind 0 and 1 and layerKeep for the others. An always-active object stays
// whatever the sets say, and one that goes to sleep gets no update in this step. The time stop is
// asked for at each object, so an update that changes it counts for the next one.
void SignalNetwork::step(const KeepSet& physicsKeep, const KeepSet& layerKeep) {
    // An object outside its keep set leaves the list and goes to sleep; the walk goes on with the
    // element that followed it.
    auto walkLayerList = [&](auto& list) {
        walk(list, [&](auto* object) {
            if (!object->alwaysActive && !inKeep(layerKeep, object)) {
                eraseActive(list, object);
                putToSleep(object, false);
                return;
            }
            if (!timeStopped(m_world)) {
                object->update();
            }
        });
    };
    walkLayerList(activeValueSources);
    walk(activeTriggers, [&](Trigger* trigger) {
        const bool physics = trigger->kind() == 0 || trigger->kind() == 1;
        if (!trigger->alwaysActive && !inKeep(physics ? physicsKeep : layerKeep, trigger)) {
            eraseActive(activeTriggers, trigger);
            // A hit trigger stands in two active lists; left in the second, it would still be
            // offered contacts while asleep.
            if (trigger->kind() == 2) {
                eraseFirst(activeHitTriggers, trigger);
            }
            putToSleep(trigger, physics);
            return;
        }
        if (!trigger->frozen() && (trigger->kind() == 1 || !timeStopped(m_world))) {
            trigger->update();
        }
    });
    walkLayerList(activeEvents);
    walkLayerList(activeFilters);
}

void SignalNetwork::processHitContact(GameObject* a, GameObject* b) {
    if (timeStopped(m_world)) {
        return;
    }
    if (activeHitTriggers.empty()) {
        // The contact dispatch stops asking until a hit trigger is active again.
        m_hitContactsWanted = false;
        return;
    }
    // A firing may change the list (its signal can reach an enabler); walk a copy.
    std::vector<TriggerHit*> hits;
    // Borrows the member's storage to avoid an allocation for each contact. If a firing leads back
    // into this method, the inner call finds m_hitWalk empty and works on a vector of its own.
    hits.swap(m_hitWalk);
    hits.assign(activeHitTriggers.begin(), activeHitTriggers.end());
    for (TriggerHit* hit : hits) {
        // Both are asked right before the offer, since an earlier trigger in the copy may have
        // switched this one off or put it to sleep.
        if (hit->enabled && listContains(activeHitTriggers, hit)) {
            hit->offerContact(a, b);
        }
    }
    hits.clear();
    m_hitWalk.swap(hits);
}

void SignalNetwork::destroyBodies() {
    for (Trigger* trigger : triggers) {
        trigger->destroyBody();
    }
    for (Event* event : events) {
        event->destroyBody();
    }
    for (LogicObject* object : valueSources) {
        object->destroyBody();
    }
    for (LogicObject* object : filters) {
        object->destroyBody();
    }
}

// Forgets the objects without destroying them or calling into them. The graph and vertexOf are
// emptied together, as the stored descriptors are invalid once the graph is empty.
void SignalNetwork::clear() {
    triggers.clear();
    events.clear();
    filters.clear();
    valueSources.clear();
    hitTriggers.clear();
    activeTriggers.clear();
    activeHitTriggers.clear();
    activeEvents.clear();
    activeFilters.clear();
    activeValueSources.clear();
    receiverOf.clear();
    dispatcherOf.clear();
    valueSourceOf.clear();
    evaluationOrder.clear();
    m_dependencies->graph.clear();
    m_dependencies->vertexOf.clear();
}

void SignalNetwork::snapshotTriggers() {
    for (Trigger* trigger : activeTriggers) {
        if (trigger->kind() == 0 || trigger->kind() == 1) {
            trigger->storePreviousTransform();
        }
    }
}

void SignalNetwork::interpolateTriggers(float fraction) {
    for (Trigger* trigger : activeTriggers) {
        if (trigger->kind() == 0 || trigger->kind() == 1) {
            trigger->interpolateDisplay(fraction);
        }
    }
}

void SignalNetwork::setVisible(bool visible) {
    for (Trigger* trigger : triggers) {
        if (trigger->kind() != 1) {
            trigger->setVisible(visible);
        }
    }
    for (Event* event : events) {
        event->setVisible(visible);
    }
    for (LogicObject* object : filters) {
        object->setVisible(visible);
    }
    for (LogicObject* object : valueSources) {
        object->setVisible(visible);
    }
}

// Moves the links of fresh copies from the originals to the copies beside them. The two lists
// match by position: duplicates[i] is the copy of duplicated[i]. If A sends to B and both were
// copied, the copy of A still names B and is pointed at the copy of B here; a link to an object
// outside the selection stays as it is.
void SignalNetwork::relink(const std::vector<GameObject*>& duplicated,
                           const std::vector<GameObject*>& duplicates) {
    const size_t n = std::min(duplicated.size(), duplicates.size());
    for (size_t k = 0; k < n; ++k) {
        GameObject* copy = duplicates[k];
        if (auto dispatcher = dispatcherOf.find(copy); dispatcher != dispatcherOf.end()) {
            for (size_t i = 0; i < n; ++i) {
                auto from = receiverOf.find(duplicated[i]);
                auto to = receiverOf.find(duplicates[i]);
                if (from == receiverOf.end() || to == receiverOf.end()) {
                    continue;
                }
                // Every slot that names the original, not only the first.
                auto& outputs = dispatcher->second->outputs;
                for (size_t slot = 0; slot < outputs.size(); ++slot) {
                    if (outputs[slot] == from->second) {
                        // connect() also takes this slot's entry off the source list of the
                        // original's receiver, which would otherwise go on naming the copy.
                        dispatcher->second->connect(static_cast<int32_t>(slot), to->second);
                    }
                }
            }
        }
        if (auto* event = dynamic_cast<Event*>(copy)) {
            for (size_t i = 0; i < n; ++i) {
                if (listContains(event->targets, duplicated[i])) {
                    event->removeTarget(duplicated[i]);
                    event->addTarget(duplicates[i]);
                }
            }
        }
        if (auto* area = dynamic_cast<TriggerArea*>(copy)) {
            for (size_t i = 0; i < n; ++i) {
                if (listContains(area->targets, duplicated[i])) {
                    area->removeTarget(duplicated[i]);
                    area->addTarget(duplicates[i]);
                }
            }
        }
        auto* sourceCopy = dynamic_cast<ValueSource*>(copy);
        if (auto* original = dynamic_cast<ValueSource*>(duplicated[k]); sourceCopy && original) {
            sourceCopy->relinkFrom(*original, duplicated, duplicates);
        }
        if (auto* hit = dynamic_cast<TriggerHit*>(copy)) {
            for (int32_t side = 0; side < 2; ++side) {
                for (size_t i = 0; i < n; ++i) {
                    if (listContains(hit->sideTargets[static_cast<size_t>(side)], duplicated[i])) {
                        hit->removeSideTarget(side, duplicated[i]);
                        hit->addSideTarget(side, duplicates[i]);
                    }
                }
            }
        }
    }
}

// Records the source as the driver of the property, replacing an earlier entry, and adds an edge
// when the target is a value source too. False means that the graph now has a cycle; the link is
// left in place even then, so a caller that gets false must take it back with
// disconnectValueSource().
bool SignalNetwork::connectValueSource(LogicObject* valueSource, GameObject* target, int32_t propertyId) {
    valueSourceOf[{target->serial(), propertyId}] = valueSource;
    if (target->typeId() != ObjectType::ValueSource) {
        return true;
    }
    auto from = m_dependencies->vertexOf.find(valueSource);
    auto to = m_dependencies->vertexOf.find(static_cast<LogicObject*>(dynamic_cast<LogicObject*>(target)));
    if (from == m_dependencies->vertexOf.end() || to == m_dependencies->vertexOf.end()) {
        return true;
    }
    boost::add_edge(from->second, to->second, m_dependencies->graph);
    return !hasCycle();
}

void SignalNetwork::disconnectValueSource(LogicObject* valueSource, GameObject* target, int32_t propertyId) {
    valueSourceOf.erase({target->serial(), propertyId});
    if (target->typeId() != ObjectType::ValueSource) {
        return;
    }
    auto from = m_dependencies->vertexOf.find(valueSource);
    if (from == m_dependencies->vertexOf.end()) {
        return;
    }
    // Takes off one edge only: a source that drives two properties of the same target has two
    // edges, and the other link still stands. The loop ends at once, because the removed edge's
    // iterator is no longer valid.
    for (auto [it, end] = boost::out_edges(from->second, m_dependencies->graph); it != end; ++it) {
        if (m_dependencies->graph[boost::target(*it, m_dependencies->graph)].valueSource == target) {
            boost::remove_edge(*it, m_dependencies->graph);
            return;
        }
    }
}

LogicObject* SignalNetwork::valueSourceFor(const GameObject* object, int32_t propertyId) const {
    auto it = valueSourceOf.find({object->serial(), propertyId});
    return it == valueSourceOf.end() ? nullptr : it->second;
}

// Answers 0 when the source could drive the property on the listed objects and 1 at the first that
// would close a cycle. Objects are tried one by one, with the trial link gone before the next.
int32_t SignalNetwork::canConnectValueSource(const std::vector<GameObject*>& objects,
                                             LogicObject* valueSource, int32_t propertyId) {
    // The value sources' own target lists come with their kinds; until then the test is made on the
    // registry alone: link, look for a cycle, take the link back and restore the earlier driver.
    for (GameObject* object : objects) {
        if (valueSourceFor(object, propertyId) == valueSource) {
            continue;
        }
        LogicObject* earlier = valueSourceFor(object, propertyId);
        // The earlier driver's edge has to go before the trial: if A drives B now and C is to take
        // over, a cycle that runs through A to B must not count against C.
        if (earlier) {
            disconnectValueSource(earlier, object, propertyId);
        }
        const bool ok = connectValueSource(valueSource, object, propertyId);
        // Runs also after a failed trial, since connectValueSource() leaves its edge in. It erases
        // the driver entry too, which is why the earlier driver is linked again afterwards.
        disconnectValueSource(valueSource, object, propertyId);
        if (earlier) {
            connectValueSource(earlier, object, propertyId);
        }
        if (!ok) {
            return 1;
        }
    }
    return 0;
}

// Writes the records one after another in list order: triggers, events, filters, value sources.
// This method adds no tag or count, so readChunk() has to go through the same objects in the same
// order. The first result other than 0 ends the writing and is passed on.
int32_t SignalNetwork::writeChunk(ByteBuffer& buffer, const SaveMap& saveMap) {
    for (Trigger* trigger : triggers) {
        if (saveMap.count(trigger)) {
            if (const int32_t result = trigger->writeSignalRecord(buffer, saveMap)) {
                return result;
            }
        }
    }
    for (Event* event : events) {
        if (saveMap.count(event)) {
            if (const int32_t result = event->writeSignalRecord(buffer, saveMap)) {
                return result;
            }
        }
    }
    for (LogicObject* object : filters) {
        auto* filter = dynamic_cast<Filter*>(object);
        if (filter && saveMap.count(filter)) {
            if (const int32_t result = filter->writeSignalRecord(buffer, saveMap)) {
                return result;
            }
        }
    }
    for (LogicObject* valueSource : valueSources) {
        auto* source = dynamic_cast<ValueSource*>(valueSource);
        if (source && saveMap.count(source)) {
            if (const int32_t result = source->writeSignalRecord(buffer, saveMap)) {
                return result;
            }
        }
    }
    return 0;
}

// Reads the records in the order writeChunk() wrote them, for the objects in created only; others
// in the network are passed over without taking anything from the buffer. Which record belongs to
// which object follows from the list position alone.
int32_t SignalNetwork::readChunk(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                 const ObjectSet& created) {
    // A record can reach an enabler or a target list; walk copies of the lists.
    const std::vector<Trigger*> triggerList = triggers;
    for (Trigger* trigger : triggerList) {
        if (created.count(trigger)) {
            if (const int32_t result = trigger->readSignalRecord(version, buffer, objects, receiverOf)) {
                return result;
            }
        }
    }
    const std::vector<Event*> eventList = events;
    for (Event* event : eventList) {
        if (created.count(event)) {
            if (const int32_t result = event->readSignalRecord(version, buffer, objects, receiverOf)) {
                return result;
            }
        }
    }
    const std::vector<LogicObject*> filterList = filters;
    for (LogicObject* object : filterList) {
        auto* filter = dynamic_cast<Filter*>(object);
        if (filter && created.count(filter)) {
            if (const int32_t result = filter->readSignalRecord(version, buffer, objects, receiverOf)) {
                return result;
            }
        }
    }
    const std::vector<LogicObject*> valueSourceList = valueSources;
    for (LogicObject* valueSource : valueSourceList) {
        auto* source = dynamic_cast<ValueSource*>(valueSource);
        if (source && created.count(source)) {
            if (const int32_t result = source->readSignalRecord(version, buffer, objects, receiverOf)) {
                return result;
            }
        }
    }
    return 0;
}

} // namespace q::SignalSystem
