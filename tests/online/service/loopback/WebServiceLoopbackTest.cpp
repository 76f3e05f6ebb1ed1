// The level-service client against the local level service over TLS on loopback: the service's
// request log is the oracle of what went over the wire, and a recording thread starter shows what
// the client queued (with the cache lifetime, which never leaves the process).
#include "online/http/HttpClient.h"
#include "online/http/HttpRequest.h"
#include "online/http/ResponseStore.h"
#include "online/service/WebServiceClient.h"
#include "platform/CurlHttpTransport.h"
#include "platform/JsonText.h"
#include "services/util/UrlQuery.h"

#include "tests/online/service/ServiceTestSupport.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <json/json.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the digest as lowercase hex, high half of a byte first, so 0x4f becomes "4f". The tests
// compare it with the body_sha256 text of the service's log, which makes binary and text bodies
// comparable in the same way.
std::string sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        const char* digits = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A text that does not parse marks the test as failed but does not stop it: the caller goes on
// with whatever value the parser left, so its own checks may fail as well.
Json::Value parseJson(const std::string& text) {
    Json::Value value;
    if (!platform::parseJsonText(text.data(), text.data() + text.size(), value))
        ADD_FAILURE() << "not JSON: " << text;
    return value;
}

// What the client queued, as the worker starts it.
struct Queued {
    std::string url;
    int32_t method;
    int32_t contentType;
    std::string body;
    int32_t lifetime;
};

// Wraps the starter the client would use and notes each request on its way through. Requests still
// run for real, so one test can compare what was queued with what the service logged.
class ServiceRecordingStarter : public ThreadStarter {
public:
    explicit ServiceRecordingStarter(HttpClient& client) : m_inner(makeThreadStarter(client)) {}
    void start(HttpRequest* request) override {
        // The fields are copied before the inner start, because a worker may be using the request
        // from then on.
        queued.push_back({request->url, request->method, request->contentType,
                          std::string(request->body.begin(), request->body.end()), request->cacheLifetime});
        m_inner->start(request);
    }
    int32_t activeCount() override { return m_inner->activeCount(); }
    // In the order of starting, over the whole test; nothing clears it. Tests therefore index it
    // from a size taken earlier or from its end. A reference into it holds only until the next
    // request is recorded.
    std::vector<Queued> queued;

private:
    // Does the real starting and counting; this class keeps no count of its own.
    std::unique_ptr<ThreadStarter> m_inner;
};

