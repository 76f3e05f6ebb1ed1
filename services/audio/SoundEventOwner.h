#pragma once

#include "platform/AudioEvents.h"

// What the sound needs of a level object that events are placed at: the place and linear velocity
// of its body in metres, and the news that one of its events was stolen by a more important one
// (the handle no longer works; the object forgets it).
class SoundEventOwner {
public:
    virtual ~SoundEventOwner() = default;
    virtual platform::AudioVector soundPosition() const = 0;
    virtual platform::AudioVector soundVelocity() const = 0;
    virtual void releaseSoundEvent(platform::EventHandle event) = 0;
};
