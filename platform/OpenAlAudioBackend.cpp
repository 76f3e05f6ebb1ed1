/*
 * Plays sounds through OpenAL, giving each voice a source of its own and keeping it in a map from
 * voice id to source. Both ways of opening end in finishOpening, which makes the context current
 * and sets up the reverb slot if it can; the later al calls rely on that current context. A buffer
 * is created first, a voice is started on it, and updates then reach the source by voice id. A
 * failed creation returns 0, and an unknown voice id is ignored or counts as finished. Sources
 * must be gone before the slot, context and device are torn down.
 */
#include "OpenAlAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cstdio>
#include <vector>

namespace platform {

// Owns the raw OpenAL handles, so dropping a Device at any stage of opening releases just what had
// been made by then. A slot or effect of 0 means there is none.
struct OpenAlAudioBackend::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // EFX, when the driver has it.
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    ALuint effect = 0;
    ALuint slot = 0;
    // Set by openLoopback alone, so it also tells render whether this is a loopback device.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

    // The order matters: the slot and effect are deleted while their context is still current, the
    // context is released before it is destroyed, and the device closes last because the context
    // lives on it.
    ~Device() {
        if (slot) {
            deleteSlots(1, &slot);
        }
        if (effect) {
            deleteEffects(1, &effect);
        }
        alcMakeContextCurrent(nullptr);
        if (context) {
            alcDestroyContext(context);
        }
        if (device) {
            alcCloseDevice(device);
        }
    }
};

namespace {

// The event layer's space is left-handed (x right, y up, z away from the listener's default
// view); OpenAL's is right-handed, so every z changes sign on the way in.
void put3f(ALuint source, ALenum what, const AudioVector& v) {
    // For example (1, 2, 3) is handed over as (1, 2, -3).
    alSource3f(source, what, v.x, v.y, -v.z);
}

// EFX entry points are looked up at run time by name; a null result means the driver doesn't offer
// the function, which finishOpening checks before it uses them.
template <typename Function> Function efxFunction(const char* name) {
    return reinterpret_cast<Function>(alGetProcAddress(name));
}

} // namespace

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::open(int32_t mixRate, std::string* error) {
    auto device = std::make_unique<Device>();
    device->device = alcOpenDevice(nullptr);
    if (!device->device) {
        if (error) {
            *error = "no sound device could be opened";
        }
        return nullptr;
    }
    return finishOpening(std::move(device), mixRate, false, error);
}

// The loopback functions belong to an extension and are fetched by name, with a null device
// because none is open yet.
std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::openLoopback(int32_t mixRate, std::string* error) {
    auto openDevice = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto device = std::make_unique<Device>();
    device->renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // The checks run left to right, so openDevice is called only once it is known to exist. The
    // last one also stores the new device, and on failure the Device is dropped with nothing to
    // close.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !openDevice || !device->renderSamples ||
        !(device->device = openDevice(nullptr))) {
        if (error) {
            *error = "no loopback device could be opened";
        }
        return nullptr;
    }
    return finishOpening(std::move(device), mixRate, true, error);
}

// Takes over an opened device and finishes the setup that both ways of opening share. Failing to
// get a context is fatal, and the Device closes itself on return; failing to get reverb is not,
// and merely leaves the slot at 0.
std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::finishOpening(std::unique_ptr<Device> device,
                                                                      int32_t mixRate, bool loopback,
                                                                      std::string* error) {
    // Asked before the context exists, because the number of sends has to be among the attributes
    // that create it.
    bool efx = alcIsExtensionPresent(device->device, "ALC_EXT_EFX") == ALC_TRUE;
    // A list of key and value pairs ended by a 0. A loopback device at 44100 with EFX gets
    // frequency, channels, type and sends, so 4 pairs and the 0 make 9 entries.
    std::vector<ALCint> attributes = {ALC_FREQUENCY, mixRate};
    // A loopback device has no hardware format to fall back on, so the context must be told one.
    // render relies on this choice of stereo and 16 bits for the layout of its output.
    if (loopback) {
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT});
    }
    if (efx) {
        // One send per source is enough, as there is a single reverb slot.
        attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 1});
    }
    attributes.push_back(0);
    device->context = alcCreateContext(device->device, attributes.data());
    if (!device->context || !alcMakeContextCurrent(device->context)) {
        if (error) {
            *error = "no sound context could be made";
        }
        return nullptr;
    }
    // The clamped model holds a voice's distance between the minimum and maximum that startVoice
    // sets on its source.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (efx) {
        device->genEffects = efxFunction<LPALGENEFFECTS>("alGenEffects");
        device->deleteEffects = efxFunction<LPALDELETEEFFECTS>("alDeleteEffects");
        device->effecti = efxFunction<LPALEFFECTI>("alEffecti");
        device->effectf = efxFunction<LPALEFFECTF>("alEffectf");
        device->genSlots = efxFunction<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
        device->deleteSlots = efxFunction<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
        device->sloti = efxFunction<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
        // Reverb is used only if the whole set of functions was found, so a nonzero slot later
        // guarantees that each of these pointers can be called.
        if (device->genEffects && device->deleteEffects && device->effecti && device->effectf &&
            device->genSlots && device->deleteSlots && device->sloti) {
            // Clears an earlier error, so that the check below speaks only for the three calls in
            // between.
            alGetError();
            device->genEffects(1, &device->effect);
            device->genSlots(1, &device->slot);
            device->effecti(device->effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            if (alGetError() != AL_NO_ERROR) {
                if (device->slot) {
                    device->deleteSlots(1, &device->slot);
                }
                if (device->effect) {
                    device->deleteEffects(1, &device->effect);
                }
                // Zeroing both keeps ~Device from deleting them a second time and makes hasReverb
                // and setReverb see a backend without reverb.
                device->slot = device->effect = 0;
            }
        }
    }
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(std::move(device)));
}

