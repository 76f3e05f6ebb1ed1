#pragma once

#include "engine/scene/nodeactions/ActionInstant.h"

namespace engine {
class SpriteFrame;
}

namespace engine::ui {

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

} // namespace engine::ui
