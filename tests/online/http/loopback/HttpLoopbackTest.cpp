// The HTTP client against the local level service over TLS on loopback; the service's request log
// is the oracle of what went over the wire.
#include "online/http/CachedResponseStore.h"
#include "online/http/HttpClient.h"
#include "platform/CurlHttpTransport.h"

#include "tests/online/http/HttpTestSupport.h"
#include "tests/support/LevelServiceProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lower-case hex, to compare as text with the digest in the service's log. An empty vector is
// valid input and is used for requests sent without a body.
std::string sha256(const std::vector<unsigned char>& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        const char* digits = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The service's reply pattern: byte i is i % 251.
bool isPattern(const std::vector<unsigned char>& bytes) {
    // Since 251 is prime, a piece shifted by a usual buffer size shows up: 4096 % 251 is 80, not
    // 0. An empty reply passes, so callers check the size as well.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != i % 251)
            return false;
    return true;
}

// One service process serves the whole suite, so its log holds the requests of earlier tests too.
// The client, listener and cache folder are new for each test. The client is declared last and
// therefore destroyed first, while the listener it was given still exists.
class HttpLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service = new LevelServiceProcess(); }
    static void TearDownTestSuite() {
        delete service;
        service = nullptr;
    }

    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against a service
        // that did not start.
        ASSERT_NE(service->port, 0) << service->problem;
        makeClient(service->settings());
    }
    void makeClient(const HttpTransportSettings& settings) {
        // A test may call this again with other settings. The assignment destroys the previous
        // client before the next line opens a new store on the same cache folder.
        client = std::make_unique<HttpClient>();
        client->setup(std::make_unique<CachedResponseStore>(), std::make_unique<CurlHttpTransport>(settings));
    }
    HttpRequest* get(int32_t kind, const std::string& url, int32_t lifetime = 0) {
        // The kind comes back in the listener's lines and tells concurrent requests apart. Callers
        // change further fields through the returned pointer, and each does so before the next
        // pump().
        HttpRequest* request = client->enqueue(&listener, RequestInfo{kind, {}}, 255, url);
        request->cacheLifetime = lifetime;
        return request;
    }
    // Runs one request to its outcome and returns the listener's last call.
    std::string outcomeOf(const std::string& url, int32_t lifetime = 0) {
        // Read anew for each request, so a test may clear listener.responses in between without
        // upsetting the count.
        const size_t before = listener.outcomes();
        get(0, url, lifetime);
        EXPECT_TRUE(runUntilOutcomes(*client, listener, before + 1));
        return listener.calls.back();
    }
    // A tag unique in this run, to keep each test's requests apart in the log.
    std::string id(const std::string& name) const {
        // Log queries match part of the request's query, so id("") finds all requests of the
        // running test, and a longer name finds one.
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name;
    }

    static LevelServiceProcess* service;
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    RecordingListener listener;
    std::unique_ptr<HttpClient> client;
};

LevelServiceProcess* HttpLoopbackTest::service = nullptr;

TEST_F(HttpLoopbackTest, TheServiceSeesAtMostFourAtOnceAndTheFifthAfterOneEnded) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back(id(std::to_string(i)));
        get(i, "https://levels.test/hook/hold?size=3&name=" + names.back());
    }
    client->pump();
    // This wait does not pump, so what begins during it was started by the single pump() above.
    ASSERT_TRUE(LevelServiceProcess::waitFor([&] { return service->begun(id("")).size() == 4; }));
    // More frames change nothing while all four are held.
    client->pump();
    client->dispatchResponses();
    EXPECT_EQ(client->pendingCount(), 1u);
    std::vector<std::string> first;
    for (const Json::Value& line : service->begun(id("")))
        first.push_back(line["query"].asString());
    // Four concurrent requests may arrive in any order. The queries differ in their last digit, so
    // sorting lines them up with names 0 to 3 and shows that the fifth is the one left waiting.
    std::sort(first.begin(), first.end());
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(first[i].find("name=" + names[i]), std::string::npos) << first[i];

    service->release(names[2]);
    // Wait until the worker has ended before looking at the log: the count must still be 4,
    // because a free slot is not filled until the next pump().
    ASSERT_TRUE(LevelServiceProcess::waitFor([&] { return client->activeWorkers() == 3; }));
    EXPECT_EQ(service->begun(id("")).size(), 4u);
    client->pump();
    ASSERT_TRUE(LevelServiceProcess::waitFor([&] { return service->begun(id("")).size() == 5; }));
    EXPECT_NE(service->begun(id("")).back()["query"].asString().find("name=" + names[4]), std::string::npos);
    // Names the third request again, though it was already released; the other four are still held
    // and need this to finish.
    for (const std::string& name : names)
        service->release(name);
    ASSERT_TRUE(runUntilOutcomes(*client, listener, 5));
    EXPECT_EQ(listener.responses.size(), 5u);
    // Checks the service's own count of active requests on every line of the log, including those
    // from tests that ran earlier.
    for (const Json::Value& line : service->log())
        EXPECT_LE(line["active"].asInt(), 4);
}

