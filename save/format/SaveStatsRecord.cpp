/*
 * Hashes and writes the statistics record; the checksum covers the same bytes, in the same order,
 * as the file holds before it. Counters go out as raw words, so the distance keeps its exact float
 * bits.
 */
#include "save/format/SaveStatsRecord.h"

#include "services/bytes/MurmurHash2.h"

std::vector<unsigned char> SaveStatsRecord::checksumBytes(int layoutNumber) const {
    engine::ByteWriter bytes;
    bytes.u8(static_cast<uint8_t>(layoutNumber));
    for (uint32_t counter : counters)
        bytes.u32(counter);
    return bytes.take();
}

void SaveStatsRecord::computeChecksum(int layoutNumber) {
    std::vector<unsigned char> bytes = checksumBytes(layoutNumber);
    checksum = murmurHash2(bytes.data(), bytes.size());
}

void SaveStatsRecord::write(engine::ByteWriter& out) {
    layout = newestLayout;
    // Hashes the layout byte too, so layout must be settled first.
    computeChecksum(layout);
    out.u8(layout);
    for (uint32_t counter : counters)
        out.u32(counter);
    out.u32(checksum);
}
