#pragma once

#include "game/logic/ValueSource.h"
#include "services/bytes/RandomGenerator.h"

#include <map>

namespace q::SignalSystem {

// Draws numbers between `minimum` and `maximum`, every `interval` ticks of the signal clock or once
// per received signal (onSignal). The generator is seeded from seed + drawCount before each draw,
// so the n-th draw after a restart is always the same number. A signal always goes on through
// output 0 once the value was updated, once: the draw it caused sends no signal of its own.
class ValueSourceRandom : public ValueSource, public SignalReceiver {
public:
    ValueSourceRandom();
    GameObject* clone() const override;
    void loadDefaults() override;
    SignalReceiver* receiver() override { return this; }
    void update() override;
    uint8_t receive() override;
    void computeValue() override;

    // The seed a newly placed random value source takes: the clock's milliseconds modulo the
    // largest seed the editor offers.
    static int32_t defaultSeed();

    RandomGenerator generator;
    int32_t seed = 0;
    float maximum = 0.0f;
    float minimum = 0.0f;
    bool onSignal = false;
    // At least 1.
    int32_t interval = 1;
    int32_t drawCount = 0;

protected:
    void restartState(bool checkpointRestart) override;
    // int32 seed, float maximum, float minimum, byte onSignal, int32 interval; versions before 26
    // carry float x and y first.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// Holds `target`, which set-value events change; with smoothing the value moves towards it by a
// share of the distance (mode 0, at most maxStep) or by `step` (mode 1), one step per tick. A
// restart returns to the value at start, except a checkpoint restart without resetAtCheckpoint.
class ValueSourceVariable : public ValueSource {
public:
    ValueSourceVariable();
    GameObject* clone() const override;
    void loadDefaults() override;
    void start() override { startValue = target; }
    void resetAtRestart(bool checkpointRestart) override;
    void computeValue() override;

    bool smoothing = false;
    int32_t smoothingMode = 0;
    float factor = 0.0f;
    float step = 0.0f;
    float maxStep = 0.0f;
    float startValue = 0.0f;
    float target = 0.0f;
    int32_t lastStepTick = -1;
    bool resetAtCheckpoint = false;

protected:
    // float target, byte smoothing, float factor, float step, float maxStep, byte
    // resetAtCheckpoint (from 27), byte smoothingMode; versions before 26 carry float x and y first.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// Replays the value of `delayInput` `delayTicks` world ticks later; 0 while nothing falls due.
class ValueSourceDelay : public ValueSource {
public:
    ValueSourceDelay();
    GameObject* clone() const override;
    void loadDefaults() override;
    void start() override { history.clear(); }
    void computeValue() override;
    // Sets the input, moving the editor's line (property 344).
    void setDelayInput(ValueSource* input);

    ValueSource* delayInput = nullptr;
    int32_t delayTicks = 0;
    std::map<int32_t, float> history;

protected:
    void restartState(bool checkpointRestart) override;
    void replaceLink(GameObject* from, GameObject* to) override;
    // int32 delayTicks, int16 input index (-1 none); versions before 27 are refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

} // namespace q::SignalSystem
