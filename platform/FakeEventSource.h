#pragma once

#include "platform/EventSource.h"

#include <deque>
#include <functional>

namespace platform {

// An event queue that tests fill. onPoll runs at the start of every poll, so a test can move a fake
// clock once per pass of a loop.
class FakeEventSource : public EventSource {
public:
    bool poll(Event& event) override {
        ++polls;
        if (onPoll)
            onPoll();
        if (queue.empty())
            return false;
        event = queue.front();
        queue.pop_front();
        return true;
    }
    void postQuit(int32_t code) override {
        Event quit;
        quit.type = EventType::Quit;
        quit.code = code;
        queue.push_back(quit);
        ++quitsPosted;
    }
    void push(const Event& event) { queue.push_back(event); }

    std::deque<Event> queue;
    std::function<void()> onPoll;
    unsigned polls = 0;
    unsigned quitsPosted = 0;
};

} // namespace platform
