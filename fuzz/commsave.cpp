// The community progress reader on arbitrary bytes (a progress file lies in the user's folder,
// where anything may change it), read plainly and then merged into what was read. Whatever it
// reads, writing that progress gives 25 bytes plus 49 per level, and those bytes read back whole,
// to the same levels and totals, and write again to the same bytes.
#include "online/content/CommunityProgress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    std::copy(data, data + size, bytes.get());
    const std::span<const unsigned char> input(bytes.get(), size);

    CommunityProgress read;
    read.uploadSave = nullptr;
    read.readCommunityProgress(input, false);
    read.readCommunityProgress(input, true);
    if (read.isDirty())
        __builtin_trap();

    const std::vector<unsigned char> written = read.writeCommunityProgress();
    if (written.size() != 25 + CommunityProgress::recordSize * read.records().size())
        __builtin_trap();
    CommunityProgress again;
    again.uploadSave = nullptr;
    const CommunityReadResult result = again.readCommunityProgress(written, false);
    if (!result.tagMatched || result.cut || result.unreadBytes != 0 || result.newsIdsRead != 4 ||
        result.records.size() != read.records().size())
        __builtin_trap();
    if (again.totalCommunityClones() != read.totalCommunityClones() ||
        again.playedCommunityLevelCount() != read.playedCommunityLevelCount())
        __builtin_trap();
    // Compared as bytes: a rating may be NaN.
    if (again.writeCommunityProgress() != written)
        __builtin_trap();
    return 0;
}
