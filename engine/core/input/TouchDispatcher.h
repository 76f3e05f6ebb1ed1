#pragma once

#include "engine/core/base/Object.h"
#include "engine/core/input/EGLTouchDelegate.h"

#include <cstdint>
#include <vector>

namespace engine {

class Array;
class Set;
class TouchDelegate;
class TouchHandler;

// Hands the view's touches to the registered delegates: targeted ones first, then standard ones, each
// group by priority (lower values first; among equal priorities the one added later first).
// Registration changes made while a dispatch runs wait until it ends.
class TouchDispatcher : public Object, public EGLTouchDelegate {
public:
    enum Phase : int32_t { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

    TouchDispatcher() = default;
    ~TouchDispatcher() override;

    bool init();

    void addStandardDelegate(TouchDelegate* delegate, int32_t priority);
    void addTargetedDelegate(TouchDelegate* delegate, int32_t priority, bool swallows);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    TouchHandler* findHandler(TouchDelegate* delegate) const;
    bool hasDelegate(TouchDelegate* delegate) const;
    bool isDispatchEnabled() const { return m_dispatchEnabled; }
    void setDispatchEnabled(bool enabled) { m_dispatchEnabled = enabled; }

    void dispatchTouches(Set* touches, void* event, int32_t phase);

    void touchesBegan(Set* touches, void* event) override;
    void touchesMoved(Set* touches, void* event) override;
    void touchesEnded(Set* touches, void* event) override;
    void touchesCancelled(Set* touches, void* event) override;

    Array* getTargetedHandlers() const { return m_targetedHandlers; }
    Array* getStandardHandlers() const { return m_standardHandlers; }

private:
    void addHandler(TouchHandler* handler, Array* into);
    void forceAddHandler(TouchHandler* handler, Array* array);
    void forceRemoveDelegate(TouchDelegate* delegate);
    void forceRemoveAllDelegates();

    Array* m_targetedHandlers = nullptr;
    Array* m_standardHandlers = nullptr;
    bool m_locked = false;
    bool m_toAdd = false;
    bool m_toRemove = false;
    Array* m_handlersToAdd = nullptr;
    std::vector<TouchDelegate*> m_delegatesToRemove;
    bool m_toQuit = false;
    bool m_dispatchEnabled = false;
};

} // namespace engine
