/*
 * Keeps the books on the property lines of one editor world: which lines touch an object, which
 * cross layers, and how pulses travel from line to line. Shared hooks make and delete lines as
 * links change, and registerLine() enters a new line in the indexes and then in the pulse graph.
 * That graph consists of root lines, started by a timer in update(), and of each line's
 * successors, started when its pulse finishes. The sets hold plain pointers while the world owns
 * the lines, so a line has to leave them, and its feeders' successors, before the world destroys
 * it.
 */
#include "editor/lines/EditorPropertyLineRegistry.h"

#include "editor/lines/EditorPropertyLine.h"
#include "game/logic/ConnectionLines.h"
#include "game/logic/SignalDispatcher.h"
#include "game/logic/ValueSource.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <set>
#include <vector>

using q::GameObject;

std::vector<GameObject*> levelObjectsToSave(const World& world) {
    std::vector<GameObject*> objects;
    objects.reserve(world.m_levelObjects.size());
    for (GameObject* object : world.m_levelObjects) {
        if (object->typeId() != q::ObjectType::PropertyLine) {
            objects.push_back(object);
        }
    }
    return objects;
}

// ---- installation ----

EditorPropertyLineRegistry* EditorPropertyLineRegistry::install(World& world) {
    if (!of(&world)) {
        world.installLineRegistry(std::make_unique<EditorPropertyLineRegistry>(world));
    }
    q::SignalSystem::ConnectionLines::createHook = [](GameObject* source, GameObject* target,
                                                      int32_t propertyId) {
        // The hooks are called for a source in an editor world only.
        EditorPropertyLine::createForProperty(source->world(), source, target, propertyId);
    };
    // The hooks are shared by all worlds, so the lambda captures none and finds the registry
    // through the source's own world.
    q::SignalSystem::ConnectionLines::removeHook = [](GameObject* source, GameObject* target,
                                                      int32_t propertyId) {
        if (EditorPropertyLineRegistry* registry = of(source->world())) {
            registry->removeLine(source, target, propertyId);
        }
    };
    selectionConnectionHooks.routeLines = [](GameObject* object, const engine::Point& input,
                                             const engine::Point& output, bool* inputConnected,
                                             bool* outputConnected) {
        if (EditorPropertyLineRegistry* registry = of(object ? object->world() : nullptr)) {
            registry->routeLines(object, input, output, inputConnected, outputConnected);
        } else {
            *inputConnected = false;
            *outputConnected = false;
        }
    };
    // An object offers connection buttons when one of its properties in its present state can be
    // linked: the properties drawn as lines have a line type.
    selectionConnectionHooks.hasConnections = [](const GameObject* object) {
        std::set<int32_t> ids;
        q::applicablePropertyIds(ids, object, false);
        return std::any_of(ids.begin(), ids.end(), [](int32_t id) {
            const XmlNode* definition = q::propertyDefinition(id);
            return definition && definition->first_attribute("lineType") != nullptr;
        });
    };
    return of(&world);
}

void EditorPropertyLineRegistry::uninstallHooks() {
    q::SignalSystem::ConnectionLines::createHook = nullptr;
    q::SignalSystem::ConnectionLines::removeHook = nullptr;
    selectionConnectionHooks.routeLines = nullptr;
    selectionConnectionHooks.hasConnections = nullptr;
}

EditorPropertyLineRegistry* EditorPropertyLineRegistry::of(const World* world) {
    return world ? dynamic_cast<EditorPropertyLineRegistry*>(world->lineRegistry()) : nullptr;
}

// ---- pulse chains ----

bool EditorPropertyLineRegistry::isPulseSource(const GameObject* object) {
    if (!object) {
        return false;
    }
    switch (object->typeId()) {
    case q::ObjectType::Trigger:
    case q::ObjectType::ValueSource:
        return true;
    case q::ObjectType::Event: {
        const auto* dispatcher = dynamic_cast<const q::SignalSystem::SignalDispatcher*>(object);
        return !dispatcher || dispatcher->enabled;
    }
    default:
        return false;
    }
}

bool EditorPropertyLineRegistry::isPassive(const GameObject* object) {
    if (!object) {
        return false;
    }
    switch (object->typeId()) {
    case q::ObjectType::Item:
    case q::ObjectType::Obstacle:
    case q::ObjectType::Background:
    case q::ObjectType::BlackFiller:
    case q::ObjectType::LabelObject:
        return true;
    default:
        return false;
    }
}

