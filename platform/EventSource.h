#pragma once

#include "platform/Event.h"

#include <cstdint>

namespace platform {

// The one queue of window and input events of the program.
class EventSource {
public:
    virtual ~EventSource() = default;
    // Takes the next event without waiting; false when none is waiting.
    virtual bool poll(Event& event) = 0;
    // Asks the program to end: a Quit event with the code comes once every event already waiting
    // has been taken.
    virtual void postQuit(int32_t code) = 0;
};

} // namespace platform
