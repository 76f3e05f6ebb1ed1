/*
 * Keeps the editor's slot files and the level index elements that describe them in agreement. Most
 * calls act on the current slot, which is read from the running editor's world and counts as none
 * below 1; deleting, importing and load marking work through the shared index document, whose
 * changes reach the disk when it is written. A restore point or backup travels one path: the file
 * is read into memory, checked as a whole level, then handed to the scene host, which reopens the
 * editor on it. The load marks are meant to bracket a load, started before and finished after, so
 * that an interrupted one can be recognised later.
 */
#include "editor/model/EditorStorage.h"

#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelFile.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/CommunityProgress.h"
#include "online/content/LevelBytesCheck.h"
#include "online/content/OnlineContent.h"
#include "online/service/OnlineLevel.h"
#include "services/levels/EditorLevelIndex.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"
#include "services/util/TextFormat.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDefaultLevelName = "MY LEVEL";

constexpr float kOpenFadeSeconds = 1.0f;
constexpr float kLeaveFadeSeconds = 0.2f;

// With a controller its edited world is the answer even when that is null; the global world is
// used just when no editor is running.
World* editorWorld() {
    EditorController* controller = EditorController::instance;
    return controller ? controller->editedWorld() : World::instance();
}

LevelContainer* editorLevel() {
    World* world = editorWorld();
    return world ? world->m_level : nullptr;
}

int32_t currentSlot() {
    LevelContainer* level = editorLevel();
    return level ? level->slotNumber : -1;
}

// A slot without an element in the index is left alone: no element is made for it here.
void setLoadFlag(int32_t slot, const char* value) {
    EditorLevelIndex& index = editorLevelsDocument();
    XmlNode* element = index.findSlot(slot);
    if (!element) {
        return;
    }
    index.setAttribute(element, "last_load_success", value);
    // In place before the load (or what follows it), so that a process that dies in between leaves
    // the right record; a power cut ends no load, and the folder's flush may come later.
    index.writeFolderFlushLater();
}

// The caller's buffer is replaced at the very end, so a failed open, an oversized file or a short
// read leaves it as it was. An empty file counts as read and gives an empty buffer.
bool readSlotFile(const std::string& name, ByteBuffer& bytes) {
    UserFile file;
    if (!file.open(name, userFileRead, userFileInData) || file.size > userFileSizeLimit) {
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(file.size > 0 ? file.size : 0));
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file.file) != data.size()) {
        return false;
    }
    bytes = ByteBuffer(data.data(), data.size());
    return true;
}

bool dataFileOpens(const std::string& name) {
    UserFile file;
    return file.open(name, userFileRead, userFileInData);
}

EditorSceneHost* editorSceneHost() {
    EditorController* controller = EditorController::instance;
    return controller ? controller->sceneHost() : nullptr;
}

// Reopens the editor on a copy of the current slot: checked whole first, so that a copy that
// cannot be read never reaches the editor; the current level record stays, so the editor opens the
// same slot again.
bool reopenOnSlotCopy(const std::string& name) {
    ByteBuffer bytes;
    const bool read = readSlotFile(name, bytes);
    if (!read || !levelReadsWhole(bytes.data(), bytes.size())) {
        // Nothing may autosave the level the world holds now over the slot's files.
        if (LevelContainer* level = editorLevel()) {
            // With -1 here currentSlot() is no longer a real slot, so writeSlotBackup returns 1
            // before it touches a file.
            level->slotNumber = -1;
        }
        return false;
    }
    bytes.setCursor(0);
    if (EditorSceneHost* host = editorSceneHost()) {
        host->reopenEditor(EditorOpening{OnlineContent::instance().currentLevel(), std::move(bytes)},
                           kOpenFadeSeconds);
    }
    // True tells that the copy was read whole; it is also the result when there was no scene host
    // to reopen.
    return true;
}

} // namespace

bool readSlotLevelFile(int32_t slot, const std::string& namedFile, ByteBuffer& bytes) {
    // For slot 3, an empty or non-plain name gives "editor_save_3.dat".
    const std::string name = !namedFile.empty() && isPlainUserFileName(namedFile)
                                 ? namedFile
                                 : editorSlotFileName(slot, EditorSlotFile::level);
    return readSlotFile(name, bytes);
}

