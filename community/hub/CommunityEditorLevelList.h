#pragma once

#include "engine/core/math/Point.h"
#include "engine/scene/node/Layer.h"
#include "online/service/OnlineLevel.h"
#include "services/levels/GameMode.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/scroll/ScrollViewDelegate.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Sprite;
class Touch;
namespace ui {
class ScrollView;
}
} // namespace engine

// One level of the editor's level lists: the record the editor receives, and what the list alone
// needs of it.
struct EditorListLevel {
    OnlineLevel record;
    // The editor slot ("device_level_id"), -1 for levels that are not the player's own.
    int32_t slot = -1;
    bool builtIn = false;
    bool tutorial = false;
    bool locked = false;
    // A tutorial's picture: a sprite frame name.
    std::string imageFrame;
    // Where the level's bytes are: a game file (official and tutorial levels) or a plain name in
    // the user folder's "data/" (own levels).
    std::string levelFile;
};

// True when the left level's time stamp is the smaller.
bool compareLevelsByTimestamp(const EditorListLevel& left, const EditorListLevel& right);
// "%d-%.2d-%.2d / %.2d:%.2d" of the time stamp as UTC calendar time.
std::string editorLevelDateText(int64_t timeStamp);
// Seconds since the epoch of a "time_stamp" the editor wrote, its fields read as UTC; `fallback`
// when the text does not have that shape.
int64_t editorLevelTimeStamp(const std::string& text, int64_t fallback);
// The picture frame of a tutorial's "file": "editor/level-thumb-%i.png" of its characters 8 to 11
// when the name is longer than 11 characters and those four are digits; empty otherwise.
std::string tutorialThumbnailFrame(const std::string& file);
// The own levels of a game mode from the editor index, in index order: slots above 0 whose level
// file opens; files and pictures named from the slot number.
std::vector<std::unique_ptr<EditorListLevel>> readSavedEditorLevels(GameMode gameMode);
// The tutorials of "editor_tutorials.xml"; a "file" that is not a plain name is skipped.
std::vector<std::unique_ptr<EditorListLevel>> readTutorialLevels();
// The game's own levels of a tab (0 single player, 1 multiplayer, 2 co-op).
std::vector<std::unique_ptr<EditorListLevel>> readOfficialLevels(int32_t tab);

// A card of the editor's level lists: the level's picture, name and subtitle, the published mark
// and, in delete mode, the trash icon; it grows when pressed and wobbles in delete mode. The
// node's tag is the index of its level in the list.
class EditorLevelMonitor : public engine::Node {
public:
    static constexpr int32_t kThumbnailZ = 10;
    static constexpr int32_t kPublishedZ = 15;
    static constexpr int32_t kTrashZ = 20;

    static EditorLevelMonitor* create(bool dateMode, bool deleteMode);

    // With deferPicture, a picture that needs decoding waits for loadPendingPicture (the static frame
    // shows meanwhile).
    void setLevel(const EditorListLevel* level, bool deferPicture = false);
    void updateThumbnail(bool deferPicture = false);
    bool picturePending() const { return m_picturePending; }
    void loadPendingPicture();
    void update(float dt, int32_t selectedIndex, bool deleteMode);

    engine::Node* card() const { return m_card; }
    engine::Sprite* thumbnail() const { return m_thumbnail; }
    engine::Sprite* trash() const { return m_trash; }
    engine::Sprite* publishedIcon() const { return m_published; }
    const EditorListLevel* level() const { return m_level; }
    float wobble() const { return m_rotation; }

private:
    EditorLevelMonitor() = default;
    bool initWith(bool dateMode, bool deleteMode);

    engine::Node* m_card = nullptr;
    const EditorListLevel* m_level = nullptr;
    engine::Sprite* m_thumbnail = nullptr;
    engine::Sprite* m_trash = nullptr;
    engine::Sprite* m_published = nullptr;
    float m_targetScale = 1.0f;
    float m_trashTargetScale = 0.0f;
    float m_rotation = 0.0f;
    float m_phase = 0.0f;
    bool m_wobbleRising = true;
    bool m_dateMode = false;
    bool m_picturePending = false;
};

