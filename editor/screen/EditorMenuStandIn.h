#pragma once

#include "editor/popups/SlotWriteResult.h"
#include "engine/scene/node/Layer.h"

#include <optional>

class EditorController;

// The editor menu (scene child 9) until the full menu exists: a line of what the keys do; "S" saves
// the level into its slot, Escape goes back to editing and "Q" leaves the editor.
class EditorMenuStandIn : public engine::Layer {
public:
    static EditorMenuStandIn* create(EditorController* controller);

    void onEnter() override;
    void onKeyUp(int player, int keyCode) override;

    // The result of the last save, -1 before one.
    std::optional<SlotWriteResult> lastSaveResult() const { return m_lastSaveResult; }

private:
    EditorController* m_controller = nullptr;
    std::optional<SlotWriteResult> m_lastSaveResult;
};
