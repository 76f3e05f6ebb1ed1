/*
 * Sends the screens' requests to the level service and its static file host and hands back the
 * answers. A request starts with a Listener, owned by m_listeners, that ties the reply to the
 * owner and the record to fill. When a reply arrives, onRequestFinished comes first, then
 * onDataReceived, whose deliver parses the bytes and calls the owner or sends the next step of a
 * chain through the same listener; finish then removes it. Records are held by pointer, so they
 * must stay in place until the answer or until detachOwner. The identity and the endpoints are
 * shared by the requests.
 */
#include "online/service/WebServiceClient.h"

#include "online/http/HttpClient.h"
#include "online/http/HttpRequest.h"
#include "online/http/UnixTime.h"
#include "online/service/OnlineIdentityFile.h"
#include "online/service/ReplyJson.h"
#include "services/localisation/Localisation.h"
#include "services/util/UrlQuery.h"

#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

constexpr int32_t methodGet = 0;
constexpr int32_t methodPost = 1;
constexpr int32_t methodPut = 2;
constexpr int32_t contentNone = 0;
constexpr int32_t contentJson = 1;
constexpr int32_t contentText = 2;
constexpr uint8_t requestTag = 255;

// A number as decimal text between quotes, as the service reads it.
template <typename Number> std::string numberText(Number number) {
    std::ostringstream out;
    // The global locale might group digits or use a decimal comma; the classic one prints 1234.5
    // as it stands here, whatever the player's settings.
    out.imbue(std::locale::classic());
    out << number;
    return "\"" + out.str() + "\"";
}

// Writes one JSON object member by member, in the order of the calls.
class BodyWriter {
public:
    BodyWriter& text(const char* key, const std::string& value) { return raw(key, jsonQuoted(value)); }
    // A body of size 1 is the opening brace alone, so only later members get a comma: text("A",
    // "x") and raw("B", "1") give {"A":"x","B":1}. The json argument goes in as it is and must
    // already be valid JSON.
    BodyWriter& raw(const char* key, const std::string& json) {
        m_body += m_body.size() > 1 ? "," : "";
        m_body += jsonQuoted(key) + ":" + json;
        return *this;
    }
    BodyWriter& list(const char* key, const std::vector<std::string>& values) {
        std::string array = "[";
        for (size_t i = 0; i < values.size(); ++i)
            array += (i ? "," : "") + jsonQuoted(values[i]);
        return raw(key, array + "]");
    }
    std::string done() const { return m_body + "}"; }

private:
    std::string m_body = "{";
};

bool hasEntries(const std::vector<std::string>* values) {
    return values && !values->empty();
}

} // namespace

WebServiceClient& WebServiceClient::instance() {
    static WebServiceClient client;
    return client;
}

WebServiceClient::WebServiceClient() : m_identity(std::make_unique<OnlineIdentity>()) {
    // The probe asks our own service whether the network is there.
    m_probeHost = m_productionHosts.levelService;
    useProductionEndpoints();
}

WebServiceClient::~WebServiceClient() = default;

void WebServiceClient::setHosts(const Hosts& production, const Hosts& development,
                                const std::string& probeHost) {
    m_productionHosts = production;
    m_developmentHosts = development;
    m_probeHost = probeHost;
    if (m_production)
        useProductionEndpoints();
    else
        useDevelopmentEndpoints();
}

// Service addresses are stored without a scheme, which withScheme adds when a request is made;
// those of the static files are stored complete. The prefix "/dev" moves only the static files
// into a folder of their own, while the service paths stay the same in both modes.
void WebServiceClient::installEndpoints(const Hosts& hosts, const std::string& folderPrefix) {
    const std::string& service = hosts.levelService;
    m_levels = service + "/api/levels";
    m_feeds = service + "/api/feeds";
    m_user = service + "/api/user";
    m_progress = service + "/api/progress";
    m_feedContent = service + "/api/feedcontent";
    m_report = service + "/api/report";
    m_rating = service + "/api/rating";
    const std::string files = "https://" + hosts.staticFiles + folderPrefix;
    m_statistics = files + "/stats/totalAmountOfLevels";
    m_onlineLevels = files + "/online/onlinelevels.xml";
    m_progressStorage = files + "/progress/";
    m_levelWorldNews = files + "/news/lw/lw_news.xml";
    m_editorNews = files + "/news/editor/editor_news.xml";
    m_mainMenuNews = files + "/news/main/main_news.xml";
    m_pauseNews = files + "/news/pause/pause_news.xml";
}

