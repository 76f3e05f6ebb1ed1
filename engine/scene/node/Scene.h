#pragma once

#include "engine/scene/node/Node.h"

namespace engine {

// The root of a node tree that the director runs. Its position places its origin, and it covers the
// window.
class Scene : public Node {
public:
    Scene();

    static Scene* create();

    // Content size = the window size.
    bool init() override;
    // Reloads what the scene shows; sent to the running scene when the window returns to the
    // foreground. Nothing in a plain scene.
    virtual void refresh();
    // True for a scene transition: the director then leaves the enter and exit notifications of the
    // scenes it switches between to the transition, and queued input is dropped while it runs.
    virtual bool isTransition() const;
};

} // namespace engine
