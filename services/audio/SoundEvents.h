#pragma once

#include "platform/AudioEvents.h"
#include "services/audio/SoundEventOwner.h"

#include <cstdint>
#include <string>

// Playing sound events of the game's project (GameData::eventProject). Every operation does
// nothing without a project (the sound was not set up or its project could not be read); those
// that return an audio result then return kNoEventProject. Other results are the event layer's
// (platform::AudioResult as a number, 0 for success), handed on unchanged. Positions are metres,
// z = 0.

constexpr int32_t kNoEventProject = 54;

// Project ids of the menu cues and of the fixed point sound.
constexpr int32_t kMenuOpenSound = 128;
constexpr int32_t kMenuCloseSound = 129;
constexpr int32_t kPointSound115 = 115;

// Creates, without starting, the event of the full name placed at the owner's body; when the
// instance is stolen later, `callbackOwner` hears of it. A null handle when anything fails.
platform::EventHandle createObjectEvent(const char* name, const SoundEventOwner& owner,
                                        SoundEventOwner* callbackOwner);
// Starts the event of the name (inside the project) at the owner's body with its pitch in
// semitones; a parameter index of 0 or more also sets that parameter. A null handle on failure.
platform::EventHandle playSoundEventOnObject(const SoundEventOwner& owner, const std::string& name,
                                             int32_t parameterIndex, float parameterValue, float pitch);
// The callback of every event createObjectEvent makes: a stolen event is released by its owner.
void soundEventCallback(platform::EventHandle event, int32_t type, void* owner);

void playSoundEvent(int32_t eventId);
void playMenuOpenSound();
// The open cue a little higher, for a move of the menus' focus.
void playMenuFocusSound();
void playMenuCloseSound();
int32_t playObjectSoundEvent(const SoundEventOwner& object, int32_t eventId, platform::EventHandle* event);
int32_t playObjectSound(int32_t eventId, const SoundEventOwner& object);
// The out handle is null after any failure.
int32_t playSoundEventAtPoint(int32_t eventId, float x, float y, platform::EventHandle* event);
int32_t playEvent115At(float x, float y);
int32_t playSoundEventAt(int32_t eventId, float x, float y, float volume, float pitchSemitones);
int32_t updateSoundEventFromObject(platform::EventHandle event, const SoundEventOwner& object);
