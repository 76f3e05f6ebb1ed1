#include "game/world/sim/InputRecorder.h"

#include "game/elements/obstacles/ConsumableState.h"
#include "game/world/core/World.h"
#include "game/world/sim/InputRecording.h"

#include <algorithm>
#include <utility>

namespace {

InputRecorder::EventApplier& eventApplier() {
    static InputRecorder::EventApplier applier;
    return applier;
}

// The groups in the order of a frame: action, +horizontal, -horizontal, +vertical, -vertical.
constexpr int32_t frameOrder[InputRecorder::frameValues] = {
    InputRecorder::Action, InputRecorder::Right, InputRecorder::Left, InputRecorder::Up, InputRecorder::Down};

// The world's own part of a recorded event: the consumable's slot (kind 1 eases the time scale),
// and a completed checkpoint skip (kind 2) begins the skip again and flies it. Playback records
// nothing, so nothing more is needed here.
void applyWorldEvent(World& world, int32_t kind) {
    if (q::ConsumableState* consumables = world.consumables()) {
        consumables->apply(world, kind);
    }
    if (kind == 2) {
        world.beginCheckpointSkip();
        world.setState(13);
    }
}

} // namespace

InputRecorder& World::inputRecorder() {
    if (!m_inputRecorder) {
        m_inputRecorder = {new InputRecorder(this), [](InputRecorder* recorder) { delete recorder; }};
    }
    return *m_inputRecorder;
}

void InputRecorder::setEventApplier(EventApplier applier) {
    eventApplier() = std::move(applier);
}

InputRecorder::InputRecorder(World* world) : m_world(world), m_stream(initialRoom, 0.0f) {
    clearInputs();
}

void InputRecorder::clearInputs() {
    std::fill(std::begin(m_inputs), std::end(m_inputs), 0.0f);
    for (Player* player : m_world->m_activePlayers) {
        for (q::GameObject* avatar : player->avatars) {
            if (auto* target = dynamic_cast<AvatarInput*>(avatar)) {
                writeAction(*target, 0.0f);
            }
        }
    }
}

void InputRecorder::reset(uint32_t seed) {
    clearInputs();
    m_seed = seed;
    m_stream.clear();
    m_respawnTicks.clear();
    m_events.clear();
    m_savedEvents.clear();
    m_mode = Recording;
}

void InputRecorder::startPlayback() {
    clearInputs();
    m_mode = Playback;
    m_events = m_savedEvents;
}

void InputRecorder::switchMode(Mode mode) {
    clearInputs();
    m_mode = mode;
}

float InputRecorder::groupValue(int32_t group, int32_t position) const {
    const int32_t slot = group * 3;
    return std::min(input(slot, position) + input(slot + 1, position) + input(slot + 2, position), 1.0f);
}

// The press rule: an action rising from 0 notes the tick of the press and, outside the replay,
// counts one more input of the attempt.
void InputRecorder::writeAction(AvatarInput& avatar, float value) {
    if (avatar.actionInput() == 0.0f && value > 0.0f) {
        avatar.setPressTick(m_world->m_tick);
        if (!m_world->replay().playing()) {
            ++m_world->m_inputCounter;
        }
    }
    avatar.setActionInput(value);
}

void InputRecorder::feedAvatars(int32_t position, size_t frame) {
    const float* v = m_stream.data() + frame;
    const float action = m_world->logicSwitches().playerInputEnabled() ? v[0] : 0.0f;
    for (q::GameObject* avatar : m_world->m_activePlayers[static_cast<size_t>(position)]->avatars) {
        if (auto* target = dynamic_cast<AvatarInput*>(avatar)) {
            writeAction(*target, action);
            target->setSteeringInput(v[1] - v[2], v[3] - v[4]);
        }
    }
}

