#pragma once

#include "online/service/OnlineLevel.h"
#include "services/bytes/ByteBuffer.h"
#include "services/util/XmlAttributes.h"

#include <string>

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