// The strip of level cards in the editor's level loader: the player's own levels (kind 1, newest
// first, a tab per game mode, held for a second for delete mode), the game's own levels (kind 2,
// locked ones grey) and the tutorials (kind 3). Cards sit in two staggered rows and are recycled
// while the strip scrolls. A chosen level goes to the loader that holds the list.
class CommunityEditorLevelListLayer : public engine::Layer,
                                      public engine::ui::MenuAnimator,
                                      public engine::ui::ScrollViewDelegate,
                                      public engine::ui::LayoutSelectorResolver {
public:
    static constexpr float kCardWidth = 180.0f;
    static constexpr float kHoldSeconds = 1.0f;
    static constexpr float kHiddenTabsY = 960.0f;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kScrollViewTag = 0;

    static CommunityEditorLevelListLayer* create(int32_t kind);
    ~CommunityEditorLevelListLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    // The back key and pad button 5 go to the loader that holds the list.
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;

    void scrollViewScrolled(engine::ui::ScrollView* view) override;
    void scrollViewZoomed(engine::ui::ScrollView*) override {}

    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;

    void showSPPressed(engine::Object* sender = nullptr);
    void showCOOPPressed(engine::Object* sender = nullptr);
    void showMPPressed(engine::Object* sender = nullptr);
    void onKeepCopyAnswered(engine::Object* sender, uint32_t event);

    void setDeleteMode(bool on);
    void selectLevel(int32_t index);
    void openLevel(int32_t index, bool deleteCurrentSlot);
    void clearList();

    // Where card i sits in the strip.
    static engine::Point cardPosition(int32_t index, float windowHeight);
    // The card's index under the world point, -1 when none; the index when the point is on that
    // card's trash icon, else -1.
    int32_t cardAt(const engine::Point& point) const;
    int32_t trashAt(int32_t index, const engine::Point& point) const;

    int32_t kind() const { return m_kind; }
    int32_t currentTab() const { return m_currentTab; }
    bool deleteMode() const { return m_deleteMode; }
    bool loaded() const { return m_loaded; }
    float holdTime() const { return m_holdTime; }
    const std::vector<std::unique_ptr<EditorListLevel>>& levels() const { return m_levels; }
    const std::deque<EditorLevelMonitor*>& cards() const { return m_cards; }
    EditorLevelMonitor* cardWithIndex(int32_t index) const;
    engine::ui::ScrollView* scrollView() const { return m_scrollView; }
    engine::Node* container() const { return m_container; }
    engine::Node* tabMenu() const { return m_tabMenu; }
    engine::Node* tabHighlight(int32_t tab) const {
        return tab >= 0 && tab < 3 ? m_highlights[tab] : nullptr;
    }
    bool packSheetsLoaded() const { return m_packSheetsLoaded; }
    bool multiplayerSheetsLoaded() const { return m_multiplayerSheetsLoaded; }

private:
    CommunityEditorLevelListLayer() = default;
    bool initWith(int32_t kind);
    void requestTab(int32_t tab);
    void showTabHighlight(int32_t tab);
    void loadListIfNeeded();
    void resetContainer();
    void createCards();
    void setSheets(const char* const* sheets, size_t count, bool load);
    void loadPackSheets();
    void unloadPackSheets();
    void loadMultiplayerSheets();
    void unloadMultiplayerSheets();
    void forgetTouch();
    void deleteCurrentEditorSlot();

    int32_t m_kind = 1;
    engine::Node* m_container = nullptr;
    engine::ui::ScrollView* m_scrollView = nullptr;
    std::vector<std::unique_ptr<EditorListLevel>> m_levels;
    std::deque<EditorLevelMonitor*> m_cards;
    engine::Touch* m_touch = nullptr;
    engine::Point m_touchStart;
    bool m_loaded = false;
    float m_windowWidth = 0.0f;
    int32_t m_touchedIndex = -1;
    int32_t m_currentIndex = -1;
    int32_t m_touchedTrash = -1;
    engine::Node* m_highlights[3] = {};
    float m_scrollTargetX = 0.0f;
    float m_holdTime = 0.0f;
    bool m_deleteMode = false;
    bool m_tabChangeRequested = false;
    int32_t m_currentTab = 0;
    int32_t m_requestedTab = -1;
    bool m_packSheetsLoaded = false;
    bool m_multiplayerSheetsLoaded = false;
    bool m_tutorialSheetLoaded = false;
    engine::Node* m_tabMenu = nullptr;
    float m_tabTargetY = kHiddenTabsY;
    int32_t m_selectedIndex = -1;
};
