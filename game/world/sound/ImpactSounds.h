#pragma once

#include "game/world/sound/ImpactObject.h"
#include "platform/AudioEvents.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// One impact between two objects: the pair (lower address first), the impulse, the contact point
// in metres, the tick it was recorded or last refreshed, and whether its sound was handled.
struct ImpactRecord {
    ImpactObject* objectA = nullptr;
    ImpactObject* objectB = nullptr;
    float impulse = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    int32_t tick = 0;
    bool played = false;
};

// The world's impact sounds. Contact handlers hand every hard impact in with registerImpact; at
// the start of the next tick playImpactSounds turns the new ones into events of the game's event
// group, chosen by the kinds of the two objects and the obstacle's sound material, and asks for
// the hit effect on hard avatar hits. An impact within 0.2 m of an already played one of the same
// pair only refreshes that one, so that resting and rubbing pairs stay quiet; played impacts are
// forgotten 11 ticks after their last refresh. Without an event group nothing is recorded.
class ImpactSounds {
public:
    // Event indices in the game's event group.
    enum EventIndex : int32_t {
        kStone = 18,
        kMaterial2Sized = 33,
        kMaterial0Sized = 34,
        kMaterial1Sized = 35,
        kAvatarMaterial0 = 71,
        kAvatarMaterial1 = 72,
        kAvatarMaterial2 = 73,
        kMaterial4 = 75,
    };
    static constexpr float kMinimumImpulse = 20.0f;

    ImpactSounds();
    ~ImpactSounds();
    ImpactSounds(const ImpactSounds&) = delete;
    ImpactSounds& operator=(const ImpactSounds&) = delete;

    // The game's event group in GameData's event system; a null group records nothing.
    void setEventGroup(platform::GroupHandle group) { m_group = group; }
    // The world spawns the "avatar_hit" effect at the point.
    void setHitEffect(std::function<void(float x, float y)> spawn) { m_hitEffect = std::move(spawn); }

    void registerImpact(ImpactObject* objectA, ImpactObject* objectB, float x, float y, float impulse,
                        int32_t tick);
    void playImpactSounds(int32_t tick);
    // The editor's preview of a material at full volume: 0, 1, 2 sized events 34, 35, 33; 3 event
    // 18; 4 event 75 an octave down; other values nothing.
    void playFeedbackSound(int32_t material, float x, float y, float radius);
    // Drops every record of an object that leaves the world, so that none outlives it.
    void forgetObject(const ImpactObject* object);
    // Drops every record; the last-impact tick becomes -10000.
    void reset();

    int32_t lastImpactTick() const { return m_lastImpactTick; }
    const std::vector<ImpactRecord*>& impacts() const { return m_impacts; }
    size_t pairCount() const { return m_pairs.size(); }

    void playImpactEvent(int32_t eventIndex, const ImpactRecord& record, float pitch, float volume);
    void playSizedImpactEvent(int32_t eventIndex, const ImpactRecord& record, float radius, float volume);
    void playBounceSound(const ImpactObject& avatar, int32_t eventIndex, const ImpactRecord& record,
                         float volume, float pitch);

private:
    // Ordered by B's serial number, then A's.
    struct PairKey {
        uint32_t a = 0;
        uint32_t b = 0;
        bool operator<(const PairKey& other) const { return b != other.b ? b < other.b : a < other.a; }
    };
    platform::EventHandle startAt(int32_t eventIndex, const ImpactRecord& record, float volume);
    void sound(ImpactRecord& record);
    void materialSound(int32_t material, const ImpactRecord& record, float radius, float volume);
    void removePlayed(size_t index);

    platform::GroupHandle m_group;
    std::function<void(float, float)> m_hitEffect;
    std::vector<ImpactRecord*> m_impacts;
    std::map<PairKey, std::vector<ImpactRecord*>> m_pairs;
    int32_t m_lastImpactTick = -10000;
};