bool EditorPropertyLineRegistry::canPropagate(const EditorPropertyLine* line) {
    return line->hasBothEnds() && !isPassive(line->flowOrigin());
}

// A line is a root when no other complete line flows into its origin. With A to B and B to C, the
// first is a root and the second is not. A pulse source overrides this: if B were a trigger, B to
// C would be a root too.
bool EditorPropertyLineRegistry::shouldBeRoot(const EditorPropertyLine* line) const {
    GameObject* origin = line->flowOrigin();
    if (isPulseSource(origin)) {
        return true;
    }
    const LineSet* lines = linesOf(origin);
    if (!lines) {
        return true;
    }
    for (const EditorPropertyLine* other : *lines) {
        if (other != line && other->hasBothEnds() && other->flowDestination() == origin) {
            return false;
        }
    }
    return true;
}

void EditorPropertyLineRegistry::makeRoot(EditorPropertyLine* line) {
    if (!line->hasBothEnds()) {
        return;
    }
    // The two containers must change together; the second lets relink() find the roots that leave
    // a given object directly.
    rootLines.insert(line);
    rootLinesByOrigin[line->flowOrigin()].insert(line);
}

void EditorPropertyLineRegistry::linkNeighbours(EditorPropertyLine* line) {
    GameObject* origin = line->flowOrigin();
    // A root is started by the timer, so it is not entered here as a successor of the lines that
    // flow into its origin.
    if (!rootLines.count(line)) {
        if (const LineSet* lines = linesOf(origin)) {
            for (EditorPropertyLine* other : *lines) {
                if (other != line && canPropagate(other) && other->flowDestination() == origin) {
                    other->successors.insert(line);
                }
            }
        }
    }
    if (canPropagate(line)) {
        GameObject* destination = line->flowDestination();
        if (const LineSet* lines = linesOf(destination)) {
            for (EditorPropertyLine* other : *lines) {
                if (other != line && other->hasBothEnds() && other->flowOrigin() == destination) {
                    line->successors.insert(other);
                }
            }
        }
    }
}

void EditorPropertyLineRegistry::relink(EditorPropertyLine* line) {
    if (!line->hasBothEnds()) {
        return;
    }
    GameObject* destination = line->flowDestination();
    if (!isPulseSource(destination)) {
        // Roots that leave the destination are now fed by this line. If B to C is a root and A to
        // B arrives, B to C leaves the roots and becomes a successor of A to B; left in both
        // places, it would be started by the timer as well. Lines from a pulse source keep their
        // root place.
        auto roots = rootLinesByOrigin.find(destination);
        if (roots != rootLinesByOrigin.end()) {
            for (EditorPropertyLine* root : roots->second) {
                rootLines.erase(root);
                line->successors.insert(root);
            }
            rootLinesByOrigin.erase(roots);
        }
    }
    // The root decision comes first, because linkNeighbours() looks it up.
    if (shouldBeRoot(line)) {
        makeRoot(line);
    }
    linkNeighbours(line);
}

void EditorPropertyLineRegistry::unlink(EditorPropertyLine* line) {
    GameObject* origin = line->flowOrigin();
    if (rootLines.erase(line) != 0) {
        auto roots = rootLinesByOrigin.find(origin);
        if (roots != rootLinesByOrigin.end()) {
            roots->second.erase(line);
            if (roots->second.empty()) {
                rootLinesByOrigin.erase(roots);
            }
        }
    }
    // A successor that loses its last feeder has to become a root, or nothing would start it any
    // more. After A to B is removed, B to C is promoted unless, say, D to B still flows into B.
    for (EditorPropertyLine* next : line->successors) {
        GameObject* nextOrigin = next->flowOrigin();
        bool fedElsewhere = false;
        if (const LineSet* lines = linesOf(nextOrigin)) {
            for (const EditorPropertyLine* other : *lines) {
                if (other != next && other != line && other->hasBothEnds() &&
                    other->flowDestination() == nextOrigin) {
                    fedElsewhere = true;
                    break;
                }
            }
        }
        if (!fedElsewhere) {
            makeRoot(next);
        }
    }
    line->successors.clear();
    // The feeders of this line all touch its origin, so that object's lines are the ones to
    // search. A pointer left in their successors would dangle once the line is destroyed.
    if (const LineSet* lines = linesOf(origin)) {
        for (EditorPropertyLine* other : *lines) {
            if (other != line) {
                other->successors.erase(line);
            }
        }
    }
}

