#pragma once

namespace engine {

class Set;

// Where the view hands its touches: the touch dispatcher. The event is always null.
class EGLTouchDelegate {
public:
    virtual void touchesBegan(Set* touches, void* event) = 0;
    virtual void touchesMoved(Set* touches, void* event) = 0;
    virtual void touchesEnded(Set* touches, void* event) = 0;
    virtual void touchesCancelled(Set* touches, void* event) = 0;
    virtual ~EGLTouchDelegate() = default;
};

} // namespace engine