// One service process serves all tests of the suite, while the HTTP client, service client, owner
// and clock are new for each test. Whatever a test leaves in the service (users, levels, log
// lines, the signature lifetime) is still there for the next one.
class WebServiceLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    void SetUp() override {
        // A port of 0 means the service did not come up; the test stops here with the reason
        // instead of waiting for replies that cannot come.
        ASSERT_NE(service->port, 0) << service->problem;
        HttpTransportSettings settings = service->settings();
        // The development set lives on "localhost", which the test certificate names too.
        settings.connectTo.push_back("localhost:443:127.0.0.1:" + std::to_string(service->port));
        http = std::make_unique<HttpClient>();
        // A store without cache: every request reaches the service.
        http->setup(std::make_unique<ResponseStore>(), std::make_unique<CurlHttpTransport>(settings));
        auto starter = std::make_unique<ServiceRecordingStarter>(*http);
        // The raw pointer is taken before the move hands the starter to the HTTP client. It stays
        // usable as long as that client keeps the starter.
        recorder = starter.get();
        http->setThreadStarter(std::move(starter));
        client.setHttpClient(http.get());
        // The first pair is the production set and the second the development set, each with the
        // level host before the static host. The tests start on the production set.
        client.setHosts({"levels.test", "static.test"}, {"localhost", "localhost"}, "levels.test");
        // The lambda reads the member at each call, so a test moves time forward just by adding to
        // clock.
        client.setClock([this] { return clock; });
        // The log already holds the requests of earlier tests in this process. Without this mark
        // the first newRequests() would return those too.
        logStart = requests().size();
    }

    // Pumps and dispatches, as a screen does each frame, until the owner heard count calls and no
    // adapter is left.
    bool run(size_t count) {
        // The count is compared with all calls since the owner's list was last cleared, not with
        // new ones, so a second step in a test waits for 2. The count alone would not do: a chain
        // could still have an adapter or a worker left that sends more. With a count of 0 this
        // just waits until the client is idle.
        return LevelServiceProcess::waitFor([&] {
            http->pump();
            http->dispatchResponses();
            return owner.calls.size() >= count && client.listenerCount() == 0 && http->activeWorkers() == 0;
        });
    }
    // The "begin" lines of the log, in order.
    static std::vector<Json::Value> requests() {
        std::vector<Json::Value> lines;
        // Lines of other events are skipped, so one request counts once however many lines the
        // service writes about it.
        for (const Json::Value& line : service->log())
            if (line["event"].asString() == "begin")
                lines.push_back(line);
        return lines;
    }
    // The lines of the requests sent since the test began (or since the last call).
    std::vector<Json::Value> newRequests() {
        // The mark is an index into the "begin" lines: with a mark of 7 and 9 lines logged, the
        // last 2 are returned and the mark becomes 9. This relies on the log only growing. Calling
        // it for its side effect alone drops the pending lines.
        std::vector<Json::Value> all = requests();
        std::vector<Json::Value> fresh(all.begin() + static_cast<long>(logStart), all.end());
        logStart = all.size();
        return fresh;
    }
    // Asks the service what it keeps for a level. It uses an HTTP client of its own, so neither
    // the recorder nor the owner sees the request and their counts stay right. The log mark moves
    // past everything sent so far, so a test must read newRequests() before it calls this.
    Json::Value stored(const std::string& levelId) {
        HttpClient plain;
        HttpTransportSettings settings = service->settings();
        plain.setup(std::make_unique<ResponseStore>(), std::make_unique<CurlHttpTransport>(settings));
        struct Catch : k::NetworkDataListener {
            void onDataReceived(const HttpResponse& response) override {
                text.assign(response.bytes.begin(), response.bytes.end());
                done = true;
            }
            // A failure ends the wait too; the text then stays empty.
            void onRequestFailed(const RequestInfo&, const HttpError&) override { done = true; }
            std::string text;
            bool done = false;
        } listener;
        std::string query;
        plain.enqueue(&listener, RequestInfo{}, 255, "https://levels.test/hook/stored?levelID=" + levelId);
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and this function
        // has one to return.
        EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
            plain.pump();
            plain.dispatchResponses();
            return listener.done;
        }));
        newRequests(); // the hook's request is no part of the test's
        return parseJson(listener.text);
    }
    // Sets how long the signed URLs of the service stay valid; a negative value makes them expired
    // when they are handed out. The setting lives in the shared process, so a test that changes it
    // has to set a usable value again before it ends.
    void setSignatureLifetime(int seconds) {
        HttpClient plain;
        plain.setup(std::make_unique<ResponseStore>(),
                    std::make_unique<CurlHttpTransport>(service->settings()));
        struct Catch : k::NetworkDataListener {
            void onDataReceived(const HttpResponse&) override { done = true; }
            void onRequestFailed(const RequestInfo&, const HttpError&) override { done = true; }
            bool done = false;
        } listener;
        plain.enqueue(&listener, RequestInfo{}, 255,
                      "https://levels.test/hook/signature-lifetime?seconds=" + std::to_string(seconds));
        EXPECT_TRUE(LevelServiceProcess::waitFor([&] {
            plain.pump();
            plain.dispatchResponses();
            return listener.done;
        }));
        // Drops the hook's request from the test's view, and with it any request of the test that
        // was not read yet.
        newRequests();
    }
    // Registers a new user with a name of its own, as the publish flow leaves the player: the
    // identity holds its id, secret and name afterwards.
    void registerUser() {
        // Static because the service remembers names across tests and a name in use counts as
        // taken. The counter gives "Looper 1", "Looper 2" and so on, without repeats in one
        // process.
        static int users = 0;
        // The owner may already hold calls, so the waits below are relative to this size: one more
        // for the registration, two for the rename.
        const size_t before = owner.calls.size();
        client.registerUser(&owner);
        // A failed ASSERT leaves this helper only, not the test that called it; the test then runs
        // on with an incomplete identity.
        ASSERT_TRUE(run(before + 1));
        ASSERT_EQ(owner.last(), "registered");
        ASSERT_FALSE(client.identity().userSecret.empty());
        client.updateUserName(&owner, "Looper " + std::to_string(++users));
        ASSERT_TRUE(run(before + 2));
        ASSERT_EQ(owner.last(), "renamed");
        // Callers start from an empty call list and a fresh log mark, so their own counts begin at
        // zero.
        owner.calls.clear();
        newRequests();
    }
    // Publishes a level with the bytes and waits for the outcome.
    OnlineLevel publish(const std::string& name, const std::string& data, const std::string& thumbnail) {
        // The client fills in the ids of this local level when the reply arrives, so it has to
        // live until the chain is over; the wait below sees to that.
        OnlineLevel level;
        level.levelName = name;
        level.authorName = "Author";
        // Only the address is stored. In the returned level it points into the caller's string, so
        // it must not be read after that string is gone.
        level.thumbnail = reinterpret_cast<const unsigned char*>(thumbnail.data());
        level.thumbnailLength = static_cast<uint32_t>(thumbnail.size());
        const size_t before = owner.calls.size();
        client.publishLevel(&owner, level,
                            {reinterpret_cast<const unsigned char*>(data.data()), data.size()});
        EXPECT_TRUE(run(before + 1));
        return level;
    }

    static LevelServiceProcess* service;
    // Declared before dataHome, whose initializer asks it for a path. Both exist before SetUp
    // runs, so the variable is set when the clients are created.
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    // Declared before the service client, which was given its raw pointer: members are destroyed
    // in reverse order, so the service client goes first.
    std::unique_ptr<HttpClient> http;
    ServiceRecordingStarter* recorder = nullptr;
    WebServiceClient client;
    RecordingOwner owner;
    // The time in seconds that the client under test sees. It stands still unless a test changes
    // it.
    uint32_t clock = 1800000000;
    size_t logStart = 0;
};