// ---- registration and removal ----

void EditorPropertyLineRegistry::forget(GameObject* object, EditorPropertyLine* line) {
    if (!object) {
        return;
    }
    auto found = linesByObject.find(object);
    if (found == linesByObject.end()) {
        return;
    }
    found->second.erase(line);
    // Empty sets are dropped, so linesOf() answers null once an object's last line is forgotten,
    // and the map keeps no key for it.
    if (found->second.empty()) {
        linesByObject.erase(found);
    }
}

// Other kinds of object and lines already known are ignored. A line with one end is indexed but
// stays out of the pulse graph, as relink() needs both.
void EditorPropertyLineRegistry::registerLine(GameObject* object) {
    auto* line = dynamic_cast<EditorPropertyLine*>(object);
    if (!line || allLines.count(line)) {
        return;
    }
    if (line->source) {
        linesByObject[line->source].insert(line);
    }
    if (line->target) {
        linesByObject[line->target].insert(line);
    }
    allLines.insert(line);
    if (line->hasBothEnds() && line->source->layer() != line->target->layer()) {
        crossLayerLines.insert(line);
    }
    relink(line);
}

void EditorPropertyLineRegistry::removeLine(GameObject* source, GameObject* target, int32_t propertyId) {
    const LineSet* lines = linesOf(source);
    if (!lines) {
        return;
    }
    // An exact match wins over a line drawn the other way round, so a turned one is only
    // remembered until the whole set has been looked through.
    EditorPropertyLine* turned = nullptr;
    for (EditorPropertyLine* line : *lines) {
        if (line->sourceProperty != propertyId) {
            continue;
        }
        if (line->source == source && line->target == target) {
            // deleteLine() takes the line out of the set being walked and may drop the set itself,
            // so the loop must not go on after it.
            deleteLine(line);
            return;
        }
        if (!turned && line->source == target && line->target == source) {
            turned = line;
        }
    }
    if (turned) {
        deleteLine(turned);
    }
}

void EditorPropertyLineRegistry::deleteLine(EditorPropertyLine* line) {
    if (!line) {
        return;
    }
    // The books are cleared before removeObject(): onObjectRemoved() would take a line still in
    // allLines as one removed by itself and clear its link through dropLink().
    unlink(line);
    forget(line->source, line);
    forget(line->target, line);
    allLines.erase(line);
    crossLayerLines.erase(line);
    m_world.removeObject(line, true);
}

// Clears the link behind a line that was removed by itself. The clearers work on groups, so each
// end is tried in a group of one: first the source, with the target as the linked object, then the
// other way round. Once a clearer exists for the property, the value source branch is not tried,
// even if neither end has the property.
void EditorPropertyLineRegistry::dropLink(EditorPropertyLine* line) {
    const int32_t propertyId = line->sourceProperty;
    if (propertyId == EditorPropertyLine::kNoProperty || !line->hasBothEnds()) {
        return;
    }
    if (linkClearers.hasClearer && linkClearers.groupHasProperty && linkClearers.clear &&
        linkClearers.hasClearer(propertyId)) {
        q::ObjectGroup group;
        group.addObject(line->source);
        if (linkClearers.groupHasProperty(group, propertyId)) {
            linkClearers.clear(group, propertyId, line->target);
            return;
        }
        group.clearMembers();
        group.addObject(line->target);
        if (linkClearers.groupHasProperty(group, propertyId)) {
            linkClearers.clear(group, propertyId, line->source);
        }
        return;
    }
    // A value source's target line runs from the target (which owns the property) to the source.
    if (auto* valueSource = q::objectAs<q::SignalSystem::ValueSource>(line->source)) {
        valueSource->removeTarget(line->target, propertyId, true);
    } else if (auto* targetSource = q::objectAs<q::SignalSystem::ValueSource>(line->target)) {
        targetSource->removeTarget(line->source, propertyId, true);
    }
}

