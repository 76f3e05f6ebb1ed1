// The editor's level index rebuilt from the files beside it: an index that does not parse is kept
// aside and the index made anew from the slot and group files in the folder, whose level files the
// editor's own reader reads (each in a world of its own, with the sample data's definitions). The
// bytes are slot 1's level file and user group 1's file; the rebuilt index lists slot 1 (with the
// name the damaged text still shows when the file gives none), and it is written and read again.
#include "FuzzGameData.h"
#include "FuzzTempFolder.h"

#include "editor/model/EditorStorage.h"
#include "services/levels/EditorLevelIndex.h"

#include <cstddef>
#include <cstdint>

namespace {

const char kDamagedIndex[] = "<editor_levels>\n"
                             "<level level_id=\"-1\" mapped_device_level_id=\"1\" device_level_id=\"1\" "
                             "level_name=\"KEPT NAME\" file=\"editor_save_1.dat\"/>\n"
                             "<level device_level_id=\"2\" level_name=\"CUT";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    loadSampleDefinitions();
    installEditorLevelReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(EditorLevelIndex::kFileName, kDamagedIndex, sizeof kDamagedIndex - 1);
    FuzzTempFolder::writeUserFile("editor_save_1.dat", data, size);
    FuzzTempFolder::writeUserFile("saved_group_1.dat", data, size);
    EditorLevelIndex& index = EditorLevelIndex::instance();
    index.forget();
    if (!index.levels() || !index.findSlot(1))
        __builtin_trap();
    index.freeSlotNumber();
    index.hasSavedLevels();
    index.forget();
    if (!index.findSlot(1))
        __builtin_trap();
    index.forget();
    return 0;
}
