/*
 * Reads a whole sound file through libsndfile into one AudioSample of interleaved 16-bit values.
 * The header is checked first, and each refusal passes through one helper that stores the reason
 * if the caller asked for it.
 */
#include "SoundFile.h"

#include <sndfile.h>

namespace platform {

std::optional<AudioSample> decodeSoundFile(const std::string& path, std::string* error, int64_t maxFrames) {
    auto fail = [&](const std::string& why) -> std::optional<AudioSample> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        return fail(sf_strerror(nullptr));
    }
    // Closes the file on every return from here on, including the refusals below.
    struct Closer {
        SNDFILE* file;
        ~Closer() { sf_close(file); }
    } closer{file};
    if (info.channels < 1 || info.channels > 2) {
        return fail("only mono and stereo sounds are played");
    }
    if (info.samplerate <= 0 || info.frames <= 0) {
        return fail("the file holds no sound");
    }
    // Checked before the buffer is sized, so the length in the header cannot demand an unlimited
    // allocation.
    if (info.frames > maxFrames) {
        return fail("the sound is too long");
    }
    AudioSample sample;
    sample.channels = info.channels;
    sample.rate = info.samplerate;
    sample.frames.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t read = sf_readf_short(file, sample.frames.data(), info.frames);
    if (read <= 0) {
        return fail("the sound could not be decoded");
    }
    // A short read keeps just the frames that arrived: 900 stereo frames leave 1800 values.
    sample.frames.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
    return sample;
}

} // namespace platform
