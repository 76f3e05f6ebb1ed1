#pragma once

#include "engine/core/math/Point.h"
#include "game/world/core/WorldLineRegistry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class EditorPropertyLine;
class World;

namespace q {
class GameObject;
class ObjectGroup;
} // namespace q

// What the selection asks of the connection lines, installed with them: the link rules' connection
// buttons and the routing of an object's lines. Without them no connection buttons show.
struct SelectionConnectionHooks {
    // Routes the object's lines to the two points (level metres); answers which sides hold a line
    // with both ends.
    std::function<void(q::GameObject* object, const engine::Point& input, const engine::Point& output,
                       bool* inputConnected, bool* outputConnected)>
        routeLines;
    // Whether the object has connection properties (the first shared-property list is not empty):
    // it then gets the two connection buttons.
    std::function<bool(const q::GameObject* object)> hasConnections;
};
inline SelectionConnectionHooks selectionConnectionHooks;

// The connection lines of one editor world: every line under both of its end objects, the lines
// whose ends lie on different layers, and the pulse chains. Every 4 s a wave of pulses starts on the
// root lines (those whose flow starts at a trigger, a value source, an enabled event or an object
// that nothing flows into); a pulse crosses its line in 1 s and then starts on the line's
// successors, the lines that carry the flow on from the object it reached. The world owns the
// registry and tells it of every line added and every object removed.
class EditorPropertyLineRegistry : public WorldLineRegistry {
public:
    using LineSet = std::set<EditorPropertyLine*>;
    static constexpr float kPulseInterval = 4.0f;

    explicit EditorPropertyLineRegistry(World& world) : m_world(world) {}
    ~EditorPropertyLineRegistry() override = default;
    EditorPropertyLineRegistry(const EditorPropertyLineRegistry&) = delete;
    EditorPropertyLineRegistry& operator=(const EditorPropertyLineRegistry&) = delete;

    // Gives the world a registry (when it has none) and installs the link setters' line hooks and
    // the selection's line routing; uninstallHooks takes the hooks away again.
    static EditorPropertyLineRegistry* install(World& world);
    static void uninstallHooks();
    // The world's registry; null for a world without one.
    static EditorPropertyLineRegistry* of(const World* world);

    // How a removed line drops the link it showed: the property panel's pick clearer for the line's
    // property, installed with the panel. Without one, a value source at either end lets go of the
    // other end.
    struct LinkClearers {
        std::function<bool(int32_t propertyId)> hasClearer;
        std::function<bool(q::ObjectGroup& group, int32_t propertyId)> groupHasProperty;
        std::function<void(q::ObjectGroup& group, int32_t propertyId, q::GameObject* object)> clear;
    };
    static inline LinkClearers linkClearers;

    // WorldLineRegistry
    void registerLine(q::GameObject* line) override;
    void onObjectAdded(q::GameObject* object) override;
    void onObjectRemoved(q::GameObject* object) override;
    void clear() override;
    void destroyLineBodies() override;
    void resetLines(uint32_t resetFlags) override;
    void setLinesVisible(bool visible) override;

    // Deletes the line of that link (source, property, target), when there is one; the link itself
    // is the caller's. A line made the other way round (target to source) for the property counts
    // when no line matches exactly: some link setters name their ends in the other order when
    // they drop a link than when they make it.
    void removeLine(q::GameObject* source, q::GameObject* target, int32_t propertyId);
    void deleteLine(EditorPropertyLine* line);
    EditorPropertyLine* findLineFrom(const q::GameObject* object, int32_t propertyId) const;
    EditorPropertyLine* findLineTo(const q::GameObject* object, int32_t propertyId) const;
    const LineSet* linesOf(const q::GameObject* object) const;
    EditorPropertyLine* firstLineOf(const q::GameObject* object) const;

    void updateAllLines();
    void updateCrossLayerLines();
    void activateCrossLayerLines(int32_t layer);
    // Every line's bows back to (+1, -1), its curve not marked; callers then update the lines.
    void resetPulses();
    // The pulse clock, frame time in seconds.
    void update(float dt);

    // The selection's connection buttons: each line of the object goes to the input or the output
    // point (level metres, edited layer) by its direction; reports the sides that hold a line with
    // both ends.
    void routeLines(q::GameObject* object, const engine::Point& input, const engine::Point& output,
                    bool* inputConnected, bool* outputConnected);

    std::map<q::GameObject*, LineSet> linesByObject;
    LineSet allLines;
    LineSet crossLayerLines;
    LineSet rootLines;
    std::map<q::GameObject*, LineSet> rootLinesByOrigin;
    float pulseTimer = kPulseInterval;
    float pulseInterval = kPulseInterval;

    // Pulse chains.
    static bool isPulseSource(const q::GameObject* object);
    static bool isPassive(const q::GameObject* object);
    static bool canPropagate(const EditorPropertyLine* line);
    bool shouldBeRoot(const EditorPropertyLine* line) const;

private:
    void makeRoot(EditorPropertyLine* line);
    void linkNeighbours(EditorPropertyLine* line);
    void relink(EditorPropertyLine* line);
    void unlink(EditorPropertyLine* line);
    // Takes the line out of the object's set, erasing the emptied key.
    void forget(q::GameObject* object, EditorPropertyLine* line);
    void dropLink(EditorPropertyLine* line);

    World& m_world;
};

// The world's level objects that go into a level file: connection lines (type 14) are never
// written, the link setters make them again when the level is read.
std::vector<q::GameObject*> levelObjectsToSave(const World& world);
