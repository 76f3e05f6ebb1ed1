/*
 * Slides a screen's children by blending, for each node, two stored end points with one clock.
 * prepareIn fills the table of nodes and startOut only gives those nodes new paths, so prepareIn
 * has to come first. The table holds a reference to each node, so placing stays valid even after
 * the screen has let a child go.
 */
#include "menus/common/MenuSlide.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "play/render/WorldRenderLayer.h"

#include <algorithm>

MenuSlide::~MenuSlide() {
    for (auto& [node, path] : m_nodes)
        node->release();
}

float MenuSlide::blend(float t, bool out) {
    // u reaches 1 at 0.25 s. At t = 0.125 it is 0.5, and the blend is 0.75 coming in but 0.25
    // going out: fast at first on the way in, slow at first on the way out.
    const float u = std::clamp(4.0f * t, 0.0f, 1.0f);
    return out ? u * u : (2.0f - u) * u;
}

void MenuSlide::prepareIn(engine::Node* screen, float windowHeight) {
    m_time = 0.0f;
    m_out = false;
    if (!screen || !screen->getChildren())
        return;
    engine::Array* children = screen->getChildren();
    for (uint32_t i = 0; i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        // The present position is taken as the shown one, so the children must stand at their
        // final places when this runs.
        const engine::Point shown = child->getPosition();
        const engine::Point hidden(shown.x, shown.y + windowHeight * 0.5f + kRise);
        // Only a first entry retains the node; a repeated one just replaces the path, which
        // matches the single release in the destructor.
        if (m_nodes.emplace(child, Path{hidden, shown}).second)
            child->retain();
        else
            m_nodes[child] = Path{hidden, shown};
        child->setPosition(hidden);
    }
}

void MenuSlide::startOut(float windowHeight) {
    if (m_out)
        return;
    m_out = true;
    m_time = 0.0f;
    for (auto& [node, path] : m_nodes) {
        // Starting from where the node is now lets it turn back halfway through the slide-in
        // without a jump.
        const engine::Point current = node->getPosition();
        path.from = current;
        path.to = engine::Point(current.x, current.y + windowHeight * 0.5f + kRise);
    }
}

float MenuSlide::place(WorldRenderLayer* tintLayer) {
    const float b = blend(m_time, m_out);
    for (auto& [node, path] : m_nodes)
        node->setPosition(engine::Point(path.to.x * b + path.from.x * (1.0f - b),
                                        path.to.y * b + path.from.y * (1.0f - b)));
    if (tintLayer)
        tintLayer->setLightTintStrength(m_out ? 1.0f - b : b);
    return b;
}

WorldRenderLayer* MenuSlide::backdropLayer(engine::Node* node) {
    engine::Node* scene = node;
    while (scene && scene->getParent())
        scene = scene->getParent();
    return scene ? dynamic_cast<WorldRenderLayer*>(scene->findChildByTag(kRenderLayerTag)) : nullptr;
}

void MenuSlide::applyTintPreset(WorldRenderLayer* layer, TimeOfDay timeOfDay) {
    if (layer)
        layer->setLightTintPreset(numberOf(timeOfDay));
}
