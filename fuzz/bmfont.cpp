// The ".fnt" reader on arbitrary text: every line kind, numbers of any shape, page names that try to
// leave the font's folder. No GL is involved (the page texture is not loaded). The font file lives in a
// temporary folder that goes when the run ends.
#include "engine/core/base/PoolManager.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/text/BMFontConfiguration.h"
#include "fuzz/FuzzTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The font's folder is the data folder that page names must not leave.
    engine::FileUtils::instance()->addSearchPath(FuzzTempFolder::path().string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fontPath = FuzzTempFolder::write("font.fnt", data, size);
    engine::FileUtils::instance()->purgeCachedEntries();
    if (engine::BMFontConfiguration* font = engine::BMFontConfiguration::create(fontPath)) {
        // A page the reader accepted lies in the data folder, which is the font's.
        const std::string& page = font->getPageFile();
        const std::string folder = std::filesystem::path(fontPath).parent_path().string() + "/";
        if (!page.empty() && page.compare(0, folder.size(), folder) != 0)
            __builtin_trap();
        for (uint32_t code : *font->getCharacterSet())
            if (!font->glyph(code))
                __builtin_trap();
    }
    engine::PoolManager::instance()->pop();
    return 0;
}
