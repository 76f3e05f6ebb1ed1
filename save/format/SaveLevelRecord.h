#pragma once

#include "engine/core/files/ByteWriter.h"

#include <cstdint>
#include <vector>

// Best time of a level that has no time yet: 24 hours of world ticks (60 per second).
inline constexpr uint32_t noBestTime = 5184000;

// Flags of a level record.
enum SaveLevelFlag : uint8_t {
    levelCompleted = 0x01,
    levelMission1 = 0x02,
    levelMission2 = 0x04,
    levelMission3 = 0x08,
    levelOneTry = 0x10, // no failed try and no checkpoint skip
    levelNew = 0x20,
    levelWithoutSkip = 0x40, // completed without a checkpoint skip
    levelPlayed = 0x80,
};

// The progress of one level in the save file. The writer always writes layout 7 (14 bytes, after
// the entry's level id); older layouts are read by the save file's reader.
struct SaveLevelRecord {
    static constexpr uint8_t newestLayout = 7;

    uint8_t layout = newestLayout;
    uint8_t flags = 0;
    uint8_t extraFlags = 0; // kept and merged with the cloud copy; nothing else reads it
    uint8_t bestClones = 0;
    uint8_t checkpoint = 0;
    uint8_t restarts = 0;
    uint32_t bestTime = noBestTime;
    uint32_t checksum = 0; // the one last computed

    // The bytes the checksum of a layout covers: 9 for layout 7, 8 for layout 6, 5 for layout 5
    // (starting with the layout number itself); empty for layouts without a checksum.
    std::vector<unsigned char> checksumBytes(int layoutNumber) const;
    // Hashes checksumBytes(layoutNumber) and keeps the result in checksum.
    void computeChecksum(int layoutNumber);
    // Sets the newest layout, computes its checksum and appends the record in file order.
    void write(engine::ByteWriter& out);

    bool operator==(const SaveLevelRecord&) const = default;
};
