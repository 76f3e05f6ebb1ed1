#pragma once

#include "engine/core/math/KeptCosSin.h"
#include "game/logic/Event.h"

#include <cstdint>
#include <vector>

namespace q::SignalSystem {

// The events that move, turn and scale their targets. They act every tick while active (their
// inputs are properties a value source usually drives) and remember per target, in target order,
// what the target looked like, so that a restart can undo their work or, at a checkpoint restart
// without resetAtCheckpoint, put the targets back where they had left them.

// Shifts its targets by `offset`: absolute movers place each target at its start position plus the
// offset, relative ones move it by the change of the offset since the last execution. With axes 0
// the offset is turned by each target's own angle; any other value means world axes.
class EventMover : public Event {
public:
    EventMover();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 133; }
    // The frame, then float offset x and y, byte axes, byte absolute; version 25 carries float x
    // and y first, and older versions are refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int32_t axes = 0;
    bool absolute = false;
    float lastOffsetX = 0.0f;
    float lastOffsetY = 0.0f;
    std::vector<Position> recordedPositions;

private:
    // The cosine and sine of the target angle the offset was last turned by (a target at rest keeps
    // its angle from one execution to the next).
    engine::KeptCosSin<float> m_targetTurn;
};

// Turns its targets in place or, with `orbit`, about its own position. rotateMode 0 follows the
// changes of `angle`, 1 sets the angle, 2 adds `angle` at every execution (a constant speed in
// radians per tick while it runs every tick).
class EventRotator : public Event {
public:
    EventRotator();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 136; }
    // The frame, then float angle, byte orbit, byte rotateMode, a reserved byte (0); version 25
    // carries float x and y first, and older versions are refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    float angle = 0.0f;
    int32_t rotateMode = 0;
    bool orbit = false;
    float lastAngle = 0.0f;
    std::vector<Position> recordedPositions;
    std::vector<float> recordedAngles;

private:
    void record();
};

// Scales its targets: scaleMode 1 gives them `scale`, any other value their start scale times
// `scale`; always within the target's own limits.
class EventScaler : public Event {
public:
    EventScaler();
    GameObject* clone() const override;
    void loadDefaults() override;
    void resetAtRestart(bool checkpointRestart) override;
    uint8_t execute() override;
    void start() override;
    void forgetObject(GameObject* object) override;
    int32_t targetPropertyId() const override { return 27; }
    // The frame, then float scale, byte scaleMode; versions 3 to 25 carry float x and y first, and
    // older versions are refused.
    int32_t writeSignalRecord(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readSignalRecord(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                             const ReceiverMap& receivers) override;

    float scale = 1.0f;
    int32_t scaleMode = 0;
    std::vector<float> recordedScales;
};

} // namespace q::SignalSystem
