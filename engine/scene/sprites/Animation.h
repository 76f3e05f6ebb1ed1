#pragma once

#include "engine/core/base/Object.h"

#include <cstdint>

namespace engine {

class Array;

// A frame-by-frame animation: animation frames in play order, the length of one delay unit in seconds,
// a loop count and a restore-original-frame flag.
class Animation : public Object {
public:
    Animation() = default;
    ~Animation() override;

    // An autoreleased animation over copies of the given animation frames.
    static Animation* create(Array* frames, float delayPerUnit, uint32_t loops);

    // A new animation (reference count 1) with copied frames, the same timing, loops and restore flag.
    Object* makeCopy(CopyTarget* target) override;

    virtual float getTotalDelayUnits() const { return m_totalDelayUnits; }
    virtual float getDelayPerUnit() const { return m_delayPerUnit; }
    virtual void setDelayPerUnit(float delayPerUnit) { m_delayPerUnit = delayPerUnit; }
    // Total delay units times seconds per unit.
    virtual float getDuration() const;
    virtual Array* getFrames() const { return m_frames; }
    // Retains the array.
    virtual void setFrames(Array* frames);
    virtual bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }
    virtual uint32_t getLoops() const { return m_loops; }
    virtual void setLoops(uint32_t loops) { m_loops = loops; }

    // Keeps copies of the frames and adds their delay units to the total.
    bool initWithAnimationFrames(Array* frames, float delayPerUnit, uint32_t loops);

private:
    float m_totalDelayUnits = 0.0f;
    float m_delayPerUnit = 0.0f;
    [[maybe_unused]] float m_duration = 0.0f; // unused: getDuration computes the value
    Array* m_frames = nullptr;
    bool m_restoreOriginalFrame = false;
    uint32_t m_loops = 0;
};

} // namespace engine