void WebServiceClient::useProductionEndpoints() {
    installEndpoints(m_productionHosts, "");
    m_production = true;
    // Users are kept by host, so a new host needs its own user. m_production must be set before
    // this, because levelServiceHost reads it. The comparison avoids reading the file again when
    // the host stays the same.
    if (m_keepIdentity && m_identityHost != levelServiceHost())
        keepIdentityInUserFolder();
}

void WebServiceClient::useDevelopmentEndpoints() {
    installEndpoints(m_developmentHosts, "/dev");
    m_production = false;
    if (m_keepIdentity && m_identityHost != levelServiceHost())
        keepIdentityInUserFolder();
}

const std::string& WebServiceClient::levelServiceHost() const {
    return (m_production ? m_productionHosts : m_developmentHosts).levelService;
}

// Makes the host's kept user the current one, replacing the identity whole; the endpoint switches
// call it again when the host changes. After notWritable the identity lives in memory only, since
// saveIdentity then writes nothing over the file that could not be set aside.
void WebServiceClient::keepIdentityInUserFolder() {
    m_keepIdentity = true;
    m_identityHost = levelServiceHost();
    OnlineIdentity kept;
    const OnlineIdentityRead read = readOnlineIdentity(m_identityHost, kept);
    // Another service's user, or none: the next account step registers.
    *m_identity = read == OnlineIdentityRead::read ? kept : OnlineIdentity();
    m_identityWritable = read != OnlineIdentityRead::notWritable;
}

void WebServiceClient::saveIdentity() {
    if (m_keepIdentity && m_identityWritable && !writeOnlineIdentity(m_identityHost, *m_identity))
        std::fprintf(stderr,
                     "Quillow: the level-service user could not be kept in %s; the next start "
                     "registers anew.\n",
                     onlineIdentityFileName);
}

// With the id and the secret empty, saveIdentity takes the host's entry out of the file instead of
// storing it.
void WebServiceClient::forgetUser() {
    m_identity->userId.clear();
    m_identity->userSecret.clear();
    m_identity->userName.clear();
    saveIdentity();
}

std::string WebServiceClient::withScheme(const std::string& endpoint, bool secure) {
    return (secure ? "https://" : "http://") + endpoint;
}

