#pragma once

// Stand-ins for the editor screens that later work replaces: each is a named node with its tag and
// the few calls the controller makes of it, doing the least that keeps the scene whole.

#include "engine/scene/node/Layer.h"

#include <cstdint>

class EditorController;

// The editing screen (scene child 7): holds the world render layer (its child 8). The controller
// sees this class; the real screen derives from it and is made through `factory` once its library
// installed it, this plain layer otherwise.
class EditorLayer : public engine::Layer {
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

    // The gizmo's buttons, acting on the selection.
    void mirrorPressed(engine::Object* sender);
    void clonePressed(engine::Object* sender);
    void groupPressed(engine::Object* sender);
    void deletePressed(engine::Object* sender);
    // Raises for the arrow tagged 0, lowers for the one tagged 1.
    void drawOrderPressed(engine::Object* sender);
    // Several members scale relative to the slider, one takes its value as its scale.
    void scaleChanged(engine::Object* sender, uint32_t event);
    float lastScaleValue() const { return m_lastScaleValue; }
    void setLastScaleValue(float value) { m_lastScaleValue = value; }

private:
    // The end of a press on the gizmo: a change it made goes into the undo history.
    void commitGesture();

protected:
    EditorController* m_controller = nullptr;
    float m_lastScaleValue = 0.0f;
};

// The checkpoints strip (scene child 37). The scene sees this class; the real strip derives from it
// and is made through `factory` once its library installed it, this plain layer otherwise.
class EditorCheckpointsLayer : public engine::Layer {
public:
    static EditorCheckpointsLayer* create();
    static inline EditorCheckpointsLayer* (*factory)() = nullptr;
};

// The new-level wizard (scene child 30): Enter makes a dawn level and starts editing it.
class EditorWizardLayer : public engine::Layer {
public:
    static EditorWizardLayer* create(EditorController* controller, int32_t firstStep, int32_t mode,
                                     int32_t steps);

    void onEnter() override;
    void onKeyDown(int player, int keyCode) override;
    // What Enter does.
    void finish();

private:
    EditorController* m_controller = nullptr;
};

// The time-of-day changer (scene child at z 6000, no tag): applies its change when it enters the
// scene, without the fades, and leaves at the next frame. -1 keeps the time of day or a layer's
// content; background 0 empties the background layers, foreground 0 the gameplay layer; a number
// above 0 applies that template.
class TimeOfDayChangerLayer : public engine::Layer {
public:
    static TimeOfDayChangerLayer* create(EditorController* controller, int32_t timeOfDay, int32_t background,
                                         int32_t foreground);

    void onEnter() override;
    void update(float dt) override;
    // The change itself.
    void apply();

private:
    EditorController* m_controller = nullptr;
    int32_t m_timeOfDay = -1;
    int32_t m_background = -1;
    int32_t m_foreground = -1;
    bool m_applied = false;
};
