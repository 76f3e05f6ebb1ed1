#pragma once

// One category of the object catalogue: a header row (icon, name, fold arrow) and, unfolded, one
// entry per catalogue item of the category. An entry dragged sideways out of the panel places its
// object, and the editing screen goes on moving it with the same finger; a tap places nothing.
// Entries with a help key carry a help icon; saved groups carry a trash button.

#include "editor/catalogue/CatalogueItems.h"
#include "engine/scene/node/Layer.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class MenuItem;
class Touch;
namespace ui {
class Scale9Sprite;
}
} // namespace engine

// A block's fold state per (layer value × 65536 + category), kept for the whole run.
inline std::map<int32_t, bool> sCatalogueCategoryExpanded;

class ObjectSelectorCategoryMenu : public engine::Layer {
public:
    static constexpr int32_t kTouchPriority = -127;
    static constexpr int32_t kHeaderMenuTag = 34;
    static constexpr int32_t kFoldArrowTag = 35;
    static constexpr int32_t kHeaderIconTag = 676;
    static constexpr int32_t kTrashMenuTag = -600;
    static constexpr int32_t kHelpIconTag = -1000;
    // Horizontal travel past which an entry's image follows the finger.
    static constexpr float kPickUpDistance = 35.0f;
    // The saved groups' categories, which carry a trash button.
    static constexpr int32_t kUserGroupCategory = 102;
    static constexpr int32_t kFavouriteGroupCategory = 101;
    // The question before a saved group is deleted, on the running scene.
    static constexpr int32_t kDeleteQuestionTag = 500;

    static ObjectSelectorCategoryMenu* create(int32_t category);
    ~ObjectSelectorCategoryMenu() override;

    virtual bool initWithCategory(int32_t category);
    void appendEntry(const CatalogueItem& entry) { m_entries.push_back(entry); }
    // The category's sort order; -1 when the category definitions do not list it.
    void loadSortOrder();
    // Lays the block out; its height after it is `height()`.
    void build();
    void setOpacity(uint8_t opacity);
    // Locking suppresses the help icons (their bubbles close); unlocking releases them.
    void setHelpLocked(bool on);

    void toggleExpanded(engine::Object* sender);
    void entryActivated(engine::Object* sender);
    void trashPressed(engine::Object* sender);
    void onDeleteGroupAnswer(engine::Object* sender, uint32_t event);
    void helpPressed(engine::Object* sender);

    bool onTouchBegan(engine::Touch* touch, void* event) override;
    void onTouchMoved(engine::Touch* touch, void* event) override;
    void onTouchEnded(engine::Touch* touch, void* event) override;
    void onTouchCancelled(engine::Touch* touch, void* event) override;
    // The help icon or entry under the touch: the whole row of an entry counts; disabled entries are
    // never found.
    engine::MenuItem* entryForTouch(engine::Touch* touch);

    int32_t category() const { return m_category; }
    int32_t sortOrder() const { return m_sortOrder; }
    float height() const { return m_height; }
    bool isExpanded() const { return m_expanded; }
    const std::vector<CatalogueItem>& entries() const { return m_entries; }
    int32_t pendingDeleteIndex() const { return m_pendingDeleteIndex; }
    // The entry item at a position in the entries, null when the block is folded.
    engine::MenuItem* entryItem(size_t index) const;
    // The key of this block's fold state on the active layer.
    int32_t foldKey() const;

    // The names of the missing entry images already logged (one line per name).
    static std::set<std::string>& loggedMissingImages();

private:
    engine::Node* entryImage(const CatalogueItem& entry, bool* enabled);
    void buildHeader();

    std::map<engine::Touch*, engine::MenuItem*> m_pressed;
    std::map<engine::Touch*, engine::Node*> m_dragImages;
    engine::Touch* m_dragOutTouch = nullptr;
    int32_t m_category = -1;
    std::vector<CatalogueItem> m_entries;
    float m_height = 0.0f;
    engine::ui::Scale9Sprite* m_background = nullptr;
    bool m_expanded = false;
    int32_t m_sortOrder = -1;
    int32_t m_pendingDeleteIndex = -1;
    bool m_waitingForAnswer = false;
};

bool categorySortLess(const ObjectSelectorCategoryMenu* first, const ObjectSelectorCategoryMenu* second);