// Tells whether an https URL names one of the two hosts of the current mode. The host is the text
// between the scheme and the first "/", "?" or "#", compared whole and with its case, so a port
// counts: "name:8443" does not equal "name".
bool WebServiceClient::isOwnHostUrl(const std::string& url) const {
    static constexpr std::string_view scheme = "https://";
    if (url.size() > HttpClient::maximumUrlLength || url.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t end = url.find_first_of("/?#", scheme.size());
    const std::string host =
        url.substr(scheme.size(), end == std::string::npos ? std::string::npos : end - scheme.size());
    const Hosts& hosts = m_production ? m_productionHosts : m_developmentHosts;
    return !host.empty() && (host == hosts.levelService || host == hosts.staticFiles);
}

uint32_t WebServiceClient::now() const {
    return m_clock ? m_clock() : static_cast<uint32_t>(unixTime());
}

// The map owns the listener under its own address. The pointer returned is valid until
// removeListener erases it, which can already happen inside sendRequest.
WebServiceClient::Listener* WebServiceClient::createListener(ServerCallbackListener* owner) {
    auto listener = std::make_unique<Listener>(*this, owner);
    Listener* made = listener.get();
    m_listeners.emplace(made, std::move(listener));
    return made;
}

void WebServiceClient::removeListener(Listener* listener) {
    m_listeners.erase(listener);
}

// Only silences the listeners: a request under way may still end, and onDataReceived then removes
// its listener without touching the owner or the record.
void WebServiceClient::detachOwner(ServerCallbackListener* owner) {
    for (auto& [pointer, listener] : m_listeners)
        if (listener->owner == owner)
            listener->active = false;
}

HttpClient* WebServiceClient::httpClient() const {
    return m_http ? m_http : theHttpClient;
}

// Queues a GET and returns the request already queued, for the caller to set its method, body,
// authorization or cache lifetime. With keep, the listener outlives the reply because a further
// step follows. The URL is noted for forgetReply. Without an HTTP client the owner hears of the
// failure before this returns, so the listener's record and limit must be set before the call.
HttpRequest* WebServiceClient::sendRequest(Listener* listener, int32_t kind, bool keep,
                                           const std::string& url) {
    HttpClient* http = httpClient();
    listener->keep = keep;
    listener->url = url;
    listener->body.clear();
    HttpRequest* request = nullptr;
    if (http) {
        request = http->enqueue(listener, RequestInfo{kind, {0, 0, 0}}, requestTag, url);
    } else {
        m_unsent = std::make_unique<HttpRequest>();
        request = m_unsent.get();
        // Within a chain awaitedKind holds the step whose reply is being delivered, and
        // onDataReceived still uses the listener after this returns, so removal is left to it. A
        // first request has no such caller and its listener is removed below.
        const bool alone = listener->awaitedKind < 0; // not a further step of a delivered chain
        listener->onRequestFailed(RequestInfo{kind, {0, 0, 0}}, HttpError{noConnectionError, 0, {}});
        if (alone)
            removeListener(listener);
    }
    request->method = methodGet;
    request->body.clear();
    request->contentType = contentNone;
    request->cacheLifetime = 0;
    return request;
}

HttpRequest* WebServiceClient::sendJson(Listener* listener, int32_t kind, int32_t method,
                                        const std::string& url, const std::string& body) {
    HttpRequest* request = sendRequest(listener, kind, kind == kindPublish, url);
    request->method = method;
    request->contentType = contentJson;
    request->body.assign(body.begin(), body.end());
    // sendRequest may have removed the listener already; looking the pointer up in the map does
    // not dereference it.
    if (m_listeners.count(listener))
        listener->body = request->body;
    return request;
}

void WebServiceClient::actForUser(HttpRequest* request) const {
    if (!m_identity->userSecret.empty())
        request->authorization = "Bearer " + m_identity->userSecret;
}

// A cached reply is found by URL and body. Dropping one that could not be used lets the next
// request ask the service again instead of getting the same bytes until their lifetime ends.
void WebServiceClient::forgetReply(const Listener& listener) {
    if (HttpClient* http = httpClient())
        http->forgetCachedReply(listener.url, listener.body);
}

void WebServiceClient::clearResponses() {
    HttpClient* http = httpClient();
    if (!http)
        return;
    http->clearResponses();
    // finish erases from m_listeners, so the listeners are collected first rather than ended
    // inside the loop over that map. Their owners hear nothing of the dropped replies.
    std::vector<Listener*> dropped;
    for (auto& [pointer, listener] : m_listeners)
        if (listener->undelivered)
            dropped.push_back(pointer);
    for (Listener* listener : dropped) {
        listener->undelivered = false;
        listener->finish(listener->awaitedKind);
    }
}

void WebServiceClient::checkConnection(ServerCallbackListener* owner) {
    sendRequest(createListener(owner), kindProbe, false, withScheme(m_probeHost + "/", true));
}

void WebServiceClient::requestFeeds(ServerCallbackListener* owner, GameMode gameMode) {
    std::string query;
    appendQueryParameter(query, "gameMode", std::to_string(numberOf(gameMode)));
    HttpRequest* request =
        sendRequest(createListener(owner), kindFeeds, false, withScheme(m_feeds, true) + query);
    request->cacheLifetime = 3600;
}

void WebServiceClient::requestFeedContent(ServerCallbackListener* owner, OnlineFeed& feed, int32_t amount,
                                          const std::vector<std::string>* fbFriends,
                                          const std::vector<std::string>* levelIds,
                                          const std::vector<std::string>* gcFriends,
                                          const std::string& startId, const std::string& userId) {
    Listener* listener = createListener(owner);
    listener->feed = &feed;
    // flags is a bit set: 1 asks by filter, 2 or 3 searches. A search sends the keyword alone in a
    // GET and takes no limit from amount, no user and no cache lifetime.
    if (feed.flags & OnlineFeed::searchFlag) {
        std::string query;
        appendQueryParameter(query, "keyword", feed.text);
        sendRequest(listener, kindSearch, false, withScheme(m_feedContent, true) + query);
        return;
    }
    // parseLevelList refuses a reply with more elements than this: when 20 were asked for, 21
    // fail. A negative amount becomes 0 rather than a huge unsigned limit.
    listener->listLimit = static_cast<uint32_t>(std::max(amount, 0));
    BodyWriter body;
    body.text("Filter", feed.filterName).raw("Amount", numberText(amount)).text("StartID", startId);
    body.text("UserID", userId);
    if (hasEntries(fbFriends))
        body.list("FbFriends", *fbFriends);
    if (hasEntries(gcFriends))
        body.list("GcFriends", *gcFriends);
    if (hasEntries(levelIds))
        body.list("LevelIDs", *levelIds);
    HttpRequest* request =
        sendJson(listener, kindFeedContent, methodPost, withScheme(m_feedContent, true), body.done());
    if (!userId.empty())
        actForUser(request);
    // Every query of one window expires with it.
    const uint32_t time = now();
    // If feedContentWindow were 600, a query at 1000 would open a window to 1600 and get a
    // lifetime of 600; one at 1450 would get 150, so both run out together. At exactly 1600 the
    // lifetime is 0, and a query at 1601 opens the next window.
    if (m_windowEnd < time) {
        m_windowEnd = time + feedContentWindow;
        request->cacheLifetime = static_cast<int32_t>(feedContentWindow);
    } else {
        request->cacheLifetime = static_cast<int32_t>(m_windowEnd - time);
    }
}

void WebServiceClient::downloadFile(ServerCallbackListener* owner, OnlineFile& file) {
    if (file.url.empty()) {
        owner->onRequestFailed(kindFile, HttpError{});
        return;
    }
    Listener* listener = createListener(owner);
    listener->file = &file;
    sendRequest(listener, kindFile, false, file.url)->cacheLifetime = 3600;
}

void WebServiceClient::downloadLevelData(ServerCallbackListener* owner, OnlineLevel& level) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    sendRequest(listener, kindLevelFile, false, level.dataUrl);
}

