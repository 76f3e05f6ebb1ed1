#pragma once

#include "platform/HttpTransport.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A transport for tests of ordering: each transfer is recorded when it starts and then waits until
// the test releases it (or all of them), so that what runs at once is decided by the test, not by
// the machine. The answer of a released transfer comes from the answer function.
class FakeHttpTransport : public HttpTransport {
public:
    using Answer = std::function<HttpTransferResult(const HttpTransferRequest&)>;

    explicit FakeHttpTransport(Answer answer = nullptr, bool holdTransfers = false)
        : m_answer(std::move(answer)), m_hold(holdTransfers) {}

    HttpTransferResult transfer(const HttpTransferRequest& request) override {
        std::unique_lock lock(m_mutex);
        const size_t number = m_started.size();
        m_started.push_back(request.url);
        ++m_running;
        m_mostRunning = std::max(m_mostRunning, m_running);
        m_changed.notify_all();
        m_changed.wait(lock, [&] {
            return !m_hold || number < m_released || (request.cancelled && *request.cancelled);
        });
        lock.unlock();
        HttpTransferResult result;
        if (m_answer) {
            result = m_answer(request);
        } else {
            result.completed = true;
            result.status = 200;
            result.bytes.assign(request.url.begin(), request.url.end());
        }
        lock.lock();
        --m_running;
        ++m_finished;
        m_changed.notify_all();
        return result;
    }

    // Lets the transfers started so far and later, up to count in order of starting, finish.
    void release(size_t count) {
        std::lock_guard lock(m_mutex);
        m_released = count;
        m_changed.notify_all();
    }
    void releaseAll() { release(static_cast<size_t>(-1)); }

    // Waits until the condition on (started, running, finished) holds.
    void waitUntil(const std::function<bool(size_t started, size_t running, size_t finished)>& condition) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return condition(m_started.size(), m_running, m_finished); });
    }
    // The most transfers that ran at once.
    size_t mostRunning() {
        std::lock_guard lock(m_mutex);
        return m_mostRunning;
    }
    std::vector<std::string> started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    Answer m_answer;
    bool m_hold;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    size_t m_running = 0;
    size_t m_finished = 0;
    size_t m_released = 0;
    size_t m_mostRunning = 0;
};
