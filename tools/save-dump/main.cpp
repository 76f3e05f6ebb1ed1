// save-dump FILE: prints a save file's header, its global and statistics records and its level
// entries with the layout each was read in and whether its checksum matches, then how the reading
// ended. Exits 1 when the file cannot be read, 3 when a checksum differs or the magic is wrong.
#include "save/format/SaveFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Check values other than the two named here read as "no checksum", so a new enumerator would need
// its own case to be told apart.
const char* verdict(SaveRecordNote::Check check) {
    switch (check) {
    case SaveRecordNote::checksumMatches:
        return "checksum matches";
    case SaveRecordNote::checksumDiffers:
        return "CHECKSUM DIFFERS";
    default:
        return "no checksum";
    }
}

// The warnings are independent and come before the verdict: a note with layout 3 that is both
// unknown and cut prints "layout 3, UNKNOWN LAYOUT, CUT SHORT, " and then the checksum text.
void printNote(const SaveRecordNote& note) {
    std::printf("  layout %d, %s%s%s\n", note.layout, note.known ? "" : "UNKNOWN LAYOUT, ",
                note.cut ? "CUT SHORT, " : "", verdict(note.check));
}

// Linear search that gives the first note matching both kind and level id, or null when there is
// none. The pointer leads into result.records, so it holds only while that result lives unchanged.
// Callers that leave out levelId find only notes whose level id is 0.
const SaveRecordNote* noteOf(const SaveReadResult& result, SaveRecordNote::Kind kind, int32_t levelId = 0) {
    for (const SaveRecordNote& note : result.records)
        if (note.kind == kind && note.levelId == levelId)
            return &note;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save-dump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "save-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    // Stream buffer iterators take the bytes raw, whitespace included; the empty braces are the
    // end-of-stream iterator.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    SaveData data;
    const SaveReadResult result = readSaveFile(bytes, data);
    std::printf("%zu bytes\n", bytes.size());
    // Stops here so that no field of data is printed for a file whose magic was refused.
    if (result.wrongMagic) {
        std::printf("not a save file: wrong magic\n");
        return 3;
    }
    std::printf("magic 0x%04X, format number %u\n", data.magic, data.formatNumber);

    const SaveGlobalRecord& g = data.global;
    std::printf("global record\n");
    // Without a note only the layout line is left out; the values below are printed from data
    // either way.
    if (const SaveRecordNote* note = noteOf(result, SaveRecordNote::global))
        printNote(*note);
    std::printf("  version %u, last pack %d, last level %d, last level index %u\n", g.version, g.lastPack,
                g.lastLevel, g.lastLevelIndex);
    std::printf("  master volume %g, language %u, intro shown %u, checkpoint skip %u, in-game option %u\n",
                static_cast<double>(g.masterVolume), g.language, g.introShown, g.checkpointSkip,
                g.inGameOption);
    std::printf(
        "  new packs: single player 0x%02X, co-op 0x%02X; new multiplayer levels %u; badge counter %u\n",
        g.singlePackMask, g.coopPackMask, g.newMultiplayerLevels, g.badgeCounter);
    std::printf("  front-end flag %u, upgrade flags %u %u, reward flags %u %u\n", g.frontEndFlag,
                g.firstUpgradeFlag, g.secondUpgradeFlag, g.firstRewardFlag, g.secondRewardFlag);
    std::printf("  six values %u %u %u %u %u %u\n", g.auxValues[0], g.auxValues[1], g.auxValues[2],
                g.auxValues[3], g.auxValues[4], g.auxValues[5]);

    std::printf("statistics record\n");
    if (const SaveRecordNote* note = noteOf(result, SaveRecordNote::statistics))
        printNote(*note);
    // The counter at distanceTravelled goes through distance() and prints as a floating-point
    // number; the others print as the stored unsigned values.
    for (int i = 0; i < 12; ++i) {
        if (i == SaveStatsRecord::distanceTravelled)
            std::printf("  counter %2d: %g\n", i, static_cast<double>(data.stats.distance()));
        else
            std::printf("  counter %2d: %u\n", i, data.stats.counters[static_cast<size_t>(i)]);
    }

    std::printf("%zu level records\n", data.levels.size());
    // Walks the notes and not the level map, so an entry that was read but left no record in the
    // map still gets its line.
    for (const SaveRecordNote& note : result.records) {
        if (note.kind != SaveRecordNote::level)
            continue;
        auto found = data.levels.find(note.levelId);
        std::printf("level %d: layout %d%s%s, %s", note.levelId, note.layout, note.known ? "" : " UNKNOWN",
                    note.cut ? " CUT SHORT" : "", verdict(note.check));
        // An entry without a record counts as the one that ends the list only if its layout was
        // known and it was not cut; otherwise the line stops after the checksum text.
        if (found != data.levels.end()) {
            const SaveLevelRecord& r = found->second;
            std::printf(", flags 0x%02X, extra 0x%02X, best clones %u, checkpoint %u, tries %u, best time %u",
                        r.flags, r.extraFlags, r.bestClones, r.checkpoint, r.restarts, r.bestTime);
        } else if (note.known && !note.cut) {
            std::printf(", ends the entries");
        }
        std::printf("\n");
    }
    // Records the reader's upgrades and fix-ups made that the file does not hold.
    for (const auto& [levelId, record] : data.levels)
        if (!noteOf(result, SaveRecordNote::level, levelId))
            std::printf("level %d: added by the reader's upgrades, flags 0x%02X\n", levelId, record.flags);
    // These closing lines are independent of one another, so several can appear for one file.
    if (result.stoppedAtUnknownLayout)
        std::printf("reading stopped at an unknown layout\n");
    if (result.cut)
        std::printf("the file ends inside a record\n");
    if (result.changed)
        std::printf("the reader's upgrades changed the progress: the next save rewrites the file\n");
    // Only a failed checksum changes the status at this point: a cut file or an unknown layout is
    // reported in the text and still exits with 0.
    return result.checksumFailed ? 3 : 0;
}
