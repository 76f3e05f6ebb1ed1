#pragma once

#include "engine/core/input/TouchDelegate.h"
#include "engine/scene/sprites/Sprite.h"

#include <string>

class EditorToolHost;

namespace q {
class GameObject;
}

// The drag handle that resizes one black filler, area trigger, blow vacuum or label. It takes its
// touches before the editing screen (priority -128, swallowed) and pushes an undo snapshot at every
// release (into the host's undo history).
class FreeScalerTool : public engine::Sprite, public engine::TouchDelegate {
public:
    // Null when the frame cannot be used. The host is the editing model of the selection that
    // shows the tool, or null.
    static FreeScalerTool* create(const std::string& frameName, q::GameObject* target, EditorToolHost* host);

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;

    q::GameObject* target() const { return m_target; }
    // Where the target's resize handle is (the host's editing-screen points; without a host, those
    // of the target's layer); false for a target without one.
    static bool scalerHandlePosition(const q::GameObject* target, engine::Point* position,
                                     EditorToolHost* host);

    static constexpr int32_t kTouchPriority = -128;

private:
    q::GameObject* m_target = nullptr;
    EditorToolHost* m_host = nullptr;
};