std::string editorSlotFileName(int32_t slot, EditorSlotFile kind) {
    // The longest name, a backup with the lowest int32_t, takes 12 + 11 + 11 = 34 characters and
    // the closing zero, so 64 bytes never cut one short.
    char name[64];
    switch (kind) {
    case EditorSlotFile::level:
        std::snprintf(name, sizeof name, "editor_save_%i.dat", slot);
        break;
    case EditorSlotFile::restorePoint:
        std::snprintf(name, sizeof name, "editor_save_%i_rp.dat", slot);
        break;
    case EditorSlotFile::backup:
        std::snprintf(name, sizeof name, "editor_save_%i_backup.dat", slot);
        break;
    case EditorSlotFile::thumbnail:
        std::snprintf(name, sizeof name, "editor_save_img_%i.jpg", slot);
        break;
    }
    return name;
}

void markSlotLoadStarted(int32_t slot) {
    setLoadFlag(slot, "0");
}

void markSlotLoadFinished(int32_t slot) {
    setLoadFlag(slot, "1");
}

// A missing element or attribute counts as success, so a slot that was never marked is not taken
// for one whose load broke off.
bool slotLastLoadSucceeded(int32_t slot) {
    const XmlNode* element = editorLevelsDocument().findSlot(slot);
    if (!element || !xmlTextAttribute(element, "last_load_success")) {
        return true;
    }
    return xmlIntAttribute(element, "last_load_success", 1) != 0;
}

// The bytes come either from the file just loaded or, when none is given, from writing the world
// out again. The second way needs a world, and its absence is reported as 2 like a failed save.
int32_t writeSlotBackup(std::span<const uint8_t> loaded) {
    const int32_t slot = currentSlot();
    if (slot < 1) {
        return 1;
    }
    World* world = editorWorld();
    ByteBuffer bytes;
    if (!loaded.empty()) {
        // Packed straight from the loaded bytes; kept as they are when packing does not shorten them.
        if (!LevelFile::compress(loaded, bytes)) {
            bytes = ByteBuffer(loaded.data(), loaded.size());
        }
    } else if (!world || LevelFile::save(*world, levelObjectsToSave(*world), bytes, true) != 0) {
        return 2;
    }
    const std::span<const unsigned char> data(bytes.data(), bytes.size());
    // Written after each good load (every undo step too): the flush is left to the writer thread.
    return replaceUserFileFlushingLater(editorSlotFileName(slot, EditorSlotFile::backup), userFileInData,
                                        data)
               ? 0
               : 3;
}

// Opening the file is the test, so a backup that exists but cannot be opened counts as absent.
bool slotBackupExists() {
    const int32_t slot = currentSlot();
    return slot > 0 && dataFileOpens(editorSlotFileName(slot, EditorSlotFile::backup));
}

bool restorePointExists() {
    const int32_t slot = currentSlot();
    if (slot <= 0) {
        return false;
    }
    const XmlNode* element = editorLevelsDocument().findSlot(slot);
    if (!element) {
        return false;
    }
    // The time stamp in the index is enough by itself; the file is tried when the element carries
    // none.
    if (xmlTextAttribute(element, "restore_point_ts")) {
        return true;
    }
    return dataFileOpens(editorSlotFileName(slot, EditorSlotFile::restorePoint));
}

