#pragma once

#include "engine/scene/node/Scene.h"

namespace engine {

// A scene that the director runs between two scenes for a while. It draws the outgoing and the
// incoming scene itself, animates between them and finally asks the director to replace it with the
// incoming scene. While it runs, touches are not dispatched and queued input is dropped.
//
// It takes over the scenes' notifications from the director: the incoming scene is entered when the
// transition enters and told that its entrance finished when the transition exits; the outgoing scene
// is told that its exit started when the transition enters and exits (with cleanup, when the director
// cleans up the transition) at the end.
class TransitionScene : public Scene {
public:
    TransitionScene() = default;
    ~TransitionScene() override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw() override;
    bool isTransition() const override;

    // The outgoing scene is the director's running scene, or a new empty scene when none runs.
    // False for a null incoming scene.
    virtual bool initWithDuration(float duration, Scene* scene);
    // Which of the two scenes is drawn on top: the incoming one here.
    virtual void sceneOrder();

    // Both scenes back to their plain placement, the incoming one visible, the outgoing one hidden;
    // the switch to the incoming scene follows at the next scheduler run.
    void finish();
    void hideOutShowIn();
    // Scheduled by finish: replaces this transition with the incoming scene.
    void setNewScene(float dt);

    Scene* getInScene() const { return m_inScene; }
    Scene* getOutScene() const { return m_outScene; }
    float getDuration() const { return m_duration; }
    bool isInSceneOnTop() const { return m_isInSceneOnTop; }

protected:
    Scene* m_inScene = nullptr;  // retained
    Scene* m_outScene = nullptr; // retained
    float m_duration = 0.0f;     // seconds
    bool m_isInSceneOnTop = false;
    bool m_sendCleanupToScene = false;
};

} // namespace engine
