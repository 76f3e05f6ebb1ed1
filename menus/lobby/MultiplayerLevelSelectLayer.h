#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/lobby/MultiplayerLevelEntry.h"
#include "services/start/GameSetup.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuPadNavigator.h"
#include "ui/screens/MenuParticleList.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class MultiplayerLevelMonitor;
class ThumbnailDownloads;
class World;

namespace engine {
class Menu;
class MenuItemSprite;
class ParticleBatchNode;
class Touch;
namespace ui {
class ControlStepper;
class ScrollView;
} // namespace ui
} // namespace engine

// The multiplayer level selection's layer. The players pick the match's levels (the playlist, in the
// order they were picked) from a strip of level cards in two rows that scrolls sideways, set how many
// levels the playlist holds (the levels stepper fills it with random unlocked levels and takes the
// latest ones off again) and how many rounds the match lasts, and start the match with the go button,
// which slides up from below the screen once the playlist holds a level.
//
// The strip: entry i sits in column i / 2, the even ones above, the odd ones below, the rows wavering
// a little; only about three window widths of cards exist (created up to three widths, recycled
// when more than one width off to the left or two to the right), each tagged with the index of the
// entry it shows. Pads and keyboard move between cards by column and within a column, and between
// the cards and the controls below (Down from a lower card, Up from a control to the nearest card).
// A locked card shows the lock popup (tag 500), which holds the pad until it is gone.
class MultiplayerLevelSelectLayer : public engine::Layer,
                                    public engine::ui::MenuPadNavigator,
                                    public engine::ui::LayoutSelectorResolver,
                                    public engine::ui::ScrollViewDelegate {
public:
    static constexpr int32_t kGoTag = -1000;
    static constexpr int32_t kRoundsPlusTag = -1001;
    static constexpr int32_t kRoundsMinusTag = -1002;
    static constexpr int32_t kLevelsPlusTag = -1003;
    static constexpr int32_t kLevelsMinusTag = -1004;
    static constexpr int32_t kRoundsStepperTag = 666;
    static constexpr int32_t kLevelsStepperTag = 669;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kOtherLockTag = 44;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr float kHiddenGoHeight = -150.0f;

    // The seed of the levels stepper's random picks: the clock's milliseconds unless a test sets one.
    static inline std::function<uint32_t()> randomSeed;

    // Null when there is no level to show at all.
    static MultiplayerLevelSelectLayer* create(World* world, const GameSetup& setup);
    ~MultiplayerLevelSelectLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    // A tap or activate on a card: the lock popup for a locked one, else in or out of the playlist.
    void toggleLevel(int32_t index);
    void levelsStepperChanged(engine::Object* sender, uint32_t event);
    void roundsStepperChanged(engine::Object* sender, uint32_t event);
    void goPressed(engine::Object* sender = nullptr);
    // The world takes the match (multiplayer mode, the players, the playlist and the rounds) and the
    // loading scene starts its first level.
    void startMatch();
    // Back to the lobby with the setup as it now is.
    void backPressed(engine::Object* sender = nullptr);

    // The strip.
    engine::Point cellPosition(int32_t index) const;
    void scrollToCard(int32_t index);
    // The card under the point (world space), or -1; also the hovered index.
    int32_t hitTest(const engine::Point& point);
    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}
    void scrollViewAnimationEnded(engine::ui::ScrollView* view) override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onButtonDown(int device, engine::PadButton button) override;
    void onSystemKey(int code) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    const MultiplayerLevelEntries& entries() const { return m_entries; }
    const GameSetup& setup() const { return m_setup; }
    const std::deque<MultiplayerLevelMonitor*>& cardPool() const { return m_cardPool; }
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::Node* container() const { return m_container; }
    engine::ui::ControlStepper* levelsStepper() const { return m_levelsStepper; }
    engine::ui::ControlStepper* roundsStepper() const { return m_roundsStepper; }
    engine::MenuItemSprite* goItem() const { return m_goItem; }
    engine::Menu* goMenu() const { return m_goMenu; }
    float goTargetHeight() const { return m_goTarget; }
    float cardWidth() const { return m_cardWidth; }
    int32_t hoveredIndex() const { return m_hoveredIndex; }
    bool scrollAnimating() const { return m_scrollAnimating; }
    int32_t lastFocusedCard() const { return m_lastFocusedCard; }
    // The card showing the entry, or null when it has none now.
    MultiplayerLevelMonitor* cardOfEntry(int32_t index) const;
    // The pad item of a control tag (-1000 .. -1004).
    engine::Node* controlItem(int32_t tag) const;
    int32_t unlockedCount() const;

private:
    MultiplayerLevelSelectLayer() = default;
    bool initWith(const GameSetup& setup);
    // The sparks around the go button, which follow it as it slides.
    void addGoHighlight();
    void buildSteppers();
    void buildStrip();
    void createCards();
    void registerCardsWithNavigator();
    void relinkRecycledCard(MultiplayerLevelMonitor* card, bool movedToBack);
    void showLockPopup(const MultiplayerLevelEntry& entry);
    void updateGoTarget();
    void setSelected(int32_t levelId, bool selected);
    // The focus went up from the controls: the card nearest to W × k over the control.
    void focusNearestCard(engine::Node* control, int32_t controlTag);
    void focusControlsBelow(MultiplayerLevelMonitor* card);
    void removeSheets();
    World* world() const;
    // The world of the scene that made the layer (its backdrop).
    World* m_world = nullptr;

    MultiplayerLevelEntries m_entries;
    GameSetup m_setup;
    engine::MenuItemSprite* m_goItem = nullptr;
    engine::Menu* m_goMenu = nullptr;
    float m_goTarget = 0.0f;
    int32_t m_goRemainderMs = 0;
    engine::ui::ControlStepper* m_roundsStepper = nullptr;
    engine::ui::ControlStepper* m_levelsStepper = nullptr;
    float m_elapsed = 0.0f;
    engine::ParticleBatchNode* m_particleBatch = nullptr;
    engine::ui::MenuParticleList m_particles;

    std::deque<MultiplayerLevelMonitor*> m_cardPool;
    int32_t m_hoveredIndex = -1;
    engine::Touch* m_trackedTouch = nullptr;
    bool m_touchMoved = false;
    float m_cardWidth = 0.0f;
    float m_stripViewWidth = 0.0f;
    engine::ui::ScrollView* m_scrollView = nullptr;
    engine::Node* m_container = nullptr;
    int32_t m_lastFocusedCard = 0;
    bool m_scrollAnimating = false;
    std::shared_ptr<ThumbnailDownloads> m_downloads;
};