void WebServiceClient::downloadThumbnail(ServerCallbackListener* owner, OnlineLevel& level) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    sendRequest(listener, kindThumbnail, false, level.thumbnailUrl)->cacheLifetime = 3600;
}

// The first of two steps: the reply fills the level, signed URL included, and
// requestSignedLevelData then fetches the bytes through the same listener, which is why keep is
// true. downloadLevelData is the direct way when dataUrl is already known.
void WebServiceClient::downloadLevel(ServerCallbackListener* owner, OnlineLevel& level) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    std::string query;
    appendQueryParameter(query, "levelID", level.serviceLevelId);
    appendQueryParameter(query, "shortID", level.shortId);
    sendRequest(listener, kindLevelById, true, withScheme(m_levels, true) + query);
}

// Starts a chain of four requests on one listener: this POST brings the level id and the upload
// URLs, uploadLevelData and uploadThumbnail PUT the files there, and finalizePublish sends the id
// back. The level file is copied because it goes out a step later. The thumbnail is not, so its
// bytes and the level must stay in place until it has been uploaded.
void WebServiceClient::publishLevel(ServerCallbackListener* owner, OnlineLevel& level,
                                    std::span<const unsigned char> levelFile) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    listener->levelFile.assign(levelFile.begin(), levelFile.end());
    BodyWriter body;
    if (level.isUpdate)
        body.text("ShortID", level.shortId).raw("IsUpdate", "\"true\"");
    body.text("UserID", m_identity->userId).text("LevelName", level.levelName);
    body.raw("GameMode", numberText(numberOf(level.gameMode))).text("AuthorName", level.authorName);
    BodyWriter meta;
    for (const auto& [key, value] : level.meta)
        meta.text(key.c_str(), value);
    body.raw("Meta", meta.done());
    actForUser(sendJson(listener, kindPublish, methodPost, withScheme(m_levels, true), body.done()));
}

void WebServiceClient::uploadLevelData(Listener& listener) {
    const OnlineLevel& level = *listener.level;
    HttpRequest* request = sendRequest(&listener, kindUploadLevelData, true, level.dataUrl);
    request->method = methodPut;
    request->contentType = contentText;
    request->body = listener.levelFile;
}

