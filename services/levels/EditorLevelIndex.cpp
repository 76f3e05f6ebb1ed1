/*
 * Holds the list of the editor's level slots as an XML document in memory, loaded from the user
 * data folder on the first call that needs it. A missing file starts an empty list; a damaged one
 * is set aside and the list is built again from the slot files in the folder, with help from what
 * the old text still shows. Callers change elements through the index and then call one of the
 * three write functions, which print the whole document and replace the file. The free functions
 * at the end turn elements into plain slot records for the rest of the program.
 */
#include "services/levels/EditorLevelIndex.h"

#include "services/user/KeepDamagedUserFile.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"
#include "services/util/XmlAttributes.h"
#include "services/util/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <rapidxml/rapidxml_print.hpp>
#include <unordered_set>

namespace {

constexpr const char* kLevels = "editor_levels";
// The limit for a copy's name, counted in characters with its number but without the "(COPY)" that
// copyLevelName adds after it.
constexpr size_t kCopyNameCharacters = 10;

// The value absent covers every failed open, not just a missing file, so it is no proof that the
// file does not exist.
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
    // A negative size counts as 0, and an empty file is reported as read with no bytes. After a
    // short read the buffer is still full size, so callers may use it only when the result is
    // read.
    bytes.resize(static_cast<size_t>(std::max(file.size, 0)));
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file.file) == bytes.size()
               ? DataFileRead::read
               : DataFileRead::unreadable;
}

// The number in "<prefix><digits><suffix>" (no leading zero, at most nine digits), else 0.
int32_t numberInFileName(const std::string& name, const std::string& prefix, const std::string& suffix) {
    // The length test demands at least one character between prefix and suffix, so the two cannot
    // overlap in a short name and the substr below cannot underflow. "editor_save_12.dat" has 18
    // characters, 12 of prefix and 4 of suffix, which leaves "12".
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits give at most 999999999, which fits an int32_t, so stoi cannot throw. Refusing a
    // leading zero gives each number one file name, which lets the rebuild make the name again
    // from the number alone.
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    return std::stoi(digits);
}

// The slot number of "editor_save_<digits>.dat", else 0.
int32_t slotOfLevelFileName(const std::string& name) {
    return numberInFileName(name, "editor_save_", ".dat");
}

// The id of a user group file "saved_group_<digits>.dat" (1 to 20), else 0.
int32_t groupOfFileName(const std::string& name) {
    const int32_t id = numberInFileName(name, "saved_group_", ".dat");
    return id <= 20 ? id : 0;
}

using Attributes = std::map<std::string, std::string>;

