#pragma once

#include "online/http/HttpTypes.h"
#include "online/http/NetworkDataListener.h"
#include "online/service/OnlineIdentity.h"
#include "online/service/ServerCallbackListener.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class HttpClient;
class HttpRequest;

namespace Json {
class Value;
}

// The one object through which the game talks to the level service (levels, feeds, feed content,
// users, ratings, reports) and fetches single files of the static host. Each request operation
// makes an adapter (Listener) for its owner and queues one request of a fixed kind in the HTTP
// client; the adapter reads the reply, runs the further steps of a publish (0 -> 1 -> 2 -> 3) or a
// download (4 -> 5) by itself, and ends with one call of the owner's ServerCallbackListener. Every
// request goes over https. Main thread only; replies move while a screen pumps the HTTP client.
class WebServiceClient {
public:
    // The request kinds.
    enum Kind : int32_t {
        kindPublish = 0,
        kindUploadLevelData = 1,
        kindUploadThumbnail = 2,
        kindFinalizePublish = 3,
        kindLevelById = 4,
        kindSignedLevelData = 5,
        kindThumbnail = 6,
        kindRate = 7,
        kindReport = 8,
        kindText = 10,
        kindFeeds = 11,
        kindFeedContent = 12,
        kindFeedThumbnail = 13,
        kindCheckUserName = 14,
        kindRegister = 15,
        kindUpdateUserName = 16,
        kindProgress = 17,
        kindUploadProgress = 18,
        kindDownloadProgress = 19,
        kindSearch = 20,
        kindFile = 21,
        kindLevelFile = 22,
        kindOnlineLevels = 23,
        kindLevelWorldNews = 24,
        kindEditorNews = 25,
        kindMainMenuNews = 26,
        kindPauseNews = 27,
        kindProbe = 28,
    };
    static constexpr int32_t lastKind = kindProbe;
    // Seconds of the window that all feed-content queries share in the response cache.
    static constexpr uint32_t feedContentWindow = 300;
    // The most records a list reply may hold when its request asked no amount (feeds, searches); a
    // longer list is an unusable reply.
    static constexpr uint32_t defaultListLimit = 100;

    // The adapter of one request or of one chain of requests.
    class Listener : public k::NetworkDataListener {
    public:
        Listener(WebServiceClient& client, ServerCallbackListener* owner) : owner(owner), m_client(client) {}

        void onRequestFinished(const RequestInfo& info) override;
        void onDataReceived(const HttpResponse& response) override;
        void onRequestFailed(const RequestInfo& info, const HttpError& error) override;
        // Condemns the adapter and, when the kind is the awaited or the last failed one, removes it:
        // nothing may touch it afterwards.
        void finish(int32_t kind);

        bool active = true; // false once the owner was detached: the owner hears nothing more
        bool condemned = false;
        int32_t awaitedKind = -1;
        int32_t lastFailedKind = -1;
        bool keep = false; // a further request of the chain follows the reply
        OnlineLevel* level = nullptr;
        OnlineFeed* feed = nullptr;
        OnlineProgress* progress = nullptr;
        OnlineFile* file = nullptr;
        // The level file a publication uploads.
        std::vector<unsigned char> levelFile;
        // The most records its list reply may hold: the amount asked, else the default.
        uint32_t listLimit = defaultListLimit;
        ServerCallbackListener* owner;
        // Between the result's onRequestFinished and its delivery; a result dropped undelivered
        // leaves it set.
        bool undelivered = false;
        // The last request's URL and body, to drop its reply from the cache when it cannot be read.
        std::string url;
        std::vector<unsigned char> body;

    private:
        // Acts on a delivered reply; false when the chain ended without a further request.
        bool deliver(int32_t kind, const unsigned char* bytes, uint32_t length);

        WebServiceClient& m_client;
    };

    // Host names without scheme: the level service's and the static file host's.
    struct Hosts {
        std::string levelService;
        std::string staticFiles;
    };