OpenAlAudioBackend::OpenAlAudioBackend(std::unique_ptr<Device> device) : m_device(std::move(device)) {}

// This body runs before m_device is destroyed, so the sources go while the context still exists,
// and the slot they send to is no longer in use when ~Device deletes it.
OpenAlAudioBackend::~OpenAlAudioBackend() {
    for (auto& [id, voice] : m_voices) {
        alSourceStop(voice.source);
        alDeleteSources(1, &voice.source);
    }
    m_voices.clear();
}

bool OpenAlAudioBackend::render(int16_t* out, int32_t frames) {
    // Zero frames are accepted. For 480 frames, out must have room for 960 samples.
    if (!m_device->renderSamples || frames < 0) {
        return false;
    }
    m_device->renderSamples(m_device->device, out, frames);
    return true;
}

bool OpenAlAudioBackend::hasReverb() const {
    return m_device->slot != 0;
}

int32_t OpenAlAudioBackend::createBuffer(const AudioSample& sample) {
    // Only mono and stereo have a format below; other layouts, a rate of 0 or less and empty
    // samples are refused with 0, which is not a valid name for a new buffer.
    if (sample.channels < 1 || sample.channels > 2 || sample.rate <= 0 || sample.frames.empty()) {
        return 0;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // The size is in bytes, so 1000 stereo samples are passed as 2000 bytes and make 500 frames.
    // OpenAL copies the data, so the sample needn't outlive the call.
    alBufferData(buffer, sample.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, sample.frames.data(),
                 static_cast<ALsizei>(sample.frames.size() * sizeof(int16_t)), sample.rate);
    // One check covers both calls; a nonzero buffer here means the name was made but the data was
    // refused, so the name is given back.
    if (alGetError() != AL_NO_ERROR) {
        if (buffer) {
            alDeleteBuffers(1, &buffer);
        }
        return 0;
    }
    return static_cast<int32_t>(buffer);
}

void OpenAlAudioBackend::destroyBuffer(int32_t buffer) {
    // Sources playing the buffer are stopped first: OpenAL refuses to delete a buffer in use.
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        ALint attached = 0;
        // The source itself is asked which buffer it plays, as Voice doesn't keep it. Voices
        // removed here count as finished from then on, and updates to their ids do nothing.
        alGetSourcei(it->second.source, AL_BUFFER, &attached);
        if (attached == buffer) {
            alSourceStop(it->second.source);
            alDeleteSources(1, &it->second.source);
            it = m_voices.erase(it);
        } else {
            ++it;
        }
    }
    ALuint name = static_cast<ALuint>(buffer);
    alDeleteBuffers(1, &name);
}

// Sends a voice's changing settings to its source. wasPaused is the state before this call, so
// callers must not overwrite their stored flag first.
void OpenAlAudioBackend::applyState(uint32_t source, const VoiceState& state, bool wasPaused) {
    alSourcef(source, AL_GAIN, state.gain);
    // A pitch of 0 or less is replaced by 1, the sample's own speed.
    alSourcef(source, AL_PITCH, state.pitch > 0.0f ? state.pitch : 1.0f);
    put3f(source, AL_POSITION, state.position);
    put3f(source, AL_VELOCITY, state.velocity);
    // Pausing and resuming act only when the flag changes. Calling alSourcePlay on a source that
    // is already playing would restart it from the beginning at every update.
    if (state.paused && !wasPaused) {
        alSourcePause(source);
    } else if (!state.paused && wasPaused) {
        alSourcePlay(source);
    }
}

