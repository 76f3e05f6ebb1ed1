#pragma once

#include "AudioBackend.h"

#include <map>
#include <optional>

namespace platform {

// A mixer that plays nothing and records every start, for tests and for machines without a sound
// device. Voices run until they are stopped or a test finishes them.
class NullAudioBackend : public AudioBackend {
public:
    struct Voice {
        VoiceStart start;
        VoiceState state;
        bool finished = false;
    };

    int32_t createBuffer(const AudioSample& sample) override;
    void destroyBuffer(int32_t buffer) override;
    int32_t startVoice(const VoiceStart& start) override;
    void updateVoice(int32_t voice, const VoiceState& state) override;
    void stopVoice(int32_t voice) override;
    bool voiceFinished(int32_t voice) override;
    void setListener(const AudioVector& position, const AudioVector& velocity, const AudioVector& forward,
                     const AudioVector& up) override;
    void setReverb(const ReverbSettings* settings) override;

    // Lets a started voice reach its end.
    void finishVoice(int32_t voice);

    // Every start in order.
    std::vector<VoiceStart> starts;
    std::map<int32_t, Voice> voices;
    std::map<int32_t, size_t> bufferFrames;
    int32_t buffersCreated = 0;
    // At most this many voices play at once (as a hardware mixer would limit them).
    size_t voiceLimit = 4096;
    struct Listener {
        AudioVector position, velocity, forward, up;
    };
    std::optional<Listener> listener;
    std::optional<ReverbSettings> reverb;
    int32_t reverbChanges = 0;

private:
    int32_t m_nextBuffer = 1;
    int32_t m_nextVoice = 1;
};

} // namespace platform
