// Link-only stand-ins of the slot operations the undo history calls, until the level storage
// brings them: they write the slot's data file, its backup and a bare index element with the load
// flag into the user folder, as the storage does, and nothing more.
#include "editor/core/EditorController.h"
#include "editor/core/EditorStorage.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/World.h"
#include "services/bytes/ByteBuffer.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

const char* const kIndexName = "editor_levels.xml";

// Slot 3 gives editor_save_3.dat with an empty suffix, editor_save_3_rp.dat for the restore point
// and editor_save_3_backup.dat for the backup.
std::string slotFileName(int32_t slot, const char* suffix) {
    return "editor_save_" + std::to_string(slot) + suffix + ".dat";
}

bool writeBytes(const std::string& name, const uint8_t* bytes, size_t size) {
    return replaceUserFile(name, userFileInData, std::span<const unsigned char>(bytes, size));
}

// The index file's text; empty when there is none.
std::vector<char> readIndexText() {
    std::vector<char> text;
    UserFile file;
    if (file.open(kIndexName, userFileRead, userFileInData) && file.size > 0) {
        text.resize(static_cast<size_t>(file.size));
        // Cut to the number of bytes actually read, so a short read leaves no filler behind the
        // text.
        text.resize(std::fread(text.data(), 1, text.size(), file.file));
    }
    // rapidxml needs zero-terminated text. This also turns a missing file into an empty string,
    // which parses as an empty document.
    text.push_back('\0');
    return text;
}

// Sets the slot's "last_load_success" (and makes its element when asked); false when the slot has
// no element and none was to be made.
bool updateIndex(int32_t slot, const char* flag, bool make) {
    // rapidxml parses in place and its nodes point into this buffer, so it must stay alive and
    // unchanged until the document is printed.
    std::vector<char> text = readIndexText();
    rapidxml::xml_document<> document;
    try {
        document.parse<0>(text.data());
    } catch (const rapidxml::parse_error&) {
        // Malformed text counts as an empty index: nodes parsed so far are discarded and a new
        // root is made below.
        document.clear();
    }
    rapidxml::xml_node<>* levels = document.first_node("editor_levels");
    if (!levels) {
        levels = document.allocate_node(rapidxml::node_element, "editor_levels");
        document.append_node(levels);
    }
    const std::string number = std::to_string(slot);
    rapidxml::xml_node<>* element = nullptr;
    for (rapidxml::xml_node<>* child = levels->first_node("level"); child;
         child = child->next_sibling("level")) {
        // Elements without an id are passed over, and the first match wins. Ids are compared as
        // text, so "03" does not match slot 3.
        rapidxml::xml_attribute<>* id = child->first_attribute("device_level_id");
        if (id && number == id->value()) {
            element = child;
            break;
        }
    }
    if (!element) {
        if (!make) {
            return false;
        }
        element = document.allocate_node(rapidxml::node_element, "level");
        element->append_attribute(
            document.allocate_attribute("device_level_id", document.allocate_string(number.c_str())));
        // This string ends with the block, before printing, and rapidxml keeps only pointers;
        // allocate_string therefore copies it into the document's own memory.
        const std::string file = slotFileName(slot, "");
        element->append_attribute(
            document.allocate_attribute("file", document.allocate_string(file.c_str())));
        levels->append_node(element);
    }
    // The flag's pointer is stored without a copy, so it must outlive the printing; string
    // literals do. Null leaves the attribute as it is.
    if (flag) {
        if (rapidxml::xml_attribute<>* attribute = element->first_attribute("last_load_success")) {
            attribute->value(flag);
        } else {
            element->append_attribute(document.allocate_attribute("last_load_success", flag));
        }
    }
    std::string printed;
    rapidxml::print(std::back_inserter(printed), document);
    return writeBytes(kIndexName, reinterpret_cast<const uint8_t*>(printed.data()), printed.size());
}

} // namespace

// Writes the level's bytes to the requested files and registers the slot in the index. Returns 0
// on success, 1 without a level or with slot 0, 3 if the main file fails, 31 if the restore point
// fails, and 5 if the index fails.
int32_t EditorController::saveSlot(const ByteBuffer& bytes, bool restorePoint, bool mainFile) {
    if (!m_level || m_level->slotNumber == 0) {
        return 1;
    }
    int32_t slot = m_level->slotNumber;
    // A negative number means no slot yet: the first one without a main file is taken, so with
    // files for 1 and 2 present it becomes 3.
    if (slot < 0) {
        slot = 1;
        while (UserFile().open(slotFileName(slot, ""), userFileRead, userFileInData)) {
            ++slot;
        }
    }
    if (mainFile && !writeBytes(slotFileName(slot, ""), bytes.data(), bytes.size())) {
        return 3;
    }
    if (restorePoint && !writeBytes(slotFileName(slot, "_rp"), bytes.data(), bytes.size())) {
        return 31;
    }
    // The level takes its new number only after the requested files were written; a failed write
    // leaves it negative, and the next save searches again.
    if (m_level->slotNumber < 0) {
        m_level->slotNumber = slot;
    }
    return updateIndex(slot, nullptr, true) ? 0 : 5;
}

// Sets the flag to "0" until markSlotLoadFinished sets "1", so a load that never finishes stays
// recorded as "0". A slot missing from the index is not added.
void markSlotLoadStarted(int32_t slot) {
    updateIndex(slot, "0", false);
}

void markSlotLoadFinished(int32_t slot) {
    updateIndex(slot, "1", false);
}

// Saves the current world's objects to the slot's backup file and leaves the index alone. Returns
// 0 on success, 1 without a numbered slot, 2 if the level cannot be saved to bytes, 3 if the file
// cannot be written.
int32_t writeSlotBackup() {
    EditorController* controller = EditorController::instance;
    const int32_t slot = controller && controller->m_level ? controller->m_level->slotNumber : -1;
    // A missing controller or level gave -1 above, so passing this test also proves that both
    // exist.
    if (slot < 1) {
        return 1;
    }
    ByteBuffer bytes;
    if (LevelFile::save(controller->m_world->m_levelObjects, bytes, true) != 0) {
        return 2;
    }
    return writeBytes(slotFileName(slot, "_backup"), bytes.data(), bytes.size()) ? 0 : 3;
}
