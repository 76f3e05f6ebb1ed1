/*
 * Plays an entry of the sounds document and can carry the sound along with another object. The
 * selected node supplies the path and the parameter names, while the event keeps the values;
 * createInstance() makes a handle from both, and play() starts an idle handle or asks for a new
 * one. Audio calls go through SoundEventLayer::current(), so an installed layer takes the place of
 * the game's. `instances` holds the handles in use and `startTicks` the tick of their last start,
 * from which a limited duration is measured. The offsets update() uses to follow an object are
 * worked out in resetAtRestart(), so a restart has to come before the ride.
 */
#include "game/logic/EventSound.h"

#include "game/logic/ConnectionLines.h"
#include "game/logic/LogicDefaults.h"
#include "game/logic/ObjectReference.h"
#include "game/objects/core/CheckedRead.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cmath>

namespace q::SignalSystem {

using platform::AudioVector;
using platform::EventHandle;
using platform::EventMode;

namespace {

// The property under which the editor draws the link to the followed object.
constexpr int32_t kFollowProperty = 187;

// The game's event system; every call does nothing while the sound is not set up.
class GameSoundEventLayer : public SoundEventLayer {
public:
    // A missing system and a failed lookup both give an empty handle, which createInstance() tests
    // for.
    EventHandle getEvent(const std::string& path, EventMode mode) override {
        EventHandle event;
        if (platform::EventSystem* system = eventSystem()) {
            if (system->getEvent(path, mode, &event) != platform::AudioResult::Ok) {
                return {};
            }
        }
        return event;
    }
    void setVolume(EventHandle event, float volume) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->setVolume(event, volume);
        }
    }
    void setPitch(EventHandle event, float semitones) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->setPitch(event, semitones, platform::PitchUnits::Semitones);
        }
    }
    void set3DAttributes(EventHandle event, const AudioVector& position,
                         const AudioVector& velocity) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->set3DAttributes(event, &position, &velocity);
        }
    }
    void setParameterValue(EventHandle event, const std::string& name, float value) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->setParameter(event, name, value);
        }
    }
    // Our event layer moves parameters at once: it has no seek speeds or parameter velocities.
    void setParameterSeekSpeed(EventHandle, const std::string&, float) override {}
    void setParameterVelocity(EventHandle, const std::string&, float) override {}
    // The owner is handed over as a bare pointer, so it has to be withdrawn with a null owner
    // before the object dies; stopAll() does this from the destructor.
    void setStolenCallback(EventHandle event, SoundEventOwner* owner) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->setCallback(event, owner ? platform::EventCallback(soundEventCallback) : nullptr, owner);
        }
    }
    void start(EventHandle event) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->start(event);
        }
    }
    void stop(EventHandle event, bool immediate) override {
        if (platform::EventSystem* system = eventSystem()) {
            system->stop(event, immediate);
        }
    }
    bool isPlaying(EventHandle event) const override {
        const platform::EventSystem* system = eventSystem();
        return system && system->isPlaying(event);
    }

private:
    static platform::EventSystem* eventSystem() { return GameData::instance()->eventSystem; }
};

// Not owned: whoever installs a layer keeps it alive until another one, or null for the game's
// own, is installed.
SoundEventLayer* s_installedLayer = nullptr;

// An entry without an id attribute is skipped explicitly, because the fallback of 0 would
// otherwise make it match a search for id 0.
const XmlNode* soundEntry(int32_t id) {
    const XmlNode* root = soundsDocument.first_node();
    for (const XmlNode* node = root ? root->first_node() : nullptr; node; node = node->next_sibling()) {
        if (xmlTextAttribute(node, "id") && xmlIntAttribute(node, "id", 0) == id) {
            return node;
        }
    }
    return nullptr;
}

} // namespace

SoundEventLayer& SoundEventLayer::current() {
    static GameSoundEventLayer game;
    return s_installedLayer ? *s_installedLayer : game;
}

void SoundEventLayer::install(SoundEventLayer* layer) {
    s_installedLayer = layer;
}

EventSound::EventSound() : Event(5) {
    EventSound::loadDefaults();
}

