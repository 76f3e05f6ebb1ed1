#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes a 16-bit PCM WAV file byte by byte (RIFF header, "fmt " and "data" chunks), so that sound
// tests have samples that none of our own code wrote.
inline void writeWave(const std::string& path, const std::vector<int16_t>& frames, int channels = 1,
                      int rate = 44100) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    u32(16);                                         // chunk length
    u16(1);                                          // PCM
    u16(static_cast<uint16_t>(channels));            // channels
    u32(static_cast<uint32_t>(rate));                // frames per second
    u32(static_cast<uint32_t>(rate * channels * 2)); // bytes per second
    u16(static_cast<uint16_t>(channels * 2));        // bytes per frame
    u16(16);                                         // bits per sample
    out.write("data", 4);
    u32(dataBytes);
    for (int16_t frame : frames)
        u16(static_cast<uint16_t>(frame));
}

// A mono sine tone at half of full scale.
inline std::vector<int16_t> sineTone(double seconds, double frequency = 440.0, int rate = 44100) {
    std::vector<int16_t> frames(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] =
            static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
    return frames;
}