// The text of an attribute value as the XML printer escaped it.
std::string unescapeXml(const std::string& value) {
    // One pass from left to right, and replaced text is not looked at again: "&amp;lt;" becomes
    // "&lt;" and not "<". An "&" that starts none of these five entities is copied as it stands.
    static const std::pair<const char*, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string text;
    for (size_t at = 0; at < value.size();) {
        bool replaced = false;
        if (value[at] == '&') {
            for (const auto& [entity, character] : entities) {
                const size_t length = std::strlen(entity);
                if (value.compare(at, length, entity) == 0) {
                    text += character;
                    at += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            text += value[at++];
        }
    }
    return text;
}

// The attributes of every element of that name still legible in a damaged index text, in document
// order, whatever surrounds them; an element cut short keeps the attributes before the cut.
std::vector<Attributes> legibleElements(const std::string& text, const std::string& name) {
    std::vector<Attributes> elements;
    const std::string start = "<" + name;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
        size_t i = at + start.size();
        at = i;
        // The name must end here, otherwise "<levels" would pass for a "level" element. The search
        // position has already moved past the match, so continue cannot find the same place again.
        if (i >= text.size() || !(space(text[i]) || text[i] == '/' || text[i] == '>')) {
            continue;
        }
        Attributes attributes;
        // Each turn takes one name="value" pair. The loop ends at "/", ">" or "<", at a name
        // without "=", at a value without quotes and at a value whose closing quote is missing;
        // the pairs taken before that are kept.
        while (true) {
            while (i < text.size() && space(text[i])) {
                ++i;
            }
            const size_t nameStart = i;
            while (i < text.size() && !space(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/' &&
                   text[i] != '<') {
                ++i;
            }
            if (i == nameStart || i >= text.size() || text[i] != '=' || i + 1 >= text.size()) {
                break;
            }
            const char quote = text[i + 1];
            const size_t end = text.find(quote, i + 2);
            if ((quote != '"' && quote != '\'') || end == std::string::npos) {
                break;
            }
            // emplace keeps the first value when an attribute name occurs twice in the element.
            attributes.emplace(text.substr(nameStart, i - nameStart),
                               unescapeXml(text.substr(i + 2, end - i - 2)));
            i = end + 1;
        }
        // What the element's attributes took is not searched again.
        at = std::max(at, i);
        elements.push_back(std::move(attributes));
    }
    return elements;
}

// Works on the element it is given and never loads the index, unlike findSlot, so the rebuild can
// use it on a half-made document. The first match in document order wins.
XmlNode* findSlotIn(XmlNode* levels, int32_t slot) {
    for (XmlNode* child = levels->first_node(); child; child = child->next_sibling()) {
        if (EditorLevelIndex::slotNumber(child) == slot) {
            return child;
        }
    }
    return nullptr;
}

// The fallback serves a missing attribute and a value that does not start with a number; "12abc"
// still gives 12.
int32_t intOf(const Attributes& attributes, const char* name, int32_t fallback) {
    const auto found = attributes.find(name);
    if (found == attributes.end()) {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(found->second.c_str(), &end, 10);
    return end != found->second.c_str() ? static_cast<int32_t>(value) : fallback;
}

// Null means that the slot or the attribute is missing, which callers tell apart from an empty
// value. The pointer leads into the map and is good as long as the map's entry is.
const std::string* valueOf(const Attributes* attributes, const char* name) {
    if (!attributes) {
        return nullptr;
    }
    const auto found = attributes->find(name);
    return found == attributes->end() ? nullptr : &found->second;
}

// Turns a null from a missing attribute into an empty string, since a std::string must not be
// built from null.
std::string textOf(const XmlNode* node, const char* name) {
    const char* text = xmlTextAttribute(node, name);
    return text ? text : "";
}

// The byte length of the first `count` UTF-8 characters of the text (all of it when shorter); a
// continuation byte never starts a character.
size_t utf8Prefix(const std::string& text, size_t count) {
    size_t at = 0;
    // Each turn steps over one lead byte and then its continuation bytes, so the cut never splits
    // a character. For "aéb", 4 bytes long, a count of 2 goes from 0 to 1 and then to 3.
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

// The document starts empty; nothing is read until levels() is called.
EditorLevelIndex::EditorLevelIndex() : m_document(std::make_unique<rapidxml::xml_document<char>>()) {}

EditorLevelIndex& EditorLevelIndex::instance() {
    static EditorLevelIndex index;
    return index;
}

// Calls levels() for its side effect of loading the file, because topElement() looks at the
// document as it is and would find nothing before that.
EditorLevelIndex& editorLevelsDocument() {
    EditorLevelIndex& index = EditorLevelIndex::instance();
    index.levels();
    return index;
}

// Drops the index from memory, with any change not yet written, so that the next levels() reads
// the file again. Element pointers handed out earlier are dead after this.
void EditorLevelIndex::forget() {
    m_document->clear();
    m_text.clear();
}

XmlNode* EditorLevelIndex::topElement(const char* name) {
    return m_document->first_node(name);
}

// The name is copied into the document's memory pool, so the caller's string need not outlive the
// call.
XmlNode* EditorLevelIndex::appendTopElement(const char* name) {
    XmlNode* element = m_document->allocate_node(rapidxml::node_element, m_document->allocate_string(name));
    m_document->append_node(element);
    return element;
}

// The presence of the levels element is the sign that the index is loaded, so the file is opened
// only while there is none. The pointer holds until forget() or open() clears the document.
XmlNode* EditorLevelIndex::levels() {
    if (XmlNode* levels = m_document->first_node(kLevels)) {
        return levels;
    }
    open();
    return m_document->first_node(kLevels);
}

// Loads the file and returns true on every path, as each failure ends in a usable index: an empty
// one for a missing file, a rebuilt one for a damaged file.
bool EditorLevelIndex::open() {
    m_document->clear();
    m_text.clear();
    // Dropping the flag loses nothing: while it was set the write functions refused to replace the
    // damaged file, so this load meets that file again and recover() sets the flag anew.
    m_keepPending = false;
    UserFile file;
    // Cleared first because errno keeps the value of an older failure, and the branch below relies
    // on it to tell a missing file from one that cannot be opened.
    errno = 0;
    if (!file.open(kFileName, userFileRead, userFileInData)) {
        // Only a file known to be missing may be replaced by an empty index at once. After any
        // other error a real index may be there, so it goes through recover(), which sets it aside
        // before writing.
        if (errno == ENOENT) {
            appendTopElement(kLevels);
            // A new index that cannot be written yet lives in memory; the saves report the failure.
            write();
            return true;
        }
        recover(errno != 0 ? std::strerror(errno) : "it cannot be opened", "");
        return true;
    }
    if (file.size < 0 || static_cast<uint64_t>(file.size) > kFileSizeLimit) {
        file.close();
        recover("too large to be the level index", "");
        return true;
    }
    std::string text(static_cast<size_t>(file.size), '\0');
    const size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), file.file);
    file.close();
    if (got != text.size()) {
        // The part that was read still goes to recover(), which can take the attributes of the
        // elements in it.
        text.resize(got);
        recover("it cannot be read whole", text);
        return true;
    }
    // The parser gets its own copy because rapidxml works inside the buffer it is given and its
    // nodes point into it. That is why m_text lives as long as the document, and why recover()
    // gets the untouched text. The zero added below is the end mark rapidxml needs.
    m_text.assign(text.begin(), text.end());
    m_text.push_back('\0');
    std::string error;
    if (!parseXmlText(*m_document, m_text.data(), &error)) {
        recover("it does not parse: " + error, text);
        return true;
    }
    if (!m_document->first_node(kLevels)) {
        // An index always holds its levels element, even with no level: without it every save
        // would fail and the hub would list nothing.
        recover("it holds no list of levels", text);
    }
    return true;
}

// Replaces the document by one made from the slot files. The damaged text must not be a reference
// to m_text, which is emptied here before the text is used.
void EditorLevelIndex::recover(const std::string& reason, const std::string& damagedText) {
    m_document->clear();
    m_text.clear();
    m_keepReason = reason;
    // When the damaged file cannot be set aside, the flag stays on and the write below tries once
    // more. If that fails too, the old file stays in place and the rebuilt index lives in memory.
    m_keepPending = !keepDamagedUserFile(kFileName, userFileInData, kFileSizeLimit, reason);
    // Set before the rebuild, which may turn on onlineIdentityLost; done afterwards it would wipe
    // that out.
    m_rebuiltNotice = RebuiltNotice{true, false};
    rebuildFromSlotFiles(damagedText);
    write();
}

// The files in the folder decide which slots and groups are listed; the old text merely supplies
// attributes for them. A slot named in the old text without a level file is therefore not listed
// again.
void EditorLevelIndex::rebuildFromSlotFiles(const std::string& damagedText) {
    // What the damaged text still shows, by slot and by group.
    std::map<int32_t, Attributes> oldSlots;
    int32_t oldContinued = 0;
    for (const Attributes& element : legibleElements(damagedText, "level")) {
        const int32_t slot = intOf(element, "device_level_id", 0);
        if (slot > 0) {
            // An element without a positive device_level_id is the level to continue, and its
            // mapped id names the slot it came from. With device_level_id 0 and
            // mapped_device_level_id 3, oldContinued becomes 3.
            oldSlots.emplace(slot, element);
        } else if (oldContinued == 0) {
            oldContinued = intOf(element, "mapped_device_level_id", 0);
        }
    }
    std::map<int32_t, Attributes> oldGroups;
    for (const Attributes& element : legibleElements(damagedText, "group")) {
        // A group without a readable id lands under 0, which no file can match, as group file
        // numbers start at 1.
        oldGroups.emplace(intOf(element, "id", 0), element);
    }

    std::vector<int32_t> slots;
    std::vector<int32_t> groups;
    const std::filesystem::path folder =
        std::filesystem::path(userFilePath(kFileName, userFileInData)).parent_path();
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the result is an empty list.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (const int32_t slot = slotOfLevelFileName(name)) {
            slots.push_back(slot);
        } else if (const int32_t group = groupOfFileName(name)) {
            groups.push_back(group);
        }
    }
    // Directory order is unspecified. Sorting lists the slots by number and is required by the
    // binary_search further down.
    std::sort(slots.begin(), slots.end());
    std::sort(groups.begin(), groups.end());
    auto exists = [&](const std::string& name) {
        std::error_code missing;
        return std::filesystem::is_regular_file(folder / name, missing);
    };
    auto modified = [&](const std::string& name) {
        std::error_code unknown;
        const auto time = std::filesystem::last_write_time(folder / name, unknown);
        // An unknown time becomes the earliest possible one, so such a file never counts as newer
        // than another.
        return unknown ? std::filesystem::file_time_type::min() : time;
    };

    XmlNode* levels = appendTopElement(kLevels);
    int32_t newest = 0;
    std::filesystem::file_time_type newestTime = std::filesystem::file_time_type::min();
    for (int32_t slot : slots) {
        const std::string file = "editor_save_" + std::to_string(slot) + ".dat";
        LevelSummary summary;
        std::vector<char> bytes;
        if (levelReader && readDataFile(file, bytes) == DataFileRead::read) {
            summary = levelReader(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        const auto found = oldSlots.find(slot);
        const Attributes* old = found == oldSlots.end() ? nullptr : &found->second;
        // The old attribute wins whenever it exists, even when it is empty; the fallback is for a
        // missing attribute or an unknown slot.
        auto kept = [&](const char* name, const std::string& fallback) {
            const std::string* value = valueOf(old, name);
            return value ? *value : fallback;
        };
        const auto time = modified(file);
        // The test for 0 lets the first slot in even when its time is unknown. Among equal times
        // the lowest slot number stays, as the slots come in ascending order.
        if (newest == 0 || time > newestTime) {
            newest = slot;
            newestTime = time;
        }
        // The name in the level file comes first, then the one in the old index, then "NONAME".
        std::string name = summary.read ? summary.name : "";
        if (name.empty()) {
            name = kept("level_name", "NONAME");
        }
        // The minimum stands for an unknown time here and is no real date, so the current time
        // takes its place in the stamp.
        const auto written = time == std::filesystem::file_time_type::min()
                                 ? std::chrono::system_clock::now()
                                 : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                       std::chrono::file_clock::to_sys(time));
        const std::string stamp =
            formatDateTime(static_cast<int64_t>(std::chrono::system_clock::to_time_t(written)));
        XmlNode* element = makeLevelElement();
        setAttribute(element, "level_id", kept("level_id", "-1"));
        // A slot's own element carries its number in both ids; the element to continue differs by
        // having 0 as its device_level_id.
        setAttribute(element, "mapped_device_level_id", std::to_string(slot));
        setAttribute(element, "device_level_id", std::to_string(slot));
        setAttribute(element, "time_of_day",
                     summary.read ? std::to_string(numberOf(summary.timeOfDay)) : kept("time_of_day", "0"));
        setAttribute(element, "game_mode",
                     summary.read ? std::to_string(numberOf(summary.mode)) : kept("game_mode", "0"));
        setAttribute(element, "level_name", name);
        setAttribute(element, "time_stamp", kept("time_stamp", stamp));
        for (const char* counter :
             {"create_undo_count", "test_level_count", "background_layer_change_count"}) {
            setAttribute(element, counter, kept(counter, "0"));
        }
        setAttribute(element, "auto_thumbnails", kept("auto_thumbnails", "1"));
        setAttribute(element, "pub_rc", kept("pub_rc", "0"));
        // Written only when the old index had it, so that a slot without a restore point does not
        // seem to have one. The same goes for last_load_success below.
        if (const std::string* stamp = valueOf(old, "restore_point_ts")) {
            setAttribute(element, "restore_point_ts", *stamp);
        }
        setAttribute(element, "file", file);
        const std::string image = "editor_save_img_" + std::to_string(slot) + ".jpg";
        if (exists(image)) {
            setAttribute(element, "image", image);
        }
        setAttribute(element, "short_id", kept("short_id", ""));
        if (const std::string* loaded = valueOf(old, "last_load_success")) {
            setAttribute(element, "last_load_success", *loaded);
        }
        levels->append_node(element);
        // The identity counts as lost when the old text shows nothing of the slot, or when it
        // shows a level_id of 0 or more but no short_id. A level_id of 42 with an empty short_id
        // sets the flag; a level_id of -1 does not.
        if (!old || (kept("short_id", "").empty() && intOf(*old, "level_id", -1) >= 0)) {
            m_rebuiltNotice.onlineIdentityLost = true;
        }
        if (!old) {
            std::fprintf(stderr,
                         "Quillow: level slot %i is listed again from its file; its online identity is "
                         "lost with the damaged index, so if it was published it publishes as a new level.\n",
                         slot);
        } else if (kept("short_id", "").empty() && intOf(*old, "level_id", -1) >= 0) {
            std::fprintf(stderr,
                         "Quillow: level slot %i was published, but its short id is lost with the damaged "
                         "index.\n",
                         slot);
        }
    }
    // The level to continue: the one the damaged index named, else the one saved last.
    const int32_t continued =
        std::binary_search(slots.begin(), slots.end(), oldContinued) ? oldContinued : newest;
    if (XmlNode* source = continued > 0 ? findSlotIn(levels, continued) : nullptr) {
        XmlNode* element = makeLevelElement();
        // The element to continue is a copy of the slot's element with device_level_id set to 0.
        // For slot 3 it keeps mapped_device_level_id 3, which still leads back to the slot.
        for (auto* attribute = source->first_attribute(); attribute;
             attribute = attribute->next_attribute()) {
            // Built with its size, as rapidxml does not promise a zero after names and values.
            const std::string name(attribute->name(), attribute->name_size());
            if (name == "restore_point_ts" || name == "last_load_success") {
                continue;
            }
            setAttribute(element, name.c_str(),
                         name == "device_level_id"
                             ? std::string("0")
                             : std::string(attribute->value(), attribute->value_size()));
        }
        levels->append_node(element);
    }

    if (groups.empty()) {
        return;
    }
    XmlNode* userGroups = appendTopElement("user_groups");
    for (int32_t id : groups) {
        const auto found = oldGroups.find(id);
        const Attributes* old = found == oldGroups.end() ? nullptr : &found->second;
        const std::string base = "saved_group_" + std::to_string(id);
        XmlNode* element = m_document->allocate_node(rapidxml::node_element, "group");
        setAttribute(element, "id", std::to_string(id));
        setAttribute(element, "file", base + ".dat");
        // A group without a picture keeps an empty image attribute, whereas a level without one
        // has no image attribute at all.
        setAttribute(element, "image", exists(base + ".png") ? base + ".png" : "");
        const std::string* time = valueOf(old, "tod_req");
        const std::string* mask = valueOf(old, "layer_mask");
        setAttribute(element, "tod_req", time ? *time : "-1");
        setAttribute(element, "layer_mask", mask ? *mask : "-1");
        userGroups->append_node(element);
    }
}

// The printer escapes special characters itself, so attribute values in memory are plain text;
// unescapeXml undoes this for damaged text that no parser has read.
std::string EditorLevelIndex::print() const {
    std::string text;
    rapidxml::print(std::back_inserter(text), *m_document);
    return text;
}

// Every write function passes through here first. While the damaged file has not been set aside,
// each write tries again and is refused if that fails, so the only copy is not overwritten.
bool EditorLevelIndex::keepDamagedFirst() {
    if (m_keepPending) {
        if (!keepDamagedUserFile(kFileName, userFileInData, kFileSizeLimit, m_keepReason)) {
            return false;
        }
        m_keepPending = false;
    }
    return true;
}

// Writes the whole document, not just what changed. False means that the file was not replaced or
// that the damaged one could not be set aside; the index in memory is unchanged either way.
bool EditorLevelIndex::write() {
    if (!keepDamagedFirst()) {
        return false;
    }
    const std::string text = print();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return replaceUserFile(kFileName, userFileInData, {bytes, text.size()});
}

// Same guard and same text as write(); this one and the next differ from it just in the replace
// function they call.
bool EditorLevelIndex::writeFolderFlushLater() {
    if (!keepDamagedFirst()) {
        return false;
    }
    const std::string text = print();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return replaceUserFileFolderFlushLater(kFileName, userFileInData, {bytes, text.size()});
}

bool EditorLevelIndex::writeFlushingLater() {
    if (!keepDamagedFirst()) {
        return false;
    }
    const std::string text = print();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return replaceUserFileFlushingLater(kFileName, userFileInData, {bytes, text.size()});
}

// Gives 0 for the element to continue and also for one without the attribute, so real slots are
// those above 0.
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

// The smallest number from 1 up that no element uses: with 0, 1, 2 and 4 taken it is 3. Nothing is
// reserved, so a second call gives the same number until an element with it is appended.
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
    // The number is added to the base each time, not to the last candidate: with "Cave" and "Cave
    // 1" taken, the result is "Cave 2". The names of all children count, the element to continue
    // included.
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
        // The element to continue has number 0 and does not count as a saved level.
        if (slotNumber(child) > 0) {
            return true;
        }
    }
    return false;
}

