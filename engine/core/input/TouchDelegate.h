#pragma once

namespace engine {

class Set;
class Touch;

// A receiver of touches. A targeted receiver is offered each touch alone and claims it by returning
// true from onTouchBegan; a standard receiver gets whole sets. The event is always null.
class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual bool onTouchBegan(Touch*, void*) { return false; }
    virtual void onTouchMoved(Touch*, void*) {}
    virtual void onTouchEnded(Touch*, void*) {}
    virtual void onTouchCancelled(Touch*, void*) {}
    virtual void onTouchesBegan(Set*, void*) {}
    virtual void onTouchesMoved(Set*, void*) {}
    virtual void onTouchesEnded(Set*, void*) {}
    virtual void onTouchesCancelled(Set*, void*) {}
};

} // namespace engine
