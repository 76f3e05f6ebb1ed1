#pragma once

#include "game/logic/Event.h"
#include "game/objects/applicable/ApplicableProperties.h"
#include "platform/AudioEvents.h"
#include "services/audio/SoundEventOwner.h"
#include "services/util/XmlAttributes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace q::SignalSystem {

// The sound-event layer as the sound event uses it: templates (information-only handles, whose
// settings the next instance takes) and instances by path, their settings, start, stop and the
// playing state. The game's event system stands behind it; tests install a recording fake.
class SoundEventLayer {
public:
    virtual ~SoundEventLayer() = default;
    // A null handle on failure.
    virtual platform::EventHandle getEvent(const std::string& path, platform::EventMode mode) = 0;
    virtual void setVolume(platform::EventHandle event, float volume) = 0;
    virtual void setPitch(platform::EventHandle event, float semitones) = 0;
    virtual void set3DAttributes(platform::EventHandle event, const platform::AudioVector& position,
                                 const platform::AudioVector& velocity) = 0;
    virtual void setParameterValue(platform::EventHandle event, const std::string& name, float value) = 0;
    virtual void setParameterSeekSpeed(platform::EventHandle event, const std::string& name, float speed) = 0;
    virtual void setParameterVelocity(platform::EventHandle event, const std::string& name,
                                      float velocity) = 0;
    // The owner hears when the instance is stolen; null clears the callback.
    virtual void setStolenCallback(platform::EventHandle event, SoundEventOwner* owner) = 0;
    virtual void start(platform::EventHandle event) = 0;
    // Immediate stops at once; otherwise the instance fades out.
    virtual void stop(platform::EventHandle event, bool immediate) = 0;
    virtual bool isPlaying(platform::EventHandle event) const = 0;

    // The installed layer (a test's), else the game's event system.
    static SoundEventLayer& current();
    // Borrowed; null returns to the game's event system.
    static void install(SoundEventLayer* layer);
};

// Plays an entry of "sounds.xml" whenever it executes: an idle instance of its small pool is
// started again, or a new one is made when none is idle (on signals only: a sound event that runs
// every tick waits for an instance to finish). With limitDuration every started instance fades out
// `duration` ticks after its start. It can follow a level object, keeping its place and angle
// relative to it and giving its instances the object's velocity. Volume, pitch and the entry's
// parameters (value, seek speed, velocity; a negative seek speed or velocity is not applied) are
// editable and reach the playing instances at once.
class EventSound : public Event, public SoundEventOwner {
public:
    struct Parameter {
        float value = 0.0f;
        float seekSpeed = -1.0f;
        float velocity = -1.0f;
    };

    EventSound();
    ~EventSound() override;

    GameObject* clone() const override;
    void loadDefaults() override;
    // Moves the event and makes the position its placement (in play it has no body that would
    // keep it); the same for the angle.
    void setPosition(const Position& position) override;
    void setAngle(float angle) override;
    // Switching on prepares one instance.
    void setActive(bool active) override;
    int32_t kind() const override { return 5; }
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void update() override;
    void forgetObject(GameObject* object) override;
    // Switching off fades every instance out; they stay in the pool.
    void setEnabled(bool flag) override;
    // The frame, then int32 sound id, float volume, float pitch, byte limitDuration, int32
    // duration, byte extraFlag and int32 extraValue (from 35), byte parameter count and per
    // parameter byte id and floats value, seek speed, velocity, then int16 followed object (-1
    // none); versions 22 to 25 carry float x and y first, older ones are refused. A stored sound
    // id of 25 reads as 24.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    // SoundEventOwner: the event system took the instance away.
    platform::AudioVector soundPosition() const override;
    platform::AudioVector soundVelocity() const override { return {}; }
    void releaseSoundEvent(platform::EventHandle instance) override;

    // The entry of "sounds.xml" with that id (unchanged when there is none), with its parameters.
    void selectSound(int32_t id);
    void loadParameters();
    // The "id" of the selected entry; 0 without one.
    int32_t soundId() const;
    // The entry's parameters in definition order, each with whether it gives a seek speed and a
    // velocity (what the editor offers of them; for the property facts).
    std::vector<PropertyFacts::SoundParameter> soundParameters() const;
    void setVolume(float volume);
    void setPitch(float semitones);
    // By property: 163 + n the value, 166 + n the seek speed, 169 + n the velocity of parameter n.
    void setParameterValue(int32_t propertyId, float value);
    void setParameterSeekSpeed(int32_t propertyId, float speed);
    void setParameterVelocity(int32_t propertyId, float velocity);
    void setFollowedObject(GameObject* object);
    void play(bool newInstanceAllowed);
    void stopAll();
    void createInstance();
    // The editor's panel: fades out what has played for `duration` editor ticks.
    void stopExpired();

    // The level editor's tick counter, read while the editor edits (not in its play modes).
    static inline std::function<int32_t()> editorTick;

    const XmlNode* soundNode = nullptr;
    std::vector<platform::EventHandle> instances;
    std::vector<std::pair<platform::EventHandle, int32_t>> startTicks;
    float volume = 0.0f;
    float pitch = 0.0f;
    int32_t duration = 1;
    bool limitDuration = false;
    bool extraFlag = false;
    int32_t extraValue = 0;
    std::map<int32_t, Parameter> parameters;
    GameObject* followedObject = nullptr;
    float followAngleOffset = 0.0f;
    Position followPositionOffset;

private:
    // The placement before riding along with the followed object began, given back at a restart.
    Position m_homePosition;
    float m_homeAngle = 0.0f;
    bool m_riding = false;

    // Moves the event, its placement and its entry in the activation tree.
    void moveTo(const Position& position);
    int32_t currentTick() const;
    void stopStartedBefore(int32_t now);
    void applyParameters(platform::EventHandle instance, bool withSpeeds);
    void setStartTick(platform::EventHandle instance, int32_t tick);
};

} // namespace q::SignalSystem
