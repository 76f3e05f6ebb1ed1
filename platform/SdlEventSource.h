#pragma once

#include "platform/EventSource.h"

#include <cstdint>
#include <map>

namespace platform {

// SDL2's event queue, one SDL event per poll. It is the program's one reader of that queue: the game
// controllers' events come through it too (once the game has started SDL's game-controller layer).
class SdlEventSource : public EventSource {
public:
    bool poll(Event& event) override;
    void postQuit(int32_t code) override;

private:
    int32_t touchIdFor(int64_t device, int64_t finger, bool create);

    bool m_quitPending = false;
    int32_t m_quitCode = 0;
    uint32_t m_buttons = 0;
    // Fingers that are down, by (device, finger), and the small ids handed out for them.
    std::map<std::pair<int64_t, int64_t>, int32_t> m_fingers;
    int32_t m_nextTouchId = 1;
};

} // namespace platform
