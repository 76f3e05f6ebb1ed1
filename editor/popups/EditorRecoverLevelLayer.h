#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <string>

class World;

// The popup the editor shows in place of a slot whose last load never finished
// ("editor-recover-popup.ccbi"): load the slot anyway, revert to its restore point or to its
// backup, or leave the editor. The options shown follow from whether the slot has a restore point
// and a backup; a press tests both again. Every option ends in a change of scene, except a revert
// whose file cannot be read: then the popup slides out and a notice of the failure offers only the
// way out of the editor. The back key leaves the editor and leaves the slot's flag as it is.
//
// The editor scene adds it (z 100, tag 100); it is made for the editor's world (none without one).
class EditorRecoverLevelLayer : public engine::Layer,
                                public engine::ui::MenuAnimator,
                                public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kTitleTag = 0;
    static constexpr int32_t kMessageTag = 1;
    static constexpr int32_t kLabelTag = 10;
    static constexpr int32_t kOptionLabelTag = 20;
    // The option containers of options 0 to 3.
    static constexpr int32_t kOptionTags[4] = {10, 20, 30, 40};
    // The notice of a failed revert, a child of the running scene.
    static constexpr int32_t kFailureTag = 101;

    static EditorRecoverLevelLayer* create(World* world);

    // The four option buttons, told apart by the sender's tag (0 to 3; none counts as 3).
    void optionPressed(engine::Object* sender);

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;
    void onSystemKey(int code) override;
    void onButtonUp(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Node* root() const { return m_root; }
    // The key of the text on option n's label ("" for a hidden option).
    const std::string& optionKey(int32_t n) const { return m_optionKeys[n]; }

private:
    EditorRecoverLevelLayer() = default;
    bool init(World* world);
    void showOption(int32_t n, const std::string& key);
    // The failure notice's answer: out of the editor.
    void failureAnswered(engine::Object* sender, uint32_t events);
    void showFailure();

    World* m_world = nullptr;
    engine::Node* m_root = nullptr;
    std::string m_optionKeys[4];
    bool m_revertFailed = false;
};
