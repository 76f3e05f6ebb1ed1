// The properties of the events, of the item filter's count and of the angle value source's two
// objects. Every row touches only its own class. The sound event's rows replay the sound in the
// editor after an edit; the sound and the achievement are chosen from the game's lists, and the
// rotator's angle is edited in degrees while the event keeps radians.
#include "game/world/sim/EventPropertyRows.h"

#include "game/logic/Event.h"
#include "game/logic/EventEnabler.h"
#include "game/logic/EventSound.h"
#include "game/logic/EventTargets.h"
#include "game/logic/EventTransforms.h"
#include "game/logic/EventWorld.h"
#include "game/logic/Filter.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldServices.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace q {

namespace {

using namespace SignalSystem;

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;
// Offsets and camera distances in metres, kept well inside any level.
constexpr float kFarthest = 1.0e4f;
// Turns of the rotator, in radians.
constexpr float kWidestTurn = 1.0e4f;
// Audio values: volume, pitch in semitones, parameter values and speeds.
constexpr float kLoudest = 10.0f;
constexpr float kWidestPitch = 1000.0f;
constexpr float kLargestParameter = 1.0e6f;

// Asked of a value source's targets on every push: objectAs tells a member of the class itself by
// its type alone and keeps the answer for the others.
template <typename Kind> bool isKind(const GameObject& object) {
    return objectAs<Kind>(const_cast<GameObject*>(&object)) != nullptr;
}

// A member of the class: the row's owner test has checked it.
template <typename Kind> const Kind& as(const GameObject& object) {
    return static_cast<const Kind&>(object);
}
template <typename Kind> Kind& as(GameObject& object) {
    return static_cast<Kind&>(object);
}

template <typename Kind, float Kind::*Field> float readNumber(const GameObject& object) {
    return as<Kind>(object).*Field;
}
template <typename Kind, float Kind::*Field> void writeNumber(GameObject& object, float value) {
    as<Kind>(object).*Field = value;
}
template <typename Kind, int32_t Kind::*Field> float readWhole(const GameObject& object) {
    return static_cast<float>(as<Kind>(object).*Field);
}
template <typename Kind, int32_t Kind::*Field> void writeWhole(GameObject& object, float value) {
    as<Kind>(object).*Field = static_cast<int32_t>(value);
}
template <typename Kind, bool Kind::*Field> float readFlag(const GameObject& object) {
    return as<Kind>(object).*Field ? 1.0f : 0.0f;
}
template <typename Kind, bool Kind::*Field> void writeFlag(GameObject& object, float value) {
    as<Kind>(object).*Field = value != 0.0f;
}

void replaySound(const PropertyMembers& members, float) {
    previewEditedSound(members);
}

// ---- The sound event ----

float soundVolume(const GameObject& object) {
    return as<EventSound>(object).volume;
}
void setSoundVolume(GameObject& object, float volume) {
    as<EventSound>(object).setVolume(volume);
}
float soundPitch(const GameObject& object) {
    return as<EventSound>(object).pitch;
}
void setSoundPitch(GameObject& object, float semitones) {
    as<EventSound>(object).setPitch(semitones);
}

// The parameters by key: 163 + key the value, 166 + key the seek speed, 169 + key the velocity; a
// key the sound does not define reads as 0.
template <int32_t Id> float soundParameter(const GameObject& object) {
    const auto& parameters = as<EventSound>(object).parameters;
    const int32_t key = Id >= 169 ? Id - 169 : Id >= 166 ? Id - 166 : Id - 163;
    const auto found = parameters.find(key);
    if (found == parameters.end()) {
        return 0.0f;
    }
    return Id >= 169 ? found->second.velocity : Id >= 166 ? found->second.seekSpeed : found->second.value;
}
template <int32_t Id> void setSoundParameter(GameObject& object, float value) {
    auto& sound = as<EventSound>(object);
    if constexpr (Id >= 169) {
        sound.setParameterVelocity(Id, value);
    } else if constexpr (Id >= 166) {
        sound.setParameterSeekSpeed(Id, value);
    } else {
        sound.setParameterValue(Id, value);
    }
}

template <int32_t Id> constexpr ValuePropertyRow soundParameterRow() {
    return {.id = Id,
            .owns = isKind<EventSound>,
            .read = soundParameter<Id>,
            .write = setSoundParameter<Id>,
            // A seek speed or velocity below 0 is one the sound does not pass on.
            .lowest = Id >= 166 ? -1.0f : -kLargestParameter,
            .highest = kLargestParameter,
            .afterApply = replaySound};
}

float soundIdOf(const GameObject& object) {
    return static_cast<float>(as<EventSound>(object).soundId());
}
void selectSoundOf(GameObject& object, float id) {
    as<EventSound>(object).selectSound(static_cast<int32_t>(id));
}

// ---- The followed object and the angle source's objects ----

void followedOf(const GameObject& owner, std::vector<GameObject*>& out) {
    if (GameObject* followed = as<EventSound>(owner).followedObject) {
        out.push_back(followed);
    }
}
void follow(GameObject& owner, GameObject* picked, int32_t) {
    as<EventSound>(owner).setFollowedObject(picked);
}
void followNothing(GameObject& owner, GameObject*, int32_t) {
    as<EventSound>(owner).setFollowedObject(nullptr);
}

template <int32_t End> void angleObjectOf(const GameObject& owner, std::vector<GameObject*>& out) {
    const auto& source = as<ValueSourceAngle>(owner);
    if (GameObject* object = End == 0 ? source.objectA : source.objectB) {
        out.push_back(object);
    }
}
template <int32_t End> void linkAngleObject(GameObject& owner, GameObject* picked, int32_t) {
    as<ValueSourceAngle>(owner).setLink(End, picked);
}
template <int32_t End> void unlinkAngleObject(GameObject& owner, GameObject*, int32_t) {
    as<ValueSourceAngle>(owner).setLink(End, nullptr);
}

const std::array<ValuePropertyRow, 36> kEventValueRows = {{
    // How every event runs.
    {.id = 30,
     .owns = isKind<Event>,
     .read = readFlag<Event, &Event::runsOnSignal>,
     .write = writeFlag<Event, &Event::runsOnSignal>,
     .kind = PropertyValueKind::Flag},
    // The scaler.
    {.id = 26,
     .owns = isKind<EventScaler>,
     .read = readNumber<EventScaler, &EventScaler::scale>,
     .write = writeNumber<EventScaler, &EventScaler::scale>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 28,
     .owns = isKind<EventScaler>,
     .read = readWhole<EventScaler, &EventScaler::scaleMode>,
     .write = writeWhole<EventScaler, &EventScaler::scaleMode>,
     .kind = PropertyValueKind::WholeNumber},
    // The enabler and the visibility event: 0 on, 2 the other state, anything else off.
    {.id = 50,
     .owns = isKind<EventEnabler>,
     .read = readWhole<EventEnabler, &EventEnabler::mode>,
     .write = writeWhole<EventEnabler, &EventEnabler::mode>,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 290,
     .owns = isKind<EventVisibility>,
     .read = readWhole<EventVisibility, &EventVisibility::mode>,
     .write = writeWhole<EventVisibility, &EventVisibility::mode>,
     .kind = PropertyValueKind::WholeNumber},
    // The camera event.
    {.id = 98,
     .owns = isKind<EventCamera>,
     .read = readFlag<EventCamera, &EventCamera::smooth>,
     .write = writeFlag<EventCamera, &EventCamera::smooth>,
     .kind = PropertyValueKind::Flag},
    {.id = 111,
     .owns = isKind<EventCamera>,
     .read = readNumber<EventCamera, &EventCamera::shakeAmount>,
     .write = writeNumber<EventCamera, &EventCamera::shakeAmount>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 178,
     .owns = isKind<EventCamera>,
     .read = readNumber<EventCamera, &EventCamera::followOffset>,
     .write = writeNumber<EventCamera, &EventCamera::followOffset>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 179,
     .owns = isKind<EventCamera>,
     .read = readNumber<EventCamera, &EventCamera::followStiffness>,
     .write = writeNumber<EventCamera, &EventCamera::followStiffness>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 180,
     .owns = isKind<EventCamera>,
     .read = readFlag<EventCamera, &EventCamera::followBackwards>,
     .write = writeFlag<EventCamera, &EventCamera::followBackwards>,
     .kind = PropertyValueKind::Flag},
    {.id = 250,
     .owns = isKind<EventCamera>,
     .read = readNumber<EventCamera, &EventCamera::storedValue1>,
     .write = writeNumber<EventCamera, &EventCamera::storedValue1>},
    {.id = 267,
     .owns = isKind<EventCamera>,
     .read = readNumber<EventCamera, &EventCamera::storedValue2>,
     .write = writeNumber<EventCamera, &EventCamera::storedValue2>},
    // The mover: the offset, the axes and whether each run starts from the placed position.
    {.id = 130,
     .owns = isKind<EventMover>,
     .read = readNumber<EventMover, &EventMover::offsetX>,
     .write = writeNumber<EventMover, &EventMover::offsetX>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 131,
     .owns = isKind<EventMover>,
     .read = readNumber<EventMover, &EventMover::offsetY>,
     .write = writeNumber<EventMover, &EventMover::offsetY>,
     .lowest = -kFarthest,
     .highest = kFarthest},
    {.id = 132,
     .owns = isKind<EventMover>,
     .read = readWhole<EventMover, &EventMover::axes>,
     .write = writeWhole<EventMover, &EventMover::axes>,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 213,
     .owns = isKind<EventMover>,
     .read = readFlag<EventMover, &EventMover::absolute>,
     .write = writeFlag<EventMover, &EventMover::absolute>,
     .kind = PropertyValueKind::Flag},
    // The rotator: its angle in radians (the panel and the value sources give degrees, see below),
    // its mode and whether the targets orbit it.
    {.id = 134,
     .owns = isKind<EventRotator>,
     .read = readNumber<EventRotator, &EventRotator::angle>,
     .write = writeNumber<EventRotator, &EventRotator::angle>,
     .lowest = -kWidestTurn,
     .highest = kWidestTurn},
    {.id = 135,
     .owns = isKind<EventRotator>,
     .read = readWhole<EventRotator, &EventRotator::rotateMode>,
     .write = writeWhole<EventRotator, &EventRotator::rotateMode>,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 137,
     .owns = isKind<EventRotator>,
     .read = readFlag<EventRotator, &EventRotator::orbit>,
     .write = writeFlag<EventRotator, &EventRotator::orbit>,
     .kind = PropertyValueKind::Flag},
    // The item filter's least count.
    {.id = 125,
     .owns = isKind<FilterItem>,
     .read = readWhole<FilterItem, &FilterItem::amount>,
     .write = writeWhole<FilterItem, &FilterItem::amount>,
     .kind = PropertyValueKind::WholeNumber},
    // The sound event: the sound (a choice from the sound list, see below), volume and pitch through
    // its setters, which reach the playing instances, the play-time limit, the parameters and two
    // values nothing plays with.
    {.id = 126,
     .owns = isKind<EventSound>,
     .read = soundIdOf,
     .write = selectSoundOf,
     .kind = PropertyValueKind::WholeNumber,
     .variant = PropertyVariant::AlwaysRefresh},
    {.id = 127,
     .owns = isKind<EventSound>,
     .read = soundVolume,
     .write = setSoundVolume,
     .lowest = 0.0f,
     .highest = kLoudest,
     .afterApply = replaySound},
    {.id = 128,
     .owns = isKind<EventSound>,
     .read = soundPitch,
     .write = setSoundPitch,
     .lowest = -kWidestPitch,
     .highest = kWidestPitch,
     .afterApply = replaySound},
    {.id = 161,
     .owns = isKind<EventSound>,
     .read = readWhole<EventSound, &EventSound::duration>,
     .write = writeWhole<EventSound, &EventSound::duration>,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .afterApply = replaySound},
    {.id = 162,
     .owns = isKind<EventSound>,
     .read = readFlag<EventSound, &EventSound::limitDuration>,
     .write = writeFlag<EventSound, &EventSound::limitDuration>,
     .kind = PropertyValueKind::Flag,
     .afterApply = replaySound},
    soundParameterRow<163>(),
    soundParameterRow<164>(),
    soundParameterRow<165>(),
    soundParameterRow<166>(),
    soundParameterRow<167>(),
    soundParameterRow<168>(),
    soundParameterRow<169>(),
    soundParameterRow<170>(),
    soundParameterRow<171>(),
    {.id = 332,
     .owns = isKind<EventSound>,
     .read = readFlag<EventSound, &EventSound::extraFlag>,
     .write = writeFlag<EventSound, &EventSound::extraFlag>,
     .kind = PropertyValueKind::Flag,
     .afterApply = replaySound},
    {.id = 333,
     .owns = isKind<EventSound>,
     .read = readWhole<EventSound, &EventSound::extraValue>,
     .write = writeWhole<EventSound, &EventSound::extraValue>,
     .kind = PropertyValueKind::WholeNumber,
     .afterApply = replaySound},
}};

// The event's own setters keep the lines (the followed object's line runs from it to the sound).
const std::array<LinkPropertyRow, 3> kEventLinkRows = {{
    {.id = 187,
     .owns = isKind<EventSound>,
     .shape = LinkShape::Setter,
     .links = followedOf,
     .add = follow,
     .remove = followNothing},
    {.id = 339,
     .owns = isKind<ValueSourceAngle>,
     .shape = LinkShape::Setter,
     .links = angleObjectOf<0>,
     .add = linkAngleObject<0>,
     .remove = unlinkAngleObject<0>},
    {.id = 340,
     .owns = isKind<ValueSourceAngle>,
     .shape = LinkShape::Setter,
     .links = angleObjectOf<1>,
     .add = linkAngleObject<1>,
     .remove = unlinkAngleObject<1>},
}};

// ---- The list choices ----

const char* const kUnknownEntry = "unknown";

const XmlNode* listRoot(const XmlDocument& document) {
    return document.first_node();
}

// The entry at the position in the list, or null.
const XmlNode* entryAt(const XmlDocument& document, int32_t position) {
    if (position < 0) {
        return nullptr;
    }
    const XmlNode* root = listRoot(document);
    int32_t at = 0;
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling(), ++at) {
        if (at == position) {
            return node;
        }
    }
    return nullptr;
}

