// The save file's reader on arbitrary bytes (a cloud copy comes from another machine). Whatever it
// reads, writing that progress gives 182 bytes plus 18 per level record, and those bytes read back
// whole, with matching checksums, and write again to the same bytes.
#include "save/format/SaveFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    std::copy(data, data + size, bytes.get());
    SaveData read;
    readSaveFile(std::span<const unsigned char>(bytes.get(), size), read);

    // The reserved word is written as held but read back only from the old layouts 12 to 14.
    read.global.reserved = 0;
    std::vector<unsigned char> written = writeSaveFile(read);
    if (written.size() != saveFileMinimumSize + saveLevelEntrySize * read.levels.size())
        __builtin_trap();
    SaveData again;
    SaveReadResult result = readSaveFile(written, again);
    if (result.checksumFailed || result.stoppedAtUnknownLayout || result.cut || result.wrongMagic)
        __builtin_trap();
    // What the writer wrote reads back to the same bytes (compared as bytes: a volume may be NaN).
    if (writeSaveFile(again) != written)
        __builtin_trap();
    return 0;
}
