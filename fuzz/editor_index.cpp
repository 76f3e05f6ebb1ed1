// The editor's level index on arbitrary text, read from a user folder of its own: the document is
// read (or kept and rebuilt when it does not parse), every slot element read, the searches run, an
// element changed and the whole index written and read again.
#include "FuzzTempFolder.h"

#include "services/levels/EditorLevelIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folderSet = [] {
        setenv("XDG_DATA_HOME", FuzzTempFolder::path().c_str(), 1);
        return true;
    }();
    (void)folderSet;
    const std::filesystem::path folder = FuzzTempFolder::path() / "Quillow" / "data";
    std::filesystem::create_directories(folder);
    FuzzTempFolder::write("Quillow/data/editor_levels.xml", data, size);
    EditorLevelIndex& index = EditorLevelIndex::instance();
    index.forget();
    XmlNode* levels = index.levels();
    const std::vector<EditorLevelSlot> slots = editorLevelSlots();
    const int32_t free = index.freeSlotNumber();
    if (free < 1 || index.findSlot(free) != nullptr)
        __builtin_trap();
    index.uniqueLevelName("MY LEVEL");
    index.hasSavedLevels();
    if (levels) {
        XmlNode* element = index.makeLevelElement();
        index.setAttribute(element, "device_level_id", std::to_string(free));
        index.setAttribute(element, "level_name", "\" file=\"../x");
        levels->append_node(element);
        if (index.write()) {
            index.forget();
            XmlNode* again = index.findSlot(free);
            const char* name = again ? again->first_attribute("level_name")->value() : nullptr;
            if (!name || std::string(name) != "\" file=\"../x")
                __builtin_trap();
        }
    }
    index.forget();
    return 0;
}