LevelServiceProcess* WebServiceLoopbackTest::service = nullptr;

// Sends one request per row and checks it twice, as queued and as logged by the service. Whether
// the service accepts it does not matter: the wait takes either outcome, and the recorder must
// show exactly one new request.
TEST_F(WebServiceLoopbackTest, WhatEachRequestPutsOnTheWire) {
    OnlineLevel level;
    level.serviceLevelId = "L1";
    level.shortId = "S1";
    // Both factors are exact in binary, so their text forms are "0.75" and "0.5" without rounding
    // digits.
    level.funFactor = 0.75f;
    level.difficultyFactor = 0.5f;
    level.gameMode = GameMode::Multiplayer;
    level.levelName = "Name";
    level.authorName = "Me";
    // Given with b first, while the expected bodies list a first: the order comes from the key and
    // not from the order of insertion.
    level.meta = {{"b", "2"}, {"a", "1"}};
    // Differs from the level in the flag alone, so the ShortID and IsUpdate members in its
    // expected body come from that flag.
    OnlineLevel update = level;
    update.isUpdate = true;
    OnlineFeed feed;
    feed.filterName = "newest";
    OnlineFeed search;
    // With this flag the same call becomes a GET that carries just the keyword; the amount, the
    // friends list and the user id of the search row do not appear.
    search.flags |= OnlineFeed::searchFlag;
    search.text = "a b";
    OnlineFile file;
    file.url = "https://static.test/news/missing.jpg";
    // The empty list stands beside the null pointers of an earlier row: both leave the list
    // members out of the body.
    const std::vector<std::string> fb = {"f1", "f2"}, gc = {"g1"}, ids = {"l1"}, none;

    struct Row {
        std::string name;
        std::function<void()> send;
        const char* method;
        const char* host;
        const char* path;
        std::string query;
        const char* contentType; // "" for none
        std::string body;
        // Compared with the queued request only, as the service cannot see it.
        int32_t lifetime;
    };
    // The order of the rows matters. The feed-content rows share one clock, and a successful
    // registration gives the identity a user id, so the rows that expect an empty UserID for the
    // player come before it. In the rating rows, old factors of -1 and -1 mean no earlier rating
    // and give a POST, while an old fun factor of 0 is a real rating and gives a PUT.
    const Row rows[] = {
        {"probe", [&] { client.checkConnection(&owner); }, "GET", "levels.test", "/", "", "", "", 0},
        {"feeds of mode 2", [&] { client.requestFeeds(&owner, GameMode::Coop); }, "GET", "levels.test",
         "/api/feeds", "gameMode=2", "", "", 3600},
        {"level by id", [&] { client.downloadLevel(&owner, level); }, "GET", "levels.test", "/api/levels",
         "levelID=L1&shortID=S1", "", "", 0},
        {"feed content without user or lists",
         [&] { client.requestFeedContent(&owner, feed, 5, nullptr, nullptr, nullptr, "", ""); }, "POST",
         "levels.test", "/api/feedcontent", "", "application/json",
         R"({"Filter":"newest","Amount":"5","StartID":"","UserID":""})", 300},
        {"feed content 100 s later, with user and lists",
         [&] {
             // The window opened with the previous feed-content request and lasts 300 s, so 300 -
             // 100 = 200 s are left, although this body asks for something else.
             clock += 100;
             client.requestFeedContent(&owner, feed, 10, &fb, &ids, &gc, "s", "u1");
         },
         "POST", "levels.test", "/api/feedcontent", "", "application/json",
         R"({"Filter":"newest","Amount":"10","StartID":"s","UserID":"u1","FbFriends":["f1","f2"],)"
         R"("GcFriends":["g1"],"LevelIDs":["l1"]})",
         200},
        {"feed content after the window, empty lists",
         [&] {
             // Now 100 + 201 = 301 s after the window opened, just past its end, so a new one
             // starts with the full 300 s.
             clock += 201;
             client.requestFeedContent(&owner, feed, 1, &none, &none, &none, "", "");
         },
         "POST", "levels.test", "/api/feedcontent", "", "application/json",
         R"({"Filter":"newest","Amount":"1","StartID":"","UserID":""})", 300},
        {"search", [&] { client.requestFeedContent(&owner, search, 5, &fb, nullptr, nullptr, "", "u"); },
         "GET", "levels.test", "/api/feedcontent", "keyword=a%20b", "", "", 0},
        {"name check", [&] { client.checkUserName(&owner, "a b"); }, "GET", "levels.test", "/api/user",
         "userName=a%20b", "", "", 0},
        {"rename", [&] { client.updateUserName(&owner, "new \"name\""); }, "PUT", "levels.test", "/api/user",
         "", "application/json", R"({"UserID":"","UsernameSuggestion":"new \"name\""})", 0},
        {"publish of a new level: its short id stays at home",
         [&] { client.publishLevel(&owner, level, {}); }, "POST", "levels.test", "/api/levels", "",
         "application/json",
         R"({"UserID":"","LevelName":"Name","GameMode":"1","AuthorName":"Me","Meta":{"a":"1","b":"2"}})", 0},
        {"publish of an update", [&] { client.publishLevel(&owner, update, {}); }, "POST", "levels.test",
         "/api/levels", "", "application/json",
         R"({"ShortID":"S1","IsUpdate":"true","UserID":"","LevelName":"Name","GameMode":"1","AuthorName":"Me",)"
         R"("Meta":{"a":"1","b":"2"}})",
         0},
        {"registration", [&] { client.registerUser(&owner); }, "POST", "levels.test", "/api/user", "",
         "application/json",
         R"({"DevID":"","FbID":"","GPlusID":"","GPlusUserID":"","UserName":"","FbUserID":"","Platform":"",)"
         R"("GameID":"qw1","FbBusinessToken":""})",
         0},
        {"first rating", [&] { client.rateLevel(&owner, level, -1.0f, -1.0f); }, "POST", "levels.test",
         "/api/rating", "", "application/json",
         R"({"LevelID":"L1","FunFactor":"0.75","DifficultyFactor":"0.5"})", 0},
        {"rating again", [&] { client.rateLevel(&owner, level, 0.0f, -1.0f); }, "PUT", "levels.test",
         "/api/rating", "", "application/json",
         R"({"OldFunFactor":"0","OldDifficultyFactor":"-1","LevelID":"L1","FunFactor":"0.75",)"
         R"("DifficultyFactor":"0.5"})",
         0},
        {"report", [&] { client.reportLevel(&owner, level, "why", "what"); }, "POST", "levels.test",
         "/api/report", "", "application/json", R"({"LevelID":"L1","Reason":"why","Details":"what"})", 0},
        {"file", [&] { client.downloadFile(&owner, file); }, "GET", "static.test", "/news/missing.jpg", "",
         "", "", 3600},
        {"thumbnail", [&] { client.downloadThumbnail(&owner, level); }, "GET", "static.test",
         "/news/thumb.jpg", "", "", "", 3600},
        {"level file", [&] { client.downloadLevelData(&owner, level); }, "GET", "static.test",
         "/online/level.dat", "", "", "", 0},
    };
    // Set after the table is built, yet seen by the thumbnail and level-file rows, because their
    // lambdas hold the level by reference and run in the loop below.
    level.thumbnailUrl = "https://static.test/news/thumb.jpg";
    level.dataUrl = "https://static.test/online/level.dat";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t calls = owner.calls.size();
        const size_t queued = recorder->queued.size();
        row.send();
        ASSERT_TRUE(run(calls + 1));
        ASSERT_EQ(recorder->queued.size(), queued + 1) << "one request, and no chain step after a failure";
        // Safe to hold as a reference here, since nothing more is queued before the next row.
        const Queued& sent = recorder->queued[queued];
        EXPECT_EQ(sent.url.rfind("https://", 0), 0u) << sent.url;
        EXPECT_EQ(sent.body, row.body);
        EXPECT_EQ(sent.lifetime, row.lifetime);
        const std::vector<Json::Value> wire = newRequests();
        ASSERT_EQ(wire.size(), 1u);
        const Json::Value& line = wire[0];
        EXPECT_EQ(line["method"].asString(), row.method);
        EXPECT_EQ(line["headers"]["host"].asString(), row.host);
        EXPECT_EQ(line["path"].asString(), row.path);
        EXPECT_EQ(line["query"].asString(), row.query);
        // A header that was not sent reads as a null value, which gives "" and so matches the rows
        // without a content type.
        EXPECT_EQ(line["headers"]["content-type"].asString(), row.contentType);
        // The log has a digest and not the body. For the GET rows this compares with the digest of
        // no bytes at all.
        EXPECT_EQ(line["body_sha256"].asString(), sha256(row.body));
    }
}