void EditorPropertyLineRegistry::onObjectAdded(GameObject* object) {
    if (const LineSet* lines = linesOf(object)) {
        for (EditorPropertyLine* line : *lines) {
            line->updateStart();
            line->updateEnd();
            line->updateVisibility();
        }
    }
    if (auto* line = dynamic_cast<EditorPropertyLine*>(object); line && allLines.count(line)) {
        line->updateVisibility();
    }
}

// A line removed by itself takes its link with it through dropLink(). An object that is removed
// takes its lines along, and dropLink() is not called for those.
void EditorPropertyLineRegistry::onObjectRemoved(GameObject* object) {
    if (object->typeId() == q::ObjectType::PropertyLine) {
        auto* line = dynamic_cast<EditorPropertyLine*>(object);
        if (line && allLines.count(line)) {
            allLines.erase(line);
            crossLayerLines.erase(line);
            unlink(line);
            forget(line->source, line);
            forget(line->target, line);
            // Comes last: if clearing the link leads back to removeLine() through the remove hook,
            // the line is no longer indexed and is not removed a second time.
            dropLink(line);
            return;
        }
    }
    auto found = linesByObject.find(object);
    if (found == linesByObject.end()) {
        return;
    }
    // A copy, because the loop takes lines out of the stored set while it walks.
    const LineSet lines = found->second;
    for (EditorPropertyLine* line : lines) {
        unlink(line);
        // The end that is not being removed. It is null for a line with one end, which forget()
        // ignores, and the object itself for a line that joins the object to itself.
        GameObject* other = line->source != object ? line->source : line->target;
        if (other != object) {
            forget(other, line);
        }
        allLines.erase(line);
        crossLayerLines.erase(line);
        // Out of the object's set too, so that the removal of the line finds it nowhere.
        auto own = linesByObject.find(object);
        if (own != linesByObject.end()) {
            own->second.erase(line);
        }
        m_world.removeObject(line, true);
    }
    linesByObject.erase(object);
}

void EditorPropertyLineRegistry::clear() {
    LineSet lines;
    // Swapped out first, so that allLines is empty while the world removes the lines and
    // onObjectRemoved() does not clear their links.
    lines.swap(allLines);
    linesByObject.clear();
    crossLayerLines.clear();
    rootLines.clear();
    rootLinesByOrigin.clear();
    for (EditorPropertyLine* line : lines) {
        line->successors.clear();
        m_world.removeObject(line, true);
    }
    pulseTimer = kPulseInterval;
    pulseInterval = kPulseInterval;
}

// ---- lookups ----

EditorPropertyLine* EditorPropertyLineRegistry::findLineFrom(const GameObject* object,
                                                             int32_t propertyId) const {
    if (const LineSet* lines = linesOf(object)) {
        for (EditorPropertyLine* line : *lines) {
            if (line->source == object && line->sourceProperty == propertyId) {
                return line;
            }
        }
    }
    return nullptr;
}

EditorPropertyLine* EditorPropertyLineRegistry::findLineTo(const GameObject* object,
                                                           int32_t propertyId) const {
    if (const LineSet* lines = linesOf(object)) {
        for (EditorPropertyLine* line : *lines) {
            if (line->target == object && line->sourceProperty == propertyId) {
                return line;
            }
        }
    }
    return nullptr;
}

const EditorPropertyLineRegistry::LineSet*
EditorPropertyLineRegistry::linesOf(const GameObject* object) const {
    if (!object) {
        return nullptr;
    }
    // The cast only serves the map's key type. The pointer returned lasts until the object's entry
    // is erased, which forgetting its last line does.
    auto found = linesByObject.find(const_cast<GameObject*>(object));
    return found == linesByObject.end() ? nullptr : &found->second;
}

EditorPropertyLine* EditorPropertyLineRegistry::firstLineOf(const GameObject* object) const {
    const LineSet* lines = linesOf(object);
    return lines && !lines->empty() ? *lines->begin() : nullptr;
}

// ---- every frame and the world's calls ----

void EditorPropertyLineRegistry::updateAllLines() {
    for (EditorPropertyLine* line : allLines) {
        line->updateStart();
        line->updateEnd();
        line->updateVisibility();
    }
}