void WebServiceClient::uploadThumbnail(Listener& listener) {
    const OnlineLevel& level = *listener.level;
    HttpRequest* request = sendRequest(&listener, kindUploadThumbnail, true, level.thumbnailUrl);
    request->method = methodPut;
    request->contentType = contentText;
    if (level.thumbnail)
        request->body.assign(level.thumbnail, level.thumbnail + level.thumbnailLength);
}

// Posts to the same address as the first step, but with the level id alone. The reply is read into
// the level once more before the owner hears onLevelPublished.
void WebServiceClient::finalizePublish(Listener& listener) {
    const std::string body = BodyWriter().text("LevelID", listener.level->serviceLevelId).done();
    actForUser(sendJson(&listener, kindFinalizePublish, methodPost, withScheme(m_levels, true), body));
}

// readJson leaves "N/A" when the reply had no URL or did not parse, so a failed lookup by id shows
// up here. Answering false makes onDataReceived end the listener; true keeps it for the bytes.
bool WebServiceClient::requestSignedLevelData(Listener& listener) {
    const std::string& url = listener.level->dataUrl;
    if (url.empty() || url.find("N/A") != std::string::npos) {
        listener.owner->onRequestFailed(kindSignedLevelData, HttpError{});
        return false;
    }
    sendRequest(&listener, kindSignedLevelData, false, url);
    return true;
}

// The reply names the upload address; the bytes come from the caller's record, where readJson
// leaves them alone.
void WebServiceClient::uploadProgress(const unsigned char* bytes, uint32_t length, Listener& listener) {
    if (!listener.progress)
        return;
    Json::Value root;
    parseReply(bytes, length, root);
    listener.progress->readJson(root);
    const OnlineProgress& progress = *listener.progress;
    HttpRequest* request = sendRequest(&listener, kindUploadProgress, false, progress.saveUrl);
    request->method = methodPut;
    if (progress.bytes)
        request->body.assign(progress.bytes, progress.bytes + progress.length);
}

void WebServiceClient::checkUserName(ServerCallbackListener* owner, const std::string& name) {
    std::string query;
    appendQueryParameter(query, "userName", name);
    sendRequest(createListener(owner), kindCheckUserName, false, withScheme(m_user, true) + query);
}

// refresh empties the current id and secret before the reply arrives, so until then actForUser
// adds no authorization. Nothing is saved here; parseRegistration does that once the service
// accepts.
void WebServiceClient::registerUser(ServerCallbackListener* owner) {
    Listener* listener = createListener(owner);
    OnlineIdentity& identity = *m_identity;
    identity.refresh();
    BodyWriter body;
    body.text("DevID", identity.devId).text("FbID", identity.fbId).text("GPlusID", identity.gPlusId);
    body.text("GPlusUserID", identity.gPlusUserId).text("UserName", identity.userName);
    body.text("FbUserID", identity.fbUserId).text("Platform", identity.platform).text("GameID", "qw1");
    body.text("FbBusinessToken", identity.fbBusinessToken);
    sendJson(listener, kindRegister, methodPost, withScheme(m_user, true), body.done());
}

void WebServiceClient::updateUserName(ServerCallbackListener* owner, const std::string& name) {
    const std::string body =
        BodyWriter().text("UserID", m_identity->userId).text("UsernameSuggestion", name).done();
    actForUser(
        sendJson(createListener(owner), kindUpdateUserName, methodPut, withScheme(m_user, true), body));
}

void WebServiceClient::rateLevel(ServerCallbackListener* owner, OnlineLevel& level, float oldFun,
                                 float oldDifficulty) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    // A negative old factor means not rated, and one old value of 0 or more makes this a change.
    // Old values 3 and -1 are both sent, with a PUT; -1 and -1 are left out, with a POST.
    const bool again = oldFun >= 0.0f || oldDifficulty >= 0.0f;
    BodyWriter body;
    if (again)
        body.raw("OldFunFactor", numberText(oldFun)).raw("OldDifficultyFactor", numberText(oldDifficulty));
    body.text("LevelID", level.serviceLevelId).raw("FunFactor", numberText(level.funFactor));
    body.raw("DifficultyFactor", numberText(level.difficultyFactor));
    // A rating is the registered player's: the service keeps one of each player and level.
    actForUser(sendJson(listener, kindRate, again ? methodPut : methodPost, withScheme(m_rating, true),
                        body.done()));
}

