// The last community search on arbitrary bytes, as "community_config.xml" in the user folder: the
// search screen loads it, shows the saved search and stores a new one (the keyword read, changed, with
// the filters turned around), and the next run loads that file. The document always has its root
// after a load, the saved filters are among the five switches, and the stored search reads back as
// it was stored, keyword and filters, whatever characters the keyword holds.
#include "online/content/CommunitySearchConfig.h"

#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t kAllFilters = 1 | 2 | 4 | 8 | 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(CommunitySearchConfig::fileName, data, size);
    CommunitySearchConfig config;
    config.load();
    if (!config.root() || (config.savedSearch().filterBits & ~kAllFilters) != 0)
        __builtin_trap();
    config.printed();

    OnlineFeed search = config.savedSearch();
    search.flags |= OnlineFeed::searchFlag;
    search.text += "<&\"'>";
    search.filterBits = ~search.filterBits & kAllFilters;
    config.saveSearchSettings(search);

    CommunitySearchConfig next;
    next.load();
    const OnlineFeed& saved = next.savedSearch();
    if (saved.filterBits != search.filterBits || (saved.flags & CommunitySearchConfig::savedFlags) == 0)
        __builtin_trap();
    // A keyword holding a NUL is cut there by the document; up to it, it is kept.
    if (saved.text != search.text.substr(0, search.text.find('\0')))
        __builtin_trap();
    return 0;
}
