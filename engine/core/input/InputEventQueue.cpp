/*
 * Collects input between frames and delivers it once per frame. pushInputEvent notes the player's
 * device and appends to a shared queue; flushInputEvents first lets processInputRepeats scan that
 * queue and append repeats, then swaps the queue out and passes the events to the dispatcher. Held
 * directions live in two maps, one for the left stick and one for direction buttons, which outlast
 * the frame so that repeats can be timed. The scan must come before the swap, since it reads the
 * queued events to learn what is held.
 */
#include "engine/core/input/InputEventQueue.h"

#include "engine/core/base/EngineHooks.h"

#include "engine/core/input/InputKeyBindings.h"
#include "engine/core/input/KeypadDispatcher.h"
#include "engine/core/input/PadFocus.h"
#include "platform/Clock.h"

namespace engine {

namespace {

using E = InputEvent;

// Held-input keys pack the player into the low 16 bits.
constexpr int32_t kPlayerSpan = 65536;
constexpr double kFirstRepeatMilliseconds = 500.0;
constexpr double kRepeatMilliseconds = 100.0;
constexpr int32_t kButtonRepeatLimit = 60;
constexpr float kStickRepeatThreshold = 0.6f;

double nowMilliseconds() {
    return static_cast<double>(platform::nowNanoseconds()) / 1.0e6;
}

bool isDirectionButton(int32_t code) {
    // Relies on Up, Down, Left and Right being the consecutive codes 0 to 3.
    return code >= padCode(PadButton::Up) && code <= padCode(PadButton::Right);
}

bool tracksHeldInput(int32_t player) {
    // Keeps heldKey reversible: player -1 with direction 1 would pack to 65535, which unpacks as
    // player 65535, direction 0.
    return player >= 0 && player < kPlayerSpan;
}

int32_t heldKey(int32_t player, int32_t direction) {
    // Player 2 holding Right (3) gives 2 + 3 * 65536 = 196610; % and / by 65536 give back 2 and 3.
    return player + direction * kPlayerSpan;
}

// Counts a repeat when its time has come: the first 500 ms after the first press,
// then one every 100 ms.
bool repeatIsDue(HeldInput& held, double now) {
    // Time is measured from the first press, not from the last repeat, so late frames don't shift
    // the schedule: the repeats fall due after 500, 600, 700 ms and so on. A call counts one
    // repeat at most, so after a long frame the overdue ones follow on later calls.
    const double elapsed = now - held.firstPressMilliseconds;
    const double due = kFirstRepeatMilliseconds + kRepeatMilliseconds * held.repeatCount;
    if (elapsed <= due)
        return false;
    ++held.repeatCount;
    return true;
}

E controllerEvent(int32_t player, int32_t action, int32_t code, bool fromKey = false) {
    E event{player, E::kController, action, code, 0.0f, 0.0f};
    event.fromKey = fromKey;
    return event;
}

// The repeat work of one left-stick value for one player.
class StickRepeats {
public:
    StickRepeats(int32_t player, double now, std::vector<E>& out)
        : m_player(player), m_now(now), m_out(out) {}

    // The opposite direction is released first, because the stick can jump from one side to the
    // other between two events without passing the centre. Between the thresholds both are
    // released; release does nothing for a direction that isn't held.
    void horizontal(float x) {
        if (x >= kStickRepeatThreshold) {
            release(padCode(PadButton::Left));
            hold(padCode(PadButton::Right));
        } else if (x <= -kStickRepeatThreshold) {
            release(padCode(PadButton::Right));
            hold(padCode(PadButton::Left));
        } else {
            release(padCode(PadButton::Right));
            release(padCode(PadButton::Left));
        }
    }