// Besides silencing the sound, this clears the callbacks that point to this object.
EventSound::~EventSound() {
    stopAll();
}

// Volume and pitch are written to the fields directly, not through their setters, so instances
// that already play keep what they have.
void EventSound::loadDefaults() {
    Event::loadDefaults();
    selectSound(0);
    volume = propertyDefaultValue(127);
    pitch = propertyDefaultValue(128);
    duration = defaultInt(161);
    limitDuration = defaultFlag(162);
    extraFlag = defaultFlag(332);
    extraValue = defaultInt(333);
    followedObject = nullptr;
    loadParameters();
}

// Handles and start ticks stay with the original; the copy makes its own when it is activated or
// played. The followed object goes through the setter, so that the copy gets a connection line of
// its own.
GameObject* EventSound::clone() const {
    auto* copy = new EventSound();
    copy->volume = volume;
    copy->pitch = pitch;
    copy->followPositionOffset = followPositionOffset;
    copy->followAngleOffset = followAngleOffset;
    copy->parameters = parameters;
    copy->limitDuration = limitDuration;
    copy->duration = duration;
    copy->extraFlag = extraFlag;
    copy->extraValue = extraValue;
    copy->soundNode = soundNode;
    copy->copyFrom(*this);
    copy->setFollowedObject(followedObject);
    copy->createBody(position(), angle());
    copy->createEditorIcon();
    return copy;
}

// An unknown id keeps the sound selected before, but its parameters still go back to the defaults
// of the document.
void EventSound::selectSound(int32_t id) {
    if (const XmlNode* entry = soundEntry(id)) {
        soundNode = entry;
    }
    loadParameters();
}

// Rebuilds the map from the child nodes of the sound, dropping earlier changes. Ids outside 0 to
// 255 are left out, since the saved record holds an id in one byte. A missing seek or velocity
// becomes -1, and the negative number later means that no speed is sent.
void EventSound::loadParameters() {
    parameters.clear();
    for (const XmlNode* node = soundNode ? soundNode->first_node() : nullptr; node;
         node = node->next_sibling()) {
        const int32_t id = xmlIntAttribute(node, "id", 0);
        if (id < 0 || id > 255) {
            continue;
        }
        parameters[id] =
            Parameter{xmlFloatAttribute(node, "default", 0.0f), xmlFloatAttribute(node, "seek", -1.0f),
                      xmlFloatAttribute(node, "velocity", -1.0f)};
    }
}

int32_t EventSound::soundId() const {
    return soundNode ? xmlIntAttribute(soundNode, "id", 0) : 0;
}

// Gives one entry per child node in document order, including nodes whose id loadParameters()
// leaves out. What counts is whether the attribute is present, not its number.
std::vector<PropertyFacts::SoundParameter> EventSound::soundParameters() const {
    std::vector<PropertyFacts::SoundParameter> list;
    for (const XmlNode* node = soundNode ? soundNode->first_node() : nullptr; node;
         node = node->next_sibling()) {
        list.push_back(
            {xmlTextAttribute(node, "seek") != nullptr, xmlTextAttribute(node, "velocity") != nullptr});
    }
    return list;
}

// The field is stored as well as sent, because createInstance() gives it to the instances made
// later.
void EventSound::setVolume(float newVolume) {
    volume = newVolume;
    for (EventHandle instance : instances) {
        SoundEventLayer::current().setVolume(instance, volume);
    }
}

void EventSound::setPitch(float semitones) {
    pitch = semitones;
    for (EventHandle instance : instances) {
        SoundEventLayer::current().setPitch(instance, pitch);
    }
}

// Goes through the nodes of the document, since only they know the parameter names, and looks the
// values up by id. A map entry without a node is therefore never sent. Value changes pass
// withSpeeds as false, which leaves the speeds of a playing instance alone.
void EventSound::applyParameters(EventHandle instance, bool withSpeeds) {
    SoundEventLayer& layer = SoundEventLayer::current();
    for (const XmlNode* node = soundNode ? soundNode->first_node() : nullptr; node;
         node = node->next_sibling()) {
        auto it = parameters.find(xmlIntAttribute(node, "id", 0));
        if (it == parameters.end()) {
            continue;
        }
        const std::string name = xmlTextAttributeOr(node, "name", "");
        layer.setParameterValue(instance, name, it->second.value);
        if (withSpeeds && it->second.seekSpeed >= 0.0f) {
            layer.setParameterSeekSpeed(instance, name, it->second.seekSpeed);
        }
        if (withSpeeds && it->second.velocity >= 0.0f) {
            layer.setParameterVelocity(instance, name, it->second.velocity);
        }
    }
}