int32_t OpenAlAudioBackend::startVoice(const VoiceStart& start) {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // Running out of sources ends up here, and the caller gets 0 instead of a voice id.
    if (alGetError() != AL_NO_ERROR || !source) {
        return 0;
    }
    alSourcei(source, AL_BUFFER, start.buffer);
    alSourcei(source, AL_LOOPING, start.loop ? AL_TRUE : AL_FALSE);
    // With the clamped inverse model and a rolloff of 1, the gain is the minimum distance over the
    // clamped distance. For a minimum of 2 and a maximum of 10, a voice at 4 plays at 0.5, and one
    // at 20 is clamped to 10 and plays at 0.2.
    if (start.positional) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, start.minDistance);
        alSourcef(source, AL_MAX_DISTANCE, start.maxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
        // A voice without a place is tied to the listener and has no rolloff, so moving the
        // listener changes neither its volume nor its direction.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    VoiceState state = start.state;
    // With a relative source the position is an offset from the listener, so it must be zero to
    // keep the voice centred, whatever the caller filled in.
    if (!start.positional) {
        state.position = {};
        state.velocity = {};
    }
    // A new source counts as paused before, so a voice that starts paused gets no pause call. It
    // stays unplayed until updateVoice clears the flag and thereby plays it.
    applyState(source, state, true);
    if (m_device->slot) {
        // Routes the source's send 0 into the reverb slot, unfiltered. This is done even while no
        // reverb is set, so a later setReverb also reaches voices that are already playing.
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_device->slot), 0, AL_FILTER_NULL);
    }
    if (!state.paused) {
        alSourcePlay(source);
    }
    // An error in any step since the source was made, such as a buffer name OpenAL doesn't know,
    // discards the source, so no half-configured voice gets an id.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return 0;
    }
    // Ids are counted here rather than taken from the source name, since OpenAL may reuse the name
    // of a deleted source and an old id would then reach a new voice.
    int32_t id = m_nextVoice++;
    m_voices[id] = Voice{source, state.paused};
    return id;
}

void OpenAlAudioBackend::updateVoice(int32_t voice, const VoiceState& state) {
    auto found = m_voices.find(voice);
    if (found == m_voices.end()) {
        return;
    }
    ALint relative = AL_FALSE;
    // AL_SOURCE_RELATIVE was set by startVoice and shows whether the voice is positional; if it
    // isn't, the position in the update must be dropped again to keep it centred.
    alGetSourcei(found->second.source, AL_SOURCE_RELATIVE, &relative);
    VoiceState applied = state;
    if (relative) {
        applied.position = {};
        applied.velocity = {};
    }
    applyState(found->second.source, applied, found->second.paused);
    // Stored only after applyState, which needs the old flag to notice a change.
    found->second.paused = state.paused;
}

void OpenAlAudioBackend::stopVoice(int32_t voice) {
    auto found = m_voices.find(voice);
    if (found == m_voices.end()) {
        return;
    }
    alSourceStop(found->second.source);
    alDeleteSources(1, &found->second.source);
    m_voices.erase(found);
}

bool OpenAlAudioBackend::voiceFinished(int32_t voice) {
    auto found = m_voices.find(voice);
    if (found == m_voices.end()) {
        return true;
    }
    // Starting from AL_STOPPED makes a query that writes nothing read as finished.
    ALint state = AL_STOPPED;
    alGetSourcei(found->second.source, AL_SOURCE_STATE, &state);
    // A voice started paused has a source that was never played, which is not AL_STOPPED, so it
    // isn't taken for finished. A voice marked paused is reported unfinished in any case.
    return state == AL_STOPPED && !found->second.paused;
}

void OpenAlAudioBackend::setListener(const AudioVector& position, const AudioVector& velocity,
                                     const AudioVector& forward, const AudioVector& up) {
    // The z of all four vectors is negated, as put3f does for the sources; a forward of (0, 0, 1)
    // becomes (0, 0, -1).
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    alListener3f(AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    // OpenAL's "at" vector is the direction the listener faces.
    ALfloat orientation[] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenAlAudioBackend::setReverb(const ReverbSettings* settings) {
    Device& d = *m_device;
    // Without a slot the EFX pointers may be null, so nothing below may run.
    if (!d.slot) {
        return;
    }
    if (!settings) {
        // Emptying the slot silences the reverb, while the voices keep their sends to it for the
        // next settings.
        d.sloti(d.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
        return;
    }
    d.effectf(d.effect, AL_REVERB_DENSITY, settings->density);
    d.effectf(d.effect, AL_REVERB_DIFFUSION, settings->diffusion);
    d.effectf(d.effect, AL_REVERB_GAIN, settings->gain);
    d.effectf(d.effect, AL_REVERB_GAINHF, settings->gainHF);
    d.effectf(d.effect, AL_REVERB_DECAY_TIME, settings->decayTime);
    d.effectf(d.effect, AL_REVERB_DECAY_HFRATIO, settings->decayHFRatio);
    d.effectf(d.effect, AL_REVERB_REFLECTIONS_GAIN, settings->reflectionsGain);
    d.effectf(d.effect, AL_REVERB_REFLECTIONS_DELAY, settings->reflectionsDelay);
    d.effectf(d.effect, AL_REVERB_LATE_REVERB_GAIN, settings->lateReverbGain);
    d.effectf(d.effect, AL_REVERB_LATE_REVERB_DELAY, settings->lateReverbDelay);
    d.effectf(d.effect, AL_REVERB_AIR_ABSORPTION_GAINHF, settings->airAbsorptionGainHF);
    d.effectf(d.effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, settings->roomRolloffFactor);
    // The slot copies the effect's settings when the effect is attached.
    d.sloti(d.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(d.effect));
}

} // namespace platform
