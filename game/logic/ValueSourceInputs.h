#pragma once

#include "game/logic/ValueSource.h"

namespace q::SignalSystem {

// The value sources computed from their own input properties: they do nothing per tick and publish
// when a value arrives at an input (its handler stores it and publishes) or an event switches them.

// One function of `input` (trigonometry in degrees); keeps its value while switched off.
class ValueSourceFunction : public ValueSource {
public:
    ValueSourceFunction();
    GameObject* clone() const override;
    void loadDefaults() override;
    void update() override {}
    void computeValue() override;

    float input = 0.0f;
    int32_t function = 0;

protected:
    // byte function, float input; versions before 26 are refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// One operation on `operandA` and `operandB`; keeps its value while switched off.
class ValueSourceOperation : public ValueSource {
public:
    ValueSourceOperation();
    GameObject* clone() const override;
    void loadDefaults() override;
    void update() override {}
    void computeValue() override;

    float operandA = 0.0f;
    float operandB = 0.0f;
    int32_t operation = 0;

protected:
    // byte operation, float A, float B; versions before 26 carry float x and y first.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

// Holds `state`, which the enabler event switches; every restart brings back `initialValue`.
class ValueSourceToggle : public ValueSource {
public:
    ValueSourceToggle();
    GameObject* clone() const override;
    void loadDefaults() override;
    void update() override {}
    void computeValue() override { value = state; }
    // The enabler's switch: a changed state publishes (and so signals).
    void setState(float newState);

    float initialValue = 0.0f;
    float state = 0.0f;

protected:
    void restartState(bool checkpointRestart) override;
    // float initialValue; versions before 27 are refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

float functionValue(int32_t function, float x);
float operationValue(int32_t operation, float a, float b);

} // namespace q::SignalSystem
