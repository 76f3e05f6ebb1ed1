#pragma once

#include "online/http/HttpClient.h"
#include "online/http/NetworkDataListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Records what reaches a listener, one line per call: "finished 7", "data 7 <bytes>",
// "failed 7 4 <system error>".
class RecordingListener : public k::NetworkDataListener {
public:
    void onDataReceived(const HttpResponse& response) override {
        calls.push_back("data " + std::to_string(response.info.kind) + " " +
                        std::string(response.bytes.begin(), response.bytes.end()));
        responses.push_back(response);
    }
    void onRequestFailed(const RequestInfo& info, const HttpError& error) override {
        calls.push_back("failed " + std::to_string(info.kind) + " " + std::to_string(error.code) + " " +
                        std::to_string(error.systemError));
    }
    void onRequestFinished(const RequestInfo& info) override {
        calls.push_back("finished " + std::to_string(info.kind));
    }

    size_t outcomes() const { return responses.size() + failures(); }
    size_t failures() const {
        size_t count = 0;
        for (const std::string& call : calls)
            count += call.starts_with("failed ");
        return count;
    }

    std::vector<std::string> calls;
    std::vector<HttpResponse> responses;
};

// Waits for a state that other threads bring about; a generous limit only ends a test that would
// otherwise hang.
inline bool waitFor(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Pumps and dispatches, as a screen does each frame, until the listener has heard the outcome of
// count requests.
inline bool runUntilOutcomes(HttpClient& client, RecordingListener& listener, size_t count) {
    return waitFor([&] {
        client.pump();
        client.dispatchResponses();
        return listener.outcomes() >= count;
    });
}
