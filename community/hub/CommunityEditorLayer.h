#pragma once

#include "engine/scene/node/Layer.h"
#include "online/service/OnlineLevel.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"

#include <cstdint>
#include <memory>
#include <string>

class World;

// The working level of the editor (the index's continue element) as a record, its level file a
// plain name in the user folder's "data/"; null when there is none or its file does not open.
std::unique_ptr<OnlineLevel> editorWorkingLevelRecord();

// The community's level-creation hub (page 3): a new level, the editor's working level to continue
// (a card with its name, date, picture and published mark), the player's own levels, the official
// levels and the tutorials (the loader, page 4's layer), the help videos, the forum and the editor
// news. A player without saved levels sees the first-time panel in place of the lists and the card.
class CommunityEditorLayer : public engine::Layer,
                             public engine::ui::MenuAnimator,
                             public engine::ui::LayoutSelectorResolver {
public:
    static constexpr int32_t kNewsPopupTag = 500;
    // The popup of a working level that cannot be opened.
    static constexpr int32_t kLoadFailedTag = 501;
    // The popup that tells the maker, once, that the list of his levels was damaged and made again.
    static constexpr int32_t kIndexRebuiltTag = 502;
    static constexpr int32_t kMyLevelsEntry = 40;
    static constexpr int32_t kContinueEntry = 50;
    static constexpr int32_t kFirstTimePanel = 1000;
    static constexpr int32_t kContinueCard = 2000;
    static constexpr int32_t kNewsFeed = 1;
    static constexpr int32_t kKeyL = 15;
    static constexpr int32_t kKeyN = 17;

    static CommunityEditorLayer* create();

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    // The keyboard's way to the two entries that lead into the editor: N a new level, L the working
    // level (a new level when there is none).
    void onKeyDown(int player, int keyCode) override;
    void onMenuAnimationFinished(int direction) override;

    void backPressed(engine::Object* sender = nullptr);
    void myLevelsPressed(engine::Object* sender = nullptr);
    void officialLevelsPressed(engine::Object* sender = nullptr);
    void tutorialLevelsPressed(engine::Object* sender = nullptr);
    void newLevelPressed(engine::Object* sender = nullptr);
    void continuePressed(engine::Object* sender = nullptr);
    void helpVideosPressed(engine::Object* sender = nullptr);
    void forumPressed(engine::Object* sender = nullptr);
    void newsPressed(engine::Object* sender = nullptr);

    engine::Node* menu() const { return m_menu; }
    engine::Node* submenu() const { return m_submenu; }
    engine::Node* newsIcon() const { return m_newsIcon; }
    engine::Node* cardPicture() const { return m_cardPicture; }
    engine::Node* publishedIcon() const { return m_publishedIcon; }
    const OnlineLevel* workingLevel() const { return m_workingLevel.get(); }
    int32_t pendingAction() const { return m_pendingAction; }

private:
    CommunityEditorLayer() = default;
    bool init() override;
    void fillCard();
    // A popup for an index rebuilt from a damaged one, when the maker has not been told yet.
    void tellOfRebuiltIndex();
    void fillFirstTimePanel();
    void updateNewsIcon();
    void leaveFor(int32_t action);
    bool keysLocked() const;
    // The world of the scene that holds the hub; null outside one.
    World* world() const;
    bool continueWith(const OnlineLevel& level);

    std::unique_ptr<OnlineLevel> m_workingLevel;
    int32_t m_pendingAction = 0;
    bool m_leaving = false;
    engine::Node* m_menu = nullptr;
    engine::Node* m_submenu = nullptr;
    engine::Node* m_newsIcon = nullptr;
    engine::Node* m_cardPicture = nullptr;
    engine::Node* m_publishedIcon = nullptr;
};
