/*
 * Stands in for a mixer by doing only bookkeeping in public maps and counters that a test can read
 * back. Starting a voice records the request and files it under a new id, and the voice then stays
 * unfinished until finishVoice marks it or stopVoice removes it. Ids count up from 1, which leaves
 * 0 free to mean that no voice was started.
 */
#include "NullAudioBackend.h"

namespace platform {

int32_t NullAudioBackend::createBuffer(const AudioSample& sample) {
    ++buffersCreated;
    int32_t id = m_nextBuffer++;
    // Samples are interleaved, so 8 samples in 2 channels count as 4 frames; a channel count of 0
    // or less divides by 1.
    bufferFrames[id] = sample.frames.size() / (sample.channels > 0 ? sample.channels : 1);
    return id;
}

void NullAudioBackend::destroyBuffer(int32_t buffer) {
    bufferFrames.erase(buffer);
}

int32_t NullAudioBackend::startVoice(const VoiceStart& start) {
    size_t playing = 0;
    for (const auto& [id, voice] : voices) {
        // Finished voices stay in the map but take no place under the limit.
        playing += voice.finished ? 0 : 1;
    }
    if (playing >= voiceLimit) {
        return 0;
    }
    starts.push_back(start);
    int32_t id = m_nextVoice++;
    voices[id] = Voice{start, start.state, false};
    return id;
}

void NullAudioBackend::updateVoice(int32_t voice, const VoiceState& state) {
    auto found = voices.find(voice);
    if (found != voices.end()) {
        found->second.state = state;
    }
}

void NullAudioBackend::stopVoice(int32_t voice) {
    voices.erase(voice);
}

bool NullAudioBackend::voiceFinished(int32_t voice) {
    auto found = voices.find(voice);
    return found == voices.end() || found->second.finished;
}

void NullAudioBackend::setListener(const AudioVector& position, const AudioVector& velocity,
                                   const AudioVector& forward, const AudioVector& up) {
    listener = Listener{position, velocity, forward, up};
}

void NullAudioBackend::setReverb(const ReverbSettings* settings) {
    ++reverbChanges;
    if (settings) {
        reverb = *settings;
    } else {
        reverb.reset();
    }
}

void NullAudioBackend::finishVoice(int32_t voice) {
    auto found = voices.find(voice);
    if (found != voices.end()) {
        found->second.finished = true;
    }
}

} // namespace platform
