#pragma once

#include "save/format/SaveGlobalRecord.h"
#include "save/format/SaveLevelRecord.h"
#include "save/format/SaveStatsRecord.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

// The save file: magic 0xF865 and format number 24 (u16 each), the global record, the statistics
// record, then one entry per level with a record, in ascending level id: the i32 id and the level
// record. No count and no terminator; with no level records the file is 182 bytes. Little-endian
// throughout.
inline constexpr uint16_t saveMagic = 0xF865;
inline constexpr uint16_t saveMagicAlternative = 0xF866; // read exactly like saveMagic
inline constexpr uint16_t saveFormatNumber = 24;
inline constexpr size_t saveHeaderSize = 4;
inline constexpr size_t saveGlobalRecordSize = 125;
inline constexpr size_t saveStatsRecordSize = 53;
inline constexpr size_t saveLevelEntrySize = 18;
inline constexpr size_t saveFileMinimumSize = saveHeaderSize + saveGlobalRecordSize + saveStatsRecordSize;

// Everything the file holds.
struct SaveData {
    uint16_t magic = saveMagic;
    uint16_t formatNumber = saveFormatNumber;
    SaveGlobalRecord global;
    SaveStatsRecord stats;
    std::map<int32_t, SaveLevelRecord> levels;

    // Default progress.
    void reset() { *this = SaveData(); }
    bool operator==(const SaveData&) const = default;
};

// One record as the reader met it, for the dump tool and the tests.
struct SaveRecordNote {
    enum Kind { global, statistics, level };
    enum Check { noChecksum, checksumMatches, checksumDiffers };
    Kind kind = global;
    int32_t levelId = 0;
    int layout = 0;
    Check check = noChecksum;
    bool known = true; // false: a layout the reader does not know, which ended the reading
    bool cut = false;  // the file ended inside the record
};

struct SaveReadResult {
    // The magic was neither 0xF865 nor 0xF866: the data was reset to default progress.
    bool wrongMagic = false;
    // A record's checksum differs from what its bytes hash to; the data is used as read.
    bool checksumFailed = false;
    // The reader's upgrades or fix-ups changed something (or the magic was wrong): the file should
    // be written again.
    bool changed = false;
    // Reading ended early: at an unknown layout (whose record keeps its defaults) or in a record
    // the file cuts short.
    bool stoppedAtUnknownLayout = false;
    bool cut = false;
    // Marks of damage that the checksums do not cover. A level id of 0 or below whose record is
    // whole ended the entries; the writer never writes one, so whatever followed it is lost.
    bool endedAtInvalidLevelId = false;
    // A best time above noBestTime, read as noBestTime.
    bool bestTimeOutOfRange = false;
    // A level id met twice; the later record replaced the earlier one.
    bool repeatedLevelId = false;
    std::vector<SaveRecordNote> records;

    // The bytes are not a whole file as the writer makes it: writing the data read over them would
    // lose what could not be read. A checksum mismatch is not counted here.
    bool damaged() const {
        return wrongMagic || stoppedAtUnknownLayout || cut || endedAtInvalidLevelId || bestTimeOutOfRange ||
               repeatedLevelId;
    }
};

// Reads a save file's bytes into data, which starts as default progress. Reading never goes past
// the bytes: a field that cannot be read keeps its value, so an empty file reads as default
// progress without a change, and any other file that ends inside a record (or with one to three
// bytes after the last whole entry) is marked cut. A global, statistics or level layout the reader
// does not know keeps that record's defaults and ends the reading: nothing behind it is read as
// records. Older layouts are upgraded by the version byte they carry, and the fix-ups of the old
// level records are applied after the entries.
SaveReadResult readSaveFile(std::span<const unsigned char> bytes, SaveData& data);

// The bytes of the file for the data, in the newest layouts; stores each record's layout and new
// checksum (and the header and global version) back into data, as the records written hold them.
std::vector<unsigned char> writeSaveFile(SaveData& data);
