#pragma once

// The editing screen: the HUD (top bar, tool panel and its tab, undo bar, the two left panels), the
// level's touches (selecting, moving, turning, linking, the rubber band, panning and edge scrolling)
// and the editor's keys and pad buttons. It is the scene's child 7, seen by the controller as an
// EditorLayer.

#include "editor/catalogue/ObjectSelector.h"
#include "editor/model/EditorStandIns.h"
#include "engine/core/math/Point.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class AreaSelectTool;
class ObjectPropertyLayer;
class EditorPropertyLine;
class HelpMenuItem;

namespace engine {
class Menu;
class MenuItemSprite;
class MenuItemToggle;
class Set;
class Touch;
} // namespace engine

namespace q {
class GameObject;
class ObjectGroup;
} // namespace q

// The property panel (tag 602) as far as the screen drives it: a strip of the editor's panel width whose
// right edge is its x, opened and closed by its tab, faded by the screen.
class EditorSidePanel : public engine::LayerColor {
public:
    static EditorSidePanel* create(int32_t tag);

    bool isOpen() const { return m_open; }
    // The button that opens and closes the panel, where the panel has one.
    virtual engine::Node* tabItem() const { return nullptr; }
    // Opens or closes the panel and tells the editing screen (scene child 7).
    void setOpen(bool open);
    // The tab, or its shortcut: the other state.
    void tabPressed(engine::Object* sender);
    void setPanelOpacity(uint8_t opacity);
    uint8_t panelOpacity() const { return getOpacity(); }

private:
    bool m_open = false;
};

class EditorScreenLayer : public EditorLayer {
public:
    static EditorScreenLayer* create(EditorController* controller);
    ~EditorScreenLayer() override;

    // Tags and z orders of the HUD.
    static constexpr int32_t kCatalogueTag = 601;
    static constexpr int32_t kPropertyPanelTag = 602;
    static constexpr int32_t kPanelZ = 15;
    static constexpr int32_t kHudZ = 5;
    static constexpr int32_t kTabMenuTag = 42;
    static constexpr int32_t kLayerLabelTag = 101;
    // The items of the undo bar and of the help bar.
    static constexpr int32_t kUndoTag = 0;
    static constexpr int32_t kRedoTag = 1;
    static constexpr int32_t kHelpToggleTag = 0;
    static constexpr int32_t kAreaToolZ = 110;
    static constexpr int32_t kNoLink = 415;

    // ---- What the controller calls ----
    void setHudShown(int32_t mode) override;
    void setTestPlayHud(bool playing) override;
    void setWizardHud(bool wizard) override;
    void showFilterButtonOn() override;
    void showFilterButtonOff() override;
    void rebuildPanels(bool full) override;
    void rebuildLayersPanel() override;
    // The catalogue's entries for the active layer, handed to the catalogue panel.
    void rebuildObjectCatalogue() override;
    void updateLayerLabel() override;
    void editorUpdate(float dt) override;
    void refreshUndoRedoButtons() override;
    void keepSelectionInView() override;
    bool isDraggingFromCatalogue() const override { return m_catalogueDrag; }
    // The tutorial's pinned hint on the control its step asks for (EditorTutorialOverlay.cpp).
    void showTutorialStep() override;
    void menuPressed() override;

    // ---- Button handlers (a null sender: a key or pad shortcut, no tap feedback) ----
    void menuButtonPressed(engine::Object* sender);
    void playPressed(engine::Object* sender);
    void stopPressed(engine::Object* sender);
    void helpPressed(engine::Object* sender);
    void toolPanelTabPressed(engine::Object* sender);
    void undoRedoPressed(engine::Object* sender);
    void snapPressed(engine::Object* sender);
    void multiSelectPressed(engine::Object* sender);
    void cameraMovePressed(engine::Object* sender);
    void filterPressed(engine::Object* sender);
    void layersPressed(engine::Object* sender);
    void seeThroughPressed(engine::Object* sender);
    // The load-failure popup's answer: tags 0 and 1 (or none) leave the editor, 2 opens the
    // restore point.
    void loadFailedAnswer(engine::Object* sender);

