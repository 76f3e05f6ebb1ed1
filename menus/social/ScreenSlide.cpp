/*
 * Moves a screen's nodes along stored paths and tints the backdrop by the same blend. startIn
 * collects the nodes and startOut reuses that list, so a slide out needs an earlier slide in;
 * after either, the caller alternates place and advance. The paths hold plain node pointers, so
 * the nodes must outlive the slide.
 */
#include "menus/social/ScreenSlide.h"

#include "engine/core/containers/Array.h"
#include "engine/scene/node/Node.h"
#include "game/world/core/World.h"
#include "play/render/WorldRenderLayer.h"
#include "play/render/WorldRenderState.h"

#include <algorithm>

namespace {

WorldRenderLayer* renderLayerOf(World* world) {
    return world ? dynamic_cast<WorldRenderLayer*>(world->renderLayer()) : nullptr;
}

} // namespace

void ScreenSlide::startIn(engine::Node* layer, float dy) {
    m_nodes.clear();
    if (engine::Array* children = layer->getChildren()) {
        for (engine::Object* object : *children) {
            auto* node = static_cast<engine::Node*>(object);
            const engine::Point shown = node->getPosition();
            const engine::Point start(shown.x, shown.y + dy);
            node->setPosition(start);
            m_nodes.push_back(Path{node, shown, start});
        }
    }
    m_time = 0.0f;
    m_leaving = false;
}

void ScreenSlide::startOut(float dy) {
    for (Path& path : m_nodes) {
        // While leaving, shown holds the off-screen goal and start the present place, so place()
        // needs no second formula and a half-finished slide in turns round without a jump.
        path.start = path.node->getPosition();
        path.shown = engine::Point(path.start.x, path.start.y + dy);
    }
    m_time = 0.0f;
    m_leaving = true;
}

float ScreenSlide::blend() const {
    // At 0.125 s u is 0.5, which gives 0.75 on the way in and 0.25 on the way out.
    const float u = std::clamp(4.0f * m_time, 0.0f, 1.0f);
    return m_leaving ? u * u : (2.0f - u) * u;
}

void ScreenSlide::place(World* world) const {
    const float v = blend();
    for (const Path& path : m_nodes)
        path.node->setPosition(engine::Point(path.shown.x * v + path.start.x * (1.0f - v),
                                             path.shown.y * v + path.start.y * (1.0f - v)));
    setTintStrength(world, m_leaving ? 1.0f - v : v);
}

void ScreenSlide::setTintPreset(World* world) {
    if (WorldRenderLayer* layer = renderLayerOf(world))
        layer->setLightTintPreset(world->m_levelInfo ? world->m_levelInfo->timeOfDay : 0);
}

void ScreenSlide::setTintStrength(World* world, float strength) {
    if (WorldRenderLayer* layer = renderLayerOf(world))
        layer->setLightTintStrength(strength);
}

void ScreenSlide::endTint(World* world) {
    if (WorldRenderLayer* layer = renderLayerOf(world)) {
        layer->tintStrength = 0.0f;
        if (g_worldRenderState)
            g_worldRenderState->effectMode = 0;
    }
}
