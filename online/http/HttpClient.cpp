/*
 * Moves a request from the main thread's queue to a worker thread, and its result back to the main
 * thread. The queue owns the request until pump releases it as a raw pointer to the starter;
 * runRequest answers it from the cache or the transport, and post takes ownership again, fills in
 * the response and stores it under m_lock. dispatchResponses later hands the collected results to
 * their listeners under the same lock. pump starts nothing until a starter is installed, and
 * destruction waits until the count of running workers is 0.
 */
#include "online/http/HttpClient.h"

#include "platform/CurlHttpTransport.h"

#include <system_error>
#include <thread>
#include <vector>

HttpClient* theHttpClient = nullptr;

namespace {

// One thread per request, at normal priority. Threads that have ended are joined at the next
// start, and every one that is left when the starter goes.
class StdThreadStarter : public ThreadStarter {
public:
    explicit StdThreadStarter(HttpClient& client) : m_client(client) {}
    ~StdThreadStarter() override {
        for (Worker& worker : m_threads)
            worker.thread.join();
    }

    void start(HttpRequest* request) override {
        joinEnded();
        std::shared_ptr<HttpClient::Workers> workers = m_client.workers();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        // Raised before the thread exists, so that pump's next test already sees this worker and
        // cannot pass the limit.
        workers->count.fetch_add(1);
        try {
            m_threads.push_back({std::thread([this, request, workers, ended] {
                                     m_client.runRequest(request);
                                     // The count is lowered under the mutex, so that the client's
                                     // destructor cannot miss the change between testing the count
                                     // and going to sleep.
                                     std::lock_guard lock(workers->mutex);
                                     workers->count.fetch_sub(1);
                                     ended->store(true);
                                     workers->ended.notify_all();
                                 }),
                                 ended});
        } catch (const std::system_error&) {
            // No thread: the request fails as a transfer would, and its place is given back.
            m_client.postFailure(request, httpErrorNoThread);
            std::lock_guard lock(workers->mutex);
            workers->count.fetch_sub(1);
            workers->ended.notify_all();
        }
    }

    int32_t activeCount() override { return m_client.workers()->count.load(); }

private:
    struct Worker {
        std::thread thread;
        // Held apart from the Worker, because the vector may move its elements while the thread
        // that sets the flag still runs.
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void joinEnded() {
        for (auto worker = m_threads.begin(); worker != m_threads.end();) {
            if (!worker->ended->load()) {
                ++worker;
                continue;
            }
            worker->thread.join();
            worker = m_threads.erase(worker);
        }
    }

    HttpClient& m_client;
    std::vector<Worker> m_threads; // started from the main thread only
};

bool isRequestableUrl(const std::string& url) {
    // Exactly the lower-case scheme: anything else, "HTTP://" and "http://" among it, is refused.
    return url.size() <= HttpClient::maximumUrlLength && url.starts_with("https://");
}

} // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    // Running transfers stop early; every worker still posts into the store, which lives until the
    // last one has ended.
    m_closing.store(true);
    {
        std::unique_lock lock(m_active->mutex);
        m_active->ended.wait(lock, [&] { return m_active->count.load() == 0; });
    }
    m_starter.reset(); // joins the threads
}

void HttpClient::setup(std::unique_ptr<ResponseStore> store, std::unique_ptr<HttpTransport> transport) {
    m_store = store ? std::move(store) : std::make_unique<ResponseStore>();
    m_transport = transport ? std::move(transport) : std::make_unique<CurlHttpTransport>();
    // pump tests only the starter, while runRequest uses the store and the transport unchecked, so
    // both are in place before it.
    m_starter = makeThreadStarter(*this);
}

std::unique_ptr<ThreadStarter> makeThreadStarter(HttpClient& client) {
    return std::make_unique<StdThreadStarter>(client);
}

// The returned pointer is borrowed: once pump has started the request, its worker may delete it at
// any moment.
HttpRequest* HttpClient::enqueue(k::NetworkDataListener* listener, const RequestInfo& info, uint8_t tag,
                                 const std::string& url) {
    auto request = std::make_unique<HttpRequest>();
    request->owner = this;
    request->listener = listener;
    request->setRequestInfo(info);
    request->tag = tag;
    request->url = url;
    m_pending.push_back(std::move(request));
    return m_pending.back().get();
}

