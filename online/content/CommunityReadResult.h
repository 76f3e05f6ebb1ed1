#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What reading a community progress file met, for the tools and the tests: the progress itself
// goes into the CommunityProgress that read it.
struct CommunityReadResult {
    // One record as the file holds it, in the file's order.
    struct Record {
        uint32_t key = 0;   // 0 is no level: skipped (in a version-1 file it ends the list)
        uint8_t layout = 0; // the record's layout byte
        bool known = false; // a layout 1 to 7; another has no fields after its layout byte
        bool cut = false;   // the file ends inside it: its missing fields kept their fresh values
    };

    bool tagMatched = false; // "DHSC" follows the version byte; nothing is read otherwise
    uint8_t fileVersion = 0;
    bool versionKnown = false;  // versions 1 to 5; another reads nothing after the tag
    uint32_t declaredCount = 0; // the record count of versions 2 to 5
    std::vector<Record> records;
    int newsIdsRead = 0;    // last-seen news ids read after the records
    bool cut = false;       // the file ends inside a record or before its last news id
    size_t unreadBytes = 0; // bytes after everything the version holds

    // The bytes are not a file as a writer makes it (no tag, an unknown version or record layout,
    // cut, bytes left over): writing the records read over them would lose what could not be read.
    bool damaged() const {
        if (!tagMatched || !versionKnown || cut || unreadBytes != 0)
            return true;
        for (const Record& record : records)
            if (!record.known)
                return true;
        return false;
    }
};
