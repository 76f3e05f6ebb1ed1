#pragma once

#include "engine/scene/node/Scene.h"
#include "ui/reader/LayoutSelectorResolver.h"

class CreditsLayer;
class World;

// The scene of the credits (loading target 7): after 3 s the credits rise, speeding up over a second
// to 40 points a second, until the bottom picture has come up far enough; then they slow to a stop over
// 2 s, and 2.5 s after the last move the screen leaves.
class CreditsScene : public engine::Scene, public engine::ui::LayoutSelectorResolver {
public:
    static constexpr float kStartDelay = 3.0f;
    static constexpr float kSpeed = 40.0f;
    // The holder of the credits layer, and the layer in it.
    static constexpr int32_t kHolderTag = 0;
    static constexpr int32_t kCreditsLayerTag = 0;

    static CreditsScene* create(World* world, bool finale);

    virtual bool init(World* world, bool finale);
    void onEnterTransitionFinished() override;
    void update(float dt) override;

    void backPressed(engine::Object* sender);

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    CreditsLayer* creditsLayer() const;
    World* world() const { return m_world; }
    float elapsed() const { return m_elapsed; }
    float lastScroll() const { return m_lastScroll; }

private:
    World* m_world = nullptr;
    float m_elapsed = 0.0f;
    float m_lastScroll = -1.0f;
    float m_startDelay = kStartDelay;
};
