#pragma once

#include "engine/scene/node/Layer.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <string>

class World;

// The card over a story level completed before, at the level's start (game scene child 18): the
// level's title, best time, best clone count and missions, with buttons to start, to go back to the
// level selection, to open the in-game options or the social menu. A tap anywhere starts. Shown by
// the world's own update it takes no input in its first 700 ms.
class MissionBriefLayer : public engine::Layer,
                          public engine::ui::LayoutSelectorResolver,
                          public engine::ui::MenuPadNavigator,
                          public engine::ui::MenuAnimator {
public:
    static constexpr int32_t TagLayout = 0;
    static constexpr int32_t TagPopup = 500;

    static MissionBriefLayer* create(World* world, bool inputDelay);

    void showWithFullTint();
    void resume(engine::Object* sender);
    void levelSelectionPressed(engine::Object* sender);
    void optionsPressed(engine::Object* sender);
    void leaderboardsPressed(engine::Object* sender);

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationFinished(int direction) override;
    void onMenuAnimationStarted(int direction) override;

    bool isClosing() const { return m_closing; }
    double shownAt() const { return m_shownAt; }

private:
    bool initWithWorld(World* world, bool inputDelay);
    void startClosing();

    World* m_world = nullptr;
    bool m_openSocialWhenClosed = false;
    bool m_closing = false;
    float m_animationTime = 0.0f;
    double m_shownAt = 0.0;
    bool m_openOptionsWhenClosed = false;
    bool m_fullTintShown = false;
    bool m_touchRegistered = false;
};
