#pragma once

#include "engine/core/files/ByteWriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

// The statistics of the save file: twelve counters, all unsigned except counter 2, the distance
// travelled, which is a float kept here by its bits. The writer writes layout 11 (53 bytes).
struct SaveStatsRecord {
    static constexpr uint8_t newestLayout = 11;

    enum Counter : int {
        clonesSquashed = 0,
        clonesSawed = 1,
        distanceTravelled = 2, // float
        clonesPoisoned = 3,
        clonesLeftBehind = 4,
        minesExploded = 5,
        multiplayerRounds = 6,
        playSeconds = 7,
        touches = 8,
        laserKills = 9,
        clonesLostInCoop = 10,
        powerUpsMissedInCoop = 11,
    };

    uint8_t layout = newestLayout;
    std::array<uint32_t, 12> counters{};
    uint32_t checksum = 0;

    float distance() const { return std::bit_cast<float>(counters[distanceTravelled]); }
    void setDistance(float value) { counters[distanceTravelled] = std::bit_cast<uint32_t>(value); }

    // The layout byte, then the twelve counters: 49 bytes.
    std::vector<unsigned char> checksumBytes(int layoutNumber) const;
    void computeChecksum(int layoutNumber);
    void write(engine::ByteWriter& out);

    bool operator==(const SaveStatsRecord&) const = default;
};
