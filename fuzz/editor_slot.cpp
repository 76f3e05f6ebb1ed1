// A slot's level file on arbitrary bytes ("editor_save_1.dat", listed in the level index as slot 1),
// opened by the editor as the loading scene hands a slot over: the crash-safe load flag, the level
// read into the editor's world (or the failure popup), the backup, a few frames of editing, a test
// play and back. A slot that opened is saved (the slot file, its restore point, the thumbnail and the
// index's element) and backed up again; what the editor wrote reads back as a level, and the slot's
// load flag ends up set.
#include "FuzzEditor.h"

#include "services/util/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kSlotIndex[] = "<editor_levels>\n"
                          "<level level_id=\"-1\" mapped_device_level_id=\"1\" device_level_id=\"1\" "
                          "time_of_day=\"0\" game_mode=\"0\" "
                          "level_name=\"MY LEVEL\" file=\"editor_save_1.dat\" last_load_success=\"1\"/>\n"
                          "<level level_id=\"-1\" mapped_device_level_id=\"1\" device_level_id=\"0\" "
                          "time_of_day=\"0\" game_mode=\"0\" "
                          "level_name=\"MY LEVEL\" file=\"editor_save_1.dat\"/>\n"
                          "</editor_levels>\n";

ByteBuffer userFile(const std::string& name) {
    std::ifstream in(FuzzTempFolder::userData() / name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ByteBuffer(bytes.data(), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_editor::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTempFolder::clearUserFolder();
    FuzzTempFolder::writeUserFile(EditorLevelIndex::kFileName, kSlotIndex, sizeof kSlotIndex - 1);
    const std::string slotFile = editorSlotFileName(1, EditorSlotFile::level);
    FuzzTempFolder::writeUserFile(slotFile, data, size);
    EditorLevelIndex::instance().forget();
    World* world = nullptr;
    EditorScene* scene = fuzz_editor::open(userFile(slotFile), 1, world);
    EditorController* controller = EditorController::instance;
    if (!scene || !controller)
        __builtin_trap();
    fuzz_editor::frames(3);

    if (world->m_level->slotNumber == 1) {
        // Opened: the load finished, and what the editor writes for the slot reads back.
        if (!slotLastLoadSucceeded(1))
            __builtin_trap();
        controller->setMode(EditorMode::TestPlay);
        fuzz_editor::frames(30);
        controller->setMode(EditorMode::Editing);
        fuzz_editor::frames(2);
        if (controller->saveCurrentLevel(true, true) != SlotWriteResult::saved || writeSlotBackup() != 0)
            __builtin_trap();
        for (EditorSlotFile kind :
             {EditorSlotFile::level, EditorSlotFile::restorePoint, EditorSlotFile::backup})
            if (!fuzz_editor::levelLoads(userFile(editorSlotFileName(1, kind))))
                __builtin_trap();
        EditorLevelIndex::instance().forget();
        const char* file = xmlTextAttribute(EditorLevelIndex::instance().findSlot(1), "file");
        if (!file || slotFile != file)
            __builtin_trap();
    }
    fuzz_editor::close(scene);
    return 0;
}
