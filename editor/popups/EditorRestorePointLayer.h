#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <string>

class World;

// The editor menu's restore-point popup ("editor-restore-point.ccbi" under the back icon): how old
// the slot's restore point is, with a button to return to it, and a button that makes a new one
// from the level as it is. Back, the back key, a new restore point or a revert slide it out; at the
// end of the slide the editor menu (its parent) shows its restore-point button anew and slides back
// in, and the popup goes — unless the revert is reopening the editor. A revert whose file cannot be
// read shows a notice of the failure over the editor, which stays as it was.
//
// The editor menu adds it (z 5, tag 43).
class EditorRestorePointLayer : public engine::Layer,
                                public engine::ui::LayoutSelectorResolver,
                                public engine::ui::MenuAnimator {
public:
    // Tags: the restore point box 10 → 10 with its text 20 → 10 and its age label 30; the new
    // restore point's button 20 with its label 30; the text 40 → 10 → 30.
    static constexpr int32_t kBoxTag = 10;
    static constexpr int32_t kBoxTextTag = 20;
    static constexpr int32_t kLabelTag = 10;
    static constexpr int32_t kAgeTag = 30;
    static constexpr int32_t kCreateTag = 20;
    static constexpr int32_t kButtonLabelTag = 30;
    static constexpr int32_t kInfoTag = 40;
    static constexpr int32_t kInfoLabelTag = 30;
    static constexpr int32_t kBackMenuTouchPriority = -328;
    // The notice of a failed revert, a child of the running scene.
    static constexpr int32_t kFailureTag = 101;

    // A restore point is made of the world's level.
    static EditorRestorePointLayer* create(World* world);

    void backPressed(engine::Object* sender);
    void createRestorePressed(engine::Object* sender);
    void revertRestorePressed(engine::Object* sender);

    void update(float dt) override;
    void onMenuAnimationFinished(int direction) override;
    void onSystemKey(int code) override;
    void onButtonUp(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    engine::Node* root() const { return m_root; }
    // The restore point box (10 → 10), null when the layout has none.
    engine::Node* restorePointBox() const;
    bool revertRequested = false;

private:
    EditorRestorePointLayer() = default;
    bool init(World* world);
    void close();
    void showFailure();

    World* m_world = nullptr;
    engine::Node* m_root = nullptr;
};
