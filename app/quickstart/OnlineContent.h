#pragma once

#include "services/bytes/ByteBuffer.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One level of the level service or of the game's level lists, as the screens and the loading
// scene pass it around. Copying copies every member.
struct OnlineLevel {
    OnlineLevel() = default;

    // Every number, text and flag back to its default; the meta map stays.
    void clear();

    int32_t levelId = 0;
    int32_t packId = 0;
    int32_t mappedDeviceLevelId = -1;
    int32_t timeOfDay = 0;
    int32_t gameMode = 0; // 0 single player, 1 multiplayer, 2 co-op
    int32_t count = 100;
    std::string levelName;
    int64_t timeStamp = 0; // seconds since the epoch
    int32_t backgroundLayerChangeCount = 0;
    int32_t testPlayCount = 0;
    int32_t undoCount = 0;
    bool autoThumbnails = true;
    bool published = false;
    std::string dataUrl;
    std::string thumbnailUrl;
    std::string shortId;
    std::string authorName;
    // Plain file names: the level file and its thumbnail in the user folder.
    std::string localLevelFile;
    std::string localThumbnailFile;
    std::map<std::string, std::string> meta;
};

// The process-wide store of online content: the level being played or edited from outside the
// game's own lists with its bytes, and the downloaded list of online levels, which the level
// database consults through it.
class OnlineContent {
public:
    // Built on first use.
    static OnlineContent& instance();

    // Takes a copy of the buffer's bytes and read position.
    void setLevelData(const ByteBuffer& bytes) { m_levelData = bytes; }
    const ByteBuffer& levelData() const { return m_levelData; }

    // Parses the text of the online-levels document in place of the one held; false, with no
    // document loaded, when it is not well formed.
    bool loadOnlineLevels(std::string text);
    bool onlineLevelsLoaded() const { return onlineLevelsRoot() != nullptr; }
    const XmlNode* onlineLevelsRoot() const;
    // Empties the document's memory pool (the document is gone afterwards).
    void clearXmlDocumentPool();

    OnlineLevel currentLevel;

private:
    OnlineContent();

    ByteBuffer m_levelData;
    std::string m_onlineLevelsText;
    rapidxml::xml_document<char> m_onlineLevels;
};