    // Built on first use, with the production set installed.
    static WebServiceClient& instance();
    WebServiceClient();
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // The HTTP client the requests go through (theHttpClient while none is set).
    void setHttpClient(HttpClient* client) { m_http = client; }
    // The clock of the feed-content window, in Unix seconds (the system's clock while none is set).
    void setClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    // The hosts of both sets and of the connection probe; the current set is installed again.
    void setHosts(const Hosts& production, const Hosts& development, const std::string& probeHost);

    // Install the respective set of endpoints and file URLs; requests already queued keep theirs.
    void useProductionEndpoints();
    void useDevelopmentEndpoints();
    bool usesProduction() const { return m_production; }

    OnlineIdentity& identity() { return *m_identity; }
    // From now on the identity is kept in the user folder (OnlineIdentityFile.h) for the level
    // service of the installed set: read now, written whenever a registration or a name update
    // changes it, read again when the set installed names another service. Without this call (the
    // tests') the identity lives in memory only.
    void keepIdentityInUserFolder();
    static std::string withScheme(const std::string& endpoint, bool secure);
    // Whether the URL is an https address on the level service's or the static file host's host of
    // the installed set: no user part, no port, nothing but the host between the scheme and the path.
    bool isOwnHostUrl(const std::string& url) const;

    Listener* createListener(ServerCallbackListener* owner);
    // Destroys the adapter; one not in the set is left alone.
    void removeListener(Listener* listener);
    // The owner's adapters turn inactive: none of its operations is called and none of its records
    // touched any more.
    void detachOwner(ServerCallbackListener* owner);
    size_t listenerCount() const { return m_listeners.size(); }
    // Queues a GET of the URL with the adapter, the kind and the keep flag; the caller sets method,
    // body, content type and lifetime on the request before the next pump. Without an HTTP client
    // nothing is sent: the owner hears the failure of a missing connection at once, and the request
    // handed back is a scratch record that goes nowhere.
    HttpRequest* sendRequest(Listener* listener, int32_t kind, bool keep, const std::string& url);
    // Drops the HTTP client's finished results undelivered, and finishes the adapters that waited
    // for them (nothing to drop without an HTTP client).
    void clearResponses();
    // The error of a request that could not be sent for want of a connection.
    static constexpr int32_t noConnectionError = 3;

    // The request operations; each answers its owner through one ServerCallbackListener call.
    void checkConnection(ServerCallbackListener* owner);
    void requestFeeds(ServerCallbackListener* owner, GameMode gameMode);
    void requestFeedContent(ServerCallbackListener* owner, OnlineFeed& feed, int32_t amount,
                            const std::vector<std::string>* fbFriends,
                            const std::vector<std::string>* levelIds,
                            const std::vector<std::string>* gcFriends, const std::string& startId,
                            const std::string& userId);
    void downloadFile(ServerCallbackListener* owner, OnlineFile& file);
    void downloadLevelData(ServerCallbackListener* owner, OnlineLevel& level);
    void downloadThumbnail(ServerCallbackListener* owner, OnlineLevel& level);
    void downloadLevel(ServerCallbackListener* owner, OnlineLevel& level);
    // The level's file goes with the publication: the chain uploads a copy of these bytes once the
    // record is published.
    void publishLevel(ServerCallbackListener* owner, OnlineLevel& level,
                      std::span<const unsigned char> levelFile);
    void checkUserName(ServerCallbackListener* owner, const std::string& name);
    void registerUser(ServerCallbackListener* owner);
    void updateUserName(ServerCallbackListener* owner, const std::string& name);
    // The new ratings are the level's; an old value below 0 means the level was not rated before.
    void rateLevel(ServerCallbackListener* owner, OnlineLevel& level, float oldFun, float oldDifficulty);
    void reportLevel(ServerCallbackListener* owner, OnlineLevel& level, const std::string& reason,
                     const std::string& details);