void EditorPropertyLineRegistry::updateCrossLayerLines() {
    // The ends of these lines depend on how their layers' nodes stand to each other, so they can
    // shift even when no object has moved.
    for (EditorPropertyLine* line : crossLayerLines) {
        line->updateStart();
        line->updateEnd();
        line->updateVisibility();
    }
}

void EditorPropertyLineRegistry::activateCrossLayerLines(int32_t layer) {
    for (EditorPropertyLine* line : crossLayerLines) {
        if (line->hasBothEnds() && (line->source->layer() == layer || line->target->layer() == layer)) {
            line->setActive(true);
        }
    }
}

void EditorPropertyLineRegistry::setLinesVisible(bool visible) {
    for (EditorPropertyLine* line : allLines) {
        // Each line still applies its own rule, so showing them all leaves those with a hidden end
        // hidden.
        line->setVisible(visible);
    }
}

void EditorPropertyLineRegistry::destroyLineBodies() {
    for (EditorPropertyLine* line : allLines) {
        line->destroyBody();
    }
}

void EditorPropertyLineRegistry::resetLines(uint32_t) {
    for (EditorPropertyLine* line : allLines) {
        line->reset();
    }
}

void EditorPropertyLineRegistry::resetPulses() {
    for (EditorPropertyLine* line : allLines) {
        line->line()->setBowsQuietly(1.0f, -1.0f);
    }
}

void EditorPropertyLineRegistry::update(float dt) {
    // A timer at zero or below stays off. When it runs out it is set to the full interval and the
    // overshoot is dropped: with an interval of 2 and 0.01 left, a step of 0.03 starts the roots
    // and the wait is 2 again.
    if (pulseTimer > 0.0f) {
        pulseTimer -= dt;
        if (pulseTimer <= 0.0f) {
            pulseTimer = pulseInterval;
            for (EditorPropertyLine* root : rootLines) {
                root->startPulse();
            }
        }
    }
    // The pulses running at the start of the step advance; one started by a finishing pulse waits
    // for the next frame, whatever the lines' order.
    std::vector<EditorPropertyLine*> running;
    for (EditorPropertyLine* line : allLines) {
        if (line->line()->pulseRunning) {
            running.push_back(line);
        }
    }
    for (EditorPropertyLine* line : running) {
        line->pulseElapsed += dt;
        // With a duration of 1, an elapsed 0.25 gives progress 0.25, and exactly 1 is still drawn;
        // the pulse finishes on the first step beyond that. The excess is not passed to the
        // successors, which start from 0.
        if (line->pulseDuration >= line->pulseElapsed) {
            line->line()->setPulseProgress(line->pulseElapsed / line->pulseDuration);
        } else {
            line->finishPulse();
        }
    }
}

// ---- routing to the selection's connection buttons ----

void EditorPropertyLineRegistry::routeLines(GameObject* object, const engine::Point& input,
                                            const engine::Point& output, bool* inputConnected,
                                            bool* outputConnected) {
    *inputConnected = false;
    *outputConnected = false;
    const LineSet* found = linesOf(object);
    if (!found) {
        return;
    }
    const q::Position inputPoint{input.x, input.y, 0.0f};
    const q::Position outputPoint{output.x, output.y, 0.0f};
    for (EditorPropertyLine* line : *found) {
        // Normally a line leaves its source at the output button and reaches its target at the
        // input button. Input override 1 swaps this: the source end goes to the input button, the
        // target end to the output button, and the bows change sign to match.
        const bool override = line->sourceProperty != EditorPropertyLine::kNoProperty &&
                              q::propertyInputOverride(line->sourceProperty) == 1;
        bool toInput = false;
        if (line->source == object) {
            toInput = override;
            // The end stays at the button only until the next updateStart(), which puts it back on
            // the object, so routing has to follow that refresh in a frame. The same holds for the
            // target end and updateEnd().
            line->updateStartFromPoint(override ? inputPoint : outputPoint);
            line->line()->setStartBow(override ? -1.0f : 1.0f);
        } else if (line->target == object) {
            toInput = !override;
            line->updateEndFromPoint(override ? outputPoint : inputPoint);
            line->line()->setEndBow(override ? 1.0f : -1.0f);
        } else {
            continue;
        }
        line->updateVisibility();
        // A line with a free end is moved to the button but does not mark it as connected.
        if (line->hasBothEnds()) {
            *(toInput ? inputConnected : outputConnected) = true;
        }
    }
}
