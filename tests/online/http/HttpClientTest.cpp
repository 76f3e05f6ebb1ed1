/*
 * Runs an HttpClient against a fake transport and a caching response store, without a network. A
 * test queues requests, pump() hands them to worker threads that fill the store, and
 * dispatchResponses() delivers the results to a recording listener, so the tests choose when each
 * stage happens. They check the limit of four workers, the order of callbacks, which URLs are
 * refused, what the cache may answer, and that the threads end with the client. The fake can hold
 * its answers until they are released, which fixes moments that would otherwise depend on timing.
 */
#include "online/http/HttpClient.h"
#include "online/http/CachedResponseStore.h"
#include "platform/FakeHttpTransport.h"

#include "tests/online/http/HttpTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

HttpTransferResult answerWith(long status, const std::string& body) {
    HttpTransferResult result;
    result.completed = true;
    result.status = status;
    result.bytes.assign(body.begin(), body.end());
    return result;
}

// Notes the URL of every request it starts, in order, and starts them as the client's own would.
class RecordingStarter : public ThreadStarter {
public:
    explicit RecordingStarter(HttpClient& client) : m_inner(makeThreadStarter(client)) {}
    void start(HttpRequest* request) override {
        urls.push_back(request->url);
        m_inner->start(request);
    }
    int32_t activeCount() override { return m_inner->activeCount(); }
    std::vector<std::string> urls;

private:
    std::unique_ptr<ThreadStarter> m_inner;
};

// The store's clock reads time, which stays put, so no cache entry gets older during a test. tree
// is declared before dataHome because dataHome is built from its path.
class HttpClientTest : public ::testing::Test {
protected:
    TempTree tree;
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("xdg").c_str()};
    uint32_t time = 1700000000;
    RecordingListener listener;

    // A client over a fake transport (owned by the client) and a caching store.
    std::unique_ptr<HttpClient> makeClient(FakeHttpTransport*& transport,
                                           FakeHttpTransport::Answer answer = nullptr, bool hold = false) {
        auto client = std::make_unique<HttpClient>();
        auto fake = std::make_unique<FakeHttpTransport>(std::move(answer), hold);
        // The raw pointer is taken before fake is moved from, and is good only as long as the
        // client lives.
        transport = fake.get();
        client->setup(std::make_unique<CachedResponseStore>([this] { return time; }), std::move(fake));
        return client;
    }
    // The lifetime is set after enqueue(), which works because a request waits in the queue until
    // pump(). The returned pointer can be used for further changes until then.
    HttpRequest* get(HttpClient& client, int32_t kind, const std::string& url, int32_t lifetime = 0) {
        HttpRequest* request = client.enqueue(&listener, RequestInfo{kind, {}}, 255, url);
        request->cacheLifetime = lifetime;
        return request;
    }
};

TEST_F(HttpClientTest, AtMostFourRunInQueueOrderAndTheFifthStartsAfterOneEnded) {
    FakeHttpTransport* transport = nullptr;
    std::unique_ptr<HttpClient> client = makeClient(transport, nullptr, true);
    auto starter = std::make_unique<RecordingStarter>(*client);
    RecordingStarter* recorder = starter.get();
    client->setThreadStarter(std::move(starter));
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        urls.push_back("https://levels.test/" + std::to_string(i));
        get(*client, i, urls.back());
    }
    client->pump();
    transport->waitUntil([](size_t started, size_t, size_t) { return started == 4; });
    // All four places are taken now, so this pump must leave the fifth request in the queue.
    client->pump();
    client->dispatchResponses();
    EXPECT_EQ(client->pendingCount(), 1u);
    EXPECT_EQ(recorder->urls, std::vector<std::string>(urls.begin(), urls.begin() + 4));
    // The four threads reach the transport in whatever order the system runs them.
    std::vector<std::string> running = transport->started();
    std::sort(running.begin(), running.end());
    EXPECT_EQ(running, std::vector<std::string>(urls.begin(), urls.begin() + 4));

    transport->release(1);
    // A free place alone starts nothing: the count falls to three, and the transport has still
    // seen four requests until the next pump.
    ASSERT_TRUE(waitFor([&] { return client->activeWorkers() == 3; }));
    EXPECT_EQ(transport->started().size(), 4u);
    client->pump();
    transport->waitUntil([](size_t started, size_t, size_t) { return started == 5; });
    EXPECT_EQ(transport->started().back(), urls[4]);
    transport->releaseAll();
    ASSERT_TRUE(runUntilOutcomes(*client, listener, 5));
    EXPECT_EQ(recorder->urls, urls);
    EXPECT_EQ(transport->mostRunning(), 4u);
}