// Property 163 sets parameter 0 and 165 sets parameter 2. An id the sound does not have gets a new
// map entry: it reaches no instance, as no node names it, but it is written to the saved record.
// All values of the sound are sent again, not just the changed one.
void EventSound::setParameterValue(int32_t propertyId, float value) {
    parameters[propertyId - 163].value = value;
    for (EventHandle instance : instances) {
        applyParameters(instance, false);
    }
}

// Property 166 stands for parameter 0 and 168 for parameter 2. A negative speed is stored but not
// sent, so a playing instance keeps the speed it was given before.
void EventSound::setParameterSeekSpeed(int32_t propertyId, float speed) {
    parameters[propertyId - 166].seekSpeed = speed;
    SoundEventLayer& layer = SoundEventLayer::current();
    for (const XmlNode* node = soundNode ? soundNode->first_node() : nullptr; node;
         node = node->next_sibling()) {
        auto it = parameters.find(xmlIntAttribute(node, "id", 0));
        if (it != parameters.end() && it->second.seekSpeed >= 0.0f) {
            for (EventHandle instance : instances) {
                layer.setParameterSeekSpeed(instance, xmlTextAttributeOr(node, "name", ""),
                                            it->second.seekSpeed);
            }
        }
    }
}

// Works like the seek speed, with property 169 for parameter 0 and 171 for parameter 2.
void EventSound::setParameterVelocity(int32_t propertyId, float velocity) {
    parameters[propertyId - 169].velocity = velocity;
    SoundEventLayer& layer = SoundEventLayer::current();
    for (const XmlNode* node = soundNode ? soundNode->first_node() : nullptr; node;
         node = node->next_sibling()) {
        auto it = parameters.find(xmlIntAttribute(node, "id", 0));
        if (it != parameters.end() && it->second.velocity >= 0.0f) {
            for (EventHandle instance : instances) {
                layer.setParameterVelocity(instance, xmlTextAttributeOr(node, "name", ""),
                                           it->second.velocity);
            }
        }
    }
}

// The old line is removed while followedObject still names its other end. The offsets are not
// touched here; they change at the next restart.
void EventSound::setFollowedObject(GameObject* object) {
    if (followedObject) {
        ConnectionLines::removeLine(this, followedObject, kFollowProperty);
    }
    followedObject = object;
    if (object) {
        ConnectionLines::createForProperty(object, this, kFollowProperty);
    }
}

// Without this update() would go on reading the position of an object that is gone.
void EventSound::forgetObject(GameObject* object) {
    Event::forgetObject(object);
    if (object == followedObject) {
        setFollowedObject(nullptr);
    }
}

AudioVector EventSound::soundPosition() const {
    const Position p = placementPosition();
    return AudioVector{p.x, p.y, 0.0f};
}

// Applies the settings to the info handle of the path first, then asks for the handle that will
// play and sets that one up too. Only the second is kept in `instances`. On failure the list stays
// as it was, which is how play() notices. The playing handle gets no position here: play() sets it
// after the start.
void EventSound::createInstance() {
    const char* path = soundNode ? xmlTextAttribute(soundNode, "path") : nullptr;
    if (!path) {
        return;
    }
    SoundEventLayer& layer = SoundEventLayer::current();
    const EventHandle info = layer.getEvent(path, EventMode::InfoOnly);
    if (!info) {
        return;
    }
    layer.setVolume(info, volume);
    layer.setPitch(info, pitch);
    layer.set3DAttributes(info, soundPosition(), AudioVector{});
    applyParameters(info, false);
    const EventHandle instance = layer.getEvent(path, EventMode::Default);
    if (!instance) {
        return;
    }
    // Names this object as the one to be told about the handle; releaseSoundEvent() is what takes
    // a handle out of both lists.
    layer.setStolenCallback(instance, this);
    layer.setVolume(instance, volume);
    layer.setPitch(instance, pitch);
    applyParameters(instance, true);
    instances.push_back(instance);
}