// The element belongs to the document's pool but is not in the tree; until the caller appends it,
// it is neither found nor printed.
XmlNode* EditorLevelIndex::makeLevelElement() {
    return m_document->allocate_node(rapidxml::node_element, "level");
}

void EditorLevelIndex::setAttribute(XmlNode* element, const char* name, const std::string& value) {
    // The extra byte copies the terminating zero, so the value can also be read as a C string,
    // while the size given to the attribute leaves it out. A replaced value stays in the pool
    // until the document is cleared.
    char* text = m_document->allocate_string(value.c_str(), value.size() + 1);
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        attribute->value(text, value.size());
        return;
    }
    // The name is copied because callers may pass a temporary string; its size of 0 makes rapidxml
    // measure it.
    element->append_attribute(
        m_document->allocate_attribute(m_document->allocate_string(name), text, 0, value.size()));
}

void EditorLevelIndex::removeAttribute(XmlNode* element, const char* name) {
    if (rapidxml::xml_attribute<char>* attribute = element->first_attribute(name)) {
        element->remove_attribute(attribute);
    }
}

// Copies an element into a record that no longer depends on the document. Apart from the mapped
// id, the numeric defaults and "NONAME" are the same as those the rebuild writes, so a missing
// attribute and a rebuilt one read alike.
EditorLevelSlot readEditorLevelSlot(const XmlNode* level) {
    EditorLevelSlot slot;
    slot.deviceLevelId = xmlIntAttribute(level, "device_level_id", 0);
    slot.mappedDeviceLevelId = xmlIntAttribute(level, "mapped_device_level_id", -1);
    slot.shortId = textOf(level, "short_id");
    slot.gameMode = gameModeFrom(xmlIntAttribute(level, "game_mode", 0));
    slot.levelId = xmlIntAttribute(level, "level_id", -1);
    slot.timeOfDay = timeOfDayFrom(xmlIntAttribute(level, "time_of_day", 0));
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

// The element to continue is a "level" too and appears in the result with deviceLevelId 0; callers
// that want real slots must skip it.
std::vector<EditorLevelSlot> editorLevelSlots() {
    std::vector<EditorLevelSlot> slots;
    XmlNode* levels = EditorLevelIndex::instance().levels();
    for (const XmlNode* level = levels ? levels->first_node("level") : nullptr; level;
         level = level->next_sibling("level")) {
        slots.push_back(readEditorLevelSlot(level));
    }
    return slots;
}

// The caller's slot is left as it was when the result is false.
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
    // The name is cut further to make room for the number, so both together stay within ten
    // characters. "My first level" is cut to "My first l"; if a slot has that name, " 2" takes two
    // characters and the base becomes "My first 2", which returns as "My first 2(COPY)".
    for (int32_t n = 2; slotUsesName(slots, base); ++n) {
        const std::string suffix = " " + std::to_string(n);
        if (suffix.size() >= kCopyNameCharacters) {
            break;
        }
        base = name.substr(0, utf8Prefix(name, kCopyNameCharacters - suffix.size())) + suffix;
    }
    return base + "(COPY)";
}

// Returns a pointer into the given vector, good as long as that vector is not changed. The bytes
// belong to the slot returned and are left untouched when the result is null.
const EditorLevelSlot* findOwnEditorSlot(const std::string& shortId,
                                         const std::vector<EditorLevelSlot>& slots, std::string& bytes) {
    const EditorLevelSlot* found = nullptr;
    // Slots that were never published have an empty short id as well, so an empty one would match
    // them.
    if (shortId.empty()) {
        return nullptr;
    }
    for (const EditorLevelSlot& slot : slots) {
        // The element to continue carries the same short id as its slot, so it is passed over by
        // its number 0.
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