TEST_F(HttpClientTest, EveryFinishedCallComesBeforeAnyDeliveryAndAnEmptyDispatchTakesNoLock) {
    FakeHttpTransport* transport = nullptr;
    std::unique_ptr<HttpClient> client = makeClient(transport, [](const HttpTransferRequest& request) {
        return request.url.ends_with("/bad") ? answerWith(404, "not here") : answerWith(200, "fine");
    });
    client->dispatchResponses();
    EXPECT_EQ(client->dispatchLockCount(), 0u);

    get(*client, 1, "https://levels.test/good");
    get(*client, 2, "https://levels.test/bad");
    client->pump();
    // Waits without dispatching, so that both replies are ready and a single dispatch handles them
    // together. That gives the two finished calls first and the two outcomes after them, in either
    // order, hence the sort.
    ASSERT_TRUE(waitFor([&] { return client->responseStore()->completedCount.load() == 2; }));
    client->dispatchResponses();
    ASSERT_EQ(listener.calls.size(), 4u);
    EXPECT_TRUE(listener.calls[0].starts_with("finished "));
    EXPECT_TRUE(listener.calls[1].starts_with("finished "));
    std::vector<std::string> outcomes(listener.calls.begin() + 2, listener.calls.end());
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"data 1 fine", "failed 2 4 404"}));
    EXPECT_EQ(client->dispatchLockCount(), 1u);

    client->dispatchResponses();
    EXPECT_EQ(client->dispatchLockCount(), 1u);
}

TEST_F(HttpClientTest, UrlsThatAreNotHttpsOrTooLongFailWithoutATransfer) {
    FakeHttpTransport* transport = nullptr;
    std::unique_ptr<HttpClient> client = makeClient(transport);
    const std::string longest = "https://levels.test/" + std::string(HttpClient::maximumUrlLength - 20, 'a');
    const std::vector<std::string> refused = {
        "http://levels.test/", "HTTP://levels.test/", "HTTPS://levels.test/",
        "ftp://levels.test/",  "levels.test/",        "",
        longest + "a",
    };
    for (size_t i = 0; i < refused.size(); ++i)
        get(*client, static_cast<int32_t>(i), refused[i]);
    ASSERT_TRUE(runUntilOutcomes(*client, listener, refused.size()));
    EXPECT_EQ(listener.failures(), refused.size());
    for (const std::string& call : listener.calls)
        if (call.starts_with("failed ")) {
            EXPECT_TRUE(call.ends_with(" 4 " + std::to_string(httpErrorRefusedUrl))) << call;
        }
    EXPECT_TRUE(transport->started().empty());

    get(*client, 99, longest);
    ASSERT_TRUE(runUntilOutcomes(*client, listener, refused.size() + 1));
    EXPECT_EQ(listener.responses.size(), 1u);
}

// The number in each body is the count of transfers so far, which tells a cached reply from a
// fresh one. Eight steps make seven transfers, since only the second step is answered from the
// cache. The fifth step gets reply 4, not reply 3, because the request before it stored nothing.
TEST_F(HttpClientTest, TheCacheAnswersOnlyRequestsWithALifetimeAndKeepsOnlySuccesses) {
    FakeHttpTransport* transport = nullptr;
    int served = 0;
    std::unique_ptr<HttpClient> client = makeClient(transport, [&served](const HttpTransferRequest& request) {
        ++served; // one transfer at a time in this test
        if (request.url.ends_with("/error"))
            return answerWith(500, "an error page");
        if (request.url.ends_with("/cut"))
            return HttpTransferResult{false, 18, 0, {}};
        return answerWith(200, "reply " + std::to_string(served));
    });
    struct Step {
        std::string url;
        int32_t lifetime;
        const char* outcome;
    };
    const Step steps[] = {
        {"https://static.test/list", 600, "data 0 reply 1"},
        {"https://static.test/list", 600, "data 0 reply 1"}, // from the cache, no transfer
        {"https://static.test/list", 0, "data 0 reply 2"},   // lifetime 0 does not read the cache...
        {"https://static.test/fresh", 0, "data 0 reply 3"},  // ...nor write it
        {"https://static.test/fresh", 600, "data 0 reply 4"},
        {"https://static.test/error", 600, "failed 0 4 500"},
        {"https://static.test/error", 600, "failed 0 4 500"}, // never cached
        {"https://static.test/cut", 600, "failed 0 4 18"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.url);
        // The wait below counts what the listener holds, so an outcome left from the last step
        // would end it at once.
        listener.calls.clear();
        listener.responses.clear();
        get(*client, 0, step.url, step.lifetime);
        ASSERT_TRUE(runUntilOutcomes(*client, listener, 1));
        EXPECT_EQ(listener.calls.back(), step.outcome);
    }
    EXPECT_EQ(served, 7);
    CachedResponseStore& store = static_cast<CachedResponseStore&>(*client->responseStore());
    EXPECT_EQ(store.cache().blocks().size(), 3u); // "list", "fresh" and the free rest
}

