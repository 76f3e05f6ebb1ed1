#pragma once

// The editor's slots in the user folder's "data/": the slot files ("editor_save_%i.dat", its
// restore point "_rp", its backup "_backup", the thumbnail "editor_save_img_%i.jpg") and their
// elements in the level index "editor_levels.xml". The index itself is read and written by the one
// index library below the editor; the current slot is the level container's slot number of the
// running editor's world (EditorController::instance).

#include "services/bytes/ByteBuffer.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct OnlineLevel;

namespace engine {
class Node;
}

// The files of a slot, named from its number alone.
enum class EditorSlotFile { level, restorePoint, backup, thumbnail };
std::string editorSlotFileName(int32_t slot, EditorSlotFile kind);

// Makes the popup shown in place of a slot whose last load never finished; when unset, the
// recovery popup of the editor's popups.
inline std::function<engine::Node*()> editorRecoverPopupMaker;

// The crash-safe load protocol: "last_load_success" of the slot's element is "0" while a load of
// the slot runs and "1" once it finished.
void markSlotLoadStarted(int32_t slot);
void markSlotLoadFinished(int32_t slot);
// False only when the element has "last_load_success" reading 0.
bool slotLastLoadSucceeded(int32_t slot);

// Writes the current level as the current slot's backup: 0 done; 1 slot below 1; 2 the level writer
// failed; 3 the backup file cannot be written. Given the uncompressed level file the world was just
// loaded from (an undo step's snapshot), that file is compressed for the backup and the world is not
// written again.
int32_t writeSlotBackup(std::span<const uint8_t> loaded = {});
bool slotBackupExists();
bool restorePointExists();
// Whole hours since the current slot's restore point; -1 when its time stamp is missing or empty; 0
// without a restore point.
int32_t restorePointAgeHours();
// Reads a slot's level file whole: the file its element names when that is a plain name in the data
// folder, else the slot's own. False when it cannot be read.
bool readSlotLevelFile(int32_t slot, const std::string& namedFile, ByteBuffer& bytes);
// Reopen the editor on the current slot's restore point or backup; false when it cannot be read
// whole (the caller shows the failure).
bool loadRestorePoint();
bool loadSlotBackup();

// 0 done; 1 slot below 1; 2 no "editor_levels"; 1001 "editor_levels" is empty; 6000 no element for
// the slot; 11 the index cannot be written.
int32_t deleteEditorLevelSlot(int32_t slot);
// Takes a downloaded level into a new slot, its bytes unchanged.
void importDownloadedLevel(const OnlineLevel& record, const ByteBuffer& bytes);
// The base name, else the base name with " 1", " 2", ... until no element of the index has it.
std::string uniqueLevelName(const std::string& base);
// "MY LEVEL" made unique among the slots' names.
std::string defaultNewLevelName();
// Whether the name is one that defaultNewLevelName gives: "MY LEVEL", or it with " " and a number.
bool isDefaultNewLevelName(const std::string& name);
// Makes the destination the continue element repeating the source slot element.
void copyLevelElement(rapidxml::xml_node<char>* destination, const rapidxml::xml_node<char>* source);
bool hasSavedEditorLevels();
// True when a slot carries the short id and the community progress marks it published.
bool slotHasShortId(const std::string& shortId);

// Lets a damaged index be rebuilt with the names, modes and times of day of the slots' levels
// (EditorLevelIndex).
void installEditorLevelReader();

// Leaves the editor for the community screens' editor page through the loading scene (the editor
// scene's way out; nothing without an editor).
void leaveEditor();