TEST_F(WebServiceLoopbackTest, TheDevelopmentSetChangesOnlyLaterRequests) {
    client.requestFeeds(&owner, GameMode::Multiplayer);
    client.useDevelopmentEndpoints();
    // Both switches happen before the first pump, so the hosts checked below show that a request
    // takes its host when it is made and not when it is sent.
    client.requestFeeds(&owner, GameMode::SinglePlayer);
    client.useProductionEndpoints();
    ASSERT_TRUE(run(2));
    std::vector<Json::Value> wire = newRequests();
    ASSERT_EQ(wire.size(), 2u);
    // Two workers may reach the service in either order. Sorting by query puts gameMode=0, the
    // development request, first.
    std::sort(wire.begin(), wire.end(), [](const Json::Value& a, const Json::Value& b) {
        return a["query"].asString() < b["query"].asString();
    });
    EXPECT_EQ(wire[0]["headers"]["host"].asString(), "localhost");
    EXPECT_EQ(wire[0]["query"].asString(), "gameMode=0");
    EXPECT_EQ(wire[1]["headers"]["host"].asString(), "levels.test");
    EXPECT_EQ(client.onlineLevelsUrl(), "https://static.test/online/onlinelevels.xml");
    client.useDevelopmentEndpoints();
    EXPECT_EQ(client.onlineLevelsUrl(), "https://localhost/dev/online/onlinelevels.xml");
}

