/*
 * Gets the bytes of an online pack level from the cache folder or, failing that, asks the web
 * service for them. start makes that choice, and fetch turns its result into a callback or a
 * pending download. An owner that finds the local copy unusable calls downloadAgain. After a local
 * read the level points into the caller's string, so that string must stay alive and unchanged
 * while the level data is in use.
 */
#include "play/screens/OnlineLevelFetch.h"

#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/LevelBytesCheck.h"
#include "online/service/OnlineLevel.h"
#include "online/service/ServerCallbackListener.h"
#include "online/service/WebServiceClient.h"
#include "services/bytes/ByteBuffer.h"
#include "services/user/ReplaceUserFile.h"
#include "services/user/UserFile.h"
#include "services/user/UserFolder.h"

#include <cstdio>

namespace {

// Both limits are inclusive: id 1000000 in pack 4 qualifies, while id 999999 or pack 3 does not.
constexpr int32_t kFirstOnlineLevelId = 1000000;
constexpr int32_t kFirstOnlinePack = 4;
// A level file is a few hundred kilobytes at most; a local copy past this is no level.
constexpr int32_t kLocalCopyLimit = 16 * 1024 * 1024;

} // namespace

bool OnlineLevelFetch::isOnlinePackLevel(const OnlineLevel& level) {
    return level.packId >= kFirstOnlinePack && level.levelId >= kFirstOnlineLevelId &&
           !level.thumbnailUrl.empty() && !level.dataUrl.empty() && !level.localLevelFile.empty();
}

bool OnlineLevelFetch::fetch(ServerCallbackListener* owner, OnlineLevel& level, std::string& bytes,
                             bool& pending) {
    switch (start(owner, level, bytes)) {
    case notOnlinePackLevel:
        return false;
    case readLocalCopy:
        // Cleared before the callback, because the owner may call downloadAgain from inside it and
        // set the flag; clearing it afterwards would lose that download.
        pending = false;
        owner->onLevelFileReceived(level);
        return true;
    case requested:
        pending = true;
        return true;
    }
    return false;
}

OnlineLevelFetch::Result OnlineLevelFetch::start(ServerCallbackListener* owner, OnlineLevel& level,
                                                 std::string& bytes) {
    if (!isOnlinePackLevel(level)) {
        return notOnlinePackLevel;
    }
    UserFile file;
    // The size is checked before the resize, so a negative one never turns into a huge size_t. A
    // file of exactly 16777216 bytes is still read; one byte more leads to the download.
    if (file.open(level.localLevelFile, userFileRead, userFileInCache) && file.size >= 0 &&
        file.size <= kLocalCopyLimit) {
        bytes.resize(static_cast<size_t>(file.size));
        const size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.file);
        // A short read fails this test and falls through to the download. An empty file passes
        // with 0 == 0 and is handed on with length 0.
        if (read == bytes.size()) {
            level.levelData = reinterpret_cast<const unsigned char*>(bytes.data());
            level.levelDataLength = static_cast<uint32_t>(bytes.size());
            return readLocalCopy;
        }
        bytes.clear();
    }
    WebServiceClient::instance().downloadLevelData(owner, level);
    return requested;
}

void OnlineLevelFetch::downloadAgain(ServerCallbackListener* owner, OnlineLevel& level, std::string& bytes,
                                     bool& pending) {
    level.levelData = nullptr;
    level.levelDataLength = 0;
    bytes.clear();
    // Without the removal, the next start() could read the same bad copy again.
    removeUserFile(level.localLevelFile, userFileInCache);
    pending = true;
    WebServiceClient::instance().downloadLevelData(owner, level);
}

bool OnlineLevelFetch::isValidLevel(const unsigned char* bytes, uint32_t length) {
    return levelReadsWhole(bytes, length);
}

bool OnlineLevelFetch::storeLocalCopy(const OnlineLevel& level, const unsigned char* bytes, uint32_t length) {
    // The file name comes from the level record, so it must be a plain name before it is used for
    // writing.
    if (!bytes || length == 0 || !isPlainUserFileName(level.localLevelFile)) {
        return false;
    }
    return replaceUserFile(level.localLevelFile, userFileInCache, {bytes, length});
}
