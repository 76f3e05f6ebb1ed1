#pragma once

#include "AudioBackend.h"

#include <optional>
#include <string>

namespace platform {

// Decodes a sound file (any format libsndfile reads: WAV, FLAC, Ogg Vorbis...) into 16-bit frames.
// Mono and stereo only, at most `maxFrames` frames; no value (and the reason in `error`) otherwise.
std::optional<AudioSample> decodeSoundFile(const std::string& path, std::string* error = nullptr,
                                           int64_t maxFrames = int64_t(44100) * 600);

} // namespace platform
