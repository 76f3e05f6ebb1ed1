/*
 * Reads the global record field by field, gathers the bytes its checksum covers and writes the
 * record back. Reading takes older layouts too, with each test on the layout number standing where
 * its field lies in the file; writing produces only the newest. The field order is therefore
 * spelled out three times: reading and writing must agree byte for byte, while the checksum has an
 * order of its own. On reading, the layout byte and the stored checksum are left to the caller.
 */
#include "save/format/SaveGlobalRecord.h"

#include "services/bytes/MurmurHash2.h"

void SaveGlobalRecord::readFields(engine::ByteCursor& in, int n) {
    // A field the bytes do not hold whole keeps its value.
    auto set = [&in](auto& field, auto value) {
        // The value was read before this test runs, so a read that has just failed is already seen
        // here and its result dropped.
        if (!in.failed())
            field = value;
    };
    set(lastPack, in.i32());
    // The tests follow the file order, not the layout numbers: in layout 10 the volume comes right
    // after this byte, because lastLevel is there only from 16 on.
    if (n >= 9)
        set(lastLevelIndex, in.u8());
    if (n >= 16)
        set(lastLevel, in.i32());
    set(masterVolume, in.f32());
    set(singlePackMask, in.u8());
    if (n >= 19)
        set(coopPackMask, in.u8());
    set(newMultiplayerLevels, in.u8());
    set(introShown, in.u8());
    set(version, in.u8());
    if (n >= 10)
        set(frontEndFlag, in.u8());
    if (n >= 11)
        set(checkpointSkip, in.u8());
    if (n >= 12) {
        // Set byte by byte, so a record cut inside the block leaves the rest of it unchanged.
        for (uint8_t& byte : carriedBlock)
            set(byte, in.u8());
        set(signedByte, in.i8());
        set(carriedWord, in.u32());
        set(carriedByte1, in.u8());
    }
    if (n >= 14)
        set(badgeCounter, in.u8());
    // The word takes four bytes in each layout from 12 on; without the read, auxValues would start
    // four bytes early.
    if (n >= 12 && n <= 14)
        set(reserved, in.u32());
    else if (n >= 15)
        in.u32(); // the reserved word of these layouts is not kept
    if (n >= 13)
        for (uint32_t& value : auxValues)
            set(value, in.u32());
    if (n >= 15)
        set(language, in.u8());
    if (n >= 17)
        set(firstUpgradeFlag, in.u8());
    if (n >= 18)
        set(secondUpgradeFlag, in.u8());
    if (n >= 21) {
        set(firstFloat, in.f32());
        set(firstLong, in.u64());
    }
    if (n >= 22)
        set(transientByte, in.u8());
    if (n >= 23)
        set(carriedByte2, in.u8());
    if (n >= 24) {
        set(secondLong, in.u64());
        set(secondFloat, in.f32());
    }
    if (n >= 25) {
        set(firstRewardFlag, in.u8());
        set(secondRewardFlag, in.u8());
    }
    if (n >= 26)
        set(carriedByte3, in.u8());
    if (n >= 27)
        set(inGameOption, in.u8());
}

std::vector<unsigned char> SaveGlobalRecord::checksumBytes(int n) const {
    engine::ByteWriter bytes;
    bytes.u8(static_cast<uint8_t>(n));
    bytes.i32(lastPack);
    bytes.i32(lastLevel);
    bytes.f32(masterVolume);
    bytes.u8(singlePackMask);
    bytes.u8(coopPackMask);
    bytes.u8(newMultiplayerLevels);
    bytes.u8(introShown);
    bytes.u8(version);
    // Hashed after version, although the file holds it right after lastPack; moving it would
    // change the checksum.
    bytes.u8(lastLevelIndex);
    bytes.u8(frontEndFlag);
    bytes.u8(badgeCounter);
    bytes.u8(checkpointSkip);
    // Sign-extended: the default -1 adds four 0xFF bytes here and a fifth below.
    bytes.i32(signedByte);
    bytes.i8(signedByte);
    bytes.u32(carriedWord);
    bytes.u8(carriedByte1);
    bytes.u8(language);
    bytes.u8(firstUpgradeFlag);
    bytes.u8(secondUpgradeFlag);
    // A layout hashes only fields it holds; otherwise the default 14400 of firstFloat would enter
    // the checksum of layout 20.
    if (n >= 21) {
        bytes.f32(firstFloat);
        bytes.u64(firstLong);
    }
    if (n >= 22)
        bytes.u8(transientByte);
    if (n >= 23)
        bytes.u8(carriedByte2);
    if (n >= 24) {
        bytes.u64(secondLong);
        bytes.f32(secondFloat);
    }
    if (n >= 25) {
        bytes.u8(firstRewardFlag);
        bytes.u8(secondRewardFlag);
    }
    if (n >= 26)
        bytes.u8(carriedByte3);
    if (n >= 27)
        bytes.u8(inGameOption);
    return bytes.take();
}

void SaveGlobalRecord::computeChecksum(int layoutNumber) {
    std::vector<unsigned char> bytes = checksumBytes(layoutNumber);
    checksum = murmurHash2(bytes.data(), bytes.size());
}

void SaveGlobalRecord::write(engine::ByteWriter& out) {
    layout = newestLayout;
    version = writerVersion;
    // Must follow the two assignments, since layout and version are both hashed.
    computeChecksum(layout);
    out.u8(layout);
    out.i32(lastPack);
    out.u8(lastLevelIndex);
    out.i32(lastLevel);
    out.f32(masterVolume);
    out.u8(singlePackMask);
    out.u8(coopPackMask);
    out.u8(newMultiplayerLevels);
    out.u8(introShown);
    out.u8(version);
    out.u8(frontEndFlag);
    out.u8(checkpointSkip);
    for (uint8_t byte : carriedBlock)
        out.u8(byte);
    out.i8(signedByte);
    out.u32(carriedWord);
    out.u8(carriedByte1);
    out.u8(badgeCounter);
    out.u32(reserved);
    for (uint32_t value : auxValues)
        out.u32(value);
    out.u8(language);
    out.u8(firstUpgradeFlag);
    out.u8(secondUpgradeFlag);
    out.f32(firstFloat);
    out.u64(firstLong);
    out.u8(transientByte);
    out.u8(carriedByte2);
    out.u64(secondLong);
    out.f32(secondFloat);
    out.u8(firstRewardFlag);
    out.u8(secondRewardFlag);
    out.u8(carriedByte3);
    out.u8(inGameOption);
    out.u32(checksum);
}