TEST_F(WebServiceLoopbackTest, PublishThenFindAndDownloadTheLevel) {
    // The length is given because the text holds a zero byte: 5 + 1 + 5 + 1 = 12. Together with
    // the 0xff byte it shows that level data is not cut or converted as text.
    const std::string data("level\0bytes\xff", 12);
    const std::string thumbnail = "jpeg bytes";
    registerUser();
    const OnlineLevel published = publish("Published", data, thumbnail);
    // The four requests of the chain end in a single call to the owner.
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.last(), "published " + published.serviceLevelId);
    const std::vector<Json::Value> wire = newRequests();
    // In order: create the level, upload its bytes, upload the thumbnail, finalize. The owner
    // hears of the publish after the last one, and the service then shows the level as finalized.
    ASSERT_EQ(wire.size(), 4u);
    const char* methods[] = {"POST", "PUT", "PUT", "POST"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(wire[i]["method"].asString(), methods[i]) << i;
    EXPECT_EQ(wire[1]["body_sha256"].asString(), sha256(data));
    EXPECT_EQ(wire[1]["headers"]["content-type"].asString(), "text/plain");
    EXPECT_EQ(wire[2]["body_sha256"].asString(), sha256(thumbnail));
    EXPECT_EQ(wire[3]["body_sha256"].asString(),
              sha256(R"({"LevelID":")" + published.serviceLevelId + "\"}"));
    EXPECT_TRUE(stored(published.serviceLevelId)["Level"]["Finalized"].asBool());

    // Found by its id, then its data fetched through the signed URL of the reply.
    OnlineLevel wanted;
    wanted.serviceLevelId = published.serviceLevelId;
    client.downloadLevel(&owner, wanted);
    // The publish is still in the owner's list, so the download is call 2 and the one by short id
    // is call 3.
    ASSERT_TRUE(run(2));
    EXPECT_EQ(owner.last(), "data");
    EXPECT_EQ(std::string(owner.bytes.begin(), owner.bytes.end()), data);
    EXPECT_EQ(wanted.levelName, "Published");
    // One request for the level and one for its data; the caller made a single call.
    EXPECT_EQ(newRequests().size(), 2u);

    // And by its short id alone.
    OnlineLevel byShortId;
    byShortId.shortId = published.shortId;
    client.downloadLevel(&owner, byShortId);
    ASSERT_TRUE(run(3));
    EXPECT_EQ(owner.last(), "data");
    // The service id was empty in the request and is filled in from the reply.
    EXPECT_EQ(byShortId.serviceLevelId, published.serviceLevelId);
}

