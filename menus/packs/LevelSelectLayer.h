#pragma once

#include "engine/core/base/TimeOfDay.h"
#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "menus/social/SocialMenuOpener.h"
#include "services/levels/LevelDatabase.h"
#include "services/start/GameSetup.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class LevelPackThumbnail;
class LevelSelectMonitor;
class World;

namespace engine {
class Touch;
}

// The level selection's layer: the levels of one pack in pages by time of day, each page (a group
// node) up to ten cards in two rows of five, the pages side by side in a carousel; under them the four
// time-of-day thumbnails (not for packs 2 and 3), above them the pack's title with the time of day,
// and in the top-right corner the clones saved in the shown group with a leaderboard button.
//
// Groups are the pack's times of day that hold levels, numbered from 0 in order; a card's slot is its
// group × 10 + its place in the group, whatever the group's size, so slot / 10 is always its group and
// slot mod 10 its level's index in that time of day (levelCardSlot gives a level's slot). Levels open
// one after the other along the chain of completed levels: a card is completed, open (the next level
// to play, pulsing) or locked. A time of day's thumbnail opens by the same rule: once the last time of
// day before it that holds levels is completed, or once one of its own levels is.
//
// A tap, activate or Enter on a card starts its level through the loading scene (a locked card
// shows its popup), a drag, the wheel, buttons 13 and 14 and the thumbnails change the group, and
// back returns to the level packs on this pack. Only the shown group and its neighbours stay in the
// carousel. The leaderboard button slides the screen out and opens the social menu over it, which
// slides it back in when it closes.
class LevelSelectLayer : public engine::Layer,
                         public engine::ui::MenuAnimator,
                         public engine::ui::MenuPadNavigator,
                         public engine::ui::LayoutSelectorResolver,
                         public SocialMenuOpener {
public:
    static constexpr int32_t kMonitorTag = 132;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kLeaderboardItemTag = 1000;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kSlotsPerGroup = kLevelCardsPerGroup;
    static constexpr float kGroupSpacing = 1152.0f;
    static constexpr float kGroupWidth = 960.0f;

    // The card slot the screen focuses when it opens; -1 for none. Forgotten when it lies outside the
    // group the screen opens on.
    static inline int32_t rememberedLevelSlot = -1;

    // The screen opens on the group of the requested time of day; None (or a number before dawn) lets
    // it choose.
    static LevelSelectLayer* create(World* world, int32_t packId, TimeOfDay requestedGroup,
                                    const GameSetup& setup);
    ~LevelSelectLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    // Shows a group: title, clones counter, pad focus, and the groups kept in the carousel.
    void updateGroupPage(int32_t group);
    // A card slot, the number of slots + t for thumbnail t, or -1.
    int32_t hitTest(const engine::Point& point);
    void settleGroups();
    // The locked popup, or the level's start.
    void tryStartLevel(int32_t slot);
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

    int32_t socialMenuOpenerKind() const override { return kLevelSelection; }
    int32_t socialMenuPackId() const override { return m_packId; }

    int32_t packId() const { return m_packId; }
    int32_t currentGroup() const { return m_currentGroup; }
    int32_t groupCount() const { return static_cast<int32_t>(m_groups.size()); }
    // The time of day (0 dawn to 3 night) of a group.
    TimeOfDay timeOfDayOfGroup(int32_t group) const;
    // The group of a time of day; -1 when that time of day holds no levels.
    int32_t groupOfTimeOfDay(TimeOfDay timeOfDay) const;
    // Whether the time of day's thumbnail is open (false for one without levels).
    bool isTimeOfDayOpen(TimeOfDay timeOfDay) const;
    // Every slot, null where a group has fewer than ten levels.
    const std::vector<LevelSelectMonitor*>& cards() const { return m_cards; }
    LevelSelectMonitor* card(int32_t slot) const;
    const std::array<LevelPackThumbnail*, 4>& thumbnails() const { return m_thumbnails; }
    engine::Node* groupNode(int32_t group) const;
    engine::Node* container() const { return m_container; }
    engine::Node* titleNode() const { return m_title; }
    engine::Node* leaderboardButton() const { return m_leaderboardButton; }
    int32_t pressedIndex() const { return m_pressedIndex; }
    const GameSetup& setup() const { return m_setup; }

private:
    LevelSelectLayer() = default;
    bool initWith(int32_t packId, TimeOfDay requestedGroup, const GameSetup& setup);
    int32_t initialGroup(TimeOfDay requestedGroup) const;
    void buildGroups();
    void buildThumbnails();
    void linkCards();
    void startSocialSlide();
    bool hasThumbnails() const { return m_thumbnails[0] != nullptr; }
    static bool isStoryExtraPack(int32_t packId) { return packId == 2 || packId == 3; }
    World* world() const;
    // The world of the scene that made the layer (its backdrop).
    World* m_world = nullptr;

    int32_t m_packId = 0;
    int32_t m_currentGroup = 0;
    std::vector<LevelSelectMonitor*> m_cards;
    engine::Touch* m_activeTouch = nullptr;
    int32_t m_pressedIndex = -1;
    std::array<LevelPackThumbnail*, 4> m_thumbnails{};
    engine::Node* m_title = nullptr;
    engine::Node* m_leaderboardButton = nullptr;
    GameSetup m_setup;
    bool m_drag = false;
    // Slides vertically with the animator; the carousel container inside it moves freely in x.
    engine::Node* m_slide = nullptr;
    engine::Node* m_container = nullptr;
    bool m_wheel = false;
    // One retained node per group that holds levels, and that group's time of day.
    std::vector<engine::Node*> m_groups;
    std::vector<TimeOfDay> m_groupTimes;
    engine::Point m_pressStart;
    // The sheets loaded for this pack, removed again when the layer goes.
    std::vector<std::string> m_sheets;
};
