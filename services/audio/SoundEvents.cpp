/*
 * Starts sound events by project id or by name, either flat or placed in the level. A placed start
 * fetches the event twice: first as InfoOnly, a template that takes the attributes, then as
 * Default, the instance that inherits them. Placed starts by id go through start3D and the menu
 * cues through startById, while the two functions that take names carry out the steps themselves.
 * Handles go to the caller and none is stored here.
 */
#include "services/audio/SoundEvents.h"

#include "services/gamedata/GameData.h"

using platform::AudioResult;
using platform::AudioVector;
using platform::EventHandle;
using platform::EventMode;

namespace {

int32_t code(AudioResult result) {
    return static_cast<int32_t>(result);
}

// The 3D start shared by the operations below: the template takes the place (and the volume and
// pitch where given), the next instance inherits them and starts.
int32_t start3D(int32_t eventId, const AudioVector& position, const AudioVector& velocity,
                const float* volume, const float* pitch, EventHandle* started) {
    GameData* data = GameData::instance();
    // Cleared before the first early return, so the caller is not left with an old handle whatever
    // fails below.
    if (started) {
        *started = {};
    }
    if (!data->eventProject) {
        return kNoEventProject;
    }
    EventHandle info;
    AudioResult result = data->eventProject->getEventByProjectID(eventId, EventMode::InfoOnly, &info);
    if (result != AudioResult::Ok) {
        return code(result);
    }
    platform::EventSystem& system = *data->eventSystem;
    // The attributes have to be on the template before the instance is fetched, because that is
    // when they are inherited.
    system.set3DAttributes(info, &position, &velocity);
    // A null pitch or volume leaves the template's own value alone.
    if (pitch) {
        system.setPitch(info, *pitch, platform::PitchUnits::Semitones);
    }
    if (volume) {
        system.setVolume(info, *volume);
    }
    EventHandle instance;
    result = data->eventProject->getEventByProjectID(eventId, EventMode::Default, &instance);
    if (result == AudioResult::Ok) {
        result = system.start(instance);
    }
    // The handle is given out only when both the fetch and the start succeeded; otherwise the
    // caller sees the failing step's result and a null handle.
    if (result == AudioResult::Ok && started) {
        *started = instance;
    }
    return code(result);
}

void startById(int32_t eventId, const float* rawPitch) {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return;
    }
    EventHandle event;
    if (data->eventProject->getEventByProjectID(eventId, EventMode::Default, &event) != AudioResult::Ok) {
        return;
    }
    // The pitch goes to this instance, not to a template, so the raised focus cue does not change
    // the plain open cue that shares its id.
    if (rawPitch) {
        data->eventSystem->setPitch(event, *rawPitch, platform::PitchUnits::Raw);
    }
    data->eventSystem->start(event);
}

} // namespace

EventHandle createObjectEvent(const char* name, const SoundEventOwner& owner,
                              SoundEventOwner* callbackOwner) {
    GameData* data = GameData::instance();
    // This lookup uses the full name in the event system itself, so the system is what must exist
    // here, not the project.
    if (!name || !data->eventSystem) {
        return {};
    }
    platform::EventSystem& system = *data->eventSystem;
    EventHandle info;
    if (system.getEvent(name, EventMode::InfoOnly, &info) != AudioResult::Ok) {
        return {};
    }
    AudioVector position = owner.soundPosition();
    AudioVector velocity = owner.soundVelocity();
    system.set3DAttributes(info, &position, &velocity);
    EventHandle event;
    if (system.getEvent(name, EventMode::Default, &event) != AudioResult::Ok) {
        return {};
    }
    // The pointer travels as void* and is cast back to SoundEventOwner in soundEventCallback, so
    // it must be registered as exactly that type, and the object must live as long as the event
    // can still report to it. Null is allowed and means that nobody is told.
    system.setCallback(event, soundEventCallback, callbackOwner);
    return event;
}

EventHandle playSoundEventOnObject(const SoundEventOwner& owner, const std::string& name,
                                   int32_t parameterIndex, float parameterValue, float pitch) {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return {};
    }
    platform::EventSystem& system = *data->eventSystem;
    EventHandle info;
    if (data->eventProject->getEvent(name, EventMode::InfoOnly, &info) != AudioResult::Ok) {
        return {};
    }
    // A negative index means that the event has no parameter to set.
    if (parameterIndex >= 0) {
        system.setParameterByIndex(info, parameterIndex, parameterValue);
    }
    AudioVector position = owner.soundPosition();
    AudioVector velocity = owner.soundVelocity();
    system.set3DAttributes(info, &position, &velocity);
    EventHandle event;
    if (data->eventProject->getEvent(name, EventMode::Default, &event) != AudioResult::Ok) {
        return {};
    }
    // The instance gets the value as well, before the start, so that it begins with it.
    if (parameterIndex >= 0) {
        system.setParameterByIndex(event, parameterIndex, parameterValue);
    }
    system.start(event);
    // The pitch is set on the running instance, which leaves the template's pitch as it was.
    system.setPitch(event, pitch, platform::PitchUnits::Semitones);
    return event;
}

void soundEventCallback(EventHandle event, int32_t type, void* owner) {
    // Callbacks of other types are ignored, as are events registered without an owner.
    if (owner && type == platform::EventCallbackStolen) {
        static_cast<SoundEventOwner*>(owner)->releaseSoundEvent(event);
    }
}

void playSoundEvent(int32_t eventId) {
    startById(eventId, nullptr);
}

void playMenuOpenSound() {
    startById(kMenuOpenSound, nullptr);
}

void playMenuFocusSound() {
    // This is in raw pitch units, not semitones; startById passes it on as PitchUnits::Raw.
    const float raised = 0.2f;
    startById(kMenuOpenSound, &raised);
}

void playMenuCloseSound() {
    startById(kMenuCloseSound, nullptr);
}

int32_t playObjectSoundEvent(const SoundEventOwner& object, int32_t eventId, EventHandle* event) {
    EventHandle started;
    int32_t result =
        start3D(eventId, object.soundPosition(), object.soundVelocity(), nullptr, nullptr, &started);
    if (event) {
        *event = started;
    }
    return result;
}

int32_t playObjectSound(int32_t eventId, const SoundEventOwner& object) {
    return start3D(eventId, object.soundPosition(), object.soundVelocity(), nullptr, nullptr, nullptr);
}

int32_t playSoundEventAtPoint(int32_t eventId, float x, float y, EventHandle* event) {
    // A point does not move, so its velocity is the zero vector.
    return start3D(eventId, AudioVector{x, y, 0.0f}, AudioVector{}, nullptr, nullptr, event);
}

int32_t playEvent115At(float x, float y) {
    return start3D(kPointSound115, AudioVector{x, y, 0.0f}, AudioVector{}, nullptr, nullptr, nullptr);
}

int32_t playSoundEventAt(int32_t eventId, float x, float y, float volume, float pitchSemitones) {
    // Both values are handed over by address because start3D takes a null pointer to mean "not
    // given".
    return start3D(eventId, AudioVector{x, y, 0.0f}, AudioVector{}, &volume, &pitchSemitones, nullptr);
}

int32_t updateSoundEventFromObject(EventHandle event, const SoundEventOwner& object) {
    GameData* data = GameData::instance();
    if (!data->eventProject) {
        return kNoEventProject;
    }
    AudioVector position = object.soundPosition();
    AudioVector velocity = object.soundVelocity();
    // The attributes go straight to the given instance, not to a template, so a playing sound
    // follows its object when this is called repeatedly.
    return code(data->eventSystem->set3DAttributes(event, &position, &velocity));
}
