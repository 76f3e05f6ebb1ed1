#pragma once

#include "engine/scene/node/Layer.h"

namespace engine {
class Sprite;
namespace ui {
class Scale9Sprite;
}
} // namespace engine

// The editor's notice that the frame rate fell low during a test play: a warning icon and the line
// "EDITOR_LOW_PERF_HEADER" near the top of the screen, faded in over 0.25 s, held 2 s and faded out
// again, after which the notice removes itself. It takes no input. showEditorLowPerfWarning adds it
// (z 10000, tag 40, only while the scene has no other notice there).
class EditorLowPerfWarningLayer : public engine::Layer {
public:
    static EditorLowPerfWarningLayer* create();

    engine::ui::Scale9Sprite* box() const { return m_box; }
    engine::Sprite* icon() const { return m_icon; }

private:
    bool init() override;
    void removeNotice();

    engine::ui::Scale9Sprite* m_box = nullptr;
    engine::Sprite* m_icon = nullptr;
};