void WebServiceClient::reportLevel(ServerCallbackListener* owner, OnlineLevel& level,
                                   const std::string& reason, const std::string& details) {
    Listener* listener = createListener(owner);
    listener->level = &level;
    const std::string body = BodyWriter()
                                 .text("LevelID", level.serviceLevelId)
                                 .text("Reason", reason)
                                 .text("Details", details)
                                 .done();
    sendJson(listener, kindReport, methodPost, withScheme(m_report, true), body);
}

void WebServiceClient::parseFeeds(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    // Elements are counted on the raw bytes before the parse and again on the parsed root. A JSON
    // null passes as an empty list; an object, a plain value or a list over the limit fails, and
    // its cached copy is dropped.
    if (!replyListWithin(bytes, length, listener.listLimit) || !parseReply(bytes, length, root) ||
        !(root.isNull() || root.isArray()) || root.size() > listener.listLimit) {
        forgetReply(listener);
        listener.owner->onRequestFailed(kindFeeds, HttpError{});
        return;
    }
    std::vector<OnlineFeed> feeds;
    for (const Json::Value& element : root) {
        feeds.emplace_back();
        feeds.back().readJson(element);
    }
    listener.owner->onFeedsReceived(feeds);
}

void WebServiceClient::parseLevelList(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    if (!replyListWithin(bytes, length, listener.listLimit) || !parseReply(bytes, length, root) ||
        !(root.isNull() || root.isArray()) || root.size() > listener.listLimit) {
        // Searches fail as feed content too; so does a list longer than the request asked for.
        forgetReply(listener);
        listener.owner->onRequestFailed(kindFeedContent, HttpError{});
        return;
    }
    std::vector<OnlineLevel> levels;
    for (const Json::Value& element : root) {
        levels.emplace_back();
        levels.back().readJson(element);
    }
    listener.owner->onLevelListReceived(levels);
}

// A reply that does not parse leaves a null root, and readJson then resets the service's members
// to their defaults, so old values do not survive a bad reply.
void WebServiceClient::parseLevel(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    parseReply(bytes, length, root);
    if (listener.level)
        listener.level->readJson(root);
}

void WebServiceClient::parseUserNameCheck(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    parseReply(bytes, length, root);
    // Anything but a JSON true, an unreadable reply included, counts as not available.
    listener.owner->onUserNameChecked(memberBool(root, "Available", false));
}

int32_t WebServiceClient::replyStatus(const Json::Value& root) {
    return memberInt(root, "Status", 0);
}

void WebServiceClient::parseRegistration(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    // A reply without a numeric Status reads as 0 and so counts as accepted. The user is saved
    // before the owner is told.
    if (length > 0 && parseReply(bytes, length, root) && replyStatus(root) == 0) {
        m_identity->readJson(root);
        saveIdentity();
        listener.owner->onUserRegistered();
        return;
    }
    listener.owner->onRequestFailed(kindRegister, HttpError{});
}

void WebServiceClient::parseUserNameUpdate(const unsigned char* bytes, uint32_t length, Listener& listener) {
    Json::Value root;
    parseReply(bytes, length, root);
    const std::string name = memberText(root, "UserName", "");
    if (name.empty()) {
        listener.owner->onRequestFailed(kindUpdateUserName,
                                        HttpError{0, 0, "server returned an invalid username"});
        return;
    }
    // The name the service answered with is kept, not the suggestion that was sent.
    m_identity->userName = name;
    saveIdentity();
    listener.owner->onUserNameUpdated();
}

std::string WebServiceClient::errorHeader() {
    return localizedText("SERVER_ERROR_HEADER_GENERIC");
}

std::string WebServiceClient::errorHeader(const HttpError& error) {
    return refusalStatus(error) ? localizedText("SERVER_ERROR_HEADER_REFUSED") : errorHeader();
}

