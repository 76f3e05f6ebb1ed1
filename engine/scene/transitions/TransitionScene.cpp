/*
 * Holds two scenes and carries them from the outgoing to the incoming one. Initialisation retains
 * both, onEnter and onExit pass on their notifications, and draw visits them in the chosen order.
 * A subclass's animation ends by calling finish, which schedules setNewScene; that hands the
 * incoming scene to the director.
 */
#include "engine/scene/transitions/TransitionScene.h"

#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/Camera.h"

namespace engine {

namespace {

void setTouchDispatch(bool enabled) {
    if (TouchDispatcher* dispatcher = Director::instance()->getTouchDispatcher())
        dispatcher->setDispatchEnabled(enabled);
}

// Plain placement: at the origin, unscaled and unrotated, seen through the identity view.
void resetPlacement(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(Point(0.0f, 0.0f));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

} // namespace

TransitionScene::~TransitionScene() {
    if (m_inScene)
        m_inScene->release();
    if (m_outScene)
        m_outScene->release();
}

bool TransitionScene::isTransition() const {
    return true;
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    // A failure here leaves both scene pointers untouched, null on a new object, hence the null
    // checks in the destructor.
    if (!scene || !Scene::init())
        return false;
    m_duration = duration;
    // Retained before the old one is released, so that passing the scene already held cannot
    // destroy it.
    scene->retain();
    if (m_inScene)
        m_inScene->release();
    m_inScene = scene;

    Scene* outgoing = Director::instance()->getRunningScene();
    if (!outgoing) {
        outgoing = Scene::create();
        outgoing->init();
    }
    outgoing->retain();
    if (m_outScene)
        m_outScene->release();
    m_outScene = outgoing;
    // Virtual, so a subclass can pick the drawing order; both scenes are already set when it runs.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() {
    m_isInSceneOnTop = true;
}

void TransitionScene::draw() {
    Scene::draw();
    if (m_isInSceneOnTop) {
        // The scene visited last is painted over the other.
        m_outScene->visit();
        m_inScene->visit();
    } else {
        m_inScene->visit();
        m_outScene->visit();
    }
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    setTouchDispatch(false);
    m_outScene->onExitTransitionStarted();
    m_inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    setTouchDispatch(true);
    m_outScene->onExit();
    m_inScene->onEnterTransitionFinished();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (m_sendCleanupToScene)
        m_outScene->cleanup();
}

void TransitionScene::hideOutShowIn() {
    m_inScene->setVisible(true);
    m_outScene->setVisible(false);
}

void TransitionScene::finish() {
    resetPlacement(m_inScene, true);
    resetPlacement(m_outScene, false);
    scheduleWithInterval(static_cast<ScheduleSelector>(&TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float) {
    // A scheduled selector repeats, so it is removed first to replace the scene only once.
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    Director* director = Director::instance();
    // Kept for cleanup, which uses it to decide whether the outgoing scene is cleaned up too.
    m_sendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_inScene);
    // Undoes the hiding done by finish, so that an outgoing scene still held elsewhere can be
    // shown again.
    m_outScene->setVisible(true);
}

} // namespace engine
