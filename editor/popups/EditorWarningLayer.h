#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <string>

namespace engine::ui {
class Scale9Sprite;
}

// A short notice of the editor: a title and a message in a box at the centre of the screen, which
// slides in from below, stays 4 seconds from its creation and slides out again, then removes
// itself. It takes no input. The limit warnings add it to the editor scene at z 10000 with tag 40,
// only while the scene has no other notice there. The texts come localised.
class EditorWarningLayer : public engine::Layer, public engine::ui::MenuAnimator {
public:
    // A frame counts at most this long, for the slide and the 4 seconds alike.
    static constexpr float kLongestFrame = 0.05f;

    static constexpr int32_t kTag = 40;
    static constexpr int32_t kZOrder = 10000;

    static EditorWarningLayer* create(const std::string& title, const std::string& message);
    // Adds a new notice to the editor scene (z 10000, tag 40) unless a notice with tag 40 is already
    // there; the notice added, or null.
    static EditorWarningLayer* show(engine::Node* scene, const std::string& title,
                                    const std::string& message);

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;

    engine::ui::Scale9Sprite* box() const { return m_box; }
    engine::Node* titleLabel() const { return m_title; }
    engine::Node* messageLabel() const { return m_message; }

    float duration = 4.0f;
    float elapsed = 0.0f;

private:
    bool initWithTexts(const std::string& title, const std::string& message);

    engine::ui::Scale9Sprite* m_box = nullptr;
    engine::Node* m_title = nullptr;
    engine::Node* m_message = nullptr;
};
