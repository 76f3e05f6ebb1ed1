#pragma once

#include "game/logic/ValueSource.h"

namespace q::SignalSystem {

// The shape of easing kind 0 to 26 at progress p (any other kind is linear). All kinds but 1 run
// from 0 at p = 0 to 1 at p = 1; kind 1 rises to 1 at p = 0.5 and falls back to 0; kind 26 steps at
// p = 0.5.
float curveEasing(int32_t kind, float p);

// Moves from `from` to `to` over `duration` ticks of the signal clock along one of 27 easings, once
// or repeatedly (loop), optionally there and back (pingPong), after `delay` ticks (or, with
// phaseShift, shifted by them). Output 1 fires on the tick a pass completes. Switching it off holds
// the time (or, with rewindOnStop, rewinds it); switching on carries on.
class ValueSourceCurve : public ValueSource {
public:
    ValueSourceCurve();

    int32_t outputPropertyId(int32_t slot) const override;
    GameObject* clone() const override;
    void loadDefaults() override;
    void computeValue() override;
    void update() override;
    void setEnabled(bool flag) override;

    int32_t easing = 0;
    float from = 0.0f;
    float to = 0.0f;
    int32_t startTick = 0;
    int32_t pauseTick = 0;
    // At least 1.
    int32_t duration = 1;
    bool loop = false;
    int32_t delay = 0;
    bool phaseShift = false;
    bool pingPong = false;
    bool rewindOnStop = false;

protected:
    void restartState(bool checkpointRestart) override;
    // byte easing, float from, float to, int32 duration, int32 delay, bytes phaseShift, loop,
    // pingPong, rewindOnStop. Versions 24 and 25 carry float x and y first; older ones are refused.
    int32_t writeKindFields(ByteBuffer& buffer, const SaveMap& saveMap) const override;
    int32_t readKindFields(int32_t version, ByteBuffer& buffer, const ObjectTable& objects) override;
};

} // namespace q::SignalSystem
