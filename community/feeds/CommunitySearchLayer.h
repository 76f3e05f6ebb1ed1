#pragma once

#include "engine/scene/node/Layer.h"
#include "engine/scene/textures/Color3B.h"
#include "online/service/OnlineFeed.h"
#include "online/service/ServerCallbackListener.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CommunityPageHost;
class World;

namespace engine {
class LabelBMFont;
class Touch;
namespace ui {
class TTFInputLabel;
}
} // namespace engine

// The keyword search, the community's fifth page: a panel with the text field (3 to 10 characters)
// and the search button, and three result cards (single player, co-op, multiplayer) that slide in
// with the hit counts of the last search. A search hides the panel, shows the scene's spinner and
// asks the level service once the panel is out; the hits are kept by game mode for the whole
// program (communitylevels::searchHits). A card with hits opens them on page 2, which shows them
// without asking again. A failed search brings the panel back with no popup; back leads to the
// feed list.
class CommunitySearchLayer : public engine::Layer,
                             public engine::ui::MenuAnimator,
                             public engine::ui::LayoutSelectorResolver,
                             public ServerCallbackListener,
                             public engine::ui::MenuPadNavigator {
public:
    static constexpr int32_t kPopupTag = 500;
    static constexpr int32_t kTouchPriority = -128;
    static constexpr int32_t kFirstCardItem = 1000;
    static constexpr engine::Color3B kWaitingColor{166, 166, 166};
    static constexpr engine::Color3B kValidColor{255, 255, 255};
    static constexpr engine::Color3B kInvalidColor{88, 88, 88};

    static CommunitySearchLayer* create();
    ~CommunitySearchLayer() override;

    engine::MenuSelector resolveMenuItemSelector(engine::Object* target, const std::string& name) override;
    engine::ui::LayoutControlSelector resolveControlSelector(engine::Object*, const std::string&) override {
        return nullptr;
    }

    void update(float dt) override;

    void backPressed(engine::Object* sender = nullptr);
    void searchPressed(engine::Object* sender = nullptr);
    // Opens the hits of result card 0 (single player), 1 (co-op) or 2 (multiplayer) on page 2; nothing
    // for a card without hits.
    void openHits(int32_t card);

    void onLevelListReceived(const std::vector<OnlineLevel>& levels) override;
    void onRequestFailed(int32_t kind, const HttpError& error) override;

    void onMenuAnimationStarted(int direction) override;
    void onMenuAnimationFinished(int direction) override;

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    void onSystemKey(int code) override;
    void onButtonDown(int player, engine::PadButton button) override;
    void onPadItemActivated(int tag, engine::PadButton key) override;

    // The text field's events: the text changed while typing, and editing ended.
    void onTextChanged(engine::Object* sender, uint32_t events);
    void onTextCommitted(engine::Object* sender, uint32_t events);

    engine::ui::TTFInputLabel* textField() const { return m_field; }
    engine::Node* searchPanel() const { return m_searchPanel; }
    engine::Node* resultPanel() const { return m_resultPanel; }
    engine::LabelBMFont* searchLabel() const { return m_searchLabel; }
    engine::Node* resultCard(int32_t card) const { return m_cards[static_cast<size_t>(card)]; }
    engine::LabelBMFont* titleLabel(int32_t card) const { return m_titles[static_cast<size_t>(card)]; }
    engine::LabelBMFont* hitLabel(int32_t card) const { return m_hitLabels[static_cast<size_t>(card)]; }
    int32_t hitCount(int32_t card) const { return m_counts[static_cast<size_t>(card)]; }
    float resultTargetX() const { return m_resultTargetX; }
    bool resultsShown() const { return m_resultsShown; }
    bool searching() const { return m_searching; }
    bool returning() const { return m_returning; }
    bool editing() const;
    bool padLocked() const;

private:
    CommunitySearchLayer() = default;
    bool init() override;
    // The scene that holds this page, through its host face; null outside one.
    CommunityPageHost* scene() const;
    // The world of the scene that holds the page; null outside one.
    World* world() const;
    void buildSearchPanel();
    void buildResultPanel();
    void showCard(int32_t card);
    void leaveToMainMenu();
    void colourSearchLabel(bool valid);
    int32_t cardAt(const engine::Point& point) const;

    engine::ui::TTFInputLabel* m_field = nullptr;
    engine::Node* m_searchPanel = nullptr;
    engine::LabelBMFont* m_searchLabel = nullptr;
    bool m_returning = false;
    bool m_resultsShown = false;
    float m_resultTargetX = 0.0f;
    engine::Node* m_resultPanel = nullptr;
    std::array<engine::Node*, 3> m_cards{};
    std::array<engine::LabelBMFont*, 3> m_titles{};
    std::array<engine::LabelBMFont*, 3> m_hitLabels{};
    std::array<int32_t, 3> m_counts{};
    int32_t m_pressedCard = -1;
    bool m_sheetsLoaded = false;
    bool m_searching = false;
    bool m_leaving = false;
    engine::Touch* m_touch = nullptr;
    // The feed the search request was sent with: the client keeps its address until the reply.
    OnlineFeed m_searchFeed;
};
