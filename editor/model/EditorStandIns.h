#pragma once

// Stand-ins for the editor screens that later work replaces: each is a named node with its tag and
// the few calls the controller makes of it, doing the least that keeps the scene whole.

#include "editor/tools/EditorToolHost.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>

class EditorController;

namespace engine {
class Touch;
}

// The editing screen (scene child 7): holds the world render layer (its child 8) and the selection's
// gizmo, whose buttons act on the selection here. The controller sees this class; the real screen derives
// from it and is made through `factory` once its library installed it, this plain layer otherwise.
class EditorLayer : public EditorToolScreen {
public:
    static EditorLayer* create(EditorController* controller);
    static inline EditorLayer* (*factory)(EditorController* controller) = nullptr;
    // Makes the editor menu (scene child 9) once the menus' library installed it; a plain layer
    // stands in for it otherwise.
    static inline engine::Layer* (*makeMenu)(EditorController* controller) = nullptr;

    virtual void setHudShown(int32_t) {}
    virtual void setTestPlayHud(bool) {}
    virtual void setWizardHud(bool) {}
    virtual void showFilterButtonOn() {}
    virtual void showFilterButtonOff() {}
    virtual void rebuildPanels(bool) {}
    virtual void rebuildLayersPanel() {}
    virtual void rebuildObjectCatalogue() {}
    virtual void updateLayerLabel() {}
    virtual void editorUpdate(float) {}
    virtual void refreshUndoRedoButtons() {}
    virtual void showTutorialStep() {}
    // Brings the gizmo's handle back on screen horizontally.
    virtual void keepSelectionInView() {}
    // An object dragged out of the catalogue is being placed.
    virtual bool isDraggingFromCatalogue() const { return false; }
    // Opens the editor menu (scene child 9) while editing, closes it while it is open.
    virtual void menuPressed();
    // A left panel (the catalogue or the property panel) was opened or closed by the player.
    virtual void onSidePanelToggled(engine::Node*) {}
    // An object just made from the catalogue follows this touch from now on.
    virtual void takeCatalogueDrag(engine::Touch*) {}

    // The gizmo's buttons (EditorToolHost.h).
    void mirrorPressed(engine::Object* sender) override;
    void clonePressed(engine::Object* sender) override;
    void groupPressed(engine::Object* sender) override;
    void deletePressed(engine::Object* sender) override;
    void drawOrderPressed(engine::Object* sender) override;
    void scaleChanged(engine::Object* sender, uint32_t event) override;
    void scaleReleased(engine::Object* sender, uint32_t event) override;

private:
    // The end of a press on the gizmo: a change it made goes into the undo history.
    void commitGesture();

protected:
    EditorController* m_controller = nullptr;
};

// The checkpoints strip (scene child 37). The scene sees this class; the real strip derives from it
// and is made through `factory` once its library installed it, this plain layer otherwise.
class EditorCheckpointsLayer : public engine::Layer {
public:
    static EditorCheckpointsLayer* create();
    static inline EditorCheckpointsLayer* (*factory)() = nullptr;
};

// The new-level wizard (scene child 30). The scene and the menus see this class; the real wizard
// derives from it and is made through `factory` once its library installed it. Without it, this
// plain layer stands in: Enter makes a dawn level and starts editing it.
class EditorWizardLayer : public engine::Layer {
public:
    // Mode 0 walks a new level through every step from `firstStep`; mode 1 changes `steps` steps
    // of the level being edited.
    static EditorWizardLayer* create(EditorController* controller, int32_t firstStep, int32_t mode,
                                     int32_t steps);
    static inline EditorWizardLayer* (*factory)(EditorController* controller, int32_t firstStep, int32_t mode,
                                                int32_t steps) = nullptr;
    // Opens the wizard over the editor scene in change mode at step 200 (time of day, then the
    // background) or 300 (the background only), with the controller in mode 3; an open editor menu
    // leaves the scene. Null when there is no editor scene.
    static EditorWizardLayer* openForChange(int32_t step);

    void onEnter() override;
    void onKeyDown(int player, int keyCode) override;
    // What Enter does.
    void finish();

private:
    EditorController* m_controller = nullptr;
};
