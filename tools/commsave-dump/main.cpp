// commsave-dump FILE: prints a community progress file ("commsave.bin"): its version, each record
// in the file's order with the layout it was read in, then the levels as the game holds them after
// reading (key order), the last-seen news ids and the two totals. Exits 1 when the file cannot be
// read, 3 when it is no progress file the game reads (another tag or version) or ends inside a
// record.
#include "online/content/CommunityProgress.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns a fixed-size field into text. It stops at the first zero byte or at the end of the array,
// so a field filled to its last byte needs no terminator. Bytes outside printable ASCII become
// '?', which keeps control characters off the terminal.
template <size_t N> std::string printable(const std::array<char, N>& field) {
    std::string text;
    for (char c : field) {
        if (c == '\0')
            break;
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Joins the names of the set flags with single spaces in the table's order, for example "completed
// rated", and gives "none" for 0.
std::string flagNames(uint8_t flags) {
    struct Name {
        uint8_t flag;
        const char* name;
    };
    static constexpr Name names[] = {{CommunityLevelRecord::completedFlag, "completed"},
                                     {CommunityLevelRecord::ratedFlag, "rated"},
                                     {CommunityLevelRecord::publishedFlag, "published"},
                                     {CommunityLevelRecord::playedFlag, "played"},
                                     {CommunityLevelRecord::oneTryFlag, "one-try"}};
    std::string text;
    for (const Name& name : names) {
        if (flags & name.flag)
            text += std::string(text.empty() ? "" : " ") + name.name;
    }
    // The top three bits have no name here. However many of them are set, they add one "unknown
    // bits" entry, so such a value is never shown as "none".
    if (flags & 0xE0)
        text += std::string(text.empty() ? "" : " ") + "unknown bits";
    return text.empty() ? "none" : text;
}

const char* modeName(int8_t mode) {
    switch (mode) {
    case -1:
        return "none";
    case 0:
        return "single player";
    case 1:
        return "multiplayer";
    case 2:
        return "co-op";
    default:
        return "unknown";
    }
}

// Formats seconds since 1970 as UTC, so the output does not depend on the machine's time zone:
// 86400 gives "1970-01-02 00:00:00 UTC". 0 stands for a level that was never played.
std::string utcTime(int64_t seconds) {
    if (seconds == 0)
        return "never";
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    // gmtime_r returns null when the year does not fit its field, and strftime returns 0 when the
    // text does not fit the buffer. Either way a damaged time yields a message instead of an unset
    // buffer.
    if (!gmtime_r(&time, &parts) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return "out of range";
    return text;
}

} // namespace

// Checks the tag, then the version, and prints the rest only when both are accepted. A wrong
// number of arguments exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: commsave-dump FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "commsave-dump: cannot read %s\n", argv[1]);
        return 1;
    }
    // The braces still select the iterator-range constructor, since iterators cannot become byte
    // values; the empty second one is the end-of-stream iterator.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    CommunityProgress progress;
    const CommunityReadResult result = progress.readCommunityProgress(bytes, false);
    std::printf("%zu bytes\n", bytes.size());
    if (!result.tagMatched) {
        std::printf("not a community progress file: no tag DHSC\n");
        return 3;
    }
    if (!result.versionKnown) {
        std::printf("file version %u, which the game does not read\n", result.fileVersion);
        return 3;
    }
    // Version 1 has no record count to print: its list ends at a key of 0. Other versions declare
    // the count up front.
    if (result.fileVersion == 1)
        std::printf("file version 1, records until a key of 0\n");
    else
        std::printf("file version %u, %" PRIu32 " records declared\n", result.fileVersion,
                    result.declaredCount);

    // These notes describe what was met while reading, including entries of unknown layout, cut
    // entries and those with key 0. Their number can therefore differ from the number of levels
    // printed below.
    for (const CommunityReadResult::Record& note : result.records) {
        std::printf("record 0x%08" PRIX32 ": layout %u", note.key, note.layout);
        if (!note.known)
            std::printf(" UNKNOWN, no fields");
        if (note.cut)
            std::printf(" CUT SHORT");
        if (note.key == 0)
            std::printf(", key 0: skipped");
        std::printf("\n");
    }

    std::printf("%zu levels\n", progress.records().size());
    for (const auto& [key, record] : progress.records()) {
        std::printf("0x%08" PRIX32 ": clones %u, flags 0x%02X (%s), short id \"%s\", timestamp \"%s\"\n", key,
                    record.clones, record.flags, flagNames(record.flags).c_str(),
                    printable(record.shortId).c_str(), printable(record.timestamp).c_str());
        std::printf("  fun %g, difficulty %g, mode %d (%s), last played %" PRId64 " (%s)\n",
                    static_cast<double>(record.funRating), static_cast<double>(record.difficultyRating),
                    record.gameMode, modeName(record.gameMode), record.lastPlayed,
                    utcTime(record.lastPlayed).c_str());
    }
    // The four ids are printed in any case; the number in brackets tells how many of them the
    // reader took from the file.
    std::printf("last-seen news ids: level world %d, editor %d, main menu %d, pause %d (%d read)\n",
                progress.lastSeenNewsId(0), progress.lastSeenNewsId(1), progress.lastSeenNewsId(2),
                progress.lastSeenNewsId(3), result.newsIdsRead);
    std::printf("total clones %d, played levels %d\n", progress.totalCommunityClones(),
                progress.playedCommunityLevelCount());
    if (result.unreadBytes > 0)
        std::printf("%zu bytes after the end are not read\n", result.unreadBytes);
    // Reported last, so that everything read before the cut has already been printed. Unread bytes
    // after the end, by contrast, leave the exit status at 0.
    if (result.cut) {
        std::printf("the file ends inside a record or its news ids\n");
        return 3;
    }
    return 0;
}
