#pragma once

// The filter panel: one row per object category, with an eye toggle that shows or hides the
// category's objects while editing and, for all rows but the labels', a lock toggle that decides
// whether they can be picked. The toggles write the controller's editing visibility mask and
// selectable-category mask; the panel keeps no state of its own.

#include "editor/screen/EditorListPanel.h"

#include <cstdint>
#include <vector>

// The masks a change of the toggles makes: the toggles' bits replace the ones they stand for, and
// every other bit of the old mask stays (so labels, which have no lock toggle, stay pickable).
uint32_t iconPanelVisibilityMask(uint32_t oldMask, uint32_t toggles);
uint32_t iconPanelSelectableMask(uint32_t oldMask, uint32_t toggles);

class EditorIconVisibilityLayer : public EditorListPanel {
public:
    static constexpr int32_t kRows = 8;
    // Room for the row titles.
    static constexpr float kTitleWidth = 160.0f;

    // Null when the panel cannot be built.
    static EditorIconVisibilityLayer* create(EditorController* controller);

    // Eye i on exactly when bit i of the visibility mask is set, lock i likewise for the selectable
    // mask.
    void refresh();
    void visibilityPressed(engine::Object* sender);
    void lockPressed(engine::Object* sender);

    // The toggles' menus in row order (no lock for the last row).
    const std::vector<engine::Menu*>& visibilityMenus() const { return m_visibilityMenus; }
    const std::vector<engine::Menu*>& lockMenus() const { return m_lockMenus; }

private:
    bool initWith(EditorController* controller);
    // The OR of 1 << i over the toggles that are on.
    static uint32_t togglesMask(const std::vector<engine::Menu*>& menus);

    std::vector<engine::Menu*> m_visibilityMenus;
    std::vector<engine::Menu*> m_lockMenus;
};