// The sound list's entries by name, the one whose "id" the first member shows chosen.
std::unique_ptr<ObjectProperty> soundChoiceWidget(const PropertyMembers& members, int32_t propertyId) {
    int32_t shown = 0;
    bool allSame = true;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto* sound = dynamic_cast<const EventSound*>(members[i]);
        const int32_t id = sound ? sound->soundId() : 0;
        if (i == 0) {
            shown = id;
        } else if (id != shown) {
            allSame = false;
            break;
        }
    }
    auto tab = std::make_unique<ObjectPropertyTab>(propertyId, shown, allSame);
    tab->choiceNames.clear();
    tab->selectedIndex = -1;
    const XmlNode* root = listRoot(soundsDocument);
    int32_t position = 0;
    for (const XmlNode* entry = root ? root->first_node() : nullptr; entry;
         entry = entry->next_sibling(), ++position) {
        const char* name = xmlTextAttribute(entry, "name");
        tab->choiceNames.push_back(name ? name : kUnknownEntry);
        if (xmlIntAttribute(entry, "id", 0) == shown) {
            tab->selectedIndex = position;
        }
    }
    return tab;
}

// The position of an entry in the sound list gives its "id"; a position off the list is taken as
// the id itself (a value source can name any sound).
void applySoundChoice(const PropertyMembers& members, int32_t, float value) {
    const int32_t position = truncatedInt(value);
    const XmlNode* entry = entryAt(soundsDocument, position);
    const int32_t id = entry ? xmlIntAttribute(entry, "id", 0) : position;
    for (GameObject* member : members) {
        if (auto* sound = dynamic_cast<EventSound*>(member)) {
            sound->selectSound(id);
        }
    }
    previewEditedSound(members);
}