// Looks for the cause in a fixed order: connection, then refusal status, then the step that
// failed. A refusal with 403 gives the level message for kindPublish but the account message for
// kindRate; the second switch is reached only when refusalStatus is 0.
const char* WebServiceClient::errorMessageKey(int32_t kind, const HttpError& error) {
    if (error.code == 3)
        return "SERVER_ERROR_MESSAGE_NO_CONNECTION";
    switch (refusalStatus(error)) {
    case 0:
        break;
    case 401:
        return "SERVER_ERROR_MESSAGE_REFUSED_ACCOUNT";
    case 403:
        return kind == kindPublish || kind == kindFinalizePublish ? "SERVER_ERROR_MESSAGE_REFUSED_LEVEL"
                                                                  : "SERVER_ERROR_MESSAGE_REFUSED_ACCOUNT";
    case 413:
        return "SERVER_ERROR_MESSAGE_REFUSED_TOO_LARGE";
    case 429:
        return "SERVER_ERROR_MESSAGE_REFUSED_TOO_OFTEN";
    default:
        return "SERVER_ERROR_MESSAGE_REFUSED";
    }
    switch (kind) {
    case kindPublish:
        return "SERVER_ERROR_MESSAGE_PUBLISH_INITIALIZE";
    case kindUploadLevelData:
        return "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_DATA";
    case kindUploadThumbnail:
        return "SERVER_ERROR_MESSAGE_PUBLISH_LEVEL_THUMBNAIL";
    case kindFinalizePublish:
        return "SERVER_ERROR_MESSAGE_PUBLISH_FINALIZE";
    case kindLevelById:
    case kindSignedLevelData:
        return "SERVER_ERROR_MESSAGE_LEVEL_DOWNLOAD";
    case kindFeeds:
    case kindFeedContent:
        return "SERVER_ERROR_MESSAGE_FEED_CONTENT";
    case kindCheckUserName:
        return "SERVER_ERROR_MESSAGE_USERNAME_AVAILABILITY";
    case kindRegister:
        return "SERVER_ERROR_MESSAGE_UPDATE_USER";
    case kindUpdateUserName:
        return "SERVER_ERROR_MESSAGE_REGISTER_USERNAME";
    case kindProbe:
        return "SERVER_ERROR_MESSAGE_NO_CONNECTION";
    default:
        return "SERVER_ERROR_MESSAGE_GENERIC";
    }
}

std::string WebServiceClient::errorMessage(int32_t kind, const HttpError& error) {
    return localizedText(errorMessageKey(kind, error));
}

// Names the step whose reply comes next. A listener condemned by an earlier failure is silenced
// here, so that its reply only leads to its removal.
void WebServiceClient::Listener::onRequestFinished(const RequestInfo& info) {
    awaitedKind = info.kind;
    undelivered = true;
    if (condemned)
        active = false;
}

void WebServiceClient::Listener::onDataReceived(const HttpResponse& response) {
    undelivered = false;
    const int32_t kind = response.info.kind;
    // Read before deliver, because the next step's sendRequest overwrites keep. After
    // kindLevelById it is already false for the second request, yet the listener must stay for the
    // bytes.
    const bool kept = keep;
    bool continues = kept;
    if (active)
        continues = deliver(kind, response.bytes.data(), response.length) && kept;
    // active is tested again, as the owner may have detached during the callback or the next step
    // may have failed at once. finish can destroy this listener, so nothing may follow it.
    if (!active || !continues)
        finish(kind);
}