// The key function always gives 7, so a match of keys alone would hand the first URL's reply to
// the second. makeClient does not take a key function, hence the client set up by hand.
TEST_F(HttpClientTest, TwoUrlsWhoseShortKeysCollideEachGetTheirOwnReply) {
    auto client = std::make_unique<HttpClient>();
    auto fake = std::make_unique<FakeHttpTransport>();
    FakeHttpTransport* transport = fake.get();
    // Every URL and body shares one pair of short keys.
    client->setup(std::make_unique<CachedResponseStore>([this] { return time; },
                                                        [](const void*, size_t) { return uint32_t(7); }),
                  std::move(fake));
    const std::string first = "https://static.test/thumbs/1111.png";
    const std::string second = "https://static.test/thumbs/2222.png";
    for (const std::string& url : {first, second, first, second}) {
        SCOPED_TRACE(url);
        listener.calls.clear();
        listener.responses.clear();
        get(*client, 0, url, 3600);
        ASSERT_TRUE(runUntilOutcomes(*client, listener, 1));
        EXPECT_EQ(listener.calls.back(), "data 0 " + url); // the fake answers with the URL
    }
    // The first is answered from the cache the second time; the second, whose keys the first
    // holds, always from the server.
    EXPECT_EQ(transport->started(), (std::vector<std::string>{first, second, second}));
}

// Counts the worker threads that have ended completely: its destructor runs at the very end of a
// thread that used it, after everything the thread ran.
std::atomic<int> g_threadsEnded{0};
struct ThreadEndMark {
    ~ThreadEndMark() { g_threadsEnded.fetch_add(1); }
    void touch() {}
};
// Each thread has its own mark, brought into being by its use there, and touch() exists to be that
// use. A thread that does not touch it is not counted.
thread_local ThreadEndMark t_endMark;

TEST_F(HttpClientTest, NoWorkerThreadOutlivesTheClient) {
    g_threadsEnded = 0;
    {
        FakeHttpTransport* transport = nullptr;
        std::unique_ptr<HttpClient> client = makeClient(transport, [](const HttpTransferRequest& request) {
            t_endMark.touch();
            return answerWith(200, request.url);
        });
        for (int i = 0; i < 6; ++i)
            get(*client, i, "https://levels.test/" + std::to_string(i));
        ASSERT_TRUE(runUntilOutcomes(*client, listener, 6));
        // One more, let go just before the client goes: it is joined too.
        FakeHttpTransport* held = nullptr;
        // The assignment destroys the first client, which joins its six threads and ends the
        // transport it owned.
        client = makeClient(
            held,
            [](const HttpTransferRequest& request) {
                t_endMark.touch();
                return answerWith(200, request.url);
            },
            true);
        get(*client, 7, "https://levels.test/held");
        client->pump();
        // The worker has to be inside the transport before the client goes, so that its answer
        // touches the mark and is counted.
        held->waitUntil([](size_t started, size_t, size_t) { return started == 1; });
        held->releaseAll();
        client.reset();
    }
    // One thread per request: six from the first client and one from the second. The count is read
    // right after the client is gone, so a thread still running would leave it short.
    EXPECT_EQ(g_threadsEnded.load(), 7);
}

TEST_F(HttpClientTest, ClearResponsesFinishesWithoutDelivering) {
    FakeHttpTransport* transport = nullptr;
    std::unique_ptr<HttpClient> client = makeClient(transport);
    get(*client, 5, "https://levels.test/a");
    client->pump();
    ASSERT_TRUE(waitFor([&] { return client->responseStore()->completedCount.load() == 1; }));
    // The finished call still comes, but the data is dropped, and the dispatch that follows finds
    // nothing left to deliver.
    client->clearResponses();
    client->dispatchResponses();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"finished 5"}));
}

// Under ThreadSanitizer this is the test that matters: workers store into the cache while others
// look it up and the main thread dispatches.
TEST_F(HttpClientTest, FiftyRequestsThroughFourWorkersWithCacheStoresInterleaved) {
    FakeHttpTransport* transport = nullptr;
    std::unique_ptr<HttpClient> client = makeClient(transport);
    for (int i = 0; i < 50; ++i) {
        // Every third request repeats an earlier URL, so lookups meet entries being stored.
        const int n = i % 3 == 2 ? i - 2 : i;
        // Request 5 asks for URL 3 again, and request 8 for URL 6. Going back two keeps the number
        // odd or even, so a repeat has the same lifetime as the first: 600 for odd numbers, which
        // may be cached, and 0 for even ones.
        HttpRequest* request = get(*client, i, "https://static.test/" + std::to_string(n), i % 2 ? 600 : 0);
        if (i % 5 == 0) {
            request->method = 1;
            request->body = {static_cast<unsigned char>(i)};
        }
        if (i % 7 == 0)
            client->pump();
    }
    ASSERT_TRUE(runUntilOutcomes(*client, listener, 50));
    EXPECT_EQ(listener.responses.size(), 50u);
    for (const HttpResponse& response : listener.responses) {
        // kind carries the request's number, so the URL it asked for can be worked out the same
        // way: 5 gives 3. The fake replies with the URL, so a reply handed to the wrong request
        // shows.
        const int n = response.info.kind % 3 == 2 ? response.info.kind - 2 : response.info.kind;
        EXPECT_EQ(std::string(response.bytes.begin(), response.bytes.end()),
                  "https://static.test/" + std::to_string(n));
    }
    EXPECT_LE(transport->mostRunning(), 4u);
}

} // namespace
