#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OnlineLevel;
class CommunityProgress;

// One slot of the level editor's index, "editor_levels.xml" in the user data folder's "data/": a
// "level" element of its root "editor_levels", with its attributes as read.
struct EditorLevelSlot {
    int32_t deviceLevelId = 0;
    std::string shortId;
    int32_t gameMode = 0;
    int32_t levelId = 0;
    int32_t timeOfDay = 0;
    std::string levelName;
    // As the editor writes it (formatDateTime); empty when absent.
    std::string timeStamp;
    int32_t backgroundLayerChangeCount = 0;
    int32_t testLevelCount = 0;
    int32_t createUndoCount = 0;
    bool autoThumbnails = true;
    int32_t publishFlags = 0;
    // Base names inside the data folder; empty when absent.
    std::string file;
    std::string image;
};

// The slots of "editor_levels.xml" in document order; none when the file is missing or is no
// readable document.
std::vector<EditorLevelSlot> editorLevelsDocument();
// The same from the text of a document.
std::vector<EditorLevelSlot> parseEditorLevels(std::string text);

// The name with " 2", " 3", ... appended until no slot uses it (the name itself when none does).
std::string uniqueLevelName(const std::string& name, const std::vector<EditorLevelSlot>& slots);

// The name of a copy opened in the editor: the name cut to its first 10 characters (UTF-8
// characters, never inside one); when a slot already has that name, a " %i" suffix with the base cut
// further so that both stay within 10 characters; then "(COPY)", 16 characters at most in all.
std::string copyLevelName(const std::string& name, const std::vector<EditorLevelSlot>& slots);

// Whether the record is the player's own level: a slot has its short id and that short id was
// published from this device. Slots without a short id do not count.
bool isOwnEditorLevel(const OnlineLevel& record, const std::vector<EditorLevelSlot>& slots,
                      const CommunityProgress& progress);

// The slot of the player's own level to reopen: among the slots with a device level id above 0 and
// the record's short id, whose level file is a plain name that opens in the data folder, the last
// one; its file's bytes in `bytes`. Null when none opens.
const EditorLevelSlot* findOwnEditorSlot(const std::string& shortId, const std::vector<EditorLevelSlot>& slots,
                                         std::string& bytes);
