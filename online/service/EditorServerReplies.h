#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "online/http/NetworkDataListener.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/GameMode.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// The reply side of the editor's older level-server protocol: how its delete, save, list and level
// replies read, and the four listeners that would hand them to the editor's level screens. Nothing
// in the program sends such a request, so the listeners made at start-up never hear a reply; the
// owner of each is a small interface of what the reply does to its screen.

// One level of a list reply.
struct EditorServerLevel {
    int32_t levelId = 0;
    int32_t levelPack = 0;
    TimeOfDay timeOfDay = TimeOfDay::Dawn;
    GameMode gameMode = GameMode::SinglePlayer;
    std::string name;
    int64_t timeStamp = 0;
    int32_t levelOrder = 0;
    int32_t testerId = 0;
    int32_t platformId = 0;
};

namespace editorserver {

// The whole text as a signed 32-bit decimal: an optional sign and digits only.
std::optional<int32_t> decimal(const std::string& text);
// "YYYY-MM-DD HH:MM:SS" by fixed positions, as local standard time, in seconds since 1970; none
// for a shorter text or a field that is not a number.
std::optional<int64_t> dateTime(const std::string& text);
// The game mode of a game type: 0 and 1 single player and multiplayer, any other co-op.
GameMode gameMode(int32_t gameType);
// Letters a-z turned into A-Z, every other byte unchanged.
std::string upperName(const std::string& name);
// One level object; none when a field is missing, not a string, or does not convert ("name" may be
// missing: an empty name).
std::optional<EditorServerLevel> level(const Json::Value& object);
// A list reply: an array of level objects, or an object whose members are level objects (in the
// order of their names). None for any other root or a level that does not read.
std::optional<std::vector<EditorServerLevel>> levelList(const Json::Value& root);
// The first integer of the text as a formatted stream read finds it: leading white space, an
// optional sign, digits; the rest ignored. None when there is none or it is out of 32-bit range.
std::optional<int32_t> leadingInteger(const unsigned char* bytes, size_t length);

// A delete reply: "result" as a number, true or false (absent or null: 0). Invalid for a reply that
// is not JSON, or whose "result" is a string, array or object.
enum class DeleteReply { invalid, deleted, failed };
DeleteReply deleteReply(const unsigned char* bytes, size_t length);

// The indexes into `all` of the shown records: those of the platform, sorted by the kind (0 time of
// day, 1 game mode, 2 the name's first byte, 3 time stamp, 4 level order, 5 level pack, any other
// unsorted), reversed when not ascending.
std::vector<size_t> shownLevels(const std::vector<EditorServerLevel>& all, int32_t platform, int32_t sortKind,
                                bool ascending);
// The row of the last shown record with the editor level's name and id; `current` when none.
int32_t selectedRow(const std::vector<EditorServerLevel>& all, const std::vector<size_t>& shown,
                    const std::string& editorName, int32_t editorLevelId, int32_t current);
// The list's scroll offset that brings the row into view.
float scrollOffsetFor(int32_t row, float containerHeight);

} // namespace editorserver

// What a delete or save reply does to the level edit screen.
class EditorLevelEditOwner {
public:
    virtual ~EditorLevelEditOwner() = default;
    virtual void onLevelDeleted() = 0;
    virtual void onDeleteFailed(const std::string& message) = 0;
    virtual void onLevelSaved() = 0;
    virtual void onSaveFailed(const std::string& message) = 0;
};

class EditorLevelListOwner {
public:
    virtual ~EditorLevelListOwner() = default;
    virtual void onLevelsReceived(std::vector<EditorServerLevel> levels) = 0;
    virtual void onFetchFailed(const std::string& message) = 0;
};

class EditorLevelLoadOwner {
public:
    virtual ~EditorLevelLoadOwner() = default;
    virtual void onLevelLoaded(ByteBuffer& bytes, const EditorServerLevel* level) = 0;
    virtual void onLoadFailed(const std::string& message) = 0;
};

class EditorLevelSaveOwner {
public:
    virtual ~EditorLevelSaveOwner() = default;
    virtual void onLevelSaved(int32_t newId) = 0;
    virtual void onSaveFailed(const std::string& message) = 0;
    virtual void onLevelLoaded(const EditorServerLevel* level, ByteBuffer& bytes) = 0;
    virtual void onLoadFailed(const std::string& message) = 0;
};

class EditorLevelEditListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override;
    void onRequestFailed(const RequestInfo& info, const HttpError& error) override;
    EditorLevelEditOwner* owner = nullptr;
};

class EditorLevelListListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override;
    void onRequestFailed(const RequestInfo& info, const HttpError& error) override;
    EditorLevelListOwner* owner = nullptr;
};

class EditorLevelLoadListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override;
    void onRequestFailed(const RequestInfo& info, const HttpError& error) override;
    EditorLevelLoadOwner* owner = nullptr;
    const EditorServerLevel* level = nullptr;
};

class EditorLevelSaveListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override;
    void onRequestFailed(const RequestInfo& info, const HttpError& error) override;
    EditorLevelSaveOwner* owner = nullptr;
    const EditorServerLevel* level = nullptr;
};

// The four listeners made at start-up, kept for the life of the program, their owners unset.
EditorLevelEditListener& editorLevelEditListener();
EditorLevelListListener& editorLevelListListener();
EditorLevelLoadListener& editorLevelLoadListener();
EditorLevelSaveListener& editorLevelSaveListener();