TEST_F(HttpLoopbackTest, WhatEachMethodAndContentTypePutOnTheWire) {
    struct Row {
        int32_t method;
        int32_t contentType;
        std::string body;
        const char* verb;
        const char* contentTypeHeader; // null: none
    };
    // Each row gives the two numbers set on the request and what the service must then see. The
    // body that begins with a zero byte is built with an explicit length of 14, because without it
    // the string would end before its first byte.
    const Row rows[] = {
        {0, 1, "{\"ignored\":1}", "GET", nullptr}, // a GET sends neither type nor body
        {0, 0, "", "GET", nullptr},
        {1, 0, "a=b", "POST", nullptr},
        {1, 1, "{\"LevelID\":\"7\"}", "POST", "application/json"},
        {1, 2, "plain", "POST", "text/plain"},
        {1, 3, "a=b&c=d", "POST", "application/x-www-form-urlencoded"},
        {1, 1, "", "POST", "application/json"},
        {2, 0, std::string("\0\x01level bytes\xff", 14), "PUT", nullptr},
        {2, 1, "{}", "PUT", "application/json"},
        {2, 2, std::string(70000, 'L'), "PUT", "text/plain"},
        {2, 3, "x=1", "PUT", "application/x-www-form-urlencoded"},
        {3, 1, "{}", "DELETE", "application/json"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // The closing x keeps tags from being prefixes of each other: without it, a search for
        // row1 would also find row10 and row11.
        const std::string tag = id("row" + std::to_string(i) + "x");
        HttpRequest* request =
            get(static_cast<int32_t>(i), "https://levels.test/hook/bytes?size=2&id=" + tag);
        request->method = row.method;
        request->contentType = row.contentType;
        request->body.assign(row.body.begin(), row.body.end());
    }
    // The rows share the workers and may finish in any order, so the second loop finds each one by
    // its tag and not by its place in the log.
    ASSERT_TRUE(runUntilOutcomes(*client, listener, std::size(rows)));
    EXPECT_EQ(listener.responses.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        const std::vector<Json::Value> lines = service->begun("id=" + id("row" + std::to_string(i) + "x"));
        // Fatal, since the next line reads the first element; it also shows that the request was
        // sent once and not repeated.
        ASSERT_EQ(lines.size(), 1u);
        const Json::Value& line = lines[0];
        EXPECT_EQ(line["method"].asString(), row.verb);
        const Json::Value& headers = line["headers"];
        // Left to itself, curl labels a POST body application/x-www-form-urlencoded, so a row
        // without a type has to check that the header is absent.
        if (row.contentTypeHeader)
            EXPECT_EQ(headers["content-type"].asString(), row.contentTypeHeader);
        else
            EXPECT_FALSE(headers.isMember("content-type")) << headers["content-type"].asString();
        // For larger uploads curl can announce the body with "Expect: 100-continue" and wait for
        // an answer; the 70000-byte row would bring that out.
        EXPECT_FALSE(headers.isMember("expect"));
        const std::vector<unsigned char> sent =
            row.method == 0 ? std::vector<unsigned char>()
                            : std::vector<unsigned char>(row.body.begin(), row.body.end());
        EXPECT_EQ(line["body_length"].asUInt64(), sent.size());
        EXPECT_EQ(line["body_sha256"].asString(), sha256(sent));
    }
}

TEST_F(HttpLoopbackTest, RepliesAndTheCache) {
    const std::string bytes = "https://levels.test/hook/bytes?";
    // A request with a lifetime is answered from the cache the second time.
    EXPECT_EQ(outcomeOf(bytes + "size=100&id=" + id("kept"), 600).substr(0, 7), "data 0 ");
    EXPECT_EQ(outcomeOf(bytes + "size=100&id=" + id("kept"), 600).substr(0, 7), "data 0 ");
    // A cached reply and a fetched one look the same to the listener; the service having seen one
    // request is what tells them apart.
    EXPECT_EQ(service->begun("id=" + id("kept")).size(), 1u);
    // Lifetime 0 neither reads nor writes the cache.
    outcomeOf(bytes + "size=100&id=" + id("fresh"));
    outcomeOf(bytes + "size=100&id=" + id("fresh"));
    outcomeOf(bytes + "size=100&id=" + id("fresh"), 600);
    // The third request had a lifetime and could have used the cache. That it still reached the
    // service shows the first two stored nothing.
    EXPECT_EQ(service->begun("id=" + id("fresh")).size(), 3u);
    // An error page is a failure, and is not cached.
    EXPECT_EQ(outcomeOf(bytes + "size=100&status=500&id=" + id("error"), 600), "failed 0 4 500");
    // The last number is the HTTP status here, while for a transfer that timed out it is curl's
    // own error code.
    EXPECT_EQ(outcomeOf(bytes + "size=100&status=500&id=" + id("error"), 600), "failed 0 4 500");
    EXPECT_EQ(service->begun("id=" + id("error")).size(), 2u);
    // A connection dropped in the middle of the body delivers nothing.
    EXPECT_TRUE(outcomeOf("https://levels.test/hook/drop?size=5000&id=" + id("drop"), 600)
                    .starts_with("failed 0 4 "));
    EXPECT_EQ(outcomeOf("https://levels.test/hook/drop?size=5000&id=" + id("drop"), 600).substr(0, 11),
              "failed 0 4 ");
    EXPECT_EQ(service->begun("id=" + id("drop")).size(), 2u);

    // The reply limit: exactly 1 MiB arrives whole, one byte more fails and is not cached.
    listener.responses.clear();
    EXPECT_TRUE(outcomeOf(bytes + "size=1048576&id=" + id("limit"), 600).starts_with("data 0 "));
    // The list was cleared before the request, so element 0 is this reply and not one from the
    // steps above.
    ASSERT_EQ(listener.responses.size(), 1u);
    EXPECT_EQ(listener.responses[0].bytes.size(), 1048576u);
    EXPECT_EQ(listener.responses[0].length, 1048576u);
    EXPECT_TRUE(isPattern(listener.responses[0].bytes));
    EXPECT_TRUE(outcomeOf(bytes + "size=1048577&id=" + id("over"), 600).starts_with("failed 0 4 "));
    EXPECT_TRUE(outcomeOf(bytes + "size=1048577&id=" + id("over"), 600).starts_with("failed 0 4 "));
    // Had the oversized reply been stored, the second request would have been answered without the
    // service and the count would be 1.
    EXPECT_EQ(service->begun("id=" + id("over")).size(), 2u);

    // The static host serves its folder.
    service->addStaticFile("onlinelevels.xml", "<root/>");
    EXPECT_EQ(outcomeOf("https://static.test/onlinelevels.xml"), "data 0 <root/>");
}

TEST_F(HttpLoopbackTest, RequestsRefusedBeforeOrAtTheConnection) {
    struct Row {
        const char* name;
        std::string url;
        bool reachesTheService;
    };
    // The padding alone is 8192 bytes, so the rest of that URL takes it past 8 KiB.
    const Row rows[] = {
        {"plain http", "http://levels.test/hook/bytes?size=1&id=" + id("http"), false},
        {"upper-case scheme", "HTTP://levels.test/hook/bytes?size=1&id=" + id("HTTP"), false},
        {"a URL over 8 KiB",
         "https://levels.test/hook/bytes?size=1&id=" + id("long") + "&pad=" + std::string(8192, 'p'), false},
        {"connection refused", "https://refused.test/hook/bytes?size=1&id=" + id("refused"), false},
        {"a redirect to http",
         "https://levels.test/hook/redirect?id=" + id("redirect") + "&to=http://levels.test/", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(outcomeOf(row.url).starts_with("failed 0 4 "));
    }
    // The redirect is left out because its first request does reach the service, which has to send
    // the redirect.
    for (const char* name : {"http", "HTTP", "long", "refused"})
        EXPECT_TRUE(service->begun("id=" + id(name)).empty()) << name;
}

TEST_F(HttpLoopbackTest, CertificatesAreChecked) {
    // The name the certificate does not hold.
    EXPECT_TRUE(
        outcomeOf("https://wrong.test/hook/bytes?size=1&id=" + id("name")).starts_with("failed 0 4 "));
    // A server whose certificate comes from a CA the client does not trust.
    makeClient(service->settings(service->otherCaFile));
    EXPECT_TRUE(outcomeOf("https://levels.test/hook/bytes?size=1&id=" + id("ca")).starts_with("failed 0 4 "));
    // The handshake fails before any HTTP request is sent, so the log stays empty for both tags.
    EXPECT_TRUE(service->begun("id=" + id("name")).empty());
    EXPECT_TRUE(service->begun("id=" + id("ca")).empty());
    // The same request with the test CA goes through.
    makeClient(service->settings());
    // With size=1 the reply is the pattern's first byte, 0. It is appended as a character because
    // a zero inside the literal would end the string. Success here puts the failure above down to
    // the CA.
    EXPECT_EQ(outcomeOf("https://levels.test/hook/bytes?size=1&id=" + id("ok")),
              std::string("data 0 ") + '\0');
}

TEST_F(HttpLoopbackTest, FourTricklingRepliesFailAtTheirDeadlineAndAFifthRequestIsServed) {
    HttpTransportSettings settings = service->settings();
    // Set before makeClient(), because the transport gets its settings when it is built.
    settings.transferDeadlineMs = 2000;
    makeClient(settings);
    // Two bytes a second of 100000: without a deadline each would hold its worker for half a day.
    for (int i = 0; i < 4; ++i)
        get(i, "https://levels.test/hook/trickle?size=100000&id=" + id(std::to_string(i)));
    get(4, "https://levels.test/hook/bytes?size=3&id=" + id("fifth"));
    ASSERT_TRUE(runUntilOutcomes(*client, listener, 5));
    // The four slow transfers occupy all four slots, so the fifth request can't start until a
    // deadline has ended one of them.
    EXPECT_EQ(listener.failures(), 4u);
    for (const std::string& call : listener.calls) {
        if (call.starts_with("failed ")) {
            EXPECT_TRUE(call.ends_with(" 4 28")) << call; // curl's time-out
        }
    }
    ASSERT_EQ(listener.responses.size(), 1u);
    EXPECT_EQ(listener.responses[0].info.kind, 4);
}

TEST_F(HttpLoopbackTest, TheCertificatesAreLoadedOnceForEveryTransferAfter) {
    // A CA file of this client's own, gone after the first transfer: the later ones still check
    // the server against the certificates loaded then.
    const std::string ca = tree.write("ca-copy.pem", TempTree::read(service->caFile));
    makeClient(service->settings(ca));
    EXPECT_EQ(outcomeOf("https://levels.test/hook/bytes?size=1&id=" + id("first")),
              std::string("data 0 ") + '\0');
    std::filesystem::remove(ca);
    // Each request has its own tag and a lifetime of 0, so none is answered from the cache and
    // each makes a transfer after the file is gone.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(outcomeOf("https://levels.test/hook/bytes?size=1&id=" + id(std::to_string(i))),
                  std::string("data 0 ") + '\0');
    // A client whose CA file is missing from the start trusts nothing.
    makeClient(service->settings(ca));
    EXPECT_TRUE(
        outcomeOf("https://levels.test/hook/bytes?size=1&id=" + id("none")).starts_with("failed 0 4 "));
}

} // namespace