// In an editor world that is not playing, time comes from the editorTick hook if there is one;
// otherwise the world's tick counts, or 0 without a world.
int32_t EventSound::currentTick() const {
    const World* world = this->world();
    if (world && world->m_editor && !editorPlaying() && editorTick) {
        return editorTick();
    }
    return world ? world->m_tick : 0;
}

// Keeps one entry per handle: a restarted instance gets its tick overwritten, so its duration
// counts from the latest start.
void EventSound::setStartTick(EventHandle instance, int32_t tick) {
    for (auto& entry : startTicks) {
        if (entry.first == instance) {
            entry.second = tick;
            return;
        }
    }
    startTicks.emplace_back(instance, tick);
}

// An idle instance is reused before a new one is made. With one instance still playing, a call
// that allows new ones starts a second beside it, and a call that does not returns without a
// sound. The very first instance is created in either case.
void EventSound::play(bool newInstanceAllowed) {
    SoundEventLayer& layer = SoundEventLayer::current();
    EventHandle chosen;
    for (EventHandle instance : instances) {
        if (!layer.isPlaying(instance)) {
            chosen = instance;
            break;
        }
    }
    if (!chosen) {
        if (!instances.empty() && !newInstanceAllowed) {
            return;
        }
        // createInstance() returns nothing, so an unchanged size is the sign that it failed.
        const size_t before = instances.size();
        createInstance();
        if (instances.size() == before) {
            return;
        }
        chosen = instances.back();
    }
    layer.start(chosen);
    const Position p = position();
    layer.set3DAttributes(chosen, AudioVector{p.x, p.y, 0.0f}, AudioVector{});
    setStartTick(chosen, currentTick());
}

// Stops the instances at once, unlike setEnabled() and the duration limit, which pass false for
// immediate. The start ticks may outlast the handles here; stopStartedBefore() checks for that.
void EventSound::stopAll() {
    SoundEventLayer& layer = SoundEventLayer::current();
    for (EventHandle instance : instances) {
        layer.stop(instance, true);
        layer.setStolenCallback(instance, nullptr);
    }
    instances.clear();
}

// Both lists have to lose the handle, or a later setting or stop would be sent to an instance this
// event no longer has.
void EventSound::releaseSoundEvent(EventHandle instance) {
    instances.erase(std::remove(instances.begin(), instances.end(), instance), instances.end());
    startTicks.erase(std::remove_if(startTicks.begin(), startTicks.end(),
                                    [&](const auto& entry) { return entry.first == instance; }),
                     startTicks.end());
}

// Disabling stops the instances but keeps their handles, so play() can start them again. Enabling
// starts nothing by itself.
void EventSound::setEnabled(bool flag) {
    enabled = flag;
    if (!flag) {
        for (EventHandle instance : instances) {
            SoundEventLayer::current().stop(instance, false);
        }
    }
}

// Makes an instance ahead of time, so that the first play() finds an idle one.
void EventSound::setActive(bool active) {
    GameObject::setActive(active);
    if (active) {
        createInstance();
    }
}

// A placement from outside ends the ride, so the next restart keeps it instead of going back to
// the stored home. update() calls moveTo() directly for this reason.
void EventSound::setPosition(const Position& position) {
    m_riding = false;
    moveTo(position);
}

// Moves the object and its placement together, without touching m_riding.
void EventSound::moveTo(const Position& position) {
    GameObject::setPosition(position);
    m_placementPosition = position;
    World* world = this->world();
    if (!world) {
        return;
    }
    // The entry in the world's activation tree follows.
    const float r = boundingRadius();
    // A square around the position: at (3, 4) with radius 0.5 it reaches from (2.5, 3.5) to (3.5,
    // 4.5).
    b2AABB box;
    box.lowerBound = b2Vec2(position.x - r, position.y - r);
    box.upperBound = b2Vec2(position.x + r, position.y + r);
    WorldLayer& layer = world->layerRecord(this->layer());
    // A negative proxy means the object has no entry in that tree. The active tree is tried first,
    // and at most one of the two is updated.
    if (m_activeProxy >= 0) {
        layer.activeTree->MoveProxy(m_activeProxy, box, b2Vec2_zero);
    } else if (m_dormantProxy >= 0) {
        layer.dormantTree->MoveProxy(m_dormantProxy, box, b2Vec2_zero);
    }
}