// The achievement list's "id" texts, the one the first member holds chosen.
std::unique_ptr<ObjectProperty> achievementChoiceWidget(const PropertyMembers& members, int32_t propertyId) {
    static const std::string kNone;
    const std::string* shown = &kNone;
    bool allSame = true;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto* event = dynamic_cast<const EventGameLogic*>(members[i]);
        const std::string& key = event ? event->achievementId : kNone;
        if (i == 0) {
            shown = &key;
        } else if (key != *shown) {
            allSame = false;
            break;
        }
    }
    auto tab = std::make_unique<ObjectPropertyTab>(propertyId, 0, allSame);
    tab->choiceNames.clear();
    tab->selectedIndex = -1;
    const XmlNode* root = listRoot(achievementsDocument);
    int32_t position = 0;
    for (const XmlNode* entry = root ? root->first_node() : nullptr; entry;
         entry = entry->next_sibling(), ++position) {
        const char* id = xmlTextAttribute(entry, "id");
        tab->choiceNames.push_back(id ? id : kUnknownEntry);
        if (id && *shown == id) {
            tab->selectedIndex = position;
        }
    }
    return tab;
}

// A position off the list, NaN, or an entry without an "id" gives no key: the members keep theirs.
void applyAchievementChoice(const PropertyMembers& members, int32_t, float value) {
    if (std::isnan(value)) {
        return;
    }
    const XmlNode* entry = entryAt(achievementsDocument, truncatedInt(value));
    const char* id = entry ? xmlTextAttribute(entry, "id") : nullptr;
    if (!id) {
        return;
    }
    for (GameObject* member : members) {
        if (auto* event = dynamic_cast<EventGameLogic*>(member)) {
            event->achievementId = id;
        }
    }
}

