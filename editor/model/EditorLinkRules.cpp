// Which objects a group may be linked to through a property, and which object a dragged connection
// line lands on.
#include "editor/lines/EditorPropertyLine.h"
#include "editor/model/EditorController.h"
#include "game/elements/lasers/Laser.h"
#include "game/elements/machinery/LinkerObject.h"
#include "game/elements/obstacles/Obstacle.h"
#include "game/logic/LogicObject.h"
#include "game/logic/SignalNetwork.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/player/Avatar.h"
#include "game/world/core/Joint.h"
#include "game/world/core/World.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>

namespace {

using q::GameObject;
namespace T = q::ObjectType;

// Lets the rules below spell out their allowed types and kinds as short lists.
bool among(int32_t value, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// An avatar fits when it has no player, when its player has index 4, or when the cast to Avatar
// fails. Other types answer false, so callers can join this test to a type list with ||.
bool unassignedAvatar(const GameObject* object) {
    if (object->typeId() != T::Avatar) {
        return false;
    }
    const auto* avatar = dynamic_cast<const q::Avatar*>(object);
    return !avatar || !avatar->player || avatar->player->index == 4;
}

// Triggers of kind 0 or 1.
bool touchTrigger(const GameObject* object) {
    return object->typeId() == T::Trigger && (object->kind() == 0 || object->kind() == 1);
}

// Obstacles, items, portals, gravity changers, time scapes and triggers of kind 0 or 1.
bool bodyTarget(const GameObject* object) {
    return among(object->typeId(), {T::Obstacle, T::Item, T::Portal, T::GravityChanger, T::TimeScape}) ||
           touchTrigger(object);
}

// Targets of 27 and 136.
bool visualTarget(const GameObject* object) {
    const int32_t type = object->typeId();
    return among(type, {T::Obstacle, T::Background, T::Eyes}) || unassignedAvatar(object) ||
           (type == T::Trigger && object->kind() == 0);
}

// The tie is read from the laser's side, hence the search through the world's lasers. Without a
// world the answer is false, and switchableTarget then judges an obstacle by its Emitter flag
// alone.
bool carriesLaser(const World* world, const GameObject* object) {
    if (!world) {
        return false;
    }
    for (const GameObject* candidate : world->m_lasers.all) {
        if (const auto* laser = dynamic_cast<const q::Laser*>(candidate);
            laser && laser->attachedObject == object) {
            return true;
        }
    }
    return false;
}

// Targets of 51 (switched on and off).
bool switchableTarget(const World* world, const GameObject* object) {
    const int32_t type = object->typeId();
    if (among(type, {T::ParticleEffect, T::Event, T::Trigger, T::Joint, T::Toner, T::BlowVacuum, T::Magnet,
                     T::GravityChanger, T::ForceObject, T::TimeScape, T::Portal, T::ObjectEmitter})) {
        return true;
    }
    if (type == T::Obstacle) {
        // The type alone is not enough for an obstacle: it needs the Emitter flag or a laser
        // attached to it. The flag comes first, which spares the search through the lasers.
        const auto* obstacle = dynamic_cast<const q::Obstacle*>(object);
        return (obstacle && obstacle->hasFlag(q::ObstacleFlag::Emitter)) || carriesLaser(world, object);
    }
    return type == T::ValueSource && among(object->kind(), {0, 1, 9});
}

// Targets of 401 and 402 (the linker's ends); with anyAvatar every avatar, else the unassigned ones.
bool linkerTarget(const GameObject* object, bool anyAvatar) {
    const int32_t type = object->typeId();
    // canLink passes anyAvatar for 401 and not for 402, so an avatar whose player has index 2 can
    // be a target of 401 but not of 402.
    if (type == T::Avatar) {
        return anyAvatar || unassignedAvatar(object);
    }
    return among(type, {T::Obstacle, T::Portal, T::GravityChanger, T::TimeScape, T::Item, T::LabelObject,
                        T::Background, T::ParticleEffect, T::BlackFiller, T::Eyes, T::Joint, T::Magnet,
                        T::BlowVacuum, T::ObjectEmitter, T::Laser, T::ForceObject}) ||
           touchTrigger(object);
}

// A joint of the group holds the target at its other end (for 52 its second object, for 53 its first).
bool jointHoldsAtOtherEnd(const q::ObjectGroup& group, const GameObject* target, int32_t property) {
    for (const GameObject* member : group.members()) {
        if (member->typeId() != T::Joint) {
            continue;
        }
        if (const auto* joint = dynamic_cast<const q::Joint*>(member)) {
            // With a joint whose objectB is X, X is refused as a target of 52, which keeps one
            // object from standing at both ends. One such joint refuses X for the whole group.
            if ((property == 52 ? joint->objectB() : joint->objectA()) == target) {
                return true;
            }
        }
    }
    return false;
}

// A linker of the group holds the target in its other slot (for 401 its second, for 402 its first).
bool linkerHoldsInOtherSlot(const q::ObjectGroup& group, const GameObject* target, int32_t property) {
    for (const GameObject* member : group.members()) {
        if (member->typeId() != T::LinkerObject) {
            continue;
        }
        if (const auto* linker = dynamic_cast<const q::LinkerObject*>(member)) {
            if (linker->linkedObject(property == 401 ? 1 : 0) == target) {
                return true;
            }
        }
    }
    return false;
}

// The row of properties that no table row names: a value source whose trial connection to the
// property of every member it does not feed yet reports no error.
bool valueSourceFits(const q::ObjectGroup& group, GameObject* target, int32_t property) {
    if (target->typeId() != T::ValueSource) {
        return false;
    }
    // The network is reached through the target's world. No world, no logic or a failed cast
    // refuses the link.
    World* const world = target->world();
    auto* network = world && world->m_logic
                        ? dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get())
                        : nullptr;
    auto* source = dynamic_cast<q::SignalSystem::LogicObject*>(target);
    if (!network || !source) {
        return false;
    }
    // Members that this source already feeds through the property are left out, so the trial
    // covers new connections only. Of three members with one already fed, the network is asked
    // about two.
    std::vector<GameObject*> unfed;
    for (GameObject* member : group.members()) {
        if (network->valueSourceFor(member, property) != source) {
            unfed.push_back(member);
        }
    }
    // Any answer but 0 (a cycle, or a connection the network refuses) refuses the link.
    return network->canConnectValueSource(unfed, source, property) == 0;
}

// The property ids that apply to every member in its present state, ascending.
std::vector<int32_t> sharedProperties(const q::ObjectGroup& group) {
    const std::vector<GameObject*>& members = group.members();
    std::map<int32_t, size_t> counts;
    for (const GameObject* member : members) {
        // The set counts an id at most once per member, so a count equal to the number of members
        // means that they all have it. Members with {10, 51} and {51, 133} give 51 a count of 2
        // and share {51}. An empty group shares nothing.
        std::set<int32_t> ids;
        q::applicablePropertyIds(ids, member, false);
        for (int32_t id : ids) {
            ++counts[id];
        }
    }
    std::vector<int32_t> shared;
    for (const auto& [id, count] : counts) {
        if (count == members.size()) {
            shared.push_back(id);
        }
    }
    return shared;
}

// Makes the scratch group hold the given objects. When the sizes match and the group contains each
// object, whatever the order, it returns without clearing or rebuilding. sharedProperties asks the
// members themselves, so it does not rely on the rebuilt id lists.
void fillScratchGroup(q::ObjectGroup& scratch, const std::vector<GameObject*>& objects) {
    const std::vector<GameObject*>& members = scratch.members();
    if (members.size() == objects.size() &&
        std::all_of(objects.begin(), objects.end(),
                    [&scratch](const GameObject* o) { return scratch.contains(o); })) {
        return;
    }
    scratch.clearMembers();
    for (GameObject* object : objects) {
        scratch.addObject(object);
    }
    scratch.rebuildPropertyIds();
    scratch.rebuildPropertyIds2();
}

} // namespace

