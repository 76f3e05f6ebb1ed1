#include "services/levels/EditorLevelIndex.h"

#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/XmlAttributes.h"
#include "services/util/XmlText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <rapidxml/rapidxml_print.hpp>
#include <unordered_set>

namespace {

constexpr const char* kLevels = "editor_levels";
constexpr size_t kCopyNameCharacters = 10;

enum class DataFileRead { read, absent, unreadable };

// The whole file (the index or a slot's level); unreadable when it is larger than a user file can be
// or cannot be read whole.
DataFileRead readDataFile(const std::string& name, std::vector<char>& bytes) {
    UserFile file;
    if (!file.open(name, userFileRead, userFileInData)) {
        return DataFileRead::absent;
    }
    if (file.size > userFileSizeLimit) {
        return DataFileRead::unreadable;
    }
    bytes.resize(static_cast<size_t>(std::max(file.size, 0)));
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file.file) == bytes.size()
               ? DataFileRead::read
               : DataFileRead::unreadable;
}

// The slot number of "editor_save_<digits>.dat", else 0.
int32_t slotOfLevelFileName(const std::string& name) {
    static const std::string prefix = "editor_save_";
    static const std::string suffix = ".dat";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    return std::stoi(digits);
}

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
    return std::any_of(slots.begin(), slots.end(),
                       [&](const EditorLevelSlot& slot) { return slot.levelName == name; });
}

} // namespace

EditorLevelIndex::EditorLevelIndex() : m_document(std::make_unique<rapidxml::xml_document<char>>()) {}

EditorLevelIndex& EditorLevelIndex::instance() {
    static EditorLevelIndex index;
    return index;
}

EditorLevelIndex& editorLevelsDocument() {
    EditorLevelIndex& index = EditorLevelIndex::instance();
    index.levels();
    return index;
}

void EditorLevelIndex::forget() {
    m_document->clear();
    m_text.clear();
}

XmlNode* EditorLevelIndex::topElement(const char* name) {
    return m_document->first_node(name);
}

XmlNode* EditorLevelIndex::appendTopElement(const char* name) {
    XmlNode* element = m_document->allocate_node(rapidxml::node_element, m_document->allocate_string(name));
    m_document->append_node(element);
    return element;
}

XmlNode* EditorLevelIndex::levels() {
    if (XmlNode* levels = m_document->first_node(kLevels)) {
        return levels;
    }
    open();
    return m_document->first_node(kLevels);
}

bool EditorLevelIndex::open() {
    m_document->clear();
    m_text.clear();
    std::vector<char> text;
    const DataFileRead read = readDataFile(kFileName, text);
    if (read == DataFileRead::unreadable) {
        // Too large to be an index of ours, or not readable whole: set aside as it is before the
        // index listed again from the slot files is written.
        rebuildFromSlotFiles();
        if (!keepDamagedUserFile(kFileName, userFileInData, userFileSizeLimit, "it cannot be read whole")) {
            return false;
        }
    } else if (read == DataFileRead::read) {
        m_text = text;
        m_text.push_back('\0');
        if (parseXmlText(*m_document, m_text.data())) {
            return true;
        }
        m_text.clear();
        // Kept whole before anything writes over it: the levels it listed are listed again below,
        // and the rest of what it held can be taken from the copy by hand.
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        if (!replaceUserFile(kDamagedFileName, userFileInData, {bytes, text.size()})) {
            // Without the copy the damaged file stays as it is and the index lives in memory only.
            rebuildFromSlotFiles();
            return false;
        }
        rebuildFromSlotFiles();
    } else {
        appendTopElement(kLevels);
    }
    if (!write()) {
        m_document->clear();
        m_text.clear();
        return false;
    }
    return true;
}

void EditorLevelIndex::rebuildFromSlotFiles() {
    XmlNode* levels = appendTopElement(kLevels);
    std::vector<int32_t> slots;
    const std::string folder = userFilePath(kFileName, userFileInData);
    std::error_code error;
    const std::filesystem::path dataFolder = std::filesystem::path(folder).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder, error)) {
        const int32_t slot = slotOfLevelFileName(entry.path().filename().string());
        if (slot > 0) {
            slots.push_back(slot);
        }
    }
    std::sort(slots.begin(), slots.end());
    for (int32_t slot : slots) {
        const std::string file = "editor_save_" + std::to_string(slot) + ".dat";
        std::string name;
        std::vector<char> bytes;
        if (levelNameReader && readDataFile(file, bytes) == DataFileRead::read) {
            name = levelNameReader(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        XmlNode* element = makeLevelElement();
        setAttribute(element, "level_id", "-1");
        setAttribute(element, "mapped_device_level_id", std::to_string(slot));
        setAttribute(element, "device_level_id", std::to_string(slot));
        setAttribute(element, "level_name", name.empty() ? "NONAME" : name);
        setAttribute(element, "file", file);
        levels->append_node(element);
    }
}

std::string EditorLevelIndex::print() const {
    std::string text;
    rapidxml::print(std::back_inserter(text), *m_document);
    return text;
}

bool EditorLevelIndex::write() {
    const std::string text = print();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return replaceUserFile(kFileName, userFileInData, {bytes, text.size()});
}

int32_t EditorLevelIndex::slotNumber(const XmlNode* element) {
    return xmlIntAttribute(element, "device_level_id", 0);
}

XmlNode* EditorLevelIndex::findSlot(int32_t slot) {
    XmlNode* levels = this->levels();
    for (XmlNode* child = levels ? levels->first_node() : nullptr; child; child = child->next_sibling()) {
        if (slotNumber(child) == slot) {
            return child;
        }
    }
    return nullptr;
}

XmlNode* EditorLevelIndex::continueElement() {
    return findSlot(0);
}

int32_t EditorLevelIndex::freeSlotNumber() {
    XmlNode* levels = this->levels();
    std::unordered_set<int32_t> used;
    for (XmlNode* child = levels ? levels->first_node() : nullptr; child; child = child->next_sibling()) {
        used.insert(slotNumber(child));
    }
    int32_t candidate = 1;
    while (used.count(candidate) != 0) {
        ++candidate;
    }
    return candidate;
}

std::string EditorLevelIndex::uniqueLevelName(const std::string& base) {
    XmlNode* levels = this->levels();
    if (!levels) {
        return base;
    }
    std::unordered_set<std::string> used;
    for (XmlNode* child = levels->first_node(); child; child = child->next_sibling()) {
        if (const char* name = xmlTextAttribute(child, "level_name")) {
            used.insert(name);
        }
    }
    std::string candidate = base;
    for (int32_t counter = 1; used.count(candidate) != 0; ++counter) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %i", counter);
        candidate = base + suffix;
    }
    return candidate;
}