// ---- The rotator's angle in degrees ----

// The stored radians shown as degrees, with the definition's bounds (radians) converted the same
// way, so that what the panel shows is what a nudge of it stores.
std::unique_ptr<ObjectProperty> rotatorAngleWidget(const PropertyMembers& members, int32_t propertyId) {
    float shown = 0.0f;
    bool allSame = true;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto* rotator = dynamic_cast<const EventRotator*>(members[i]);
        const float angle = rotator ? rotator->angle : 0.0f;
        if (i == 0) {
            shown = angle;
        } else if (angle != shown) {
            allSame = false;
            break;
        }
    }
    std::unique_ptr<ObjectProperty> widget = makeValueWidget(propertyId, shown * kDegreesPerRadian, allSame);
    if (auto* stepped = dynamic_cast<SteppedValueProperty*>(widget.get())) {
        stepped->minValue *= kDegreesPerRadian;
        stepped->maxValue *= kDegreesPerRadian;
        stepped->defaultValue *= kDegreesPerRadian;
        stepped->step *= kDegreesPerRadian;
    }
    return widget;
}

// Degrees in, from the panel and the value sources alike; the definition bounds the radians.
void applyRotatorAngle(const PropertyMembers& members, int32_t propertyId, float degrees) {
    float radians = convertPropertyValue(propertyId, degrees * kRadiansPerDegree);
    if (std::isnan(radians)) {
        radians = 0.0f;
    }
    radians = std::clamp(radians, -kWidestTurn, kWidestTurn);
    for (GameObject* member : members) {
        if (auto* rotator = dynamic_cast<EventRotator*>(member)) {
            rotator->angle = radians;
        }
    }
}

} // namespace