    // ---- Refreshers ----
    void refreshSnapButton();
    void refreshMultiSelectButton();
    void refreshHelpButton();
    void refreshCameraMoveButton();
    void refreshFilterButton();
    void refreshLayersButton();
    void refreshPropertyPanel() override;

    // ---- Left panels ----
    void onSidePanelToggled(engine::Node* panel) override;
    void onSidePanelResized(engine::Node* panel);
    // A dropped link line fits more than one property.
    void openConnectionPanel(q::ObjectGroup* group, q::GameObject* target, bool linkInputs, bool linkOutputs);

    // ---- Touches ----
    void onTouchesBegan(engine::Set* touches, void* event) override;
    void onTouchesMoved(engine::Set* touches, void* event) override;
    void onTouchesEnded(engine::Set* touches, void* event) override;
    void onTouchesCancelled(engine::Set* touches, void* event) override;
    void panCamera(const engine::Point& current, const engine::Point& previous, engine::Touch* touch);
    // An object dragged out of the catalogue follows this touch from now on.
    void takeCatalogueDrag(engine::Touch* touch) override;

    // ---- Keys and pad ----
    void onKeyDown(int player, int keyCode) override;
    void onKeyUp(int player, int keyCode) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onButtonUp(int player, engine::PadButton button) override;
    void onSystemKey(int code) override;
    void checkpointFirst();
    void checkpointLast();
    void checkpointBack();
    void checkpointForward();

    // Makes a link dropped on a target through a property of the linking group; true when made. The
    // property links' own setters install it; without it no link is made.
    static inline std::function<bool(q::ObjectGroup& group, int32_t property, q::GameObject* target)>
        makeLink;
    // Make the layers panel and the icon visibility panel, which their buttons open in the tool panel;
    // without them the buttons only show their state.
    static inline std::function<engine::Node*(EditorController* controller)> makeLayersPanel;
    static inline std::function<engine::Node*(EditorController* controller)> makeIconPanel;

    // ---- What tests observe ----
    engine::Menu* menuBar() const { return m_menuBar; }
    engine::Menu* playBar() const { return m_playBar; }
    engine::Menu* stopBar() const { return m_stopBar; }
    engine::Menu* undoBar() const { return m_undoBar; }
    engine::Menu* helpBar() const { return m_helpBar; }
    engine::Menu* cameraOnBar() const { return m_cameraOnBar; }
    engine::Menu* cameraOffBar() const { return m_cameraOffBar; }
    engine::Menu* filterOnBar() const { return m_filterOnBar; }
    engine::Menu* filterOffBar() const { return m_filterOffBar; }
    engine::MenuItemToggle* snapToggle() const { return m_snapToggle; }
    engine::MenuItemToggle* areaSelectToggle() const { return m_areaSelectToggle; }
    engine::MenuItemToggle* layersToggle() const { return m_layersToggle; }
    engine::LayerColor* toolPanel() const { return m_toolPanel; }
    ObjectSelector* catalogue() const { return m_catalogue; }
    ObjectPropertyLayer* propertyPanel() const { return m_propertyPanel; }
    float toolPanelTargetX() const { return m_toolPanelTargetX; }
    float leftPanelTargetX() const { return m_leftPanelTargetX; }
    HelpMenuItem* toolPanelBubble(int32_t index) const { return m_toolBubbles[index]; }
    engine::Touch* dragTouch() const { return m_dragTouch; }
    engine::Touch* rotateTouch() const { return m_rotateTouch; }
    engine::Touch* areaTouch() const { return m_areaTouch; }
    engine::Touch* inputLinkTouch() const { return m_inputLinkTouch; }
    engine::Touch* outputLinkTouch() const { return m_outputLinkTouch; }
    AreaSelectTool* areaTool() const { return m_areaTool; }
    size_t linkLineCount() const { return m_linkLines.size(); }
    size_t touchRecordCount() const { return m_startPoints.size(); }
    bool ctrlHeld() const { return m_ctrlHeld; }
    static float edgeScrollSpeed() { return s_edgeScrollSpeed; }
    static void setEdgeScrollSpeed(float speed) { s_edgeScrollSpeed = speed; }

private:
    bool initWithController(EditorController* controller);
    void buildTopBar();
    void buildToolPanel();
    void buildLeftPanels(float propertyPanelX, bool first);
    // The look of a HUD button: background with the icon centred on it, black on the plain and off
    // backgrounds, white on the on background.
    engine::Node* buttonImage(const char* background, const char* icon, bool pressed, float offsetX = 0.05f);
    engine::Node* disabledImage(const char* icon);
    engine::MenuItemSprite* makeButton(const char* background, const char* icon, engine::MenuSelector handler,
                                       bool withDisabled = false);
    engine::MenuItemToggle* makeToggle(const char* icon, const char* offBackground,
                                       engine::MenuSelector handler, bool withDisabled = false);
    engine::Menu* menuOf(engine::MenuItem* item);
    HelpMenuItem* makeBubble(const char* key);
    void tapFeedback(engine::Object* sender);
    engine::Node* scene() const { return getParent(); }
    // Puts the node back at z and tag when it has no parent.
    void putBack(engine::Node* node, engine::Node* into, int32_t z, int32_t tag = -1);
    void takeOut(engine::Node* node);
    void stepSlides();