// Decides whether the whole group may be linked to the target through the property. inputs and
// outputs say which directions the caller accepts; findLinkTargetAmong passes both when the
// property is already known, and one when it tries candidates. A null target or a member of the
// group is refused first, so the rules below can read the target freely.
bool EditorController::canLink(const q::ObjectGroup& group, GameObject* target, int32_t property, bool inputs,
                               bool outputs) {
    if (!target || group.contains(target)) {
        return false;
    }
    const int32_t override = q::propertyInputOverride(property);
    // An override of 1 turns the direction round: such a property needs inputs, the others need
    // outputs. With outputs alone, a table row for an override of 1 is refused even if the
    // target's type fits, while one for an override of 0 can pass.
    const bool direction = (outputs && override != 1) || (inputs && override == 1);
    const int32_t type = target->typeId();
    const int32_t kind = target->kind();
    auto row = [direction](bool allowed) { return direction && allowed; };
    switch (property) {
    case 8:
    case 11:
    case 19:
    case 20:
    case 41:
    case 81:
    case 91:
    case 92:
    case 97:
    case 186:
    case 205:
    case 356:
    case 357:
    case 358:
        return row(type == T::Event || type == T::Filter || (type == T::ValueSource && kind == 1));
    case 10:
    case 40:
    case 76:
    case 80:
        return row(bodyTarget(target));
    case 133:
        return row((type == T::Event && kind == 3) || visualTarget(target));
    case 27:
    case 136:
        return row(visualTarget(target));
    case 51:
        return row(switchableTarget(target->world(), target));
    case 86:
        return row(type == T::ValueSource && kind == 2);
    case 196:
        return row(among(type, {T::Item,           T::Obstacle,    T::Base,    T::Background,
                                T::ParticleEffect, T::BlackFiller, T::Trigger, T::Event,
                                T::ValueSource,    T::Eyes,        T::Joint,   T::Filter,
                                T::KeyframeCamera, T::Toner,       T::Magnet,  T::BlowVacuum,
                                T::GravityChanger, T::TimeScape,   T::Laser,   T::LabelObject,
                                T::ForceObject}) ||
                   unassignedAvatar(target));
    case 52:
    case 53:
        return row((bodyTarget(target) || type == T::Avatar) &&
                   !jointHoldsAtOtherEnd(group, target, property));
    case 291:
        return row(type == T::Background || type == T::ValueSource);
    case 344:
        return row(type == T::ValueSource);
    case 140:
    case 141:
    case 337:
    case 339:
    case 340:
        return row(true);
    case 184:
    case 187:
    case 188:
    case 189:
    case 195:
    case 396:
        return row(bodyTarget(target) || type == T::Avatar);
    case 407:
        // This row lists what is refused, unlike the rows that list what is allowed: a new object
        // type is accepted here until it is added to the list. An avatar must still be unassigned.
        return row(!among(type, {T::LevelBorderMarker, T::Edge, T::Base, T::Checkpoint, T::MultiplayerStart,
                                 T::EndPoint, T::PropertyLine}) &&
                   (type != T::Avatar || unassignedAvatar(target)));
    case 401:
    case 402:
        return row(linkerTarget(target, property == 401) && !linkerHoldsInOtherSlot(group, target, property));
    default:
        // Properties without a row accept value sources and need inputs, whatever outputs says. An
        // override of 0 rules them out altogether. The cheap tests run first, so the network is
        // tried only when they pass.
        return inputs && override != 0 && valueSourceFits(group, target, property);
    }
}