// Hands one reply to its parser or straight to the owner. False ends the listener; true keeps it
// only if the request was sent with keep.
bool WebServiceClient::Listener::deliver(int32_t kind, const unsigned char* bytes, uint32_t length) {
    WebServiceClient& client = m_client;
    // Rests on the numbering of the kinds: the cases below use level without a test, so a new kind
    // that needs one must be numbered up to kindReport or be named here.
    const bool needsLevel = kind <= kindReport || kind == kindLevelFile;
    if ((needsLevel && !level) || (kind == kindFile && !file))
        return false; // a request sent without its record: nothing to fill
    switch (kind) {
    case kindPublish:
        client.parseLevel(bytes, length, *this);
        client.uploadLevelData(*this);
        return true;
    case kindUploadLevelData:
        client.uploadThumbnail(*this);
        return true;
    case kindUploadThumbnail:
        client.finalizePublish(*this);
        return true;
    case kindFinalizePublish:
        client.parseLevel(bytes, length, *this);
        owner->onLevelPublished(*level);
        return true;
    case kindLevelById:
        client.parseLevel(bytes, length, *this);
        return client.requestSignedLevelData(*this);
    case kindSignedLevelData:
    case kindLevelFile:
        level->levelData = bytes;
        level->levelDataLength = length;
        if (kind == kindSignedLevelData)
            owner->onLevelDataReceived(*level);
        else
            owner->onLevelFileReceived(*level);
        return true;
    case kindThumbnail:
        level->thumbnail = bytes;
        level->thumbnailLength = length;
        owner->onThumbnailReceived(*level);
        return true;
    case kindRate:
        owner->onLevelRated(*level);
        return true;
    case kindReport:
        owner->onLevelReported(*level);
        return true;
    case kindText:
        owner->onTextReceived(std::string(reinterpret_cast<const char*>(bytes), length));
        return true;
    case kindFeeds:
        client.parseFeeds(bytes, length, *this);
        return true;
    case kindFeedContent:
    case kindSearch:
        client.parseLevelList(bytes, length, *this);
        return true;
    case kindFeedThumbnail:
        if (feed) {
            feed->thumbnail = bytes;
            feed->thumbnailLength = length;
            owner->onFeedThumbnailReceived(*feed);
        }
        return true;
    case kindCheckUserName:
        client.parseUserNameCheck(bytes, length, *this);
        return true;
    case kindRegister:
        client.parseRegistration(bytes, length, *this);
        return true;
    case kindUpdateUserName:
        client.parseUserNameUpdate(bytes, length, *this);
        return true;
    case kindProgress:
        client.uploadProgress(bytes, length, *this);
        return true;
    case kindUploadProgress:
        if (progress)
            owner->onProgressUploaded(*progress);
        return true;
    case kindDownloadProgress:
        if (progress) {
            progress->bytes = bytes;
            progress->length = length;
            owner->onProgressDownloaded(*progress);
        }
        return true;
    case kindFile:
        file->bytes = bytes;
        file->length = length;
        owner->onFileReceived(*file);
        return true;
    case kindOnlineLevels:
        owner->onOnlineLevelsReceived(bytes, length);
        return true;
    case kindLevelWorldNews:
        owner->onLevelWorldNewsReceived(bytes, length);
        return true;
    case kindEditorNews:
        owner->onEditorNewsReceived(bytes, length);
        return true;
    case kindMainMenuNews:
        owner->onMainMenuNewsReceived(bytes, length);
        return true;
    case kindPauseNews:
        owner->onPauseNewsReceived(bytes, length);
        return true;
    case kindProbe:
        owner->onConnectionAvailable();
        return true;
    default:
        return true;
    }
}

void WebServiceClient::Listener::onRequestFailed(const RequestInfo& info, const HttpError& error) {
    undelivered = false;
    const int32_t kind = info.kind;
    if (kind < 0 || kind > lastKind)
        return;
    // A request made for the user that the service refuses for want of a known user: it will refuse
    // every one, so the user is forgotten and the next account step registers anew.
    if (refusalStatus(error) == 401 && !m_client.m_identity->userSecret.empty() &&
        (kind == kindPublish || kind == kindFinalizePublish || kind == kindUpdateUserName ||
         kind == kindFeedContent || kind == kindRate))
        m_client.forgetUser();
    // Called after forgetUser, so an account step the owner starts from here already finds no
    // user.
    if (active)
        owner->onRequestFailed(kind, error);
    lastFailedKind = kind;
    // The awaited reply itself failed, so the listener can go now. Otherwise the failure came
    // before onRequestFinished, or from the next step while the previous reply is still being
    // delivered, such as kindUploadLevelData while awaitedKind is kindPublish. The listener may
    // then still be in use further up the call stack, so it is only marked.
    if (awaitedKind >= 0 && awaitedKind == kind) {
        finish(kind);
    } else {
        active = false;
        condemned = true;
    }
}

void WebServiceClient::Listener::finish(int32_t kind) {
    condemned = true;
    // A kind that is neither awaited nor the last to fail leaves the listener in the map, merely
    // condemned. Removal destroys this object, so the fields are reset first and callers must not
    // touch the listener afterwards.
    if (kind == awaitedKind || kind == lastFailedKind) {
        awaitedKind = -1;
        lastFailedKind = -1;
        m_client.removeListener(this);
    }
}
