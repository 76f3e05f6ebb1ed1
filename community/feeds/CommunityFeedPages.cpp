/*
 * Gathers one feed's levels in a single growing list. start sends the first request, or hands a
 * search's hits straight to onLevelListReceived, the handler that also takes the client's replies;
 * loadMore then asks for each further page. At most one request is open at a time, and once
 * m_moreAvailable has dropped nothing raises it again.
 */
#include "community/feeds/CommunityFeedPages.h"

#include "menus/community/CommunityNames.h"
#include "online/content/OnlineContent.h"
#include "online/service/WebServiceClient.h"

CommunityFeedPages::CommunityFeedPages(WebServiceClient& client, OnlineContent& content)
    : m_client(client), m_content(content) {}

CommunityFeedPages::~CommunityFeedPages() {
    m_client.detachOwner(this);
}

void CommunityFeedPages::start(const OnlineFeed& feed) {
    if (m_started) {
        return;
    }
    m_started = true;
    m_feed = feed;
    m_feed.thumbnail = nullptr;
    m_feed.thumbnailLength = 0;
    if (m_feed.flags & OnlineFeed::searchFlag) {
        m_moreAvailable = false;
        std::vector<OnlineLevel> hits;
        if (const std::vector<OnlineLevel>* list = communitylevels::searchHits().listOfMode(
                communitylevels::modeOfFilterBits(m_feed.filterBits))) {
            hits = *list;
        }
        // The hits are delivered within this call, so onPage has to be set before start to hear of
        // them. A mode without hits still reports an empty first page, and m_pagesAsked stays 0.
        onLevelListReceived(hits);
        return;
    }
    const communitylevels::PageRequest request =
        communitylevels::firstPageRequest(m_feed, m_content.communityProgress());
    if (request.lastPage) {
        m_moreAvailable = false;
    }
    send(request);
}

bool CommunityFeedPages::loadMore() {
    if (!m_moreAvailable || !m_listReceived || m_loading || m_failed) {
        return false;
    }
    const communitylevels::PageRequest request =
        communitylevels::nextPageRequest(m_feed, m_content.communityProgress(), m_levels);
    if (!request.send) {
        m_moreAvailable = false;
        return false;
    }
    send(request);
    return true;
}

void CommunityFeedPages::send(const communitylevels::PageRequest& request) {
    if (!request.send) {
        return;
    }
    m_loading = true;
    ++m_pagesAsked;
    m_client.requestFeedContent(this, m_feed, request.amount, nullptr,
                                request.levelIds.empty() ? nullptr : &request.levelIds, nullptr,
                                request.startId, "");
}

void CommunityFeedPages::boundTexts(size_t from) {
    for (size_t i = from; i < m_levels.size(); ++i) {
        OnlineLevel& level = m_levels[i];
        level.levelName = communitynames::boundedTitle(level.levelName, kMaxTextBytes);
        level.authorName = communitynames::boundedTitle(level.authorName, kMaxTextBytes);
    }
}

void CommunityFeedPages::onLevelListReceived(const std::vector<OnlineLevel>& levels) {
    const bool first = !m_listReceived;
    const size_t before = m_levels.size();
    const size_t added = communitylevels::appendNewLevels(m_levels, levels);
    // Only the levels from index before onward are new; the earlier ones were bounded when they
    // joined.
    boundTexts(before);
    if (!first && added == 0) {
        m_moreAvailable = false;
    }
    if (first && m_levels.empty()) {
        m_moreAvailable = false;
    }
    if (m_levels.size() >= static_cast<size_t>(communitylevels::kMostLevels)) {
        m_moreAvailable = false;
    }
    // The state is settled before onPage runs, so the callback may itself call loadMore.
    m_loading = false;
    m_listReceived = true;
    if (onPage) {
        onPage(added, first);
    }
}

void CommunityFeedPages::onRequestFailed(int32_t kind, const HttpError& error) {
    m_loading = false;
    // Nothing clears m_failed again, so loadMore refuses from here on; the levels already received
    // stay in the list.
    m_failed = true;
    m_moreAvailable = false;
    if (onFailed) {
        onFailed(kind, error);
    }
}
