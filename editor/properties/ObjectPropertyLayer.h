#pragma once

#include "editor/properties/PropertyPanelScroll.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "game/objects/core/GameObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

class EditorController;
class EditorPropertyLine;
class EditorPropertyLineRegistry;
class World;
class HelpMenuItem;
class ObjectPropertyCategoryMenu;

namespace engine {
class LayerColor;
class LabelBMFont;
class Menu;
class MenuItemSprite;
class Touch;
namespace ui {
class ScissorClipNode;
}
} // namespace engine

namespace q {
class GameObject;
class ObjectGroup;
class ObjectProperty;
} // namespace q

// The editor's property drawer on the left edge: the properties of the selection in folding
// categories (the PROPERTIES face), or, after a connection line was dropped on an object that more
// than one property could take, the linking group's properties with the linkable ones offered (the
// CONNECTION face). The selection makes the widgets; the panel groups, orders and lays them out,
// and writes the controls' values back through the properties' value handlers.
class ObjectPropertyLayer : public engine::Layer {
public:
    static constexpr int32_t kTabMenuTag = -500;
    static constexpr float kGroupExtraWidth = 35.0f;
    // The label text: its button opens a text field, off screen, tagged with the id.
    static constexpr int32_t kTextProperty = 388;

    static ObjectPropertyLayer* create();
    bool init() override;
    ~ObjectPropertyLayer() override;

    // What the panel tells the editing screen; installed by the screen.
    struct ScreenHooks {
        std::function<void(engine::Node* panel)> toggled;
        std::function<void(engine::Node* panel)> resized;
    };
    static inline ScreenHooks screenHooks;
    // The scroll position of the list per active layer, for the whole run.
    static std::map<int32_t, float>& scrollByLayer();

    void setTarget(EditorController* controller, q::ObjectGroup* selection, bool connectionTab,
                   q::GameObject* connectionSource, bool linkInputs, bool linkOutputs);
    // Nothing while closed or without a selection.
    void rebuild();
    void setOpen(bool open, bool immediate, bool retarget);
    bool isOpen() const { return m_open; }
    void showContent(bool show);
    void tabPressed(engine::Object* sender);
    void setPanelOpacity(uint8_t opacity);
    uint8_t panelOpacity() const { return m_opacity; }
    // Every frame from the editing screen.
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;

    void addLinkButton(engine::Node* button) { m_linkButtons.push_back(button); }

    // The rows' handlers: the value goes to the property's value handler for the panel's selection
    // (the member variants: for the member the control carries).
    void toggleChanged(engine::Object* sender, uint32_t events);
    void sliderChanged(engine::Object* sender, uint32_t events);
    void sliderKeyboardShown(engine::Object* sender, uint32_t events);
    void sliderKeyboardHidden(engine::Object* sender, uint32_t events);
    void choiceChosen(engine::Object* sender);
    void buttonPressed(engine::Object* sender, uint32_t events);
    void exposureToggled(engine::Object* sender, uint32_t events);
    // The label text field: the typed text goes to the selection's labels; its confirmation is
    // one edit.
    void textEdited(engine::Object* sender, uint32_t events);

    EditorController* controller() const { return m_controller; }
    // The world of the panel's controller; null without a controller.
    World* editedWorld() const;
    q::ObjectGroup* selection() const { return m_selection; }
    bool connectionTab() const { return m_connectionTab; }
    q::GameObject* connectionSource() const { return m_connectionSource; }
    bool linkInputs() const { return m_linkInputs; }
    bool linkOutputs() const { return m_linkOutputs; }
    bool groupWidth() const { return m_groupWidth; }
    const std::vector<ObjectPropertyCategoryMenu*>& categoryMenus() const { return m_menus; }
    const std::vector<engine::Node*>& linkButtons() const { return m_linkButtons; }
    engine::Node* content() const { return m_content; }
    engine::LayerColor* background() const { return m_background; }
    engine::LayerColor* scrollBar() const { return m_scrollBar; }
    engine::MenuItemSprite* tabItem() const { return m_tabItem; }
    PropertyPanelScroll& scroll() { return m_scroll; }
    float clipHeight() const;
    // The link button of the property, else the fold arrow of its folded category; null without.
    engine::Node* findLinkAnchor(int32_t propertyId, int32_t categoryId) const;
    // Links the target to the group's members through the property: by the property's link maker, or,
    // without one, with the target (a value source) feeding the property. False when neither fits.
    static bool linkThrough(q::ObjectGroup& group, int32_t propertyId, q::GameObject* target);
    // The group whose members the one selected object shares a registered group with.
    q::ObjectGroup* groupOfSingle() const;
    // A link button's hit area (three widths, 1.2 heights from its origin) holds the GL point.
    static bool hitsLinkButton(engine::Node* button, const engine::Point& point);
    // The middle of the hit area's right edge, its y kept inside the list's window.
    engine::Point linkAnchorPoint(engine::Node* button) const;
    size_t dragLineCount() const { return m_dragLines.size(); }
    EditorPropertyLine* dragLineOf(engine::Touch* touch) const;
    // The lines of the shown properties end on the panel: at the property's link button, or at its
    // folded category's arrow.
    void routeLinesToPanel();

private:
    // The tab hangs out of the right edge, one tab height below the catalogue's.
    void placeTab();
    ObjectPropertyCategoryMenu* menuFor(int32_t categoryId);
    void layoutMenus();
    void styleTab();
    void applyValue(engine::Object* sender, float value);
    void markModified();
    // One undo step for a finished edit.
    void commitEdit();
    void tapSound(float pitch);
    void linkSound(float pitch);
    int32_t layerIndex() const;
    void startDrag(engine::Touch* touch, size_t buttonIndex);
    void dropDrag(engine::Touch* touch, const engine::Point& point);
    void removeDragLine(engine::Touch* touch);
    void removeLinks(int32_t propertyId);
    void linkConnectionSource(int32_t propertyId);
    void openTextEntry();
    q::Position levelPoint(const engine::Point& point) const;
    void routeLine(EditorPropertyLine* line, bool atEnd, const engine::Point& anchor);
    // The lines of the objects through the widget's property end at its link anchor.
    void routeWidgetLines(EditorPropertyLineRegistry& lines, const q::ObjectProperty& widget,
                          std::span<q::GameObject* const> objects);

    engine::ui::ScissorClipNode* m_clip = nullptr;
    engine::LayerColor* m_scrollBar = nullptr;
    engine::LayerColor* m_background = nullptr;
    engine::Node* m_content = nullptr;
    engine::LabelBMFont* m_title = nullptr;
    EditorController* m_controller = nullptr;
    float m_listTop = 0.0f;
    std::vector<engine::Node*> m_linkButtons;
    uint8_t m_opacity = 255;
    std::vector<ObjectPropertyCategoryMenu*> m_menus;
    q::GameObject* m_connectionSource = nullptr;
    bool m_connectionTab = false;
    bool m_linkInputs = true;
    bool m_linkOutputs = true;
    q::ObjectGroup* m_selection = nullptr;
    bool m_groupWidth = false;
    engine::MenuItemSprite* m_tabItem = nullptr;
    engine::Menu* m_tabMenu = nullptr;
    bool m_open = false;
    PropertyPanelScroll m_scroll;
    std::map<engine::Touch*, float> m_lastY;
    std::map<engine::Touch*, EditorPropertyLine*> m_dragLines;
    std::map<engine::Touch*, size_t> m_dragButton;
    engine::Node* m_touchedLinkButton = nullptr;
    HelpMenuItem* m_touchedItem = nullptr;
    bool m_editPending = false;
    double m_clockMs = 0.0;
};
