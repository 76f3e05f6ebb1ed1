#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A point or direction of the sound's space, which is left-handed: x to the right, y up, z away
// from the viewer (a listener facing +z with +y up hears +x on its right).
struct AudioVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Decoded sound: interleaved 16-bit frames.
struct AudioSample {
    int32_t channels = 1;
    int32_t rate = 44100;
    std::vector<int16_t> frames;
};

// A global reverb, in the units of an EFX reverb (times in seconds, gains linear).
struct ReverbSettings {
    float density = 1.0f;
    float diffusion = 1.0f;
    float gain = 0.32f;
    float gainHF = 0.89f;
    float decayTime = 1.49f;
    float decayHFRatio = 0.83f;
    float reflectionsGain = 0.05f;
    float reflectionsDelay = 0.007f;
    float lateReverbGain = 1.26f;
    float lateReverbDelay = 0.011f;
    float airAbsorptionGainHF = 0.994f;
    float roomRolloffFactor = 0.0f;
};

// What a voice plays and how it sounds now. Gains are linear, the pitch a rate factor (1 is the
// sample's own speed); positions are world units.
struct VoiceState {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    AudioVector position;
    AudioVector velocity;
};

struct VoiceStart {
    // Which event the voice belongs to, for the record of starts.
    std::string event;
    int32_t projectId = -1;
    std::string group;
    int32_t buffer = 0;
    bool loop = false;
    // A positional voice is panned and attenuated against the listener between the two distances;
    // the others play at the listener.
    bool positional = false;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    VoiceState state;
    // Parameter values by name at the start.
    std::vector<std::pair<std::string, float>> parameters;
};

// The mixer under the event layer. Buffer and voice ids are positive; 0 means none.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual int32_t createBuffer(const AudioSample& sample) = 0;
    virtual void destroyBuffer(int32_t buffer) = 0;
    // Starts a voice at once; 0 when the mixer has no voice left.
    virtual int32_t startVoice(const VoiceStart& start) = 0;
    virtual void updateVoice(int32_t voice, const VoiceState& state) = 0;
    virtual void stopVoice(int32_t voice) = 0;
    // A voice that ran to its end (a loop never does) or was stopped.
    virtual bool voiceFinished(int32_t voice) = 0;
    virtual void setListener(const AudioVector& position, const AudioVector& velocity,
                             const AudioVector& forward, const AudioVector& up) = 0;
    // Null turns the reverb off.
    virtual void setReverb(const ReverbSettings* settings) = 0;
};

} // namespace platform
