#include "menus/result/EditorLevels.h"

#include "online/content/CommunityProgress.h"
#include "online/service/OnlineLevel.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlAttributes.h"

#include <fstream>
#include <iterator>
#include <rapidxml/rapidxml.hpp>

namespace {

constexpr const char* kIndexFile = "editor_levels.xml";
constexpr size_t kCopyNameCharacters = 10;

std::string textOf(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? text : "";
}

// The byte length of the first `count` UTF-8 characters of the text (all of it when shorter); a
// continuation byte never starts a character.
size_t utf8Prefix(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t n = 0; n < count && at < text.size(); ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            ++at;
        }
    }
    return at;
}

bool slotUsesName(const std::vector<EditorLevelSlot>& slots, const std::string& name) {
    for (const EditorLevelSlot& slot : slots) {
        if (slot.levelName == name) {
            return true;
        }
    }
    return false;
}

bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

std::vector<EditorLevelSlot> parseEditorLevels(std::string text) {
    std::vector<EditorLevelSlot> slots;
    rapidxml::xml_document<char> document;
    try {
        document.parse<0>(text.data());
    } catch (const rapidxml::parse_error&) {
        return slots;
    }
    const XmlNode* root = document.first_node("editor_levels");
    for (const XmlNode* level = root ? root->first_node("level") : nullptr; level;
         level = level->next_sibling("level")) {
        EditorLevelSlot slot;
        slot.deviceLevelId = xmlIntAttribute(level, "device_level_id", 0);
        slot.shortId = textOf(level, "short_id");
        slot.gameMode = xmlIntAttribute(level, "game_mode", 0);
        slot.levelId = xmlIntAttribute(level, "level_id", 0);
        slot.timeOfDay = xmlIntAttribute(level, "time_of_day", 0);
        slot.levelName = textOf(level, "level_name");
        slot.timeStamp = textOf(level, "time_stamp");
        slot.backgroundLayerChangeCount = xmlIntAttribute(level, "background_layer_change_count", 0);
        slot.testLevelCount = xmlIntAttribute(level, "test_level_count", 0);
        slot.createUndoCount = xmlIntAttribute(level, "create_undo_count", 0);
        slot.autoThumbnails = xmlIntAttribute(level, "auto_thumbnails", 1) != 0;
        slot.publishFlags = xmlIntAttribute(level, "pub_rc", 0);
        slot.file = textOf(level, "file");
        slot.image = textOf(level, "image");
        slots.push_back(std::move(slot));
    }
    return slots;
}

std::vector<EditorLevelSlot> editorLevelsDocument() {
    std::string text;
    if (!readWhole(userFilePath(kIndexFile, userFileInData), text)) {
        return {};
    }
    return parseEditorLevels(std::move(text));
}

std::string uniqueLevelName(const std::string& name, const std::vector<EditorLevelSlot>& slots) {
    std::string candidate = name;
    for (int32_t n = 2; slotUsesName(slots, candidate); ++n) {
        candidate = name + " " + std::to_string(n);
    }
    return candidate;
}

std::string copyLevelName(const std::string& name, const std::vector<EditorLevelSlot>& slots) {
    std::string base = name.substr(0, utf8Prefix(name, kCopyNameCharacters));
    for (int32_t n = 2; slotUsesName(slots, base); ++n) {
        const std::string suffix = " " + std::to_string(n);
        if (suffix.size() >= kCopyNameCharacters) {
            break;
        }
        base = name.substr(0, utf8Prefix(name, kCopyNameCharacters - suffix.size())) + suffix;
    }
    return base + "(COPY)";
}

bool isOwnEditorLevel(const OnlineLevel& record, const std::vector<EditorLevelSlot>& slots,
                      const CommunityProgress& progress) {
    if (record.shortId.empty()) {
        return false;
    }
    for (const EditorLevelSlot& slot : slots) {
        if (!slot.shortId.empty() && slot.shortId == record.shortId) {
            return progress.isPublishedShortId(record.shortId);
        }
    }
    return false;
}

const EditorLevelSlot* findOwnEditorSlot(const std::string& shortId, const std::vector<EditorLevelSlot>& slots,
                                         std::string& bytes) {
    const EditorLevelSlot* found = nullptr;
    if (shortId.empty()) {
        return nullptr;
    }
    for (const EditorLevelSlot& slot : slots) {
        if (slot.deviceLevelId <= 0 || slot.shortId != shortId) {
            continue;
        }
        // The index is rewritten by the editor and may be edited by hand: its file names are base
        // names inside the data folder, nothing else.
        if (!isPlainUserFileName(slot.file)) {
            continue;
        }
        std::string read;
        if (!readWhole(userFilePath(slot.file, userFileInData), read)) {
            continue;
        }
        // The last slot that opens is the one reopened; its picture need not exist.
        found = &slot;
        bytes = std::move(read);
    }
    return found;
}