void InputRecorder::step() {
    if (m_mode != Recording && m_mode != Playback) {
        return;
    }
    const auto n = static_cast<int32_t>(std::min<size_t>(m_world->m_activePlayers.size(), maxPlayers));
    for (int32_t i = 0; i < n; ++i) {
        const size_t frame =
            (static_cast<size_t>(m_world->m_tick) * static_cast<size_t>(n) + static_cast<size_t>(i)) *
            frameValues;
        if (m_mode == Playback) {
            // A player beyond the end of the stream keeps the inputs it has.
            if (frame < m_stream.size()) {
                input(0, i) = m_stream[frame];
                feedAvatars(i, frame);
            }
            continue;
        }
        size_t p = frame;
        // Nearly always the frame goes right at the stream's end: its values are appended, with
        // no zeros written first.
        if (m_stream.size() == p && p + frameValues <= maxValues) {
            // An attempt past the first room takes all the room there can be at once: one
            // reallocation in the attempt's tick rather than one at each doubling.
            if (m_stream.capacity() < p + frameValues) {
                m_stream.reserve(maxValues);
            }
            for (int32_t k = 0; k < frameValues; ++k) {
                m_stream.push_back(groupValue(frameOrder[k], i));
            }
            feedAvatars(i, p);
            continue;
        }
        if (m_stream.size() < p + frameValues && m_stream.size() < maxValues) {
            m_stream.resize(std::min(p + frameValues, maxValues), 0.0f);
        }
        // Once full, every further frame lands on the last frame's place.
        if (m_stream.size() >= maxValues) {
            p = m_stream.size() - frameValues;
        }
        for (int32_t k = 0; k < frameValues; ++k) {
            m_stream[p + static_cast<size_t>(k)] = groupValue(frameOrder[k], i);
        }
        feedAvatars(i, p);
    }
}

void InputRecorder::clearPulses() {
    const size_t n = std::min<size_t>(m_world->m_activePlayers.size(), maxPlayers);
    for (size_t i = 0; i < n; ++i) {
        for (int32_t group = 0; group < frameValues; ++group) {
            input(group * 3 + 1, static_cast<int32_t>(i)) = 0.0f;
        }
    }
}

void InputRecorder::recordEvent(int32_t kind) {
    if (m_mode != Recording) {
        return;
    }
    m_events[m_world->m_tick].push_back(kind);
    m_savedEvents = m_events;
}

void InputRecorder::recordRespawn(int32_t tick) {
    if (m_mode == Recording) {
        m_respawnTicks.insert(tick);
    }
}

bool InputRecorder::replayEventsIfDue() {
    if (m_mode != Playback) {
        return false;
    }
    const auto due = m_events.find(m_world->m_tick);
    if (due == m_events.end()) {
        return false;
    }
    // Taken out first: applying an event may reach back into the recorder.
    const std::vector<int32_t> kinds = std::move(due->second);
    m_events.erase(due);
    for (int32_t kind : kinds) {
        if (eventApplier()) {
            eventApplier()(*m_world, kind);
        } else {
            applyWorldEvent(*m_world, kind);
        }
    }
    return true;
}

bool InputRecorder::replayRespawnIfDue() {
    if (m_mode != Playback || m_respawnTicks.count(m_world->m_tick) == 0) {
        return false;
    }
    m_world->reset(ResetRespawn);
    m_world->setState(3);
    return true;
}

bool InputRecorder::hasNewActionPress() const {
    const auto n = static_cast<int64_t>(std::min<size_t>(m_world->m_activePlayers.size(), maxPlayers));
    const auto size = static_cast<int64_t>(m_stream.size());
    // The look back covers the 20 values before the frame, a whole row of n frames (one tick) at a
    // time, so that it reads only this player's earlier actions, never a steering value or another
    // player's frame, and nothing before the stream's start.
    const int64_t stride = n * frameValues;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t p = (static_cast<int64_t>(m_world->m_tick) * n + i) * frameValues;
        if (p >= size || m_stream[static_cast<size_t>(p)] <= 0.0f) {
            continue;
        }
        for (int64_t q = p - stride; q >= p - 20 && q >= 0; q -= stride) {
            if (m_stream[static_cast<size_t>(q)] == 0.0f) {
                return true;
            }
        }
    }
    return false;
}

InputRecording InputRecorder::recording() const {
    InputRecording out;
    out.players = static_cast<int32_t>(std::clamp<size_t>(m_world->m_activePlayers.size(), 1, maxPlayers));
    out.seed = m_seed;
    out.stream = m_stream;
    out.respawnTicks.assign(m_respawnTicks.begin(), m_respawnTicks.end());
    out.events = m_savedEvents;
    return out;
}

void InputRecorder::load(const InputRecording& recording) {
    m_seed = recording.seed;
    m_stream = recording.stream;
    m_stream.reserve(initialRoom);
    m_respawnTicks = std::set<int32_t>(recording.respawnTicks.begin(), recording.respawnTicks.end());
    m_events.clear();
    m_savedEvents = recording.events;
}
