#pragma once

#include "online/http/HttpRequest.h"
#include "online/http/HttpTypes.h"
#include "online/http/NetworkDataListener.h"
#include "online/http/ResponseStore.h"
#include "platform/HttpTransport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class HttpClient;

// Starts the worker of one request. The starter raises the count of running workers before the
// worker runs; the worker lowers it as its very last step.
class ThreadStarter {
public:
    virtual ~ThreadStarter() = default;
    virtual void start(HttpRequest* request) = 0;
    virtual int32_t activeCount() = 0;
};

// Carries every request of the level service and the static file host. The main thread queues a
// request with its listener (enqueue), then, once per frame, pump starts queued requests in queue
// order on short-lived worker threads, at most four at a time, and dispatchResponses hands the
// finished ones to their listeners. A worker answers from the response store's cache when the
// request has a lifetime and a live entry exists, and otherwise runs the transfer.
//
// Only https URLs of at most 8 KiB are requested; anything else fails without network access. A
// reply counts only when it arrived whole with a 2xx status; every failure reaches the listener as
// onRequestFailed with code 4 and the transport's error number or the HTTP status. Only 2xx
// replies are cached.
//
// Lock order: the client's lock, then the cache's. Destruction stops running transfers and joins
// every worker thread, so that nothing of theirs outlives the client; queued requests are never
// started.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Installs the store (a plain ResponseStore when null) and the transport (the curl transport
    // with default settings when null), and the thread starter.
    void setup(std::unique_ptr<ResponseStore> store, std::unique_ptr<HttpTransport> transport = nullptr);

    // Main thread. Queues a request; set its method, body, content type and lifetime before the next
    // pump.
    HttpRequest* enqueue(k::NetworkDataListener* listener, const RequestInfo& info, uint8_t tag,
                         const std::string& url);
    // Main thread, once per frame: starts queued requests while fewer than four workers run.
    void pump();
    // Main thread, once per frame after pump: every finished record's onRequestFinished first, then
    // each one's delivery, in completion order, under the client lock. Takes no lock when nothing
    // has finished. A listener may enqueue, but must not dispatch or clear.
    void dispatchResponses();
    // Main thread: onRequestFinished for every finished record, which is then dropped undelivered.
    void clearResponses();

    // Main thread, also from a listener's delivery: drops the cached reply of a request with this URL
    // and body (a reply that arrived whole but could not be read must not be answered again).
    void forgetCachedReply(const std::string& url, const std::vector<unsigned char>& body);

    ResponseStore* responseStore() { return m_store.get(); }
    size_t pendingCount() const { return m_pending.size(); }
    int32_t activeWorkers() const { return m_active->count.load(); }
    // How often a dispatch has taken the client lock (for tests).
    uint32_t dispatchLockCount() const { return m_dispatchLocks.load(); }
    // For tests: replaces the thread starter made by setup.
    void setThreadStarter(std::unique_ptr<ThreadStarter> starter) { m_starter = std::move(starter); }

    // Run by a worker (or by a starter that could not make its thread).
    void runRequest(HttpRequest* request);
    void postFailure(HttpRequest* request, uint32_t systemError);

    // The running workers, shared with them so that the last one can report its end after the
    // client has stopped waiting for it.
    struct Workers {
        std::mutex mutex;
        std::condition_variable ended;
        std::atomic<int32_t> count{0};
    };
    std::shared_ptr<Workers> workers() { return m_active; }

    // The longest URL requested.
    static constexpr size_t maximumUrlLength = 8192;

    bool flag = true; // not used by the client; screens of the online lists test it

private:
    void post(HttpRequest* request, HttpResponse&& response, bool cacheIt);

    std::mutex m_lock;
    std::unique_ptr<ThreadStarter> m_starter;
    std::deque<std::unique_ptr<HttpRequest>> m_pending;
    std::unique_ptr<ResponseStore> m_store;
    std::unique_ptr<HttpTransport> m_transport;
    int32_t m_limit = 4;
    std::shared_ptr<Workers> m_active = std::make_shared<Workers>();
    std::atomic<bool> m_closing{false};
    std::atomic<uint32_t> m_dispatchLocks{0};
};

// The starter that setup installs: one thread per request, joined once it has ended (at the
// latest when the starter goes).
std::unique_ptr<ThreadStarter> makeThreadStarter(HttpClient& client);

// The process's client, made by the application delegate at launch and deleted at exit.
extern HttpClient* theHttpClient;

// The client's own error numbers lie above every transport code (curl's end below 200), so that a
// failure the client decided is never read as one of the network's.
// A request refused before any transfer: a URL that is not https, or too long.
inline constexpr uint32_t httpErrorRefusedUrl = 1001;
// A request whose worker thread could not start.
inline constexpr uint32_t httpErrorNoThread = 1002;
