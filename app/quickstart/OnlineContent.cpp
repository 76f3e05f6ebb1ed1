#include "app/quickstart/OnlineContent.h"

#include "app/gamedata/XmlElements.h"
#include "app/levels/LevelDatabase.h"

#include <utility>

void OnlineLevel::clear() {
    std::map<std::string, std::string> kept;
    kept.swap(meta);
    *this = OnlineLevel();
    meta.swap(kept);
}

OnlineContent& OnlineContent::instance() {
    static OnlineContent content;
    return content;
}

OnlineContent::OnlineContent() {
    setOnlineLevelsProvider([this]() -> const XmlNode* { return onlineLevelsRoot(); });
}

bool OnlineContent::loadOnlineLevels(std::string text) {
    clearXmlDocumentPool();
    m_onlineLevelsText = std::move(text);
    m_onlineLevelsText.push_back('\0');
    try {
        m_onlineLevels.parse<0>(m_onlineLevelsText.data());
    } catch (const rapidxml::parse_error&) {
        clearXmlDocumentPool();
        return false;
    }
    return true;
}

const XmlNode* OnlineContent::onlineLevelsRoot() const {
    return rootElement(&m_onlineLevels);
}

void OnlineContent::clearXmlDocumentPool() {
    m_onlineLevels.clear();
}
