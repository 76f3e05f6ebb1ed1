/*
 * Builds one row per object category, with an eye toggle in each row and a lock toggle in each row
 * but the last. State runs both ways between the toggles and the controller's two masks: building
 * and refreshing turn mask bits into toggle states, while a press gathers the toggles of its kind
 * into bits and merges them into the controller's current mask. A toggle's place in its vector is
 * its bit number, so the menus have to be stored in row order.
 */
#include "editor/screen/EditorIconVisibilityLayer.h"

#include "editor/model/EditorController.h"
#include "editor/popups/EditorSettings.h"
#include "editor/tools/EditorPicking.h"
#include "engine/core/base/Create.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/text/LabelBMFont.h"
#include "services/localisation/Localisation.h"

namespace {

// The eye toggles stand for bits 0 to 7, the lock toggles for bits 0 to 6.
constexpr uint32_t kEyeBits = 0xffu;
constexpr uint32_t kLockBits = 0x7fu;

} // namespace

// With an old mask of 0x1ff and toggles 0x0f, the low eight bits are cleared and replaced, giving
// 0x10f; bit 8 has no eye here and survives.
uint32_t iconPanelVisibilityMask(uint32_t oldMask, uint32_t toggles) {
    return (oldMask & ~kEyeBits) | (toggles & kEyeBits);
}

// An old mask of 0xff with toggles 0x05 gives 0x85: bit 7 is outside kLockBits and keeps its old
// value.
uint32_t iconPanelSelectableMask(uint32_t oldMask, uint32_t toggles) {
    return (oldMask & ~kLockBits) | (toggles & kLockBits);
}

EditorIconVisibilityLayer* EditorIconVisibilityLayer::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorIconVisibilityLayer, [&](EditorIconVisibilityLayer* panel) {
        return panel->initWith(controller);
    });
}

bool EditorIconVisibilityLayer::initWith(EditorController* controller) {
    // initPanel stores the controller and computes m_geometry, so it has to succeed before rows
    // are added or the geometry is read.
    if (!controller || !initPanel(controller, kRows, kTitleWidth)) {
        return false;
    }
    const EditorPanelGeometry& g = m_geometry;
    const float cs = sEditorControlScale;
    const uint32_t visible = controller->visibilityMask();
    const uint32_t selectable = controller->selectableMask();
    m_visibilityMenus.clear();
    m_lockMenus.clear();
    for (int32_t i = 0; i < kRows; ++i) {
        const uint32_t bit = 1u << i;
        engine::Node* row = addRow(i);
        if (!row) {
            return false;
        }
        if (engine::LabelBMFont* title =
                engine::LabelBMFont::create(localizedText(iconCategoryKey(i)), localizedFontFile())) {
            title->setColor(engine::Color3B{166, 166, 166});
            title->setScale(cs >= 1.3f ? 0.48f : 0.39f);
            title->setAnchorPoint(engine::Point(0.0f, 0.5f));
            title->setPosition(engine::Point(g.margin, g.rowHeight / 2.0f - 5.0f));
            row->addChild(title);
        }
        // Both icons are anchored at their left edge. At control scale 1 the margin is 5, so the
        // eye starts 76 points before the row's right end and the lock 38, one button and a margin
        // apart.
        engine::Menu* eye = addIconToggle(
            row, "editor/hud-eye-closed.png", "editor/hud-eye-on.png",
            static_cast<engine::MenuSelector>(&EditorIconVisibilityLayer::visibilityPressed), 0.0f,
            engine::Point(g.rowWidth() - 66.0f * cs - 2.0f * g.margin, g.rowHeight / 2.0f), i,
            (visible & bit) != 0);
        if (!eye) {
            return false;
        }
        m_visibilityMenus.push_back(eye);
        // Skipping the last row leaves seven lock menus, matching the seven bits of kLockBits.
        if (i < kRows - 1) {
            engine::Menu* lock =
                addIconToggle(row, "editor/hud-lock-closed.png", "editor/hud-lock-open.png",
                              static_cast<engine::MenuSelector>(&EditorIconVisibilityLayer::lockPressed),
                              0.0f, engine::Point(g.rowWidth() - 33.0f * cs - g.margin, g.rowHeight / 2.0f),
                              i, (selectable & bit) != 0);
            if (!lock) {
                return false;
            }
            m_lockMenus.push_back(lock);
        }
    }
    finishScrolling();
    return true;
}

void EditorIconVisibilityLayer::refresh() {
    if (!m_controller) {
        return;
    }
    const uint32_t visible = m_controller->visibilityMask();
    const uint32_t selectable = m_controller->selectableMask();
    for (size_t i = 0; i < m_visibilityMenus.size(); ++i) {
        setPanelToggle(m_visibilityMenus[i], (visible & (1u << i)) != 0);
    }
    for (size_t i = 0; i < m_lockMenus.size(); ++i) {
        setPanelToggle(m_lockMenus[i], (selectable & (1u << i)) != 0);
    }
}

uint32_t EditorIconVisibilityLayer::togglesMask(const std::vector<engine::Menu*>& menus) {
    uint32_t mask = 0;
    for (size_t i = 0; i < menus.size(); ++i) {
        const engine::MenuItemToggle* toggle = panelToggleOf(menus[i]);
        // Index 1 is the on item because addToggle passes the off item first. A menu without a
        // toggle counts as off.
        if (toggle && toggle->getSelectedIndex() == 1) {
            mask |= 1u << i;
        }
    }
    return mask;
}

void EditorIconVisibilityLayer::visibilityPressed(engine::Object* sender) {
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    if (!toggle || !m_controller) {
        return;
    }
    m_controller->flashFeedback(toggle);
    // The mask is rebuilt from all the eyes rather than by flipping the sender's bit; the sender
    // only gets the feedback flash.
    m_controller->setVisibilityMask(
        iconPanelVisibilityMask(m_controller->visibilityMask(), togglesMask(m_visibilityMenus)));
}

void EditorIconVisibilityLayer::lockPressed(engine::Object* sender) {
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    if (!toggle || !m_controller) {
        return;
    }
    m_controller->flashFeedback(toggle);
    m_controller->setSelectableMask(
        iconPanelSelectableMask(m_controller->selectableMask(), togglesMask(m_lockMenus)));
}