TEST_F(WebServiceLoopbackTest, AnUploadRefusedByTheServiceEndsThePublish) {
    registerUser();
    // The create step still succeeds and hands out upload URLs, but they are expired, so the first
    // upload is refused.
    setSignatureLifetime(-10);
    publish("Late", "data", "thumb");
    // Read before the lifetime is set again, because that helper drops the pending log lines.
    const std::vector<Json::Value> wire = newRequests();
    // Set again before any assertion, since a failing ASSERT would leave the test with the shared
    // service still handing out expired URLs.
    setSignatureLifetime(600);
    // Kind 1 is the upload of the level bytes; a failure of the create step comes as kind 0. The
    // last number is the HTTP status.
    EXPECT_EQ(owner.calls, std::vector<std::string>{"failed 1 4 403"});
    ASSERT_EQ(wire.size(), 2u) << "neither the thumbnail nor the finalize step is sent";
    EXPECT_EQ(wire[1]["method"].asString(), "PUT");
    EXPECT_EQ(client.listenerCount(), 0u);
}

TEST_F(WebServiceLoopbackTest, ADownloadWithoutUsableDataUrlFailsAsKindFive) {
    // A level the service does not know.
    OnlineLevel level;
    level.serviceLevelId = "unknown";
    client.downloadLevel(&owner, level);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(owner.last(), "failed 4 4 404");

    // A level reply without SignedUrl, or with "N/A" in it, handed to the chain as the HTTP client
    // would: the chain ends with kind 5 and no request.
    HttpResponse reply;
    reply.info.kind = 4;
    // No member, an unusable URL, no text at all and JSON that is not an object must all end
    // alike.
    for (const std::string text : {R"({"LevelID":"x"})", R"({"SignedUrl":"https://N/A"})", "", "[]"}) {
        owner.calls.clear();
        WebServiceClient::Listener* listener = client.createListener(&owner);
        listener->level = &level;
        listener->keep = true;
        reply.bytes.assign(text.begin(), text.end());
        reply.length = static_cast<uint32_t>(text.size());
        // Finished first, then the data: the same order as deliverReply uses.
        listener->onRequestFinished(reply.info);
        listener->onDataReceived(reply);
        // Both numbers are 0 because no transfer failed; the reply itself was of no use.
        EXPECT_EQ(owner.calls, std::vector<std::string>{"failed 5 0 0"}) << text;
        EXPECT_EQ(client.listenerCount(), 0u);
    }
    // The one request is the lookup of the unknown level; the replies handed in added none.
    EXPECT_EQ(recorder->queued.size(), 1u);
}

TEST_F(WebServiceLoopbackTest, RawTextsTravelEscapedAndAreStoredExactly) {
    // Characters special to JSON, control characters, UTF-8 beyond ASCII, and characters that
    // split a URL.
    const std::string texts[] = {
        "a\"quote", "back\\slash", "new\nline", std::string("bell\x07", 5), "caf\xc3\xa9 \xe2\x98\x83",
        "a&b#c?d"};
    registerUser();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        owner.calls.clear();
        // The user id of a rename (the service knows no such user, and refuses it: the client then
        // forgets the user, who is put back for the next request).
        const OnlineIdentity registered = client.identity();
        client.identity().userId = text;
        client.updateUserName(&owner, text);
        ASSERT_TRUE(run(1));
        client.identity() = registered;
        const Json::Value rename = parseJson(recorder->queued.back().body);
        EXPECT_EQ(rename["UserID"].asString(), text);
        EXPECT_EQ(rename["UsernameSuggestion"].asString(), text);
        owner.calls.clear();
        // The player's own name, which the service gives the levels they publish. No name holds a
        // control character: the service refuses it, and the level goes by a plain name.
        const bool control = std::any_of(text.begin(), text.end(), [](char c) {
            // The cast matters where char is signed: the byte 0xc3 of the accented letter would be
            // negative, and so below 0x20.
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        const std::string shownName = control ? "Plain name" : text;
        client.updateUserName(&owner, text);
        ASSERT_TRUE(run(1));
        if (control) {
            ASSERT_EQ(owner.last(), "failed 16 4 400");
            owner.calls.clear();
            client.updateUserName(&owner, shownName);
            ASSERT_TRUE(run(1));
        }
        ASSERT_EQ(owner.last(), "renamed");
        owner.calls.clear();

        OnlineLevel level;
        level.levelName = shownName;
        level.authorName = shownName;
        level.meta = {{text, text}, {"k", text}};
        const unsigned char file[] = {'d'};
        client.publishLevel(&owner, level, file);
        ASSERT_TRUE(run(1));
        ASSERT_EQ(owner.last(), "published " + level.serviceLevelId);
        // A publish queues four requests even without a thumbnail, so the fourth from the end is
        // the create step.
        const Json::Value sent = parseJson(recorder->queued[recorder->queued.size() - 4].body);
        // Exactly UserID, LevelName, GameMode, AuthorName and Meta: a badly escaped quote could
        // not slip in another member unnoticed.
        EXPECT_EQ(sent.getMemberNames().size(), 5u);
        const Json::Value kept = stored(level.serviceLevelId);
        EXPECT_EQ(kept["Level"]["AuthorName"].asString(), shownName);
        EXPECT_EQ(kept["Level"]["LevelName"].asString(), shownName);
        EXPECT_EQ(kept["Level"]["Meta"][text].asString(), text);
        EXPECT_EQ(kept["Level"]["Meta"]["k"].asString(), text);

        // The report's details and the level id, which the service stores as sent.
        client.reportLevel(&owner, level, "OFFENSIVE", text + text);
        ASSERT_TRUE(run(2));
        EXPECT_EQ(owner.last(), "reported");
        const Json::Value reports = stored(level.serviceLevelId)["Reports"];
        // Each text gets a level of its own, so only this round's report is stored for it.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0].asString(), "OFFENSIVE");
        EXPECT_EQ(reports[0][1].asString(), text + text);

        // Feed-content members and lists: the body parses and keeps its order.
        OnlineFeed feed;
        feed.filterName = text;
        const std::vector<std::string> list = {text, "x"};
        client.requestFeedContent(&owner, feed, 3, &list, &list, &list, text, registered.userId);
        ASSERT_TRUE(run(3));
        const std::string body = recorder->queued.back().body;
        const Json::Value content = parseJson(body);
        EXPECT_EQ(content["Filter"].asString(), text);
        EXPECT_EQ(content["StartID"].asString(), text);
        EXPECT_EQ(content["UserID"].asString(), registered.userId);
        for (const char* name : {"FbFriends", "GcFriends", "LevelIDs"})
            EXPECT_EQ(content[name][0].asString(), text);
        // The order is checked on the raw body, because Json::Value sorts its members and would
        // hide it. Each name has to be found at or after the position of the one before.
        size_t at = 0;
        for (const char* member : {"\"Filter\"", "\"Amount\"", "\"StartID\"", "\"UserID\"", "\"FbFriends\"",
                                   "\"GcFriends\"", "\"LevelIDs\""}) {
            const size_t found = body.find(member);
            ASSERT_NE(found, std::string::npos) << member;
            EXPECT_GE(found, at) << member;
            at = found;
        }
        // Drops the publish, report and feed requests, so the download below is the only line
        // left.
        newRequests();

        // An identifier in a query arrives as one parameter.
        OnlineLevel byId;
        byId.serviceLevelId = text;
        byId.shortId = "s";
        client.downloadLevel(&owner, byId);
        ASSERT_TRUE(run(4));
        const std::vector<Json::Value> wire = newRequests();
        ASSERT_EQ(wire.size(), 1u);
        // Unescaped, the "&" would start another parameter and the "#" would cut off the rest of
        // the query, shortID included.
        EXPECT_EQ(wire[0]["query"].asString(), "levelID=" + escapeUrl(text) + "&shortID=s");
    }
}

// The owner's list is not cleared here, so the waits count up from 1 to 4. The same name is asked
// for before and after the rename, and the second answer is "taken" even for the user who holds
// it.
TEST_F(WebServiceLoopbackTest, ARegistrationThenARename) {
    client.registerUser(&owner);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(owner.last(), "registered");
    EXPECT_FALSE(client.identity().userId.empty());
    client.checkUserName(&owner, "Some One");
    ASSERT_TRUE(run(2));
    EXPECT_EQ(owner.last(), "available");
    client.updateUserName(&owner, "Some One");
    ASSERT_TRUE(run(3));
    EXPECT_EQ(owner.last(), "renamed");
    EXPECT_EQ(client.identity().userName, "Some One");
    client.checkUserName(&owner, "Some One");
    ASSERT_TRUE(run(4));
    EXPECT_EQ(owner.last(), "taken");
}

TEST_F(WebServiceLoopbackTest, AReplyAfterTheOwnerDetachedEndsTheChain) {
    registerUser();
    OnlineLevel level;
    level.levelName = "Detached";
    client.publishLevel(&owner, level, {});
    // Detached before any pump, so no reply can have been dispatched yet. The request still goes
    // out and its reply still comes in.
    client.detachOwner(&owner);
    // No call is expected, so this waits only for the adapters and workers to finish.
    ASSERT_TRUE(run(0));
    EXPECT_TRUE(owner.calls.empty());
    // The create reply must not be written into the level, which the detached owner may no longer
    // keep.
    EXPECT_EQ(level.serviceLevelId, "");
    EXPECT_EQ(newRequests().size(), 1u) << "no upload follows";
}

} // namespace

namespace {

TEST_F(WebServiceLoopbackTest, OnlyTheUsersSecretActsForTheUser) {
    registerUser();
    // A copy, because the second registration below replaces the client's identity.
    const OnlineIdentity first = client.identity();
    publish("Mine", "data", "thumb");
    EXPECT_EQ(owner.last().rfind("published ", 0), 0u) << owner.last();

    registerUser();
    const std::string secondSecret = client.identity().userSecret;
    struct Row {
        const char* name;
        std::string secret;
        const char* outcome;
    };
    const Row rows[] = {
        {"no secret", "", "failed 0 4 401"},
        {"another user's secret", secondSecret, "failed 0 4 401"},
        // A line break would add a header of its own: the transfer does not start.
        {"a secret with a line break", first.userSecret + "\r\nX-Injected: 1", "failed 0 4 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        owner.calls.clear();
        // Each row keeps the first user's id and changes the secret alone, so the outcome depends
        // on nothing else.
        client.identity().userId = first.userId;
        client.identity().userSecret = row.secret;
        publish("Not mine", "data", "thumb");
        // The whole list is compared: one failure of the create step, and nothing after it.
        EXPECT_EQ(owner.calls, std::vector<std::string>{row.outcome});
    }
    // Goes through the full log, all events and earlier tests included, and searches each line as
    // text, so a secret would be found in whatever member it appeared.
    for (const Json::Value& line : service->log()) {
        const std::string text = Json::writeString(Json::StreamWriterBuilder(), line);
        EXPECT_EQ(text.find(first.userSecret), std::string::npos) << text;
        EXPECT_EQ(text.find(secondSecret), std::string::npos) << text;
    }
}

} // namespace
