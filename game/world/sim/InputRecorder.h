#pragma once

#include "game/world/physics/AvatarInput.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class World;
struct InputRecording;

// Every input that reaches the avatars passes through here. The input layer writes each player's
// current inputs into the input table; once per fixed step the recorder turns them into five
// values per player, appends them to its stream and writes them into the player's avatars. In
// playback the stream's values go to the avatars instead, and the respawns and events of the
// recorded attempt are applied again at their ticks, so that an attempt replays exactly.
//
// Players are addressed by their position in the world's list of active players (0 to 3). The
// frame of position i at tick t starts at value (t * n + i) * 5, n being the number of active
// players, and holds the action, +horizontal, -horizontal, +vertical, -vertical values.
//
// Input table: 15 slots per player, five groups of three (the action; the negative and the
// positive side of the horizontal axis; the positive and the negative side of the vertical axis).
// The first and third slot of a group hold inputs as the input layer sets them (1 pressed, 0
// released, or an analogue value); the middle one is a pulse, cleared after each frame's steps. A
// group's value is the sum of its slots, at most 1. Game thread only.
class InputRecorder {
public:
    enum Mode : int32_t { Idle = 0, Recording = 1, Playback = 2 };
    enum Group : int32_t { Action = 0, Left = 1, Right = 2, Up = 3, Down = 4 };
    static constexpr int32_t slotCount = 15;
    static constexpr int32_t maxPlayers = 4;
    static constexpr int32_t frameValues = 5;
    // The room taken once, so that a typical attempt never reallocates (6 minutes of one player).
    static constexpr size_t initialRoom = 108000;
    // Past this the last frame's place is overwritten (80 minutes of one player, 20 of four).
    static constexpr size_t maxValues = 1440000;

    // Applies a recorded event kind again in playback (the consumables' apply). Without one
    // installed (or after installing none), the world's own rule applies: kind 2 begins a
    // checkpoint skip and enters its flight (state 13); other kinds are dropped.
    using EventApplier = std::function<void(World& world, int32_t kind)>;
    static void setEventApplier(EventApplier applier);

    // The stream holds initialRoom zero values until the first reset; mode Idle.
    explicit InputRecorder(World* world);
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Zeroes the whole input table, then writes each active player's (now zero) action into its
    // avatars under the press rule.
    void clearInputs();
    // A new attempt: clears the inputs, keeps the seed, empties the stream (keeping its room), the
    // respawn ticks and both event maps; mode Recording.
    void reset(uint32_t seed);
    // Clears the inputs; mode Playback; the working event map becomes a copy of the saved one.
    void startPlayback();
    // Clears the inputs and leaves playback or recording for the mode, keeping the recorded attempt:
    // Idle at the end of a level (its replay can still start), Recording when a respawn abandons
    // the replay.
    void switchMode(Mode mode);
    // Once per fixed step, before the objects move: records and feeds the live inputs (Recording),
    // feeds the stream's (Playback), or does nothing.
    void step();
    // After all steps of a frame: zeroes every active player's pulse slots.
    void clearPulses();
    // Recording only: appends the kind to the current tick's events.
    void recordEvent(int32_t kind);
    // Recording only: the attempt respawned at a checkpoint at this tick.
    void recordRespawn(int32_t tick);
    // Playback only: applies the events recorded at the current tick (once) and tells whether there
    // were any.
    bool replayEventsIfDue();
    // Playback only: when the recorded attempt respawned at the current tick, respawns the world
    // (ResetRespawn) and puts it into play (state 3); tells whether it did.
    bool replayRespawnIfDue();
    // Whether some active player's action, held in the current tick's frame, was released in one of
    // the few ticks before it (the world asks while all avatars are dead).
    bool hasNewActionPress() const;

    // The input table's slot of a player position.
    float& input(int32_t slot, int32_t position) { return m_inputs[slot * maxPlayers + position]; }
    float input(int32_t slot, int32_t position) const { return m_inputs[slot * maxPlayers + position]; }

    Mode mode() const { return m_mode; }
    uint32_t seed() const { return m_seed; }
    const std::vector<float>& stream() const { return m_stream; }
    const std::set<int32_t>& respawnTicks() const { return m_respawnTicks; }

    // The recorded attempt with the world's number of active players, for a file; and an attempt
    // read from one, to be replayed by the next World::reset with ResetReplay (the mode is left as
    // it is).
    InputRecording recording() const;
    void load(const InputRecording& recording);

private:
    float groupValue(int32_t group, int32_t position) const;
    void writeAction(AvatarInput& avatar, float value);
    void feedAvatars(int32_t position, size_t frame);

    World* m_world;
    std::vector<float> m_stream;
    std::set<int32_t> m_respawnTicks;
    std::map<int32_t, std::vector<int32_t>> m_events;
    std::map<int32_t, std::vector<int32_t>> m_savedEvents;
    Mode m_mode = Idle;
    float m_inputs[slotCount * maxPlayers + 1] = {};
    uint32_t m_seed = 0;
};
