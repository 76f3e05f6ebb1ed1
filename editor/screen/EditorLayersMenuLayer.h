#pragma once

#include "engine/core/base/TimeOfDay.h"

// The layers panel: one row per drawing layer of the level's time-of-day theme, with a numbered
// toggle that makes the row's layer the one being edited (one is on at a time) and an eye toggle
// that shows or hides the layer. It changes nothing itself: both toggles ask the controller.

#include "editor/screen/EditorListPanel.h"

#include "services/util/XmlAttributes.h"

#include <cstdint>
#include <vector>

// The rows the panel lists for the theme of the time of day among the children of
// "background.xml"'s root: all the layers of its first "layers" element on a high-class device,
// one fewer below that, and two fewer at day. None for a missing theme.
int32_t listedLayerCount(const XmlNode* backgroundRoot, TimeOfDay timeOfDay, int32_t performanceClass);

class EditorLayersMenuLayer : public EditorListPanel {
public:
    // Null when the panel cannot be built.
    static EditorLayersMenuLayer* create(EditorController* controller);

    // The toggles follow the controller: the active layer's number and the visible layers' eyes on.
    void refresh();
    void layerPressed(engine::Object* sender);
    void visibilityPressed(engine::Object* sender);

    // Per row, in row order: the menus of the number and of the eye toggles.
    const std::vector<engine::Menu*>& layerMenus() const { return m_layerMenus; }
    const std::vector<engine::Menu*>& visibilityMenus() const { return m_visibilityMenus; }

private:
    bool initWith(EditorController* controller);

    std::vector<engine::Menu*> m_visibilityMenus;
    std::vector<engine::Menu*> m_layerMenus;
};
