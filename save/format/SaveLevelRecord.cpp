/*
 * Builds the checksum input of a level record for each layout that has one, hashes it and writes
 * the record in the newest layout. The inputs differ in more than length, so an old record must be
 * hashed under its own layout number.
 */
#include "save/format/SaveLevelRecord.h"

#include "services/bytes/MurmurHash2.h"

std::vector<unsigned char> SaveLevelRecord::checksumBytes(int layoutNumber) const {
    engine::ByteWriter bytes;
    switch (layoutNumber) {
    case 5:
        // Only this layout hashes its own number; 6 and 7 start with the flags.
        bytes.u8(5);
        bytes.u8(flags);
        bytes.u8(bestClones);
        bytes.u8(checkpoint);
        bytes.u8(restarts);
        break;
    case 6:
        bytes.u8(flags);
        bytes.u8(bestClones);
        bytes.u8(checkpoint);
        bytes.u8(restarts);
        bytes.u32(bestTime);
        break;
    case 7:
        bytes.u8(flags);
        bytes.u8(extraFlags);
        bytes.u8(bestClones);
        bytes.u8(checkpoint);
        bytes.u8(restarts);
        bytes.u32(bestTime);
        break;
    // No bytes are added, so computeChecksum then stores the hash of empty input.
    default:
        break;
    }
    return bytes.take();
}

void SaveLevelRecord::computeChecksum(int layoutNumber) {
    std::vector<unsigned char> bytes = checksumBytes(layoutNumber);
    checksum = murmurHash2(bytes.data(), bytes.size());
}

void SaveLevelRecord::write(engine::ByteWriter& out) {
    layout = newestLayout;
    computeChecksum(layout);
    out.u8(layout);
    out.u8(flags);
    out.u8(extraFlags);
    out.u8(bestClones);
    out.u8(checkpoint);
    out.u8(restarts);
    out.u32(bestTime);
    out.u32(checksum);
}
