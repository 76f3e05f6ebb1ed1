#pragma once

#include "AudioBackend.h"

#include <map>
#include <memory>

namespace platform {

// The mixer over OpenAL Soft: one source per voice, 3D panning and distance attenuation by the
// library, pitch as the source's rate, and the global reverb through an EFX effect slot that every
// voice sends to, where the driver offers EFX. Which output it uses follows OpenAL Soft's own
// configuration (ALSOFT_DRIVERS, ALSOFT_CONF), so tests can send the mix into a wave file.
class OpenAlAudioBackend : public AudioBackend {
public:
    // Opens the default device mixing at the rate; null (and the reason in `error`) when there is
    // no device or no context.
    static std::unique_ptr<OpenAlAudioBackend> open(int32_t mixRate, std::string* error = nullptr);
    // A device that mixes only when asked (OpenAL Soft's loopback extension), stereo 16-bit at the
    // rate; for measuring the mixer. Null when the library lacks the extension.
    static std::unique_ptr<OpenAlAudioBackend> openLoopback(int32_t mixRate, std::string* error = nullptr);
    ~OpenAlAudioBackend() override;

    // Mixes the next frames of a loopback device into `out` (two samples a frame); false on
    // another device.
    bool render(int16_t* out, int32_t frames);

    int32_t createBuffer(const AudioSample& sample) override;
    void destroyBuffer(int32_t buffer) override;
    int32_t startVoice(const VoiceStart& start) override;
    void updateVoice(int32_t voice, const VoiceState& state) override;
    void stopVoice(int32_t voice) override;
    bool voiceFinished(int32_t voice) override;
    void setListener(const AudioVector& position, const AudioVector& velocity, const AudioVector& forward,
                     const AudioVector& up) override;
    void setReverb(const ReverbSettings* settings) override;

    bool hasReverb() const;

private:
    struct Device;
    explicit OpenAlAudioBackend(std::unique_ptr<Device> device);
    static std::unique_ptr<OpenAlAudioBackend> finishOpening(std::unique_ptr<Device> device, int32_t mixRate,
                                                             bool loopback, std::string* error);
    void applyState(uint32_t source, const VoiceState& state, bool wasPaused);

    std::unique_ptr<Device> m_device;
    struct Voice {
        uint32_t source = 0;
        bool paused = false;
    };
    std::map<int32_t, Voice> m_voices;
    int32_t m_nextVoice = 1;
};

} // namespace platform
