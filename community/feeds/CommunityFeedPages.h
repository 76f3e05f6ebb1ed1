#pragma once

#include "community/feeds/CommunityLevelRules.h"
#include "online/service/OnlineFeed.h"
#include "online/service/ServerCallbackListener.h"

#include <cstdint>
#include <functional>
#include <vector>

class OnlineContent;
class WebServiceClient;

// The levels of one feed as the level service hands them out, page by page: the first page (or a
// search's hits, at hand without a request), then further pages while the strip's end comes near,
// until a page brings nothing new, the list holds 1,000 levels or no ids are left to ask. A page's
// levels already in the list are dropped; names and authors are kept as bounded, valid UTF-8. The
// screen that shows the levels hears of each page and of a failed request.
class CommunityFeedPages : public ServerCallbackListener {
public:
    // The longest level name or author kept, in bytes.
    static constexpr size_t kMaxTextBytes = 160;

    CommunityFeedPages(WebServiceClient& client, OnlineContent& content);
    ~CommunityFeedPages() override;
    CommunityFeedPages(const CommunityFeedPages&) = delete;
    CommunityFeedPages& operator=(const CommunityFeedPages&) = delete;

    // Asks the feed's first page; a second call does nothing.
    void start(const OnlineFeed& feed);
    // Asks the next page when one may follow and none is on its way; returns whether one was asked.
    bool loadMore();

    void onLevelListReceived(const std::vector<OnlineLevel>& levels) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    // Run after a page joined the levels (added: how many; first: the first page, which may be
    // empty) and after a failed request.
    std::function<void(size_t added, bool first)> onPage;
    std::function<void(int32_t kind, const HttpError& error)> onFailed;

    const OnlineFeed& feed() const { return m_feed; }
    const std::vector<OnlineLevel>& levels() const { return m_levels; }
    std::vector<OnlineLevel>& levels() { return m_levels; }
    bool started() const { return m_started; }
    bool listReceived() const { return m_listReceived; }
    bool loading() const { return m_loading; }
    bool moreAvailable() const { return m_moreAvailable; }
    bool failed() const { return m_failed; }
    int32_t pagesAsked() const { return m_pagesAsked; }

private:
    void send(const communitylevels::PageRequest& request);
    void boundTexts(size_t from);

    WebServiceClient& m_client;
    OnlineContent& m_content;
    OnlineFeed m_feed;
    std::vector<OnlineLevel> m_levels;
    bool m_started = false;
    bool m_listReceived = false;
    bool m_loading = false;
    bool m_moreAvailable = true;
    bool m_failed = false;
    int32_t m_pagesAsked = 0;
};
