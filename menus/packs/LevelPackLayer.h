#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/social/SocialMenuOpener.h"
#include "services/start/GameSetup.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <cstdint>
#include <vector>

class LevelPackMonitor;
class World;

namespace engine {
class Scene;
class Sprite;
class Touch;
} // namespace engine

// The level-pack screen's layer: the packs of single player (or of co-op) as a horizontal carousel
// of cards over the darkened backdrop world, the pack's title and a row of page dots above, and the
// total clones saved with a leaderboard button in the top-right corner.
//
// Carousel order: the local packs 2 and 3, the downloaded packs (or a card of pack 4 while nothing
// was downloaded, single player only), the story separator (tag 666, only with more than two cards),
// then the local packs 0 and 1. The card in the middle is currentIndex; every frame the carousel
// eases toward it and the cards fade and shrink with their distance from the middle.
//
// A drag, the wheel, the pad and the keys move the carousel; a tap or activate enters the pack
// through the loading scene (level selection, or the online level list from pack 4 on), a locked
// pack shows its popup (tag 500), back leaves for the main menu (or the lobby in co-op), and the
// leaderboard button slides the screen out for the social menu of the pack in the middle, which
// slides it back in when it closes. Input is locked while a tag-500 child is present and from the
// start of a slide until it ends.
class LevelPackLayer : public engine::Layer,
                       public engine::ui::MenuAnimator,
                       public engine::ui::MenuPadNavigator,
                       public engine::ui::LayoutSelectorResolver,
                       public SocialMenuOpener {
public:
    static constexpr int32_t kMonitorTag = 762;
    static constexpr int32_t kSeparatorTag = 666;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kLeaderboardItemTag = 1000;
    static constexpr int32_t kTouchPriority = -128;
    // Between neighbouring cards, and between a card and the separator.
    static constexpr float kCardGap = 40.0f;
    static constexpr float kPressSlop = 15.0f;

    static LevelPackLayer* create(World* world, int32_t packId, const GameSetup& setup);
    ~LevelPackLayer() override;

    // The layout's handler names: "backPressed:", "leaderboardsPressed:", "gameCenterPressed:",
    // "screenshotPressed:".
    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    // Title, page dots, the start record's pack and the pad focus after currentIndex changed.
    void updatePackPage();
    // After a drag or a wheel gesture: one card back or forward when the middle card is off by more
    // than a quarter of its width.
    void settleCarousel();
    // True when the pack may be entered; otherwise shows the locked popup.
    bool checkPackUnlocked(int32_t packId);
    // Leaves for the pack's level selection, or its online level list from pack 4 on.
    void enterPack(int32_t packId);
    void backPressed(engine::Object* sender = nullptr);
    void leaderboardsPressed(engine::Object* sender = nullptr);
    void gameCenterPressed(engine::Object* sender = nullptr);
    void screenshotPressed(engine::Object* sender = nullptr);

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onScroll(float x, float y, int kind) override;
    void onSystemKey(int code) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;
    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;

    int32_t socialMenuOpenerKind() const override { return kLevelPacks; }
    // The pack of the card in the middle.
    int32_t socialMenuPackId() const override;

    const std::vector<LevelPackMonitor*>& cards() const { return m_cards; }
    int32_t currentIndex() const { return m_currentIndex; }
    int32_t pressedIndex() const { return m_pressedIndex; }
    engine::Node* container() const { return m_container; }
    engine::Node* header() const { return m_header; }
    engine::Node* leaderboardButton() const { return m_leaderboardButton; }
    const std::vector<engine::Sprite*>& pageDots() const { return m_dots; }
    const GameSetup& setup() const { return m_setup; }

private:
    LevelPackLayer() = default;
    bool initWith(int32_t packId, const GameSetup& setup);
    // The pack ids in carousel order.
    std::vector<int32_t> packOrder() const;
    void buildCards(int32_t requestedPack);
    void placeCards();
    void startSocialSlide();
    void replaceScene(engine::Scene* next, float seconds);
    World* world() const;
    // The world of the scene that made the layer (its backdrop).
    World* m_world = nullptr;
    GameSetup sceneSetup() const;
    float cardOffset(int32_t slot) const;

    // Slides vertically with the animator; the carousel container inside it moves freely in x.
    engine::Node* m_slide = nullptr;
    engine::Node* m_container = nullptr;
    engine::Touch* m_activeTouch = nullptr;
    std::vector<LevelPackMonitor*> m_cards;
    int32_t m_currentIndex = 0;
    engine::Node* m_header = nullptr;
    std::vector<engine::Sprite*> m_dots;
    engine::Node* m_leaderboardButton = nullptr;
    engine::Point m_pressStart;
    int32_t m_pressedIndex = -1;
    bool m_wheel = false;
    GameSetup m_setup;
    // The social menu was opened over this layer and has not handed control back yet.
};