void HttpClient::pump() {
    if (!m_starter)
        return;
    // With three workers running and five requests queued, one is started and four stay for a
    // later call, unless a worker ends meanwhile.
    while (!m_pending.empty() && m_starter->activeCount() < m_limit) {
        HttpRequest* request = m_pending.front().release();
        m_pending.pop_front();
        m_starter->start(request);
    }
}

// Every path ends in exactly one post, which deletes the request, so nothing may touch it
// afterwards.
void HttpClient::runRequest(HttpRequest* request) {
    if (!isRequestableUrl(request->url))
        return postFailure(request, httpErrorRefusedUrl);
    if (request->cacheLifetime != 0) {
        ResponseBytes cached;
        // A hit in the cache also writes the keys into the request, from where post copies them to
        // the response. The reply is not written to the cache again.
        if (m_store->getEntry(*request, cached)) {
            HttpResponse response;
            response.bytes = std::move(cached.bytes);
            return post(request, std::move(response), false);
        }
    }
    HttpTransferRequest transfer;
    transfer.url = request->url;
    transfer.method = request->method;
    transfer.contentType = request->contentType;
    transfer.authorization = request->authorization;
    // Borrowed from the request, which therefore has to live until transfer returns.
    transfer.body = request->body.data();
    transfer.bodyLength = request->body.size();
    transfer.cancelled = &m_closing;
    HttpTransferResult result = m_transport->transfer(transfer);
    if (!result.completed)
        return postFailure(request, result.errorNumber);
    // A 404 that arrives whole still fails: the listener gets 404 as the system error, and the
    // body is dropped.
    if (result.status < 200 || result.status > 299)
        return postFailure(request, static_cast<uint32_t>(result.status));
    HttpResponse response;
    response.bytes = std::move(result.bytes);
    post(request, std::move(response), request->cacheLifetime != 0);
}

void HttpClient::post(HttpRequest* request, HttpResponse&& response, bool cacheIt) {
    // The request is deleted on return, after the lock below is released, since locals are
    // destroyed in reverse order.
    std::unique_ptr<HttpRequest> owned(request);
    response.tag = request->tag;
    response.length = static_cast<uint32_t>(response.bytes.size());
    response.info = request->info;
    response.urlKey = request->urlKey;
    response.bodyKey = request->bodyKey;
    response.listener = request->listener;
    std::lock_guard lock(m_lock);
    m_store->store(*request, std::move(response), cacheIt);
}

void HttpClient::postFailure(HttpRequest* request, uint32_t systemError) {
    HttpResponse response;
    response.error.code = httpTransferFailed;
    response.error.systemError = systemError;
    post(request, std::move(response), false);
}

void HttpClient::dispatchResponses() {
    if (!m_store || m_store->completedCount.load() == 0)
        return; // a result posted meanwhile goes out with the next dispatch
    // Held through both passes: a worker that finishes meanwhile waits in post, so the list cannot
    // grow under the loops and the clearing at the end loses no result. The mutex is not
    // recursive, so a listener that dispatched or cleared from here would lock it a second time.
    std::lock_guard lock(m_lock);
    m_dispatchLocks.fetch_add(1);
    std::vector<HttpResponse>& completed = m_store->completed;
    for (const HttpResponse& response : completed)
        if (response.listener)
            response.listener->onRequestFinished(response.info);
    for (const HttpResponse& response : completed) {
        if (!response.listener)
            continue;
        if (response.error.code != 0)
            response.listener->onRequestFailed(response.info, response.error);
        else
            response.listener->onDataReceived(response);
    }
    completed.clear();
    m_store->completedCount.store(0);
}

void HttpClient::forgetCachedReply(const std::string& url, const std::vector<unsigned char>& body) {
    if (!m_store)
        return;
    // Only the cache's own lock: a delivery runs under the client's.
    HttpRequest request;
    // The cache key is made of the URL and the body alone, so this temporary request needs nothing
    // else.
    request.url = url;
    request.body = body;
    m_store->forget(request);
}

// Drops only results already posted; queued and running requests go on and are delivered by a
// later dispatch.
void HttpClient::clearResponses() {
    if (!m_store)
        return;
    std::lock_guard lock(m_lock);
    for (const HttpResponse& response : m_store->completed)
        if (response.listener)
            response.listener->onRequestFinished(response.info);
    m_store->completed.clear();
    m_store->completedCount.store(0);
}
