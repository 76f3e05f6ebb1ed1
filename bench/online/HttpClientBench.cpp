// The HTTP client against the local level service on loopback (TLS on), and the response cache.
// Compare within one run:
// - BM_BareTransfer and BM_ClientRequest with 1 KiB and 512 KiB replies: the same URL as one bare
//   libcurl transfer on this thread, and as a request through the client (enqueue, pump, a worker
//   thread, dispatch on this thread); their ratio is the client's overhead per request.
// - BM_IdleDispatch: one frame's dispatch when nothing has finished.
// - BM_CacheStore with an empty cache and with a nearly full one (2,000 entries): the cost of the
//   index rewrite that follows every store.
#include "online/http/HttpClient.h"
#include "online/http/NetCache.h"
#include "online/http/ResponseStore.h"
#include "platform/CurlHttpTransport.h"
#include "tests/support/LevelServiceProcess.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

LevelServiceProcess& service() {
    static LevelServiceProcess process;
    if (process.port == 0) {
        std::fprintf(stderr, "http_client_bench: %s\n", process.problem.c_str());
        std::exit(1);
    }
    return process;
}

std::string replyUrl(int64_t size) {
    return "https://levels.test/hook/bytes?size=" + std::to_string(size);
}

void BM_BareTransfer(benchmark::State& state) {
    CurlHttpTransport transport(service().settings());
    HttpTransferRequest request;
    request.url = replyUrl(state.range(0));
    for (auto _ : state) {
        HttpTransferResult result = transport.transfer(request);
        if (!result.completed || result.bytes.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("transfer failed");
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareTransfer)->Arg(1024)->Arg(512 * 1024)->UseRealTime();

class CountingListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override {
        ++outcomes;
        bytes = response.length;
    }
    void onRequestFailed(const RequestInfo&, const HttpError&) override {
        ++outcomes;
        bytes = 0;
    }
    int outcomes = 0;
    uint32_t bytes = 0;
};

void BM_ClientRequest(benchmark::State& state) {
    HttpClient client;
    client.setup(std::make_unique<ResponseStore>(),
                 std::make_unique<CurlHttpTransport>(service().settings()));
    CountingListener listener;
    const std::string url = replyUrl(state.range(0));
    for (auto _ : state) {
        const int before = listener.outcomes;
        client.enqueue(&listener, RequestInfo{}, 255, url);
        // Frames as fast as they come: the request's own time, not a frame rate, is measured.
        while (listener.outcomes == before) {
            client.pump();
            client.dispatchResponses();
        }
        if (listener.bytes != state.range(0))
            state.SkipWithError("request failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClientRequest)->Arg(1024)->Arg(512 * 1024)->UseRealTime();

void BM_IdleDispatch(benchmark::State& state) {
    HttpClient client;
    client.setup(std::make_unique<ResponseStore>(), std::make_unique<CurlHttpTransport>());
    for (auto _ : state) {
        client.pump();
        client.dispatchResponses();
    }
    benchmark::DoNotOptimize(client.dispatchLockCount());
}
BENCHMARK(BM_IdleDispatch);

// One store into a cache that already holds range(0) entries of 4 KiB; each store's block is freed
// again (which writes nothing), so every iteration finds the same cache.
void BM_CacheStore(benchmark::State& state) {
    const std::string home =
        std::filesystem::temp_directory_path() / ("quillow-bench-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    {
        NetCache cache([] { return uint32_t(1700000000); });
        cache.clear();
        const std::vector<unsigned char> entry(4096, 'e');
        for (int64_t i = 0; i < state.range(0); ++i)
            cache.store(CacheKey{static_cast<uint32_t>(i + 1), 1, {}}, entry.data(),
                        static_cast<uint32_t>(entry.size()), 3600);
        const std::vector<unsigned char> reply(1024, 'r');
        for (auto _ : state) {
            if (!cache.store(CacheKey{0xFFFFFFFF, 7, {}}, reply.data(), static_cast<uint32_t>(reply.size()),
                             3600))
                state.SkipWithError("store failed");
            cache.remove(0xFFFFFFFF, 7);
        }
        state.counters["blocks"] = static_cast<double>(cache.blocks().size());
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_CacheStore)->Arg(0)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