    // The reply parsers, run by the adapters' deliveries.
    void parseFeeds(const unsigned char* bytes, uint32_t length, Listener& listener);
    void parseLevelList(const unsigned char* bytes, uint32_t length, Listener& listener);
    void parseLevel(const unsigned char* bytes, uint32_t length, Listener& listener);
    void parseUserNameCheck(const unsigned char* bytes, uint32_t length, Listener& listener);
    void parseRegistration(const unsigned char* bytes, uint32_t length, Listener& listener);
    void parseUserNameUpdate(const unsigned char* bytes, uint32_t length, Listener& listener);
    // The integer member "Status"; 0 when absent.
    static int32_t replyStatus(const Json::Value& root);

    // The texts of a failure's popup, and the localisation key of its message. A refusal (a 4xx
    // answer) has a header and messages of its own, which say what the player can do: trying again
    // later would only be refused again.
    static std::string errorHeader();
    static std::string errorHeader(const HttpError& error);
    static std::string errorMessage(int32_t kind, const HttpError& error);
    static const char* errorMessageKey(int32_t kind, const HttpError& error);

    const std::string& levelsEndpoint() const { return m_levels; }
    const std::string& onlineLevelsUrl() const { return m_onlineLevels; }
    const std::string& levelWorldNewsUrl() const { return m_levelWorldNews; }
    const std::string& editorNewsUrl() const { return m_editorNews; }
    const std::string& mainMenuNewsUrl() const { return m_mainMenuNews; }
    const std::string& pauseNewsUrl() const { return m_pauseNews; }

private:
    friend class Listener;

    // The chain steps.
    void uploadLevelData(Listener& listener);
    void uploadThumbnail(Listener& listener);
    void finalizePublish(Listener& listener);
    // False, after the owner heard the failure of kind 5, when the level has no usable data URL.
    bool requestSignedLevelData(Listener& listener);
    void uploadProgress(const unsigned char* bytes, uint32_t length, Listener& listener);

    // Writes the identity to the user folder when it is kept there.
    void saveIdentity();
    // The level service no longer accepts the user's secret: the user is forgotten, here and in the
    // user folder, so that the next account step registers anew.
    void forgetUser();
    const std::string& levelServiceHost() const;

    HttpRequest* sendJson(Listener* listener, int32_t kind, int32_t method, const std::string& url,
                          const std::string& body);
    // The user's secret goes with a request made for the user, when the identity holds one.
    void actForUser(HttpRequest* request) const;
    void installEndpoints(const Hosts& hosts, const std::string& folderPrefix);
    uint32_t now() const;
    HttpClient* httpClient() const;
    // A reply that arrived whole but could not be read is not answered from the cache again.
    void forgetReply(const Listener& listener);

    std::unique_ptr<OnlineIdentity> m_identity;
    uint32_t m_windowEnd = 0;
    std::map<Listener*, std::unique_ptr<Listener>> m_listeners;
    std::string m_levels;
    std::string m_feeds;
    std::string m_user;
    std::string m_progress;
    std::string m_feedContent;
    std::string m_report;
    std::string m_rating;
    std::string m_statistics;
    std::string m_onlineLevels;
    std::string m_progressStorage;
    std::string m_probeHost;
    std::string m_levelWorldNews;
    std::string m_editorNews;
    std::string m_mainMenuNews;
    std::string m_pauseNews;
    bool m_production = true;
    // Whether the identity is kept in the user folder, for which host, and whether its file may be
    // written (not when it was damaged and could not be kept aside).
    bool m_keepIdentity = false;
    std::string m_identityHost;
    bool m_identityWritable = true;

    Hosts m_productionHosts{"levels.quillow.invalid", "static.quillow.invalid"};
    Hosts m_developmentHosts{"levels-dev.quillow.invalid", "static-dev.quillow.invalid"};
    HttpClient* m_http = nullptr;
    // The request handed back while there is no HTTP client to send it.
    std::unique_ptr<HttpRequest> m_unsent;
    std::function<uint32_t()> m_clock;
};
