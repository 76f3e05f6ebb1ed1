#pragma once

#include "engine/core/math/Rect.h"
#include "engine/scene/node/NodeRGBA.h"

#include <cstdint>

namespace engine {

// What an activated item calls on its target, with the item.
using MenuSelector = void (Object::*)(Object* item);

// A node that a menu tracks touches over and activates. Its hit rectangle, in its own space, is what
// the menu tests touches against: it follows the content size and can be enlarged on every side.
// Items are enabled once an init has run.
class MenuItem : public NodeRGBA {
public:
    MenuItem() = default;

    // The colour node's init: white, opaque, no cascades.
    bool init() override;
    // The node's content size; the hit rectangle becomes (0, 0, width, height).
    void setContentSize(const Size& size) override;

    virtual const Rect& getHitRect() const;
    virtual void setHitRect(const Rect& rect);
    // When enabled: the target's selector with this item, when both are set.
    virtual void activate();
    virtual void markSelected();
    virtual void markUnselected();
    // A handler of a script engine; none is installed, so the id is only kept.
    virtual void setScriptTapHandler(int32_t handler);
    virtual void clearScriptTapHandler();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;
    // Moves the hit rectangle's origin to (−w·f, −h·f) of the content size (w, h) and multiplies its
    // current width and height by 1 + 2f. Right after a content-size change it covers (−w·f, −h·f)
    // to (w·(1 + f), h·(1 + f)); a second call without one grows the size again.
    virtual void enlargeHitRect(float fraction);

    // Anchor at the centre, the target and selector kept, enabled and not selected.
    bool initWithTarget(Object* target, MenuSelector selector);
    void setTarget(Object* target, MenuSelector selector);

    int32_t getScriptTapHandler() const { return m_scriptTapHandler; }

protected:
    // The target's selector and the script handler, without the enabled check.
    void callTarget();

    Rect m_hitRect;
    bool m_selected = false;
    bool m_enabled = false;
    Object* m_target = nullptr; // not retained
    MenuSelector m_selector = nullptr;
    int32_t m_scriptTapHandler = 0;
};

} // namespace engine
