#pragma once

#include "engine/scene/node/Layer.h"

#include <cstdint>

class EditorPicking;
class World;

// The editing screen as the selection's gizmo sees it: the layer that holds the gizmo's nodes and
// takes the presses of its buttons and slider. The editor's screen derives from it.
class EditorToolScreen : public engine::Layer {
public:
    // The property panel follows the selection.
    virtual void refreshPropertyPanel() {}

    // The gizmo's buttons, acting on the selection.
    virtual void mirrorPressed(engine::Object* sender) = 0;
    virtual void clonePressed(engine::Object* sender) = 0;
    virtual void groupPressed(engine::Object* sender) = 0;
    virtual void deletePressed(engine::Object* sender) = 0;
    // Raises for the arrow tagged 0, lowers for the one tagged 1.
    virtual void drawOrderPressed(engine::Object* sender) = 0;
    // Several members scale relative to the slider, one takes its value as its scale.
    virtual void scaleChanged(engine::Object* sender, uint32_t event) = 0;
    // The slider let go: the scaling goes into the undo history (and the autosave) at once.
    virtual void scaleReleased(engine::Object* sender, uint32_t event) = 0;
    float lastScaleValue() const { return m_lastScaleValue; }
    void setLastScaleValue(float value) { m_lastScaleValue = value; }

protected:
    float m_lastScaleValue = 0.0f;
};

// What the selection and its tools ask of the editing model that owns them. The editor's
// controller implements it and hands itself to its selection, which passes it on to its tools.
class EditorToolHost {
public:
    // The world being edited, null when there is none.
    virtual World* editedWorld() const = 0;
    // The editing screen while it exists, else null.
    virtual EditorToolScreen* editingScreen() const = 0;
    // The picking, layers and masks of the same editor.
    virtual EditorPicking& picking() = 0;
    // The current level goes into the undo history.
    virtual void pushUndoSnapshot() = 0;

protected:
    ~EditorToolHost() = default;
};