PropertyRowFamily eventPropertyRows() {
    return {kEventValueRows, kEventLinkRows};
}

void installEventPropertyRows() {
    installPropertyRows(eventPropertyRows());
    setPropertyWidgetCreator(126, soundChoiceWidget);
    setPropertyValueApplier(126, applySoundChoice);
    // The achievement has no row of its own (a text, not a number); the panel is rebuilt after it.
    setPropertyWidgetCreator(207, achievementChoiceWidget);
    setPropertyValueApplier(207, applyAchievementChoice);
    setPropertyAlwaysRefreshes(207, true);
    setPropertyWidgetCreator(134, rotatorAngleWidget);
    setPropertyValueApplier(134, applyRotatorAngle);
}

void previewEditedSound(const PropertyMembers& members) {
    const World* world = members.empty() || !members.front() ? nullptr : members.front()->world();
    if (!world || !world->m_editor) {
        return;
    }
    if (WorldServices::editorPlays()) {
        return;
    }
    if (!WorldServices::editorSelectionSize || WorldServices::editorSelectionSize() < 1) {
        return;
    }
    auto* sound = dynamic_cast<EventSound*>(members.front());
    if (!sound) {
        return;
    }
    sound->stopAll();
    sound->startTicks.clear();
    sound->play(false);
}

} // namespace q
