/*
 * Builds the program's store on first use and ties it to the rest of the game through hooks that
 * capture the store and call back into it. load fills the store from local files and starts the
 * loader last, when those files have been read. Chosen levels wait in pendingShortIds in the order
 * they were added.
 */
#include "online/content/OnlineContent.h"

#include "game/world/core/WorldServices.h"
#include "online/content/OnlineLoader.h"
#include "online/service/WebServiceClient.h"
#include "save/progress/SaveManager.h"
#include "services/gamedata/XmlElements.h"
#include "services/levels/LevelDatabase.h"
#include "services/util/XmlText.h"

#include <algorithm>
#include <utility>

const char* platformNewsName() {
    return "windows";
}

OnlineContent& OnlineContent::instance() {
    // The client is built first, so that it outlives the store's loader, which leaves it at exit.
    static WebServiceClient& client = WebServiceClient::instance();
    (void)client;
    static OnlineContent content;
    // A static initialiser runs once, so the comma expression hooks the store up on the first call
    // and not again.
    static const bool installed = (content.installServices(), true);
    (void)installed;
    return content;
}

OnlineContent::OnlineContent()
    : m_session(std::make_unique<OnlineSession>()), m_loader(std::make_unique<OnlineLoader>(*this)) {
    // Every written community progress sends the save of this store's progress to the cloud.
    m_progress.uploadSave = [this] { save().uploadToCloud(); };
}

OnlineContent::~OnlineContent() = default;

void OnlineContent::installServices() {
    setOnlineLevelsProvider([this]() -> const XmlNode* { return onlineLevelsRoot(); });
    // An uncompleted level is preferred, then the next larger id. The search works on a local
    // record because a failed fill can leave it half written; the session's level changes only on
    // success.
    WorldServices::prepareNextOnlineLevel = [this](int32_t levelId, int32_t packId, bool coop) {
        OnlineLevel next;
        if (!nextUncompletedOnlineLevel(levelId, next, packId, coop) &&
            !nextOnlineLevel(levelId, next, packId, coop))
            return false;
        m_session->currentLevel = next;
        return true;
    };
    SaveManager::saveCommunityProgress = [this] { m_progress.saveCommunityProgress(true); };
    SaveManager::communityClonesTotal = [this] { return m_progress.totalCommunityClones(); };
}

SaveManager& OnlineContent::save() const {
    return m_save ? *m_save : SaveManager::instance();
}

void OnlineContent::load() {
    if (m_loaded)
        return;
    loadOnlineLevels();
    m_searchConfig.load();
    m_progress.loadCommunityProgress();
    m_social.init();
    m_loader->start();
    m_loaded = true;
}

void OnlineContent::addPendingShortId(const std::string& shortId) {
    // An id already queued keeps its place and is not downloaded twice.
    if (std::find(pendingShortIds.begin(), pendingShortIds.end(), shortId) == pendingShortIds.end())
        pendingShortIds.push_back(shortId);
}

void OnlineContent::removePendingShortId(const std::string& shortId) {
    const auto found = std::find(pendingShortIds.begin(), pendingShortIds.end(), shortId);
    if (found != pendingShortIds.end())
        pendingShortIds.erase(found);
}

const XmlNode* OnlineContent::Document::root() const {
    return rootElement(&xml);
}

bool OnlineContent::Document::parse(std::string bytes) {
    clear();
    text = std::move(bytes);
    // The parser works in place on zero-terminated text. The nodes then point into this string, so
    // it must not change while the document is in use.
    text.push_back('\0');
    if (!parseXmlText(xml, text.data())) {
        clear();
        return false;
    }
    return true;
}

void OnlineContent::Document::clear() {
    // Nodes go before the text they point into.
    xml.clear();
    text.clear();
}