bool EditorLevelIndex::hasSavedLevels() {
    XmlNode* levels = this->levels();
    for (XmlNode* child = levels ? levels->first_node() : nullptr; child; child = child->next_sibling()) {
        if (slotNumber(child) > 0) {
            return true;
        }
    }
    return false;
}

XmlNode* EditorLevelIndex::makeLevelElement() {
    return m_document->allocate_node(rapidxml::node_element, "level");
}

void EditorLevelIndex::setAttribute(XmlNode* element, const char* name, const std::string& value) {
    char* text = m_document->allocate_string(value.c_str(), value.size() + 1);
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        attribute->value(text, value.size());
        return;
    }
    element->append_attribute(
        m_document->allocate_attribute(m_document->allocate_string(name), text, 0, value.size()));
}

void EditorLevelIndex::removeAttribute(XmlNode* element, const char* name) {
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        element->remove_attribute(attribute);
    }
}

EditorLevelSlot readEditorLevelSlot(const XmlNode* level) {
    EditorLevelSlot slot;
    slot.deviceLevelId = xmlIntAttribute(level, "device_level_id", 0);
    slot.mappedDeviceLevelId = xmlIntAttribute(level, "mapped_device_level_id", -1);
    slot.shortId = textOf(level, "short_id");
    slot.gameMode = xmlIntAttribute(level, "game_mode", 0);
    slot.levelId = xmlIntAttribute(level, "level_id", -1);
    slot.timeOfDay = xmlIntAttribute(level, "time_of_day", 0);
    slot.levelName = xmlTextAttributeOr(level, "level_name", "NONAME");
    slot.timeStamp = textOf(level, "time_stamp");
    slot.backgroundLayerChangeCount = xmlIntAttribute(level, "background_layer_change_count", 0);
    slot.testLevelCount = xmlIntAttribute(level, "test_level_count", 0);
    slot.createUndoCount = xmlIntAttribute(level, "create_undo_count", 0);
    slot.autoThumbnails = xmlIntAttribute(level, "auto_thumbnails", 1) != 0;
    slot.publishFlags = xmlIntAttribute(level, "pub_rc", 0);
    slot.file = textOf(level, "file");
    slot.image = textOf(level, "image");
    return slot;
}

std::vector<EditorLevelSlot> editorLevelSlots() {
    std::vector<EditorLevelSlot> slots;
    XmlNode* levels = EditorLevelIndex::instance().levels();
    for (const XmlNode* level = levels ? levels->first_node("level") : nullptr; level;
         level = level->next_sibling("level")) {
        slots.push_back(readEditorLevelSlot(level));
    }
    return slots;
}

bool editorContinueSlot(EditorLevelSlot& slot) {
    const XmlNode* element = EditorLevelIndex::instance().continueElement();
    if (!element) {
        return false;
    }
    slot = readEditorLevelSlot(element);
    return true;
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

const EditorLevelSlot* findOwnEditorSlot(const std::string& shortId,
                                         const std::vector<EditorLevelSlot>& slots, std::string& bytes) {
    const EditorLevelSlot* found = nullptr;
    if (shortId.empty()) {
        return nullptr;
    }
    for (const EditorLevelSlot& slot : slots) {
        if (slot.deviceLevelId <= 0 || slot.shortId != shortId) {
            continue;
        }
        // The index may be edited by hand: its file names are base names inside the data folder,
        // nothing else.
        if (!isPlainUserFileName(slot.file)) {
            continue;
        }
        std::vector<char> read;
        if (readDataFile(slot.file, read) != DataFileRead::read) {
            continue;
        }
        // The last slot that opens is the one reopened; its picture need not exist.
        found = &slot;
        bytes.assign(read.begin(), read.end());
    }
    return found;
}