// Ends the ride just as setPosition() does, so that a restart keeps the new angle.
void EventSound::setAngle(float newAngle) {
    m_riding = false;
    GameObject::setAngle(newAngle);
    m_placementAngle = newAngle;
}

// With a duration of 120, an instance started at tick 100 is stopped from tick 220 on. The search
// in `instances` passes over ticks whose handle stopAll() has dropped. The entry stays after the
// stop, so the stop is repeated until play() writes a new tick.
void EventSound::stopStartedBefore(int32_t now) {
    for (const auto& [instance, started] : startTicks) {
        if (now - started >= duration &&
            std::find(instances.begin(), instances.end(), instance) != instances.end()) {
            SoundEventLayer::current().stop(instance, false);
        }
    }
}

void EventSound::stopExpired() {
    if (limitDuration) {
        stopStartedBefore(currentTick());
    }
}

// runsOnSignal doubles as the permission for new instances. Sounds set off by signals may overlap;
// an event that update() runs every time may not, or it would add an instance at each update while
// the sound plays.
uint8_t EventSound::execute() {
    if (enabled) {
        play(runsOnSignal);
    }
    return 1;
}

// Without runsOnSignal the sound is played again as soon as its instance has ended. Following
// comes after that, so a sound started in this update also gets the position and velocity of the
// ride.
void EventSound::update() {
    if (!runsOnSignal) {
        execute();
    }
    if (followedObject) {
        // The offset was taken between the two placements, so it is rotated by what the followed
        // object has turned since its own. With an offset of (2, 0) and a quarter turn, x becomes
        // 2*0 - 0*1 = 0 and y becomes 2*1 + 0*0 = 2.
        const float turned = followedObject->angle() - followedObject->placementAngle();
        float ox = followPositionOffset.x;
        float oy = followPositionOffset.y;
        const float c = std::cos(turned);
        const float s = std::sin(turned);
        // Held apart until oy is computed, which still needs the unrotated ox.
        const float x = ox * c - oy * s;
        oy = ox * s + oy * c;
        ox = x;
        // Riding along moves the placement too; the one it had is kept for the next restart.
        if (!m_riding) {
            m_homePosition = m_placementPosition;
            m_homeAngle = m_placementAngle;
            m_riding = true;
        }
        // Has to be read before moveTo(), which overwrites the placement; afterwards the velocity
        // would come out as zero.
        const Position old = placementPosition();
        const Position f = followedObject->position();
        const Position next{f.x + ox, f.y + oy, f.z};
        moveTo(next);
        // The base class's setter is used because the event's own would end the ride.
        GameObject::setAngle(followedObject->angle() + followAngleOffset);
        m_placementAngle = followedObject->angle() + followAngleOffset;
        // The factor turns the distance of one update into a velocity at 60 updates a second: a
        // move of 0.05 gives 3.
        const AudioVector velocity{(next.x - old.x) * 60.0f, (next.y - old.y) * 60.0f, 0.0f};
        for (EventHandle instance : instances) {
            SoundEventLayer::current().set3DAttributes(instance, AudioVector{next.x, next.y, 0.0f}, velocity);
        }
    }
    if (limitDuration) {
        const World* world = this->world();
        stopStartedBefore(world ? world->m_tick : 0);
    }
}