    // Negative y is up here: -0.8 holds Up and 0.8 holds Down.
    void vertical(float y) {
        if (y <= -kStickRepeatThreshold) {
            release(padCode(PadButton::Down));
            hold(padCode(PadButton::Up));
        } else if (y >= kStickRepeatThreshold) {
            release(padCode(PadButton::Up));
            hold(padCode(PadButton::Down));
        } else {
            release(padCode(PadButton::Up));
            release(padCode(PadButton::Down));
        }
    }

private:
    void release(int32_t direction) {
        auto& held = heldDirectionsByPlayer();
        auto it = held.find(heldKey(m_player, direction));
        if (it == held.end())
            return;
        m_out.push_back(controllerEvent(m_player, E::kRelease, direction));
        held.erase(it);
    }

    // The first deflection only starts the record; the press itself comes from the
    // dispatcher's stick buttons.
    void hold(int32_t direction) {
        // try_emplace leaves an existing record alone, so further axis events keep the time of the
        // first deflection. Since hold runs only when an axis event arrives, a stick repeat needs
        // both a due time and a new event.
        auto [it, created] =
            heldDirectionsByPlayer().try_emplace(heldKey(m_player, direction), HeldInput{m_now, 0});
        if (!created && repeatIsDue(it->second, m_now))
            m_out.push_back(controllerEvent(m_player, E::kPress, direction));
    }

