// The configuration file's reader on arbitrary text: both sections are read, the keys bound and
// unbound, and the file's text made again from what was read.
#include "services/config/DesktopConfig.h"

#include <INIReader.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the text, so that AddressSanitizer sees a read past it.
    std::unique_ptr<char[]> text(new char[size]);
    std::copy(data, data + size, text.get());
    INIReader reader(text.get(), size);
    // Lines the reader cannot take are left out; the others are read all the same.
    if (reader.ParseError() < 0)
        return 0;
    DesktopConfig config;
    DesktopConfigLoadResult result = config.readSections(reader);
    if (result.keyboardValid != config.keysAreKnown())
        __builtin_trap();
    config.bindPlayerKeys();
    DesktopConfig::bindMenuKeys();
    for (int32_t action = 0; action <= 22; ++action)
        config.keyNameForAction(action);
    config.unbindAllActions();
    DesktopConfig::unbindMenuKeys();
    std::string written = config.fileText();
    // Every line the file gets ends where it should: a name read from the file holds no line end.
    if (written.size() < 2 || written.back() != '\n')
        __builtin_trap();
    return 0;
}