// Takes back the ride first, then resets, silences the sound and measures the offsets afresh from
// the placements. A placement set from outside has cleared m_riding, so it is not replaced by the
// stored home.
void EventSound::resetAtRestart(bool) {
    if (m_riding) {
        m_placementPosition = m_homePosition;
        m_placementAngle = m_homeAngle;
        m_riding = false;
    }
    reset();
    m_placementPosition = GameObject::position();
    stopAll();
    // The offset to the followed object is the one between the two placements, whatever the
    // attempt before did to either.
    if (followedObject) {
        // An event placed at (5, 2) with the followed object at (3, 2) gets the offset (2, 0),
        // which update() rotates and adds to the object's current position.
        followAngleOffset = m_placementAngle - followedObject->placementAngle();
        const Position own = m_placementPosition;
        const Position f = followedObject->placementPosition();
        followPositionOffset = Position{own.x - f.x, own.y - f.y, own.z - f.z};
    }
    startTicks.clear();
}

// The order and widths of the fields must match readSignalRecord(), which has nothing but the
// version to tell it what follows.
int32_t EventSound::writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const {
    const int32_t result = Event::writeSignalRecord(buffer, saveMap);
    buffer.appendInt(soundId());
    buffer.appendFloat(volume);
    buffer.appendFloat(pitch);
    buffer.appendByte(limitDuration ? 1 : 0);
    buffer.appendInt(duration);
    buffer.appendByte(extraFlag ? 1 : 0);
    buffer.appendInt(extraValue);
    // The count fits one byte, while ids from 0 to 255 allow 256 entries. The loop below stops
    // after 255 as well, so the count agrees with what is written.
    buffer.appendByte(static_cast<uint8_t>(std::min<size_t>(parameters.size(), 255)));
    size_t written = 0;
    for (const auto& [id, parameter] : parameters) {
        if (written++ == 255) {
            break;
        }
        buffer.appendByte(static_cast<uint8_t>(id));
        buffer.appendFloat(parameter.value);
        buffer.appendFloat(parameter.seekSpeed);
        buffer.appendFloat(parameter.velocity);
    }
    // Stays -1 when nothing is followed or the followed object is not part of the save; the reader
    // takes a negative index as none.
    int16_t followed = -1;
    if (followedObject) {
        auto it = saveMap.find(followedObject);
        if (it != saveMap.end()) {
            followed = static_cast<int16_t>(it->second);
        }
    }
    buffer.appendShort(followed);
    return result;
}

// Returns nonzero for a record it cannot read, which includes versions below 22. Older versions
// lack some fields: before 35 the extra flag and value keep what the event already has, and up to
// 25 a placement comes first.
int32_t EventSound::readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                                     const ReceiverMap& receivers) {
    if (version < 22 || Event::readSignalRecord(version, buffer, objects, receivers) != 0) {
        return 1;
    }
    if (version <= 25) {
        readOldPlacement(buffer);
    }
    int32_t id = buffer.readInt();
    if (id == 25) {
        id = 24;
    }
    // Must come before the parameters are read, since it refills the map with the defaults of the
    // sound. The record then overwrites entries by id, and a parameter it does not mention keeps
    // its default.
    selectSound(id);
    volume = CheckedRead::value(buffer);
    pitch = CheckedRead::value(buffer);
    limitDuration = buffer.readByte() != 0;
    duration = CheckedRead::interval(buffer);
    if (version >= 35) {
        extraFlag = buffer.readByte() != 0;
        extraValue = buffer.readInt();
    }
    const uint8_t count = buffer.readByte();
    // The failure test ends the loop early when the buffer runs out, whatever count the record
    // claims.
    for (uint8_t i = 0; i < count && !buffer.failed(); ++i) {
        const uint8_t parameterId = buffer.readByte();
        Parameter parameter;
        parameter.value = CheckedRead::value(buffer);
        parameter.seekSpeed = CheckedRead::value(buffer);
        parameter.velocity = CheckedRead::value(buffer);
        parameters[parameterId] = parameter;
    }
    const int16_t followed = buffer.readShort();
    // Checked before the index is used, so a record cut short leaves the followed object
    // unchanged, although the fields read so far are already stored.
    if (buffer.failed()) {
        return 1;
    }
    // An index that names no object of the list reads as none.
    setFollowedObject(followed >= 0 && static_cast<size_t>(followed) < objects.size() ? objects[followed]
                                                                                      : nullptr);
    return finishRead(buffer);
}

} // namespace q::SignalSystem
