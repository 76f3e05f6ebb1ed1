#pragma once

#include "engine/scene/actions/ActionEase.h"
#include "engine/scene/actions/IntervalAction.h"
#include "engine/scene/nodeactions/ActionInstant.h"

#include <string>

namespace engine {
class SpriteFrame;
}

namespace engine::ui {

// Turns the target from its rotation to an angle the plain way, without taking the shorter way
// round: 350 to 10 degrees turns 340 degrees backwards. Axis 0 both rotations, 1 x, 2 y.
class LayoutTimelineRotateTo : public IntervalAction {
public:
    static LayoutTimelineRotateTo* create(float duration, float angle, int axis = 0);
    Object* makeCopy(CopyTarget* target) override;
    void startWithTarget(Object* target) override;
    void update(float t) override;

private:
    float m_startAngle = 0.0f;
    float m_targetAngle = 0.0f;
    float m_difference = 0.0f;
    int m_axis = 0;
};

// Shows a sprite frame on the target sprite; without a frame (or a sprite) it changes nothing.
class LayoutTimelineSetFrame : public InstantAction {
public:
    ~LayoutTimelineSetFrame() override;
    static LayoutTimelineSetFrame* create(SpriteFrame* frame);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
    SpriteFrame* getFrame() const { return m_frame; }

private:
    SpriteFrame* m_frame = nullptr; // retained
};

// A sound keyframe: carries the sound and plays nothing.
class LayoutTimelineSound : public InstantAction {
public:
    static LayoutTimelineSound* create(const std::string& file, float pitch, float pan, float gain);
    Object* makeCopy(CopyTarget* target) override;
    void update(float) override {}
    const std::string& getFile() const { return m_file; }
    float getPitch() const { return m_pitch; }
    float getPan() const { return m_pan; }
    float getGain() const { return m_gain; }

private:
    std::string m_file;
    float m_pitch = 1.0f, m_pan = 0.0f, m_gain = 1.0f;
};

// Easing type 0: the wrapped action jumps to its end as soon as its step starts.
class LayoutTimelineStepEase : public EaseAction {
public:
    static LayoutTimelineStepEase* create(IntervalAction* inner);
    Object* makeCopy(CopyTarget* target) override;
    void update(float t) override;
};

} // namespace engine::ui
