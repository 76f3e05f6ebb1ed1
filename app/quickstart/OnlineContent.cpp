/*
 * Holds the downloaded level list as text plus the tree parsed from it, and registers a provider
 * on construction that returns the tree's current root on each call.
 */
#include "app/quickstart/OnlineContent.h"

#include "services/util/XmlText.h"

#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"

#include <utility>

OnlineContent& OnlineContent::instance() {
    static OnlineContent content;
    return content;
}

OnlineContent::OnlineContent() {
    setOnlineLevelsProvider([this]() -> const XmlNode* { return onlineLevelsRoot(); });
}

bool OnlineContent::loadOnlineLevels(std::string text) {
    // The old nodes point into the text replaced next, so they are dropped first.
    clearXmlDocumentPool();
    m_onlineLevelsText = std::move(text);
    m_onlineLevelsText.push_back('\0');
    if (!parseXmlText(m_onlineLevels, m_onlineLevelsText.data())) {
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
