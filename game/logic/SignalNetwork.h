#pragma once

#include "game/logic/LogicObject.h"
#include "game/world/core/WorldLogic.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class World;

namespace q::SignalSystem {

class Event;
class Trigger;
class TriggerHit;

// The level's registry and scheduler of the logic objects: triggers (type 11), events (12), value
// sources (13) and filters (18). The world owns one. It keeps every logic object in the list of its
// type and the ones near the camera in active lists, maps objects to their receivers and
// (target serial, property) pairs to the value source that drives them, orders the value sources
// by their dependencies, starts, resets and steps the logic, routes contacts to the hit triggers
// and reads and writes the SIGN chunk.
//
// Lists may change while a step walks them (an update can remove objects); the walks go by index
// and revisit nothing.
class SignalNetwork : public WorldLogic {
public:
    explicit SignalNetwork(World& world);
    ~SignalNetwork() override;

    void addTrigger(Trigger* trigger);
    void addEvent(Event* event);
    void addFilter(LogicObject* filter);
    void addValueSource(LogicObject* valueSource);
    // Unregisters a logic object; every trigger, event and value source drops its references to
    // any removed object.
    void removeObject(GameObject* object);
    // Appends the object to the active list of its type (other types are ignored).
    void activate(GameObject* object) override;
    // Activates the object unless it is already active.
    void ensureActive(GameObject* object);

    void start() override;
    void restart(bool checkpointRestart) override;
    void updateActive() override;
    void step(const KeepSet& physicsKeep, const KeepSet& layerKeep) override;
    void processHitContact(GameObject* a, GameObject* b) override;
    void destroyBodies() override;
    void clear() override;
    // Every active area and button trigger (kinds 0 and 1) keeps its transform for the
    // interpolation, and places its display by it.
    void snapshotTriggers() override;
    void interpolateTriggers(float fraction) override;
    // Every logic object but the button triggers (which stay visible).
    void setVisible(bool visible) override;
    // After a group was duplicated: the duplicates' connections and references to objects of the
    // group name the duplicates instead. For the world's remapping of references after the editor
    // duplicated objects, which does not exist yet; until then only tests call it.
    void relink(const std::vector<GameObject*>& duplicated, const std::vector<GameObject*>& duplicates);

    // Records that the value source drives the target's property. False when the link closes a
    // dependency cycle (the caller takes it back with disconnectValueSource).
    bool connectValueSource(LogicObject* valueSource, GameObject* target, int32_t propertyId);
    void disconnectValueSource(LogicObject* valueSource, GameObject* target, int32_t propertyId);
    LogicObject* valueSourceFor(const GameObject* object, int32_t propertyId) const;
    // 1 when linking the value source to the property of any of the objects would close a cycle.
    int32_t canConnectValueSource(const std::vector<GameObject*>& objects, LogicObject* valueSource,
                                  int32_t propertyId);

    int32_t writeChunk(ByteBuffer& buffer, const SaveMap& saveMap) override;
    int32_t readChunk(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                      const ObjectSet& created) override;

    // WorldLogic
    void objectAdded(GameObject* object) override;
    void objectRemoved(GameObject* object) override { removeObject(object); }

    std::vector<Trigger*> triggers;
    std::vector<Event*> events;
    std::vector<LogicObject*> filters;
    std::vector<LogicObject*> valueSources;
    std::vector<TriggerHit*> hitTriggers;
    std::vector<Trigger*> activeTriggers;
    std::vector<TriggerHit*> activeHitTriggers;
    std::vector<Event*> activeEvents;
    std::vector<LogicObject*> activeFilters;
    std::vector<LogicObject*> activeValueSources;
    ReceiverMap receiverOf;
    std::unordered_map<const GameObject*, SignalDispatcher*> dispatcherOf;
    // (target serial, property id) to the value source that drives it.
    std::map<std::pair<int32_t, int32_t>, LogicObject*> valueSourceOf;
    // The value sources in dependency order (each before those it drives); made by start().
    std::vector<LogicObject*> evaluationOrder;

private:
    // The value sources' dependency graph (in the source file: its graph library's headers are
    // large, and only this class's own code reads the graph).
    struct Dependencies;

    void numberVertices();
    bool hasCycle();
    void buildEvaluationOrder();
    void removeValueSource(LogicObject* valueSource);
    void putToSleep(LogicObject* object, bool physics);
    // Takes the object out of an active list; when a walk goes through that list and the object
    // stood before the walk's place, the place moves back with the elements that follow.
    template <typename T> void eraseActive(std::vector<T*>& list, const GameObject* object);
    // Visits every element of the list in order. A visit may take objects out of the list (the
    // visited one among them): the walk goes on with the element that followed the visited one.
    template <typename T, typename Visit> void walk(std::vector<T*>& list, Visit&& visit);

    World& m_world;
    // The list the running walk goes through and the index of the element it visits.
    const void* m_walkedList = nullptr;
    size_t m_walkPlace = 0;
    // The room of the copy that a hit contact walks, kept from call to call (taken out while in
    // use, so that a call within the walk makes its own).
    std::vector<TriggerHit*> m_hitWalk;
    std::unique_ptr<Dependencies> m_dependencies;
};

// Registers the logic library: the world's maker of its network and the logic object classes.
void registerLogicLibrary();

} // namespace q::SignalSystem