void EditorController::setScratchGroupMembers(const std::vector<GameObject*>& objects) {
    fillScratchGroup(m_scratchGroup, objects);
}

GameObject* EditorController::findLinkTarget(const engine::Point& point, const EditorLinkEnds& line,
                                             int32_t* out) {
    std::vector<GameObject*> picked;
    pickAt(point, nullptr, &picked);
    return findLinkTargetAmong(picked, line, m_selection, m_scratchGroup, out);
}

GameObject* EditorController::findLinkTarget(const engine::Point& point, const EditorPropertyLine& line,
                                             int32_t* out) {
    const EditorLinkEnds ends{line.source, line.sourceProperty, line.target, line.targetProperty};
    return findLinkTarget(point, ends, out);
}

// Works in two stages. If the line already has a property, the first picked object that canLink
// accepts is the answer, and out stays at kNoProperty. Otherwise the selection's shared properties
// are tried on the picked objects, and then, where reverse allows it, the picked objects' shared
// properties on the selection's member. Because the first fit is kept, the order of picked and the
// ascending ids decide the result.
GameObject* EditorController::findLinkTargetAmong(const std::vector<GameObject*>& picked,
                                                  const EditorLinkEnds& line, const q::ObjectGroup& selection,
                                                  q::ObjectGroup& scratch, int32_t* out) {
    if (out) {
        *out = q::kNoProperty;
    }
    int32_t property = q::kNoProperty;
    // The source end wins when both ends are set. A line with neither end has nothing to judge by
    // and finds no target.
    if (line.source) {
        property = line.sourceProperty;
    } else if (line.target) {
        property = line.targetProperty;
    } else {
        return nullptr;
    }
    if (property != q::kNoProperty) {
        for (GameObject* object : picked) {
            if (canLink(selection, object, property, true, true)) {
                return object;
            }
        }
        return nullptr;
    }
    // Dragged from an input connector (the line has its target) or from an output connector.
    const bool fromInput = line.target != nullptr;
    GameObject* remembered = nullptr;
    bool found = false;
    // One fit: without out the object answers at once; with out the first fit names its property
    // and a second one makes the answer ambiguous (415).
    auto consider = [&](GameObject* candidate, int32_t id) -> bool {
        if (!out) {
            remembered = candidate;
            return true;
        }
        if (!found) {
            found = true;
            *out = id;
            remembered = candidate;
            return false;
        }
        *out = q::kNoProperty;
        // Returning true ends the search, but the first candidate stays the answer. If 10 and 76
        // are both shared and neither has an override of 1, an obstacle picked with an output line
        // fits twice: it is returned and out goes back to 415.
        return true;
    };
    const std::vector<int32_t> selectionIds = sharedProperties(selection);
    for (GameObject* object : picked) {
        for (int32_t id : selectionIds) {
            if (canLink(selection, object, id, fromInput, !fromInput) && consider(object, id)) {
                return remembered;
            }
        }
    }
    // The reverse trial needs a single selected object, and for a line from an output connector
    // also a single picked one. From an input connector several picked objects may serve together
    // as the scratch group.
    const bool reverse = selection.members().size() == 1 && (fromInput || picked.size() == 1);
    if (reverse) {
        fillScratchGroup(scratch, picked);
        const std::vector<int32_t> scratchIds = sharedProperties(scratch);
        for (GameObject* member : selection.members()) {
            for (int32_t id : scratchIds) {
                // The roles are swapped, so the two directions are swapped too. A fit here returns
                // the selection's member, and the id is a property of the picked objects. The
                // found state carries over from the first stage, so one fit in each stage is
                // ambiguous as well.
                if (canLink(scratch, member, id, !fromInput, fromInput) && consider(member, id)) {
                    return remembered;
                }
            }
        }
    }
    return remembered;
}
