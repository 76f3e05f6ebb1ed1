#pragma once

#include "engine/scene/node/Layer.h"

#include <functional>

#include <cstdint>
#include <vector>

// A help bubble of the editor's panels: type 1 shown with the group, 2 on its own, 3 one at a time.
class HelpBubble {
public:
    virtual ~HelpBubble() = default;
    virtual int32_t helpType() const = 0;
    virtual bool isHelpShown() const = 0;
    virtual void setHelpShown(bool shown) = 0;
};

// The editor scene's topmost layer (z 2000, tag 38): it keeps the help bubbles and switches them
// together. It listens to every touch first and claims none.
class EditorTouchLayer : public engine::Layer {
public:
    static EditorTouchLayer* create();

    void registerHelpBubble(HelpBubble* bubble);
    void unregisterHelpBubble(HelpBubble* bubble);
    // A help button was pressed: type 1 switches the group, type 3 the given bubble alone.
    void onHelpToggled(int32_t type, HelpBubble* bubble);
    int32_t groupMode() const { return m_groupMode; }

    void onEnter() override;
    void onExit() override;
    // Every touch passes on to the layers below.
    bool onTouchBegan(engine::Touch* touch, void* event) override;

    // The registered bubbles, in registration order.
    const std::vector<HelpBubble*>& helpBubbles() const { return m_bubbles; }

    // The editor layer's help button shows the group state: called after a help toggle with the
    // scene's editor layer (tag 7) when there is one. The editing screen installs it.
    static inline std::function<void(engine::Node* editorLayer)> refreshHelpButton;

    static constexpr int32_t kTag = 38;
    static constexpr int32_t kZOrder = 2000;
    static constexpr int32_t kTouchPriority = -2000;

private:
    bool init() override;

    int32_t m_groupMode = 0;
    std::vector<HelpBubble*> m_bubbles;
};
