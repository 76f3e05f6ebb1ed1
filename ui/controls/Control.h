#pragma once

#include "engine/scene/node/LayerRGBA.h"
#include "ui/controls/Invocation.h"

#include <cstdint>

namespace engine {
class Dictionary;
class Array;
class Touch;
} // namespace engine

namespace engine::ui {

// The box grown by factor × its size on every side.
Rect grownRect(const Rect& box, float factor);
// The touch, in the part's space, lies in its content rectangle grown as grownRect has it.
bool grownPartHolds(Node* part, Touch* touch, float factor);

// Control states; also the keys of per-state tables.
enum ControlState : int32_t {
    ControlStateNormal = 1,
    ControlStateHighlighted = 2,
    ControlStateDisabled = 4,
};

// Control events, one bit each.
enum ControlEvent : int32_t {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDragInside = 1 << 1,
    ControlEventTouchDragOutside = 1 << 2,
    ControlEventTouchDragEnter = 1 << 3,
    ControlEventTouchDragExit = 1 << 4,
    ControlEventTouchUpInside = 1 << 5,
    ControlEventTouchUpOutside = 1 << 6,
    ControlEventTouchCancel = 1 << 7,
    ControlEventValueChanged = 1 << 8,
};

inline constexpr int32_t kControlEventTotalNumber = 9;

// The base of the toolkit's controls: a state, the enabled, selected and highlighted flags, and a
// list of target-action pairs per event. Events reach their receivers only through those lists.
// A control registers as a targeted touch handler with its own swallow flag; it draws nothing
// itself, subclasses build their visuals from children and refresh them in needsLayout.
class Control : public LayerRGBA {
public:
    Control();
    ~Control() override;

    // The layer's init, then normal, enabled, neither selected nor highlighted, touch priority 1.
    bool init() override;
    void onEnter() override;
    void onExit() override;
    // A targeted handler with the layer's touch priority and controlSwallowsTouches.
    void registerTouchHandling() override;

    virtual int32_t getState() const { return m_state; }
    // Normal when enabled, disabled otherwise.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return m_enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return m_selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return m_highlighted; }
    virtual void needsLayout() {}
    // Calls every pair of every event bit given, the lower bits first, each in the order added.
    virtual void sendActionsForControlEvents(int32_t events);
    // Adds the pair once for every event bit given; a pair added twice runs twice.
    virtual void addTargetWithActionForControlEvents(Object* target, ControlHandler action, int32_t events);
    // Removes every pair matching the target (when given) and the action (when given) from the
    // events given; with both null the events' lists are emptied.
    virtual void removeTargetWithActionForControlEvents(Object* target, ControlHandler action,
                                                        int32_t events);
    // The touch in this control's space.
    virtual Point getTouchLocation(Touch* touch);
    // The touch lies in the control's bounding box, edges included.
    virtual bool isTouchInside(Touch* touch);

    // Every ancestor is visible.
    bool hasVisibleParents() const;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // The swallow flag of the touch registration; clear it, then switch touch handling off and on,
    // to let touches pass on to handlers below.
    bool controlSwallowsTouches = true;

protected:
    // The touch, in the parent's space, lies in the bounding box grown as grownRect has it.
    bool isTouchInsideGrown(Touch* touch, float factor);
    // The list of one event bit, made (empty) when missing.
    Array* dispatchListForControlEvent(int32_t event);

    bool m_opacityModifyRGB = false;
    int32_t m_state = ControlStateNormal;
    bool m_enabled = false;
    bool m_selected = false;
    bool m_highlighted = false;
    Dictionary* m_dispatchTable = nullptr; // event bit -> Array of Invocation
};

} // namespace engine::ui
