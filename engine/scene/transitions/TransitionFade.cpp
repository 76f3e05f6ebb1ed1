/*
 * Covers the outgoing and incoming scenes with a colour layer and animates only that layer's
 * opacity. The init functions store the colour, onEnter builds the layer and starts one action
 * sequence on it, and that sequence calls back into TransitionScene for the swap and the finish.
 * onExit takes the layer away again, found by its tag.
 */
#include "engine/scene/transitions/TransitionFade.h"

#include "engine/core/base/Create.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/nodeactions/ActionInstant.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/textures/Color4B.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return createWithColor(duration, scene, blackColor3B);
}

TransitionFade* TransitionFade::createWithColor(float duration, Scene* scene, const Color3B& color) {
    return initAndAutorelease(new TransitionFade(), [&](TransitionFade* transition) {
        return transition->initWithDurationAndColor(duration, scene, color);
    });
}

bool TransitionFade::initWithDuration(float duration, Scene* scene) {
    return initWithDurationAndColor(duration, scene, blackColor3B);
}

bool TransitionFade::initWithDurationAndColor(float duration, Scene* scene, const Color3B& color) {
    // The base class is named because initWithDuration is virtual: an unqualified call would land
    // in this class's override, which calls back here without end.
    if (!TransitionScene::initWithDuration(duration, scene))
        return false;
    m_color[0] = color.r;
    m_color[1] = color.g;
    m_color[2] = color.b;
    // Zero alpha starts the layer transparent, so the outgoing scene is still seen when the fade
    // begins.
    m_color[3] = 0;
    return true;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(Color4B{m_color[0], m_color[1], m_color[2], m_color[3]});
    m_inScene->setVisible(false);
    addChildWithZAndTag(layer, 2, fadeLayerTag);
    // With a duration of 1 second, the scenes swap at 0.5 and finish is called at 1.0.
    const float half = m_duration / 2.0f;
    layer->runAction(Sequence::create(
        FadeIn::create(half),
        CallFunc::create(this, static_cast<CallFuncSelector>(&TransitionScene::hideOutShowIn)),
        FadeOut::create(half),
        CallFunc::create(this, static_cast<CallFuncSelector>(&TransitionScene::finish)), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    // A fade cut short still has its sequence, whose calls hold this transition: stop it, or the
    // two would keep each other alive.
    if (Node* layer = findChildByTag(fadeLayerTag))
        layer->stopAllActions();
    removeChildByTagWithCleanup(fadeLayerTag, false);
}

} // namespace engine
