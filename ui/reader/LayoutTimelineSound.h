/*
 * Lets a timeline hold a sound's file name, pitch, pan and gain as an ordinary instant action; the
 * values are set by create or makeCopy, and other code has to read them through the getters.
 */
#pragma once

#include "engine/scene/nodeactions/ActionInstant.h"

#include <string>

namespace engine::ui {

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

} // namespace engine::ui
