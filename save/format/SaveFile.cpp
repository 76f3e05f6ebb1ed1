/*
 * Reads and writes the save's byte format. The reader takes the header, the global record, the
 * statistics and the level entries in file order from one cursor, and each stage runs only if the
 * one before it could be read to its end. Damage and upgrades do not raise errors but gather as
 * marks in the result, beside a note for each record met. The fix-ups of old levels run last, even
 * after a reading that ended early, but not after a wrong magic.
 */
#include "save/format/SaveFile.h"

#include <set>

namespace {

// Marks a level new (flags bit 5) as the fix-ups do: through a copy of its record or the default.
bool markLevelNew(SaveData& data, int32_t levelId) {
    // Creates a default record when the level has none, so a fix-up can add a level the file did
    // not hold.
    SaveLevelRecord& record = data.levels[levelId];
    if ((record.flags & levelNew) != 0)
        return false;
    record.flags |= levelNew;
    return true;
}

// Resets the best count only when it is exactly the given value. It searches without inserting, so
// a missing level stays missing.
bool clearBestClones(SaveData& data, int32_t levelId, uint8_t value) {
    auto found = data.levels.find(levelId);
    if (found == data.levels.end() || found->second.bestClones != value)
        return false;
    found->second.bestClones = 0;
    return true;
}

// Reads the checksum stored behind a record's fields. If the file ends there, the cursor stays
// failed and the caller marks the cut; a mismatch is only noted, and the reading goes on.
SaveRecordNote::Check compare(engine::ByteCursor& in, uint32_t computed, SaveReadResult& result) {
    uint32_t stored = in.u32();
    if (in.failed())
        return SaveRecordNote::noChecksum;
    if (stored != computed) {
        result.checksumFailed = true;
        return SaveRecordNote::checksumDiffers;
    }
    return SaveRecordNote::checksumMatches;
}

// Reads the global record; false when the reading ends here.
bool readGlobal(engine::ByteCursor& in, SaveData& data, SaveReadResult& result) {
    SaveGlobalRecord record;
    SaveRecordNote note{SaveRecordNote::global};
    const uint8_t layout = in.u8();
    if (in.failed()) {
        result.cut = true;
        return false;
    }
    note.layout = layout;
    bool goOn = true;
    if (!SaveGlobalRecord::isKnownLayout(layout)) {
        // No field is read, but the default record still passes through the steps below and is
        // stored with its note.
        note.known = false;
        result.stoppedAtUnknownLayout = true;
        goOn = false;
    } else {
        record.layout = layout;
        record.readFields(in, layout);
        if (layout >= 13 && record.auxValues[5] == 0)
            record.auxValues[5] = 60;
        if (SaveGlobalRecord::hasChecksum(layout) && !in.failed()) {
            // The checksum is computed in a copy, so the record just read stays as it is for the
            // comparison.
            SaveGlobalRecord computed = record;
            computed.computeChecksum(layout);
            note.check = compare(in, computed.checksum, result);
            record.checksum = in.failed() ? record.checksum : computed.checksum;
        }
        if (in.failed()) {
            note.cut = true;
            result.cut = true;
            goOn = false;
        }
        if (layout == 8 || layout == 9)
            result.changed |= markLevelNew(data, 368);
    }
    // Upgrades by the version the record carries (24 when its layout carries none).
    const uint8_t v = record.version;
    if (v < 8)
        record.newMultiplayerLevels = 1;
    // Cleared at every version, so the file's value never reaches the loaded data.
    record.transientByte = 0;
    if (v < 11)
        record.frontEndFlag = 0;
    if (v < 14)
        record.firstUpgradeFlag = 1;
    if (v < 15)
        record.secondUpgradeFlag = 1;
    if (v < 18)
        record.coopPackMask = 8;
    if (v < 20)
        record.singlePackMask = 16;
    data.global = record;
    result.records.push_back(note);
    return goOn;
}

bool readStats(engine::ByteCursor& in, SaveData& data, SaveReadResult& result) {
    SaveStatsRecord record;
    SaveRecordNote note{SaveRecordNote::statistics};
    const uint8_t layout = in.u8();
    if (in.failed()) {
        result.cut = true;
        return false;
    }
    note.layout = layout;
    if (layout < 9 || layout > 11) {
        note.known = false;
        result.stoppedAtUnknownLayout = true;
        result.records.push_back(note);
        data.stats = record;
        return false;
    }
    record.layout = layout;
    // Layout 9 holds only the first nine counters; the last three keep their defaults.
    const size_t count = layout == 9 ? 9 : 12;
    for (size_t i = 0; i < count; ++i)
        record.counters[i] = in.u32();
    if (layout == 11 && !in.failed()) {
        SaveStatsRecord computed = record;
        computed.computeChecksum(layout);
        note.check = compare(in, computed.checksum, result);
        record.checksum = computed.checksum;
    }
    note.cut = in.failed();
    result.cut |= note.cut;
    // Unlike a level entry, a statistics record that is cut short is still stored.
    data.stats = record;
    result.records.push_back(note);
    return !note.cut;
}

// Reads the level entries up to the end, an id of 0 or below, an unknown layout or a cut entry.
void readLevels(engine::ByteCursor& in, SaveData& data, SaveReadResult& result) {
    std::set<int32_t> seen; // ids of the file's entries (the global record may have added 368)
    for (;;) {
        if (in.remaining() < 4) {
            // Fewer than four bytes left end the entries; any at all are the rest of a cut entry.
            result.cut |= in.remaining() != 0;
            return;
        }
        const int32_t levelId = in.i32();
        SaveRecordNote note{SaveRecordNote::level, levelId};
        SaveLevelRecord record;
        const uint8_t layout = in.u8();
        if (in.failed()) {
            result.cut = true;
            return;
        }
        note.layout = layout;
        if (layout < 2 || layout > 7) {
            note.known = false;
            result.stoppedAtUnknownLayout = true;
            result.records.push_back(note);
            return;
        }
        // The order of these reads is the order in the file, and each condition names the layout
        // that brought the field. Layout 7 takes 4 bytes of id, 1 of layout, 5 single bytes, 4 of
        // time and 4 of checksum, 18 in all; layout 2 takes only 7.
        record.layout = layout;
        record.flags = in.u8();
        if (layout == 7)
            record.extraFlags = in.u8();
        record.bestClones = in.u8();
        if (layout >= 3)
            record.checkpoint = in.u8();
        if (layout >= 4)
            record.restarts = in.u8();
        if (layout >= 6)
            record.bestTime = in.u32();
        if (layout >= 5 && !in.failed()) {
            SaveLevelRecord computed = record;
            computed.computeChecksum(layout);
            note.check = compare(in, computed.checksum, result);
            record.checksum = computed.checksum;
        }
        if (in.failed()) {
            // The entry is cut short: its record is not stored.
            note.cut = true;
            result.cut = true;
            result.records.push_back(note);
            return;
        }
        // Noted before the id is judged, so an entry that ends the reading by its id still appears
        // among the records.
        result.records.push_back(note);
        if (levelId <= 0) {
            // The writer never writes such an id: whole entries are lost behind it.
            result.endedAtInvalidLevelId = true;
            return;
        }
        // Limited only after the checksum was compared, which has to see the value as the file
        // holds it.
        if (record.bestTime > noBestTime) {
            record.bestTime = noBestTime;
            result.bestTimeOutOfRange = true;
        }
        if (!seen.insert(levelId).second)
            result.repeatedLevelId = true;
        // Layouts 2 and 3: a completed level without this flag gets it, and the file is then due
        // to be written again.
        if (layout <= 3 && (record.flags & levelCompleted) != 0 && (record.flags & levelWithoutSkip) == 0) {
            record.flags |= levelWithoutSkip;
            result.changed = true;
        }
        // Replaces the whole record, be it an earlier entry of the same id or the one readGlobal()
        // made for 368.
        data.levels[levelId] = record;
    }
}

} // namespace

