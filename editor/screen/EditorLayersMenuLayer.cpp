/*
 * Counts the layers to list from the background document and builds a numbered toggle and an eye
 * toggle for each. A toggle's tag is its layer index, which the press handlers hand to the
 * controller; refresh then reads the controller back into all the rows, which is what keeps a
 * single number lit. The two menu vectors are filled in pairs, since refresh walks both with one
 * index.
 */
#include "editor/screen/EditorLayersMenuLayer.h"

#include "editor/model/EditorController.h"
#include "editor/popups/EditorSettings.h"
#include "engine/core/base/Create.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"
#include "services/user/DeviceProfile.h"

#include <algorithm>
#include <string>

// The theme is found by position: time-of-day number 2 picks the root's third child element. If it
// holds six layers, a device of performance class 2 or more lists six, a lower one five, or four
// at day.
int32_t listedLayerCount(const XmlNode* backgroundRoot, TimeOfDay timeOfDay, int32_t performanceClass) {
    if (!backgroundRoot || numberOf(timeOfDay) < 0) {
        return 0;
    }
    const XmlNode* theme = firstChildElement(backgroundRoot);
    // Running out of siblings leaves theme null, and the count then stays at 0 before the
    // reduction.
    for (int32_t i = 0; theme && i < numberOf(timeOfDay); ++i) {
        theme = nextSiblingElement(theme);
    }
    const XmlNode* layers = theme ? firstChildElement(theme, "layers") : nullptr;
    int32_t count = 0;
    for (const XmlNode* layer = layers ? firstChildElement(layers) : nullptr; layer;
         layer = nextSiblingElement(layer)) {
        ++count;
    }
    if (performanceClass < 2) {
        count -= timeOfDay == TimeOfDay::Day ? 2 : 1;
    }
    // The reduction can go below zero: a single layer at day on a low class gives 1 - 2 = -1. The
    // row count feeds the panel's height, so it is held at 0.
    return std::max(count, 0);
}

EditorLayersMenuLayer* EditorLayersMenuLayer::create(EditorController* controller) {
    return engine::initAndAutorelease(
        new EditorLayersMenuLayer, [&](EditorLayersMenuLayer* panel) { return panel->initWith(controller); });
}

bool EditorLayersMenuLayer::initWith(EditorController* controller) {
    if (!controller) {
        return false;
    }
    const World* world = controller->editedWorld();
    // Without a world or level info the panel falls back to the Dawn theme.
    const TimeOfDay timeOfDay =
        world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    const int32_t rows = listedLayerCount(rootElement(&backgroundDocument), timeOfDay,
                                          DeviceProfile::instance().performanceClass);
    if (!initPanel(controller, rows, 0.0f)) {
        return false;
    }
    const EditorPanelGeometry& g = m_geometry;
    const float cs = sEditorControlScale;
    m_visibilityMenus.clear();
    m_layerMenus.clear();
    for (int32_t i = 0; i < rows; ++i) {
        engine::Node* row = addRow(i);
        const std::string number = std::to_string(i + 1);
        // Makes a new label on each call because the four faces hang under four different button
        // sprites, and a node has one parent. A null label makes addToggle return null, which ends
        // the build below.
        auto label = [&](engine::Color3B colour) -> engine::Node* {
            engine::LabelBMFont* text = engine::LabelBMFont::create(number, localizedFontFile());
            if (text) {
                text->setColor(colour);
                text->setScale(0.4f);
            }
            return text;
        };
        const engine::Color3B black{0, 0, 0};
        const engine::Color3B white{255, 255, 255};
        engine::Menu* layerMenu = addToggle(
            row, label(black), label(black), label(white), label(white),
            static_cast<engine::MenuSelector>(&EditorLayersMenuLayer::layerPressed), 0.0f,
            engine::Point(cs * g.margin, g.rowHeight / 2.0f), i, i == controller->activeLayer(), 2.0f);
        engine::Menu* eyeMenu =
            addIconToggle(row, "editor/hud-eye-closed.png", "editor/hud-eye-on.png",
                          static_cast<engine::MenuSelector>(&EditorLayersMenuLayer::visibilityPressed), 1.0f,
                          engine::Point(g.rowWidth() - cs * g.margin, g.rowHeight / 2.0f), i,
                          controller->isLayerVisible(i));
        // This also catches a row that could not be made, as addToggle returns null for a null
        // row.
        if (!layerMenu || !eyeMenu) {
            return false;
        }
        m_layerMenus.push_back(layerMenu);
        m_visibilityMenus.push_back(eyeMenu);
    }
    finishScrolling();
    return true;
}

void EditorLayersMenuLayer::refresh() {
    if (!m_controller) {
        return;
    }
    for (size_t i = 0; i < m_layerMenus.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        // Exactly the row whose index equals the active layer is turned on, so the previously
        // active number goes off here.
        setPanelToggle(m_layerMenus[i], index == m_controller->activeLayer());
        setPanelToggle(m_visibilityMenus[i], m_controller->isLayerVisible(index));
    }
}

void EditorLayersMenuLayer::layerPressed(engine::Object* sender) {
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    if (!toggle || !m_controller) {
        return;
    }
    m_controller->flashFeedback(toggle);
    const int32_t layer = toggle->getTag();
    // Pressing the row that is already active skips the controller call, but the press may have
    // switched its toggle off, hence the refresh that follows.
    if (layer != m_controller->activeLayer()) {
        m_controller->setActiveLayer(layer);
    }
    // The pressed row is on again even when it already was the active one.
    refresh();
}

void EditorLayersMenuLayer::visibilityPressed(engine::Object* sender) {
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    if (!toggle || !m_controller) {
        return;
    }
    m_controller->flashFeedback(toggle);
    // The toggle's state at this point is the wanted one: index 0 hides the layer, index 1 shows
    // it.
    m_controller->setLayerVisible(toggle->getTag(), toggle->getSelectedIndex() != 0);
    refresh();
}