    // Touches.
    double now() const;
    float parallax() const;
    void clearRoles();
    void dropAreaTool();
    void moveCameraBy(float dx, float dy);
    // The band test at the safe area's edges; false when the point lies in neither side band.
    bool edgeBand(const engine::Point& point, float rate, float* dx, float* dy) const;
    void updateTouchStep(float dt);
    void hover(const engine::Point& point, EditorPropertyLine* line);
    void endLinkTouch(engine::Touch* touch, const engine::Point& point, bool input);
    void removeLinkLine(engine::Touch* touch, bool withSound);
    void selectAlone(q::GameObject* object);
    // An uncommitted change of the selection goes into the undo history.
    void commitMove();
    void endTaps(engine::Touch* touch, const engine::Point& point);

    engine::Menu* m_menuBar = nullptr;
    engine::Menu* m_playBar = nullptr;
    engine::Menu* m_stopBar = nullptr;
    engine::Menu* m_undoBar = nullptr;
    engine::MenuItemToggle* m_areaSelectToggle = nullptr;
    engine::MenuItemToggle* m_snapToggle = nullptr;
    engine::Menu* m_filterOffBar = nullptr;
    engine::Menu* m_filterOnBar = nullptr;
    engine::Menu* m_cameraOffBar = nullptr;
    engine::Menu* m_cameraOnBar = nullptr;
    engine::LayerColor* m_toolPanel = nullptr;
    engine::MenuItemSprite* m_toolPanelTab = nullptr;
    engine::Node* m_iconPanel = nullptr;
    engine::Node* m_layersPanel = nullptr;
    engine::MenuItemToggle* m_layersToggle = nullptr;
    ObjectSelector* m_catalogue = nullptr;
    float m_leftPanelTargetX = 0.0f;
    float m_leftPanelTargetOpacity = 255.0f;
    float m_toolPanelTargetX = 0.0f;
    ObjectPropertyLayer* m_propertyPanel = nullptr;
    bool m_catalogueDrag = false;
    bool m_ctrlHeld = false;
    engine::Menu* m_helpBar = nullptr;
    HelpMenuItem* m_toolBubbles[5] = {};

    // Per-touch records, keyed by the touch's identity.
    std::map<engine::Touch*, std::vector<q::GameObject*>> m_picked;
    std::map<engine::Touch*, engine::Point> m_startPoints;
    std::map<engine::Touch*, double> m_beginTimes;
    std::map<engine::Touch*, double> m_lastEventTimes;
    engine::Touch* m_dragTouch = nullptr;
    engine::Touch* m_rotateTouch = nullptr;
    engine::Point m_grabOffset;
    engine::Touch* m_inputLinkTouch = nullptr;
    engine::Touch* m_outputLinkTouch = nullptr;
    std::map<engine::Touch*, EditorPropertyLine*> m_linkLines;
    engine::Point m_dragStart;
    engine::Point m_rotateStart;
    engine::Point m_areaStart;
    AreaSelectTool* m_areaTool = nullptr;
    engine::Touch* m_areaTouch = nullptr;
    engine::Point m_viewAtAreaStart;

    static inline float s_edgeScrollSpeed = 0.2f;
};