SaveReadResult readSaveFile(std::span<const unsigned char> bytes, SaveData& data) {
    SaveReadResult result;
    data.reset();
    engine::ByteCursor in(bytes);
    const uint16_t magic = in.u16();
    const uint16_t formatNumber = in.u16();
    if (!in.failed()) {
        if (magic != saveMagic && magic != saveMagicAlternative) {
            result.wrongMagic = true;
            result.changed = true;
            // Returns before the fix-ups, so data stays pure default progress.
            return result;
        }
        data.magic = magic;
        data.formatNumber = formatNumber;
        // The order matters: a record's length is known only from its layout, so nothing behind an
        // unreadable one can be located.
        if (readGlobal(in, data, result) && readStats(in, data, result))
            readLevels(in, data, result);
    } else if (bytes.size() >= 2) {
        // Two or three bytes: the magic alone can be judged.
        engine::ByteCursor magicOnly(bytes);
        const uint16_t alone = magicOnly.u16();
        if (alone != saveMagic && alone != saveMagicAlternative) {
            result.wrongMagic = true;
            result.changed = true;
            return result;
        }
        data.magic = alone;
        result.cut = true;
    } else if (!bytes.empty()) {
        result.cut = true;
    }
    // Fix-ups of old level records, after the entries.
    const uint8_t v = data.global.version;
    // Version 7 marks both 380 and 470, version 9 only 470, and version 10 or later neither.
    if (v < 8)
        result.changed |= markLevelNew(data, 380);
    if (v < 10)
        result.changed |= markLevelNew(data, 470);
    // These two run at every version, as they depend only on the stored value.
    result.changed |= clearBestClones(data, 435, 255);
    result.changed |= clearBestClones(data, 434, 200);
    return result;
}

// Stamps the current magic and format number first, so data read with the alternative magic is
// written with the normal one.
std::vector<unsigned char> writeSaveFile(SaveData& data) {
    engine::ByteWriter out;
    data.magic = saveMagic;
    data.formatNumber = saveFormatNumber;
    out.u16(data.magic);
    out.u16(data.formatNumber);
    data.global.write(out);
    data.stats.write(out);
    // The map iterates in ascending id, which gives the entries their order. Three levels make 182
    // + 3 * 18 = 236 bytes.
    for (auto& [levelId, record] : data.levels) {
        out.i32(levelId);
        record.write(out);
    }
    return out.take();
}
