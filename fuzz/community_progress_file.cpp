// The community progress file on arbitrary bytes, as "commsave.bin" in the user folder, the way the
// program meets it: the progress loads from it and is saved at once. A file the reader found damaged
// is kept aside as it was ("commsave.bin.damaged-1") before the save replaces it, and only then; the
// file the save wrote loads back to the same progress.
#include "online/content/CommunityProgress.h"

#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> userFile(const std::string& name) {
    std::ifstream in(FuzzTempFolder::userData() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzTempFolder::userData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(CommunityProgress::fileName, data, size);
    const std::vector<unsigned char> input(data, data + size);
    CommunityProgress plain;
    plain.uploadSave = nullptr;
    const bool damaged = plain.readCommunityProgress(input, false).damaged();

    CommunityProgress progress;
    progress.uploadSave = nullptr;
    if (!progress.loadCommunityProgress())
        __builtin_trap();
    const std::string kept = std::string(CommunityProgress::fileName) + ".damaged-1";
    if (std::filesystem::exists(FuzzTempFolder::userData() / kept) && !damaged)
        __builtin_trap();
    if (!progress.saveCommunityProgress(true))
        __builtin_trap();
    if (damaged != std::filesystem::exists(FuzzTempFolder::userData() / kept) ||
        (damaged && userFile(kept) != input))
        __builtin_trap();

    const std::vector<unsigned char> written = progress.writeCommunityProgress();
    if (userFile(CommunityProgress::fileName) != written)
        __builtin_trap();
    CommunityProgress again;
    again.uploadSave = nullptr;
    if (!again.loadCommunityProgress() || again.writeCommunityProgress() != written ||
        std::filesystem::exists(FuzzTempFolder::userData() /
                                (std::string(CommunityProgress::fileName) + ".damaged-2")))
        __builtin_trap();
    return 0;
}