// The result 0 stands both for no restore point and for one less than an hour old;
// restorePointExists tells them apart.
int32_t restorePointAgeHours() {
    if (!restorePointExists()) {
        return 0;
    }
    const XmlNode* element = editorLevelsDocument().findSlot(currentSlot());
    if (!element) {
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const char* stamp = xmlTextAttribute(element, "restore_point_ts");
    if (!stamp || !*stamp) {
        return -1;
    }
    std::tm fields{};
    if (!parseDateTimeFields(stamp, fields)) {
        return -1;
    }
    // The stamp is cut to its minute while the present time keeps its seconds. A stamp of 10:15:40
    // read at 12:15:10 counts from 10:15:00, which is 7210 seconds and gives 2 hours.
    fields.tm_sec = 0;
    // mktime takes this flag as input, so the stamp is given the present one and both times are
    // converted under the same daylight saving setting.
    fields.tm_isdst = local.tm_isdst;
    std::tm current = local;
    const double seconds = std::difftime(std::mktime(&current), std::mktime(&fields));
    // The cast drops the fraction: 7190 seconds is 1.99 hours and gives 1.
    return static_cast<int32_t>(seconds / 3600.0);
}

// A failure also sets the level's slot number to -1 in reopenOnSlotCopy, so later calls that ask
// for the current slot find none.
bool loadRestorePoint() {
    return reopenOnSlotCopy(editorSlotFileName(currentSlot(), EditorSlotFile::restorePoint));
}

bool loadSlotBackup() {
    return reopenOnSlotCopy(editorSlotFileName(currentSlot(), EditorSlotFile::backup));
}

// The checks come before the first change, so a result of 1, 2, 1001 or 6000 means nothing was
// touched. With 11 the files have already been removed and the index in memory already changed.
int32_t deleteEditorLevelSlot(int32_t slot) {
    if (slot < 1) {
        return 1;
    }
    EditorLevelIndex& index = editorLevelsDocument();
    XmlNode* levels = index.levels();
    if (!levels) {
        return 2;
    }
    if (!levels->first_node()) {
        return 1001;
    }
    XmlNode* element = index.findSlot(slot);
    if (!element) {
        return 6000;
    }
    // The names come from the slot number, never from the element's attributes.
    for (EditorSlotFile kind : {EditorSlotFile::level, EditorSlotFile::restorePoint, EditorSlotFile::backup,
                                EditorSlotFile::thumbnail}) {
        removeUserFile(editorSlotFileName(slot, kind), userFileInData);
    }
    levels->remove_node(element);

    // The continue element repeats one slot's attributes. If that was the deleted slot, it has to
    // be moved to another slot or removed, or it would offer a level whose files are gone.
    XmlNode* continued = index.continueElement();
    if (continued && xmlIntAttribute(continued, "mapped_device_level_id", -1) == slot) {
        XmlNode* choice = nullptr;
        int64_t best = 0;
        for (XmlNode* child = levels->first_node(); child; child = child->next_sibling()) {
            // Slots count from 1, so an element with number 0 is no level to continue with.
            if (EditorLevelIndex::slotNumber(child) == 0) {
                continue;
            }
            // The first slot is the fallback when no time stamp gives a time above 0. Otherwise
            // the latest wins: times of 500, 900 and 700 choose the second, and of two equal times
            // the earlier element stays.
            if (!choice) {
                choice = child;
            }
            const char* stamp = xmlTextAttribute(child, "time_stamp");
            if (stamp && *stamp) {
                const int64_t time = parseDateTime(stamp, 0);
                if (time > best) {
                    best = time;
                    choice = child;
                }
            }
        }
        if (choice) {
            copyLevelElement(continued, choice);
        } else {
            levels->remove_node(continued);
        }
    }
    return index.write() ? 0 : 11;
}

void copyLevelElement(XmlNode* destination, const XmlNode* source) {
    EditorLevelIndex& index = EditorLevelIndex::instance();
    for (const char* name :
         {"level_id", "mapped_device_level_id", "time_of_day", "game_mode", "level_name", "time_stamp",
          "create_undo_count", "test_level_count", "background_layer_change_count", "auto_thumbnails",
          "pub_rc", "file", "image", "short_id"}) {
        const char* value = xmlTextAttribute(source, name);
        // An attribute the source lacks is written as empty text, so that no value of the level
        // repeated before stays behind.
        index.setAttribute(destination, name, value ? value : "");
    }
    // The slot number is not repeated here: a slot's own element carries it in both id attributes,
    // the continue element just in "mapped_device_level_id", which deleteEditorLevelSlot compares.
    index.setAttribute(destination, "device_level_id", "0");
}

void importDownloadedLevel(const OnlineLevel& record, const ByteBuffer& bytes) {
    EditorLevelIndex& index = editorLevelsDocument();
    XmlNode* levels = index.levels();
    // The short id is what recognises a level that was already taken in, so a record without one
    // is not imported.
    if (!levels || record.shortId.empty()) {
        return;
    }
    OnlineContent& content = OnlineContent::instance();
    const std::string levelId = std::to_string(record.levelId);
    for (XmlNode* child = levels->first_node(); child; child = child->next_sibling()) {
        const char* shortId = xmlTextAttribute(child, "short_id");
        if (shortId && *shortId && record.shortId == shortId) {
            // The level already has a slot: its published mark is renewed, and neither a second
            // slot nor a new file is made.
            content.communityProgress().markLevelPublished(levelId, record.shortId);
            return;
        }
    }
    const int32_t slot = index.freeSlotNumber();
    const std::string file = editorSlotFileName(slot, EditorSlotFile::level);
    // The file is written before the element is made, so a failed write leaves no element that
    // names a missing level.
    if (!replaceUserFile(file, userFileInData, std::span<const unsigned char>(bytes.data(), bytes.size()))) {
        return;
    }
    XmlNode* element = index.makeLevelElement();
    index.setAttribute(element, "level_id", "-1");
    index.setAttribute(element, "mapped_device_level_id", std::to_string(slot));
    index.setAttribute(element, "device_level_id", std::to_string(slot));
    index.setAttribute(element, "game_mode", std::to_string(numberOf(record.gameMode)));
    index.setAttribute(element, "level_name", record.levelName.empty() ? "NONAME" : record.levelName);
    index.setAttribute(element, "time_stamp", formatDateTime(static_cast<int64_t>(std::time(nullptr))));
    index.setAttribute(element, "auto_thumbnails", "1");
    index.setAttribute(element, "file", file);
    index.setAttribute(element, "short_id", record.shortId);
    content.communityProgress().markLevelPublished(levelId, record.shortId);
    levels->append_node(element);
    index.write();
}

std::string uniqueLevelName(const std::string& base) {
    return editorLevelsDocument().uniqueLevelName(base);
}

std::string defaultNewLevelName() {
    return uniqueLevelName(kDefaultLevelName);
}

bool isDefaultNewLevelName(const std::string& name) {
    const std::string base = kDefaultLevelName;
    // A name shorter than the base compares unequal here, which also keeps the substr below within
    // the name.
    if (name.compare(0, base.size(), base) != 0) {
        return false;
    }
    const std::string rest = name.substr(base.size());
    if (rest.empty()) {
        return true;
    }
    // At least one digit must follow the space: "MY LEVEL 12" leaves " 12" and passes, while "MY
    // LEVEL " and "MY LEVELS" do not.
    return rest.size() >= 2 && rest[0] == ' ' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hasSavedEditorLevels() {
    return editorLevelsDocument().hasSavedLevels();
}

bool slotHasShortId(const std::string& shortId) {
    if (shortId.empty() || !hasSavedEditorLevels()) {
        return false;
    }
    XmlNode* levels = editorLevelsDocument().levels();
    for (XmlNode* child = levels ? levels->first_node() : nullptr; child; child = child->next_sibling()) {
        const char* value = xmlTextAttribute(child, "short_id");
        if (value && *value && shortId == value) {
            // The first slot with this short id decides; later slots are not looked at.
            return OnlineContent::instance().communityProgress().isPublishedShortId(shortId);
        }
    }
    return false;
}

void installEditorLevelReader() {
    EditorLevelIndex::levelReader = [](const std::vector<uint8_t>& bytes) {
        // Reading a level needs a world of its own, so the current one is remembered here and made
        // current again afterwards.
        World* const current = World::instance();
        EditorLevelIndex::LevelSummary summary;
        {
            // Declared before the world that points to it, so it is destroyed after that world.
            // The block ends both before the remembered world is made current, so the scratch
            // world cannot have the last word on World::instance().
            NullWorldRenderer renderer;
            World scratch(nullptr, &renderer, new LevelInfo());
            ByteBuffer buffer(bytes.data(), bytes.size());
            // The summary counts as read when load returns 0; a level that fails keeps the
            // summary's initial values.
            if (scratch.m_level->load(buffer, false) == 0) {
                summary.read = true;
                summary.name = scratch.m_level->name();
                summary.mode = scratch.levelInfo() ? scratch.levelInfo()->mode() : GameMode::SinglePlayer;
                summary.timeOfDay = scratch.levelInfo() ? scratch.levelInfo()->timeOfDay() : TimeOfDay::Dawn;
            }
        }
        if (current) {
            current->makeCurrent();
        }
        return summary;
    };
}

void leaveEditor() {
    if (EditorSceneHost* host = editorSceneHost()) {
        host->leaveEditor(kLeaveFadeSeconds);
    }
}