    int32_t m_player;
    double m_now;
    std::vector<E>& m_out;
};

void markDevice(int32_t player, bool keyboard, bool kindFour) {
    // The keyboard and controller flags are set as opposites, so the last device used replaces the
    // other.
    keyboardInUseByPlayer()[player] = keyboard;
    controllerInUseByPlayer()[player] = !keyboard;
    controllerKindFourByPlayer()[player] = kindFour;
}

// Codes 8 to 11 are the two triggers and the two sticks.
bool isAnalogueAxisAtRest(int32_t kind, int32_t code, float x, float y) {
    return (kind == E::kController || kind == E::kControllerKindFour) && code >= 8 && code <= 11 &&
           x == 0.0f && y == 0.0f;
}

} // namespace

// This and the maps below are function-local statics, built on first use, so they can be called
// from other static initialisers.
std::vector<InputEvent>& inputEventQueue() {
    static std::vector<InputEvent> queue;
    return queue;
}

std::map<int32_t, bool>& keyboardInUseByPlayer() {
    static std::map<int32_t, bool> flags;
    return flags;
}

std::map<int32_t, bool>& controllerInUseByPlayer() {
    static std::map<int32_t, bool> flags;
    return flags;
}

std::map<int32_t, bool>& controllerKindFourByPlayer() {
    static std::map<int32_t, bool> flags;
    return flags;
}

std::map<int32_t, HeldInput>& heldDirectionsByPlayer() {
    static std::map<int32_t, HeldInput> held;
    return held;
}

std::map<int32_t, HeldInput>& heldButtonsByPlayer() {
    static std::map<int32_t, HeldInput> held;
    return held;
}

namespace {

// Queues a controller event that the queue made itself (a repeat or a release of a held direction).
void pushSynthesised(const E& event) {
    // Goes past pushInputEvent so that a repeat doesn't count as the player using a device.
    inputEventQueue().push_back(event);
}

} // namespace

void pushInputEvent(int32_t player, int32_t kind, int32_t action, int32_t code, float x, float y,
                    bool synthesised, uint32_t modifiers) {
    auto& queue = inputEventQueue();
    if (kind == E::kKeyboard) {
        // A code outside the table gets no binding and is queued only as the raw key.
        const InputKeyBinding* binding = code >= 0 && code < static_cast<int32_t>(inputKeyBindings().size())
                                             ? &inputKeyBindings()[code]
                                             : nullptr;
        // A key of a player's group (0 to 3) is that player's keyboard; any other key counts for the
        // player the event came with.
        const bool playersKey =
            binding && binding->kind == E::kController && binding->player >= 0 && binding->player < 4;
        markDevice(playersKey ? binding->player : player, true, false);
        if (binding && binding->kind != E::kUnbound)
            queue.push_back(E{binding->player, binding->kind, action, binding->code, x, y, modifiers, true});
    } else if (!synthesised && !isAnalogueAxisAtRest(kind, code, x, y)) {
        markDevice(player, false, kind == E::kControllerKindFour);
    }
    queue.push_back(E{player, kind, action, code, x, y, modifiers, false});
}

void processInputRepeats() {
    const double now = nowMilliseconds();
    // Collected apart from the queue: appending during the loop could invalidate its iterators,
    // and the new presses and releases would be scanned as input.
    std::vector<E> produced;
    for (const E& event : inputEventQueue()) {
        if (event.kind != E::kController || !tracksHeldInput(event.player))
            continue;
        if (event.action == E::kPress && isDirectionButton(event.code)) {
            // A second press of a held button doesn't restart its timing, as try_emplace keeps the
            // first record.
            heldButtonsByPlayer().try_emplace(heldKey(event.player, event.code),
                                              HeldInput{now, 0, event.fromKey});
        } else if (event.action == E::kRelease && isDirectionButton(event.code)) {
            auto& held = heldButtonsByPlayer();
            auto it = held.find(heldKey(event.player, event.code));
            if (it != held.end()) {
                // The original release stays in the queue; this one follows it and carries the
                // fromKey mark stored at the press.
                produced.push_back(
                    controllerEvent(event.player, E::kRelease, event.code, it->second.fromKey));
                held.erase(it);
            }
        } else if (event.action == E::kAxis && event.code == padCode(PadButton::LeftStick)) {
            StickRepeats stick(event.player, now, produced);
            stick.horizontal(event.x);
            stick.vertical(event.y);
        }
    }

    // A held direction button repeats as a release and a press, 61 times at most.
    auto& held = heldButtonsByPlayer();
    for (auto it = held.begin(); it != held.end();) {
        const int32_t player = it->first % kPlayerSpan;
        const int32_t button = it->first / kPlayerSpan;
        if (!repeatIsDue(it->second, now)) {
            ++it;
            continue;
        }
        produced.push_back(controllerEvent(player, E::kRelease, button, it->second.fromKey));
        produced.push_back(controllerEvent(player, E::kPress, button, it->second.fromKey));
        // The count passes 60 with the 61st repeat, due 500 + 60 * 100 = 6500 ms after the press.
        // Dropping the record ends the repeats until the button is pressed again.
        if (it->second.repeatCount > kButtonRepeatLimit)
            it = held.erase(it);
        else
            ++it;
    }

    // Appended after the scan, so repeats reach the delegates behind this frame's real events.
    for (const E& event : produced)
        pushSynthesised(event);
}

void flushInputEvents(KeypadDispatcher* dispatcher) {
    const auto& transitionQuery = engineHooks().transitionRunning;
    const bool transitionRunning = transitionQuery && transitionQuery();
    // Runs during a transition too, so that a release arriving then still clears its held record
    // although the event itself is dropped.
    processInputRepeats();

    // Take the events out first: a delegate may queue new ones, which then wait
    // for the next frame.
    std::vector<E> events;
    events.swap(inputEventQueue());
    if (!transitionRunning) {
        // Holds a reference across the loop in case a delegate gives up the dispatcher while
        // handling an event.
        if (dispatcher)
            dispatcher->retain();
        for (E event : events) {
            // The dispatcher has no case for kind four and would pass such an event to no delegate
            // method. The change comes after the repeat scan, which matches kController alone.
            if (event.kind == E::kControllerKindFour)
                event.kind = E::kController;
            // An analogue axis at rest (sticks and triggers alike) is no sign of a pad in use.
            if (event.player >= 0 && event.kind == E::kController &&
                !isAnalogueAxisAtRest(event.kind, event.code, event.x, event.y))
                setPadInUse();
            if (dispatcher)
                dispatcher->dispatchInputEvent(event.player, event.kind, event.action, event.code, event.x,
                                               event.y, event.modifiers, event.fromKey);
        }
        if (dispatcher)
            dispatcher->release();
    }
    // Keep the storage for the next frame when nothing new arrived meanwhile.
    events.clear();
    if (inputEventQueue().empty())
        inputEventQueue().swap(events);
}

} // namespace engine
