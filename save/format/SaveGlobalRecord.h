#pragma once

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"

#include <array>
#include <cstdint>
#include <vector>

// The global record of the save file: the last level played, the new-pack masks, options, the
// language and a number of values that are only carried (read, kept and written back unchanged;
// nothing else reads them). The writer writes layout 27 (125 bytes) with version 24.
struct SaveGlobalRecord {
    static constexpr uint8_t newestLayout = 27;
    static constexpr uint8_t writerVersion = 24;
    static constexpr uint8_t noLanguage = 0xFF;

    uint8_t layout = newestLayout;
    int32_t lastPack = 0;
    int32_t lastLevel = 0; // 0: none
    float masterVolume = 1.0f;
    uint8_t singlePackMask = 0; // bit n: pack n newly unlocked
    uint8_t coopPackMask = 0;
    uint8_t newMultiplayerLevels = 0;
    uint8_t introShown = 0;
    // The format version of the program that wrote the record; the reader's upgrades compare it.
    uint8_t version = writerVersion;
    uint8_t lastLevelIndex = 0; // the stage (time of day) of the last level started
    uint8_t frontEndFlag = 0;
    uint8_t badgeCounter = 0;
    uint8_t checkpointSkip = 0;
    uint8_t inGameOption = 1;
    std::array<uint8_t, 32> carriedBlock{};
    int8_t signedByte = -1;
    uint32_t carriedWord = 0;
    uint8_t carriedByte1 = 0;
    uint8_t language = noLanguage;
    uint8_t firstUpgradeFlag = 0;
    uint8_t secondUpgradeFlag = 0;
    float firstFloat = 14400.0f;
    uint64_t firstLong = 0;
    uint8_t transientByte = 0; // 0 after every load
    uint8_t carriedByte2 = 0;
    uint64_t secondLong = 0;
    float secondFloat = 0.0f;
    uint8_t firstRewardFlag = 0;
    uint8_t secondRewardFlag = 0;
    uint8_t carriedByte3 = 0;
    uint32_t checksum = 0;
    uint32_t reserved = 0; // written as held; read back only from layouts 12 to 14
    std::array<uint32_t, 6> auxValues{0, 0, 0, 0, 0, 60};

    // Layouts 8 to 27 can be read.
    static bool isKnownLayout(int layoutNumber) { return layoutNumber >= 8 && layoutNumber <= 27; }
    // Layouts 20 and later end with a checksum.
    static bool hasChecksum(int layoutNumber) { return layoutNumber >= 20 && layoutNumber <= 27; }
    // Reads the fields the layout carries, in its order, after the layout byte (and before the
    // checksum). What cannot be read keeps its value; the cursor's failure flag tells.
    void readFields(engine::ByteCursor& in, int layoutNumber);

    // The bytes the checksum of layout 20 to 27 covers: 35 for layout 20 up to 65 for layout 27.
    // The carried 32-byte block, the reserved word and the six values are not covered; the signed
    // byte is covered twice, widened to four bytes and then itself.
    std::vector<unsigned char> checksumBytes(int layoutNumber) const;
    void computeChecksum(int layoutNumber);
    // Sets layout 27 and version 24, computes the checksum and appends the record in file order.
    void write(engine::ByteWriter& out);

    bool operator==(const SaveGlobalRecord&) const = default;
};
