#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "services/levels/GameMode.h"

// The level editor's index "editor_levels.xml" in the user folder's "data/": one parsed XML
// document held for the whole process, with up to two top-level elements side by side,
// "editor_levels" (one "level" element per slot, plus the continue element) and "user_groups" (the
// user's object groups). The quick start, the result screen and the editor all read and write it
// here. Values are printed through the XML printer's attribute escaping and the file is replaced
// whole (ReplaceUserFile.h), so a failed write leaves the old index readable.

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using XmlNode = rapidxml::xml_node<char>;

class EditorLevelIndex {
public:
    static constexpr const char* kFileName = "editor_levels.xml";
    // An index above this size is no index the editor wrote: it is kept aside as damaged.
    static constexpr uint64_t kFileSizeLimit = 8u << 20;

    // The process-wide index.
    static EditorLevelIndex& instance();

    // What a slot's level bytes say of themselves, for an index rebuilt from the slot files.
    struct LevelSummary {
        bool read = false;
        std::string name;
        GameMode mode = GameMode::SinglePlayer;
        TimeOfDay timeOfDay = TimeOfDay::Dawn;
    };
    // Reads a slot's level bytes (nothing read when they do not load). Installed by the floors that
    // read levels; without it a rebuilt slot is named "NONAME" and keeps its mode and time of day
    // only when the damaged index still showed them.
    static inline std::function<LevelSummary(const std::vector<uint8_t>& bytes)> levelReader;

    // The "editor_levels" element, the index read from disk (or made) on first use. An index file
    // that cannot be opened or read whole, does not parse or has no "editor_levels" is damaged: it
    // is kept aside as a numbered copy (KeepDamagedUserFile.h) and the index is rebuilt from the
    // slot and group files and from what the damaged text still shows. Until the damaged file is
    // kept, the index lives in memory only and every write fails.
    XmlNode* levels();
    // The top-level element of that name, or null (no disk access beyond levels()).
    XmlNode* topElement(const char* name);
    // A new top-level element appended to the document.
    XmlNode* appendTopElement(const char* name);
    // Prints the whole document and replaces the file; false when it cannot be written (the
    // in-memory document keeps its changes).
    bool write();
    // As write, the flush to the disk left to the writer thread (replaceUserFileFlushingLater): for the
    // autosave of an edit, not for a mark that must be on the disk before what follows it.
    bool writeFlushingLater();
    // As write, in place on return, the flush of the folder left to the writer thread
    // (replaceUserFileFolderFlushLater): for the editor's load flag.
    bool writeFolderFlushLater();
    // Forgets the in-memory document: the next access reads the file again.
    void forget();

    // The slot number of a child of "editor_levels": "device_level_id" as a decimal integer, 0 when
    // missing.
    static int32_t slotNumber(const XmlNode* element);
    // The first child with the slot number, null when none.
    XmlNode* findSlot(int32_t slot);
    // The first child whose slot number is missing or 0.
    XmlNode* continueElement();
    // The smallest positive slot number no child uses.
    int32_t freeSlotNumber();
    // The base name, else "%s %i" with 1, 2, ... until no child's "level_name" equals it.
    std::string uniqueLevelName(const std::string& base);
    // True when some child has a slot number above 0.
    bool hasSavedLevels();

    // A new "level" element (not yet in the document).
    XmlNode* makeLevelElement();
    // Replaces the value of the attribute or appends it at the element's end; the texts are copied
    // into the document.
    void setAttribute(XmlNode* element, const char* name, const std::string& value);
    void removeAttribute(XmlNode* element, const char* name);

    // The text of the whole document as the writer prints it.
    std::string print() const;

    // What the maker is told, once, of an index rebuilt from a damaged one: that it was, and whether
    // a level listed again lost its online identity with it (so that, published before, it would
    // publish as a new level).
    struct RebuiltNotice {
        bool rebuilt = false;
        bool onlineIdentityLost = false;
    };
    // The notice of the last rebuild not taken yet; taking it clears it.
    RebuiltNotice takeRebuiltNotice() { return std::exchange(m_rebuiltNotice, RebuiltNotice{}); }

private:
    EditorLevelIndex();
    bool open();
    // Keeps the damaged index aside and rebuilds the document (open()).
    void recover(const std::string& reason, const std::string& damagedText);
    // Rebuilds "editor_levels" and "user_groups" from the files present in the data folder, taking
    // what the damaged text still holds of each slot and group.
    void rebuildFromSlotFiles(const std::string& damagedText);
    // Keeps a damaged file aside that could not be kept yet; false while it still cannot be.
    bool keepDamagedFirst();

    std::unique_ptr<rapidxml::xml_document<char>> m_document;
    // The parsed text: the in-situ parse keeps the document's strings in it.
    std::vector<char> m_text;
    // A damaged index file that could not be kept aside yet: nothing may write over it.
    bool m_keepPending = false;
    std::string m_keepReason;
    RebuiltNotice m_rebuiltNotice;
};

// The index of the process (EditorLevelIndex::instance), read on first use.
EditorLevelIndex& editorLevelsDocument();

// One slot element of the index as its readers take it (missing attributes read as the editor
// writes their defaults).
struct EditorLevelSlot {
    int32_t deviceLevelId = 0;
    int32_t mappedDeviceLevelId = -1;
    std::string shortId;
    GameMode gameMode = GameMode::SinglePlayer;
    int32_t levelId = -1;
    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    std::string levelName;
    // As the editor writes it (formatDateTime); empty when absent.
    std::string timeStamp;
    int32_t backgroundLayerChangeCount = 0;
    int32_t testLevelCount = 0;
    int32_t createUndoCount = 0;
    bool autoThumbnails = true;
    int32_t publishFlags = 0;
    // Base names inside the data folder as stored; empty when absent. Readers that open them check
    // isPlainUserFileName.
    std::string file;
    std::string image;
};

EditorLevelSlot readEditorLevelSlot(const XmlNode* element);
// The "level" children of "editor_levels" in document order (the continue element included).
std::vector<EditorLevelSlot> editorLevelSlots();
// The continue element as a slot record; false when there is none.
bool editorContinueSlot(EditorLevelSlot& slot);

// The name of a copy opened in the editor: the name cut to its first 10 characters (UTF-8
// characters, never inside one); when a slot already has that name, a " %i" suffix with the base cut
// further so that both stay within 10 characters; then "(COPY)", 16 characters at most in all.
std::string copyLevelName(const std::string& name, const std::vector<EditorLevelSlot>& slots);

// The slot of the player's own level to reopen: among the slots with a device level id above 0 and
// the record's short id, whose level file is a plain name that opens in the data folder, the last
// one; its file's bytes in `bytes`. Null when none opens.
const EditorLevelSlot* findOwnEditorSlot(const std::string& shortId,
                                         const std::vector<EditorLevelSlot>& slots, std::string& bytes);
