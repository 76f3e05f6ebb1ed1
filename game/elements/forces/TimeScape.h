#pragma once

#include "game/elements/forces/OverlayMarker.h"

#include <vector>

class World;
class KeepSet;

namespace q {

// A marker through which level logic stops and restarts the world's time: its enabled state is the
// world's time stop, it can have play start with time stopped, and while time stands still its
// display pulses and its overlay fades in.
class TimeScape : public OverlayMarker {
public:
    explicit TimeScape(World* world);
    // Placed in the editor at the point.
    TimeScape(World* world, const Position& position);

    GameObject* clone() const override;
    int32_t typeId() const override { return ObjectType::TimeScape; }
    std::string name() const override { return "Time Scape"; }
    void reset() override;
    void storePreviousTransform() override;

    // Version 2: the five body parameters and byte stopTimeAtStart.
    int32_t writeRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    // Versions 0 to 2.
    int32_t readRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                       const ObjectSet& created) override;

    // The world's time stop, which this switches.
    void setEnabled(bool on);
    bool isEnabled() const;

    // One tick, also while time stands still: the pulse's targets and the glide towards them.
    void step();
    void blendDisplay(float alpha, float oneMinusAlpha) override;

    float pulseScale() const { return m_pulseScale; }
    float targetPulseScale() const { return m_targetPulseScale; }

    bool stopTimeAtStart = false;

private:
    float m_pulseScale = 1.0f;
    float m_previousPulseScale = 1.0f;
    float m_targetPulseScale = 1.0f;
};

// The world's time scapes (World::m_timeScapes).
class TimeScapeManager {
public:
    explicit TimeScapeManager(World& world) : m_world(world) {}

    // Time scapes the keep set lost go to sleep; the others step, also while time stands still.
    void tick(const KeepSet& physicsKeep);
    // The restart: every time scape reset and asleep; a start of play with a time scape that asks
    // for it begins with time stopped.
    void reset(uint32_t resetFlags, bool checkpointRestart);

private:
    World& m_world;
};

} // namespace q
