// One category block of the object catalogue: its layout, folding, the drag out of the panel, help
// icons and the deletion of saved groups.
#include "editor/catalogue/ObjectSelectorCategoryMenu.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/groups/EditorFavorites.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/model/EditorStandIns.h"
#include "editor/popups/EditorSettings.h"
#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineLog.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Entries of this kind are saved groups: their picture comes from EditorFavorites by the entry's
// index instead of from a sprite frame, and only they can be greyed out by build().
constexpr int32_t kGroupKind = 33;
constexpr int32_t kPopupZ = 100;
// The touch handlers from this priority up lose a touch that places an object.
constexpr int32_t kHandOverPriority = -1999;
// The side of the empty image of an entry whose picture is missing.
constexpr float kPlaceholderSide = 60.0f;

// May be null, so each caller tests the result before using it.
EditorController* controller() {
    return EditorController::instance;
}

// Nine tenths of the panel: a panel 300 wide gives a block of 270.
float blockWidth() {
    return 0.9f * sEditorPanelWidth;
}

// A UI scale of 1 gives a header of 35, a scale of 0.5 one of 25.
float headerHeight() {
    return 20.0f * sEditorUiScale + 15.0f;
}

bool frameLoaded(const std::string& name) {
    return !name.empty() && engine::SpriteFrameCache::instance()->findFrame(name) != nullptr;
}

// An empty node standing in for a missing picture; the name is logged once.
engine::Node* placeholder(const std::string& name) {
    // insert() reports true only for a name that was not in the set yet, so rebuilding the list
    // does not repeat the log line.
    if (ObjectSelectorCategoryMenu::loggedMissingImages().insert(name).second) {
        engine::engineLog("catalogue: no picture \"%s\"; its entry stays empty", name.c_str());
    }
    engine::Node* node = engine::Node::create();
    // The size must not be zero: build() takes the row's height from it, and an entry without
    // height would leave its row nothing to touch.
    node->setContentSize(engine::Size(kPlaceholderSide, kPlaceholderSide));
    return node;
}

// Returns null for a null texture. The scale set here does not change the sprite's content size,
// which is why groupIconImage() wraps the sprite and buildHeader() replaces the scale.
engine::Sprite* groupIconSprite(engine::Texture2D* texture) {
    engine::Sprite* sprite = texture ? engine::Sprite::createWithTexture(texture) : nullptr;
    if (sprite) {
        sprite->setFlipY(true);
        sprite->setScale(engine::Director::instance()->getContentScaleFactor());
    }
    return sprite;
}

// The group icon wrapped so that its scale is part of the image's size.
engine::Node* groupIconImage(engine::Texture2D* texture) {
    engine::Sprite* sprite = groupIconSprite(texture);
    if (!sprite) {
        return nullptr;
    }
    engine::Node* holder = engine::Node::create();
    // The bounding box includes the scale, the content size does not. A 50 by 50 icon at a content
    // scale factor of 2 gets a 100 by 100 holder, and build() then fits the entry by that real
    // size.
    const engine::Size size = sprite->getBoundingBox().size;
    holder->setContentSize(size);
    sprite->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    holder->addChild(sprite);
    return holder;
}

// Walks the whole subtree. A node without RGBAProtocol is passed over but its children are still
// visited, which matters for the plain holder around a group icon. A null node does nothing.
void setNodeOpacity(engine::Node* node, uint8_t opacity) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(node)) {
        rgba->setOpacity(opacity);
    }
    engine::Array* children = node ? node->getChildren() : nullptr;
    if (children) {
        for (engine::Object* child : *children) {
            setNodeOpacity(static_cast<engine::Node*>(child), opacity);
        }
    }
}

// Falls back to Dawn when there is no editor, no edited world or no level info, so a group's time
// of day can be compared in each case.
TimeOfDay levelTimeOfDay(EditorController* editor) {
    return editor && editor->editedWorld() && editor->editedWorld()->levelInfo()
               ? editor->editedWorld()->levelInfo()->timeOfDay()
               : TimeOfDay::Dawn;
}

} // namespace

// One set shared by all blocks; it outlives them, since the panel makes new blocks when it is
// rebuilt.
std::set<std::string>& ObjectSelectorCategoryMenu::loggedMissingImages() {
    static std::set<std::string> names;
    return names;
}

// Compares only the sort order, so loadSortOrder() has to run on both blocks first. Categories
// that are not listed have -1 and come before those with an order of 0 or more.
bool categorySortLess(const ObjectSelectorCategoryMenu* first, const ObjectSelectorCategoryMenu* second) {
    return first->sortOrder() < second->sortOrder();
}

ObjectSelectorCategoryMenu* ObjectSelectorCategoryMenu::create(int32_t category) {
    return engine::initAndAutorelease(new ObjectSelectorCategoryMenu, [&](ObjectSelectorCategoryMenu* block) {
        return block->initWithCategory(category);
    });
}

ObjectSelectorCategoryMenu::~ObjectSelectorCategoryMenu() = default;

int32_t ObjectSelectorCategoryMenu::foldKey() const {
    EditorController* editor = controller();
    // Layer 2 with category 102 gives 2 * 65536 + 102 = 131174. Keys of different layers stay
    // apart as long as the category lies between 0 and 65535. Without an editor the layer counts
    // as 0.
    const int32_t layer = editor ? editor->activeLayerKey() : 0;
    return layer * 65536 + m_category;
}

bool ObjectSelectorCategoryMenu::initWithCategory(int32_t category) {
    if (!engine::Layer::init()) {
        return false;
    }
    // Has to be set before the fold state is looked up below, because foldKey() is built from it.
    m_category = category;
    setIgnoreAnchorForPosition(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    // A touch claimed here still goes on to other handlers, so the list around the block can
    // follow the same finger. entryActivated() therefore has to cancel the list's touch when a
    // drag leaves the panel.
    swallowsTouches = false;
    setTouchEnabled(true);
    setContentSize(engine::Size(blockWidth(), headerHeight()));
    m_dragOutTouch = nullptr;
    m_height = 0.0f;
    m_expanded = false;
    // Blocks are replaced on a rebuild, so the fold state comes from the shared map that
    // toggleExpanded() writes. A category never toggled on this layer starts folded.
    auto remembered = sCatalogueCategoryExpanded.find(foldKey());
    if (remembered != sCatalogueCategoryExpanded.end()) {
        m_expanded = remembered->second;
    }
    m_background = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    if (m_background) {
        m_background->setOpacity(204);
        // Anchored at the middle of its top edge: inside the block x = 0 is the middle and y runs
        // down from 0 into negative values, so the background grows downwards as build() makes it
        // taller.
        m_background->setAnchorPoint(engine::Point(0.5f, 1.0f));
        m_background->setContentSize(getContentSize());
        addChild(m_background);
    }
    return true;
}

void ObjectSelectorCategoryMenu::loadSortOrder() {
    m_sortOrder = catalogueCategorySortOrder(categoriesDocument.first_node(), m_category);
}

// Relies on build() giving each item its position in m_entries as tag. The result is also null
// when the position is out of range or no item could be made for it.
engine::MenuItem* ObjectSelectorCategoryMenu::entryItem(size_t index) const {
    auto* item = dynamic_cast<engine::MenuItem*>(findChildByTag(static_cast<int32_t>(index)));
    return item;
}

// Removes each header part by its tag before making it again, so it can run any number of times.
// The icon comes from the first entry and the arrow from m_expanded, so both must be up to date
// before the call.
void ObjectSelectorCategoryMenu::buildHeader() {
    const float width = sEditorPanelWidth;
    const float bw = blockWidth();
    const float bh = headerHeight();
    removeChildByTagWithCleanup(kHeaderMenuTag, true);
    engine::Menu* header = engine::Menu::create();
    // The title's hit area covers the whole header row; if the menu swallowed touches, other
    // handlers would lose each one that begins there.
    header->setSwallowsTouches(false);
    header->setAnchorPoint(engine::Point(0.0f, 1.0f));
    header->setPosition(engine::Point(20.0f - width * 0.5f, -8.0f));

    removeChildByTagWithCleanup(kHeaderIconTag, true);
    // The icon's square side, capped at 60: a header of 35 gives 33, and the cap takes over once
    // the UI scale passes 2.35.
    const float side = std::min(bh - 2.0f, 60.0f);
    if (!m_entries.empty()) {
        const CatalogueItem& first = m_entries.front();
        engine::Sprite* icon = nullptr;
        if (first.kind == kGroupKind) {
            EditorFavorites* favourites = editorFavorites();
            icon = groupIconSprite(favourites ? favourites->groupIcon(first.index) : nullptr);
            if (icon) {
                icon->setScale(1.0f);
            }
        } else if (frameLoaded(first.icon)) {
            icon = engine::Sprite::createWithFrameName(first.icon);
        }
        if (icon) {
            const engine::Size size = icon->getContentSize();
            if (size.width > 0.0f && size.height > 0.0f) {
                // The smaller ratio keeps the proportions and fits both sides: a 66 by 44 icon in
                // a side of 33 gets min(0.5, 0.75) = 0.5.
                icon->setScale(std::min(side / size.width, side / size.height));
            }
            icon->setAnchorPoint(engine::Point(0.0f, 0.5f));
            icon->setPosition(engine::Point(20.0f - width * 0.5f, -bh * 0.5f));
            addChildWithZAndTag(icon, 0, kHeaderIconTag);
        }
    }

    char key[32];
    // Category 102 looks up the text OBJCAT_102. The longest possible key has 18 characters, so
    // the buffer is large enough.
    std::snprintf(key, sizeof key, "%s_%i", "OBJCAT", m_category);
    engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
    engine::MenuItemLabel* title =
        label
            ? engine::MenuItemLabel::create(
                  label, this, static_cast<engine::MenuSelector>(&ObjectSelectorCategoryMenu::toggleExpanded))
            : nullptr;
    if (title) {
        title->setColor(engine::Color3B{0, 0, 0});
        const engine::Size size = title->getContentSize();
        // The title starts at 0.48 and only shrinks from there, to at most three quarters of the
        // block's width and the height of the row. A text 600 wide in a block of 270 gets 202.5 /
        // 600 = 0.3375.
        float scale = 0.48f;
        if (size.width > 0.0f) {
            scale = std::min(scale, 0.75f * bw / size.width);
        }
        if (size.height > 0.0f) {
            scale = std::min(scale, bh / size.height);
        }
        title->setScale(scale);
        title->setAnchorPoint(engine::Point(0.0f, 0.5f));
        // Width left beside the icon and the fold arrow. With a block of 270 and an icon of 33
        // that is 191, so the 600 wide text at 0.3375 (202.5) is still too wide and only its
        // horizontal scale drops to about 0.318; the height stays.
        const float room = bw - side - 46.0f;
        if (title->getBoundingBox().size.width > room && size.width > 0.0f) {
            title->setScaleX(std::min(title->getScaleX(), room / size.width));
        }
        // The lift offsets the 8 units by which the header menu sits lower. With a text height of
        // 40, a lift of 0.2 and a row of 35, the title lies at 8 - 17.5 = -9.5 in the menu, which
        // is -17.5 in the block, the middle of the row.
        const float lift = sEditorUiScale <= 0.5f ? 0.25f : 0.2f;
        const engine::Point at(side + 6.0f, size.height * lift - bh * 0.5f);
        title->setPosition(at);
        // The whole header row answers: the row (block space) taken into the item's space.
        const engine::Point menuAt = header->getPosition();
        const float sx = title->getScaleX();
        const float sy = title->getScaleY();
        const float rowLeft = -bw * 0.5f;
        const float rowBottom = -bh;
        // Takes off the positions of the menu and the title, then divides by the title's scale
        // because the hit rectangle is in unscaled item space. Half the text height is added since
        // the title is anchored at its vertical middle. With a panel of 300, an icon of 33 and a
        // scale of 0.4, the left edge is (-135 + 130 - 39) / 0.4 = -110.
        const engine::Point origin((rowLeft - menuAt.x - at.x) / sx,
                                   (rowBottom - menuAt.y - at.y) / sy + size.height * 0.5f);
        title->setHitRect(engine::Rect(origin.x, origin.y, bw / sx, bh / sy));
        header->addChild(title);
    }
    addChildWithZAndTag(header, 0, kHeaderMenuTag);

    removeChildByTagWithCleanup(kFoldArrowTag, true);
    if (engine::Sprite* arrow = engine::Sprite::createWithFrameName("editor/categorty-arrow.png")) {
        // The arrow's rotation is set only here, so a change of fold state shows once the header
        // is built again.
        if (!m_expanded) {
            arrow->setRotation(-90.0f);
        }
        arrow->setPosition(engine::Point(width * 0.5f - 30.0f, -bh * 0.5f));
        addChildWithZAndTag(arrow, 0, kFoldArrowTag);
    }
}

// Makes a new node on each call. The flag can become false only for a group; other kinds always
// report true.
engine::Node* ObjectSelectorCategoryMenu::entryImage(const CatalogueItem& entry, bool* enabled) {
    *enabled = true;
    if (entry.kind == kGroupKind) {
        EditorFavorites* favourites = editorFavorites();
        const ObjectGroupDefinition* group = favourites ? favourites->group(entry.index) : nullptr;
        EditorController* editor = controller();
        if (group && editor) {
            const int32_t layer = editor->activeLayer();
            // A negative mask allows all layers. Otherwise bit n stands for layer n: a mask of 5
            // allows layers 0 and 2 and greys the group on layer 1.
            if (group->layerMask >= 0 && (group->layerMask & (1 << layer)) == 0) {
                *enabled = false;
            }
            // A negative requirement fits any time of day; otherwise it must equal the number of
            // the level's current one.
            if (group->timeOfDayRequirement >= 0 &&
                group->timeOfDayRequirement != numberOf(levelTimeOfDay(editor))) {
                *enabled = false;
            }
        }
        engine::Node* image = groupIconImage(group ? group->icon : nullptr);
        if (!image) {
            char name[48];
            // The made-up name carries the group's index, so the log tells which group has no icon
            // and each such group gets its own line.
            std::snprintf(name, sizeof name, "object group %d", entry.index);
            image = placeholder(name);
        }
        return image;
    }
    if (frameLoaded(entry.icon)) {
        return engine::Sprite::createWithFrameName(entry.icon);
    }
    return placeholder(entry.icon);
}

// Stacks the rows from top to bottom, with m_height as the running depth. It can be called again
// at any time after entries or the fold state change; a folded block ends up as the header alone.
void ObjectSelectorCategoryMenu::build() {
    const float width = sEditorPanelWidth;
    const float bw = blockWidth();
    const float cs = sEditorControlScale;
    // A rebuild starts from the header alone.
    for (size_t k = 0; k < m_entries.size(); ++k) {
        removeChildByTagWithCleanup(static_cast<int32_t>(k), true);
    }
    // The trash menus all share one tag and each call removes a single child, so the removal
    // repeats until none is found. The help icons below work the same way.
    while (findChildByTag(kTrashMenuTag)) {
        removeChildByTagWithCleanup(kTrashMenuTag, true);
    }
    while (findChildByTag(kHelpIconTag)) {
        removeChildByTagWithCleanup(kHelpIconTag, true);
    }
    setContentSize(engine::Size(bw, headerHeight()));
    buildHeader();
    m_height = headerHeight();

    if (m_expanded) {
        for (size_t k = 0; k < m_entries.size(); ++k) {
            CatalogueItem& entry = m_entries[k];
            bool enabled = true;
            // The picture is made twice because a node can have only one parent, and the item
            // holds a normal and a selected image.
            engine::Node* normal = entryImage(entry, &enabled);
            engine::Node* selected = entryImage(entry, &enabled);
            const bool group = entry.kind == kGroupKind;
            if (group) {
                // Written back so that entries() reports the same state as the item. It is worked
                // out on each unfolded build, so a change of layer or time of day shows only after
                // a rebuild.
                entry.enabled = enabled;
            }
            engine::MenuItemSprite* item = engine::MenuItemSprite::create(
                normal, selected, this,
                static_cast<engine::MenuSelector>(&ObjectSelectorCategoryMenu::entryActivated));
            // A failed item takes up no row: m_height has not moved yet, so the next entry gets
            // its place.
            if (!item) {
                continue;
            }
            if (group) {
                item->setEnabled(entry.enabled);
                if (!entry.enabled) {
                    // setOpacity() uses the same 100 as the upper limit for a greyed entry; change
                    // both together.
                    setNodeOpacity(item, 100);
                }
            }
            // The tag is the only link from an item back to its entry, read by entryItem() and
            // entryActivated(). Reordering m_entries without a rebuild would make an item place
            // another entry's object.
            item->setTag(static_cast<int32_t>(k));
            const std::string name = catalogueEntryText(entry);
            // An entry with a help text leaves 60 free for the help icon: in a block of 270 its
            // picture may be 183 wide, without a text 243.
            const float side = bw * 0.9f - (name.empty() ? 0.0f : 60.0f);
            const engine::Size size = item->getContentSize();
            if (size.width > 0.0f && size.height > 0.0f) {
                // Large pictures shrink but small ones are never enlarged: 366 by 100 in a side of
                // 183 gets 0.5, 50 by 50 stays at 1.
                item->setScale(std::min(1.0f, std::min(side / size.width, side / size.height)));
            }
            item->setAnchorPoint(engine::Point(0.5f, 1.0f));
            const float itemY = -m_height;
            item->setPosition(engine::Point(0.0f, itemY));
            // Read after scaling, as the trash button, the help icon and the next row are all
            // placed by the height seen on screen.
            const float itemHeight = item->getBoundingBox().size.height;

            if (group &&
                (entry.category == kUserGroupCategory || entry.category == kFavouriteGroupCategory)) {
                engine::Sprite* trash = engine::Sprite::createWithFrameName("editor/editor-trash.png");
                engine::MenuItemSprite* button =
                    trash ? engine::MenuItemSprite::create(
                                trash, nullptr, this,
                                static_cast<engine::MenuSelector>(&ObjectSelectorCategoryMenu::trashPressed))
                          : nullptr;
                if (button) {
                    // This tag is the group's index, not the entry's position in the block;
                    // trashPressed() keeps it for deleteUserGroupAt().
                    button->setTag(entry.index);
                    button->setScale(0.75f * cs);
                    button->setAnchorPoint(engine::Point(0.0f, 0.5f));
                    // The button sits in a menu of its own and gets its touches through that, so
                    // entryForTouch() leaves it out.
                    engine::Menu* menu = engine::Menu::createWithItem(button);
                    const engine::Size trashSize = trash->getContentSize();
                    menu->setContentSize(
                        engine::Size(trashSize.width * cs * 0.75f, trashSize.height * cs * 0.75f));
                    menu->setPosition(engine::Point(24.0f - width * 0.5f, itemY - itemHeight * 0.5f));
                    button->setPosition(engine::Point(0.0f, 0.0f));
                    addChildWithZAndTag(menu, 0, kTrashMenuTag);
                }
            }

            if (!name.empty()) {
                engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-back.png");
                engine::ui::Scale9Sprite* panel = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
                engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/icon-help.png");
                HelpMenuItem* help =
                    pointer && panel && icon
                        ? HelpMenuItem::createWithTarget(
                              controller() ? controller()->editedWorld() : nullptr, pointer, panel, name,
                              localizedFontFile(), this,
                              static_cast<engine::MenuSelector>(&ObjectSelectorCategoryMenu::helpPressed),
                              icon)
                        : nullptr;
                if (help) {
                    help->setHelpGroup(3);
                    help->setAnchorPoint(engine::Point(1.0f, 0.0f));
                    help->setPosition(
                        engine::Point(width * 0.5f + 20.0f + 15.0f * cs, itemY - itemHeight * 0.5f));
                    help->setIconOffset(30.0f);
                    help->setTextScaleLimit(0.39f);
                    help->limitTextScale();
                    help->setPlacement(1, 4);
                    help->setPanelSize(300.0f, 3.0f * itemHeight);
                    help->layoutPanel();
                    addChildWithZAndTag(help, 0, kHelpIconTag);
                }
            }

            // Entries are direct children of the block and not of a menu, so their touches come
            // through this class's own touch methods. The item keeps the tag set above.
            addChild(item);
            // A gap of 20 follows each row: a header of 35 and rows of 60 and 100 add up to 35 +
            // 80 + 120 = 235.
            m_height += itemHeight + 20.0f;
        }
    }
    const float backgroundWidth = m_background ? m_background->getContentSize().width : bw;
    setContentSize(engine::Size(backgroundWidth, m_height));
    if (m_background) {
        m_background->setContentSize(getContentSize());
    }
}

void ObjectSelectorCategoryMenu::setOpacity(uint8_t opacity) {
    engine::Array* children = getChildren();
    if (!children) {
        return;
    }
    for (engine::Object* object : *children) {
        auto* child = static_cast<engine::Node*>(object);
        auto* rgba = dynamic_cast<engine::RGBAProtocol*>(child);
        if (!rgba) {
            continue;
        }
        // A greyed entry keeps its grey.
        auto* item = dynamic_cast<engine::MenuItem*>(child);
        // Entries have tags from 0 up, while help icons and trash menus have negative ones, so a
        // disabled help icon is not taken for a greyed entry. At full opacity a greyed entry gets
        // 100, at 40 it gets 40 like the rest.
        const bool greyed = item && child->getTag() >= 0 && !item->isEnabled();
        rgba->setOpacity(greyed ? std::min<uint8_t>(opacity, 100) : opacity);
        if (auto* help = dynamic_cast<HelpMenuItem*>(child)) {
            // Help icons are suppressed below 100 and released above it; at exactly 100 they stay
            // as they are. setHelpLocked() changes the same flag, so the later call of the two
            // wins.
            if (opacity < 100 && !help->isSuppressed()) {
                help->setSuppressed(true);
            } else if (opacity > 100 && help->isSuppressed()) {
                help->setSuppressed(false);
            }
        }
    }
}

void ObjectSelectorCategoryMenu::setHelpLocked(bool on) {
    engine::Array* children = getChildren();
    if (!children) {
        return;
    }
    for (engine::Object* object : *children) {
        if (auto* help = dynamic_cast<HelpMenuItem*>(static_cast<engine::Node*>(object))) {
            // Icons already in the wanted state are skipped, so a repeated call does not set them
            // again.
            if (help->getTag() == kHelpIconTag && help->isSuppressed() != on) {
                help->setSuppressed(on);
            }
        }
    }
}

// ---- Touches ----

engine::MenuItem* ObjectSelectorCategoryMenu::entryForTouch(engine::Touch* touch) {
    engine::Array* children = getChildren();
    if (!children) {
        return nullptr;
    }
    const engine::Point location = touch->getLocation();
    // Gives null for nodes that are not menu items, which also keeps the background, the header
    // menu and the arrow out of the search.
    auto usable = [](engine::Node* node) -> engine::MenuItem* {
        auto* item = dynamic_cast<engine::MenuItem*>(node);
        return item && item->isVisible() && item->isEnabled() ? item : nullptr;
    };
    // The hit rectangle in window coordinates.
    auto windowRect = [](engine::MenuItem* item) {
        const engine::Rect hit = item->getHitRect();
        const engine::Point a = item->convertToWorldSpace(hit.origin);
        const engine::Point b = item->convertToWorldSpace(
            engine::Point(hit.origin.x + hit.size.width, hit.origin.y + hit.size.height));
        // Taking minimum and absolute difference keeps the rectangle's size positive even if the
        // conversion swaps the two corners.
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                            std::fabs(b.y - a.y));
    };
    // Help icons are searched first: an entry's row spans nearly the whole panel and would
    // otherwise take touches meant for the icon lying over it.
    for (engine::Object* object : *children) {
        auto* node = static_cast<engine::Node*>(object);
        engine::MenuItem* item = node->getTag() == kHelpIconTag ? usable(node) : nullptr;
        if (item && windowRect(item).containsPoint(location)) {
            return item;
        }
    }
    // Leaves a strip free at both sides of the panel. With a thumb width of 20 and a panel of 300,
    // a row answers from x = 30 to 270 in window coordinates, which takes the panel to start at
    // the window's left edge.
    const float strip = ObjectSelector::kThumbWidth + 10.0f;
    for (engine::Object* object : *children) {
        auto* node = static_cast<engine::Node*>(object);
        if (node->getTag() == kHelpIconTag || node->getTag() == kTrashMenuTag) {
            continue;
        }
        engine::MenuItem* item = usable(node);
        if (!item) {
            continue;
        }
        engine::Rect row = windowRect(item);
        row.origin.x = strip;
        row.size.width = sEditorPanelWidth - 2.0f * strip;
        if (row.containsPoint(location)) {
            return item;
        }
    }
    return nullptr;
}

bool ObjectSelectorCategoryMenu::onTouchBegan(engine::Touch* touch, void*) {
    auto* list = dynamic_cast<ObjectSelectorMenu*>(getParent());
    // Nothing is claimed while the block is hidden, has no list as parent, or the list is locked
    // or not shown.
    if (!isVisible() || !list || list->isLocked() || !list->isShown()) {
        return false;
    }
    engine::MenuItem* item = entryForTouch(touch);
    if (!item) {
        return false;
    }
    // Stored per touch, so several fingers can each hold an entry.
    m_pressed[touch] = item;
    return true;
}

void ObjectSelectorCategoryMenu::onTouchMoved(engine::Touch* touch, void*) {
    const engine::Point location = touch->getLocation();
    auto dragged = m_dragImages.find(touch);
    // First stage of a drag: an image already picked up follows the finger. The move that picks it
    // up does not shift it yet; the next one does.
    if (dragged != m_dragImages.end() && dragged->second->getParent()) {
        engine::Node* image = dragged->second;
        // A position counts in the parent's space, so the touch is converted into that of the
        // image's parent, and half the image's size is taken off to centre it under the finger.
        const engine::Point at = image->getParent()->convertToNodeSpace(location);
        const engine::Size size = image->getContentSize();
        image->setPosition(engine::Point(at.x - size.width * 0.5f, at.y - size.height * 0.5f));
    } else {
        auto pressed = m_pressed.find(touch);
        if (pressed != m_pressed.end()) {
            const float dx = location.x - touch->getStartLocation().x;
            auto* sprite = dynamic_cast<engine::MenuItemSprite*>(pressed->second);
            // Only horizontal travel counts, so moving up or down never picks up an image.
            // Comparing squares covers both directions: 36 to the left gives 1296, more than 35 *
            // 35 = 1225.
            if (dx * dx > kPickUpDistance * kPickUpDistance && sprite) {
                m_dragImages[touch] = sprite->getNormalImage();
            }
        }
    }
    auto pressed = m_pressed.find(touch);
    if (pressed == m_pressed.end() || location.x <= getBoundingBox().getMaxX() + 10.0f) {
        return;
    }
    // The finger left the panel: the object is made and the editing screen takes the touch.
    // Making the object may rebuild the list (and this block with its items): keep them to the end
    // of the frame.
    engine::MenuItem* item = pressed->second;
    retain();
    autorelease();
    item->retain();
    item->autorelease();
    if (auto image = m_dragImages.find(touch); image != m_dragImages.end()) {
        image->second->retain();
        image->second->autorelease();
    }
    // Set only while the item is activated: entryActivated() tells by it that a drag is placing
    // the object and which touch to hand on.
    m_dragOutTouch = touch;
    item->activate();
    m_dragOutTouch = nullptr;
    m_pressed.erase(touch);
    auto image = m_dragImages.find(touch);
    if (image != m_dragImages.end()) {
        // The image belongs to its menu item, so it goes back to its place there instead of
        // staying where the finger let go.
        image->second->setPosition(engine::Point(0.0f, 0.0f));
        m_dragImages.erase(image);
    }
    engine::TouchDispatcher* dispatcher = engine::Director::instance()->getTouchDispatcher();
    engine::Array* handlers = dispatcher ? dispatcher->getTargetedHandlers() : nullptr;
    if (handlers) {
        for (engine::Object* object : *handlers) {
            auto* handler = static_cast<engine::TargetedTouchHandler*>(object);
            // This block's own priority of -127 is in the range too, so it gives up the touch as
            // well. Its end will not arrive here, which is why both maps are cleared above.
            if (handler->getPriority() >= kHandOverPriority) {
                handler->getClaimedTouches()->removeObject(touch);
            }
        }
    }
}

void ObjectSelectorCategoryMenu::onTouchEnded(engine::Touch* touch, void*) {
    auto pressed = m_pressed.find(touch);
    if (pressed != m_pressed.end()) {
        engine::MenuItem* item = pressed->second;
        // Removed before the activation, so nothing the help handler sets off can find this touch
        // still pressed.
        m_pressed.erase(pressed);
        // Only help icons act on release. An entry acts when it is dragged out, so a tap on it
        // ends here without making an object.
        if (item->getTag() == kHelpIconTag) {
            item->activate();
        }
    }
    auto image = m_dragImages.find(touch);
    if (image != m_dragImages.end()) {
        // The drag ended inside the panel: the picture returns to its entry and no object is made.
        image->second->setPosition(engine::Point(0.0f, 0.0f));
        m_dragImages.erase(image);
    }
}

void ObjectSelectorCategoryMenu::onTouchCancelled(engine::Touch* touch, void*) {
    // Unlike a normal end, a cancelled touch activates nothing, not even a help icon.
    m_pressed.erase(touch);
    auto image = m_dragImages.find(touch);
    if (image != m_dragImages.end()) {
        image->second->setPosition(engine::Point(0.0f, 0.0f));
        m_dragImages.erase(image);
    }
}

// ---- Selectors ----

void ObjectSelectorCategoryMenu::entryActivated(engine::Object* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    EditorController* editor = controller();
    // The tag must be a valid position in m_entries before it is used as an index.
    if (!item || !editor || item->getTag() < 0 || static_cast<size_t>(item->getTag()) >= m_entries.size()) {
        return;
    }
    const CatalogueItem& entry = m_entries[static_cast<size_t>(item->getTag())];
    CatalogueEntry record;
    // The names shift between the two structures: the entry's kind becomes the record's typeId,
    // and its index becomes the record's kind.
    record.typeId = entry.kind;
    record.kind = entry.index;
    editor->createObjectFromCatalogue(record);
    if (!m_dragOutTouch) {
        // Made without a drag to place it: it goes into the history (and the autosave) now.
        if (editor->selection().hasUncommittedMove()) {
            editor->pushUndoSnapshot();
            editor->selection().setModified(false);
        }
        return;
    }
    engine::Node* scene = editor->scene();
    if (auto* layer = dynamic_cast<EditorLayer*>(
            scene ? scene->findChildByTag(EditorSceneHost::kEditorLayerTag) : nullptr)) {
        // From here on the editing screen moves the new object. No snapshot is taken on this path,
        // because the object is still being placed.
        layer->takeCatalogueDrag(m_dragOutTouch);
    }
    if (auto* list = dynamic_cast<ObjectSelectorMenu*>(getParent())) {
        // The list may be following the same finger, since the block does not swallow touches;
        // cancelling makes it let go. After a rebuild the block may have no parent, and then this
        // step is skipped.
        list->onTouchCancelled(m_dragOutTouch, nullptr);
    }
}

void ObjectSelectorCategoryMenu::toggleExpanded(engine::Object* sender) {
    // The rebuild below throws this block and its header away: keep both until the frame ends.
    retain();
    autorelease();
    if (auto* node = dynamic_cast<engine::Node*>(sender)) {
        node->retain();
        node->autorelease();
        // The menu is kept as well because the title's callback comes from inside it.
        if (engine::Node* menu = node->getParent()) {
            menu->retain();
            menu->autorelease();
        }
    }
    m_expanded = !m_expanded;
    // Must be stored before setItems() below: the new blocks read their fold state from this map
    // as they are initialised.
    sCatalogueCategoryExpanded[foldKey()] = m_expanded;
    engine::Node* list = getParent();
    if (auto* panel = dynamic_cast<ObjectSelector*>(list ? list->getParent() : nullptr)) {
        // Passing the panel its own items makes it lay everything out again, which moves the
        // blocks below to fit the new height.
        panel->setItems(panel->items());
    }
}

void ObjectSelectorCategoryMenu::helpPressed(engine::Object* sender) {
    EditorController* editor = controller();
    engine::Node* scene = editor ? editor->scene() : nullptr;
    auto* touchLayer =
        dynamic_cast<EditorTouchLayer*>(scene ? scene->findChildByTag(EditorTouchLayer::kTag) : nullptr);
    auto* bubble = dynamic_cast<HelpMenuItem*>(sender);
    // Without the touch layer in the scene, or with a sender that is not a help icon, the press
    // has no effect.
    if (touchLayer && bubble) {
        touchLayer->onHelpToggled(bubble->helpType(), bubble);
    }
}

void ObjectSelectorCategoryMenu::trashPressed(engine::Object* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    // The answer arrives later and carries only the popup's button, so the group's index is
    // remembered here; -1 means that nothing is waiting.
    m_pendingDeleteIndex = button ? button->getTag() : -1;
    engine::Scene* running = engine::Director::instance()->getRunningScene();
    if (!running) {
        m_pendingDeleteIndex = -1;
        return;
    }
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_DELETE_GROUP"), localizedText("EDITOR_DELETE_GROUP_DESC"), this,
        static_cast<engine::ui::LayoutControlSelector>(&ObjectSelectorCategoryMenu::onDeleteGroupAnswer),
        true);
    if (!popup) {
        m_pendingDeleteIndex = -1;
        return;
    }
    // The numbers come back as the tags of the buttons: onDeleteGroupAnswer() deletes only for 2.
    popup->addButton(localizedText("YES"), 2);
    popup->addButton(localizedText("NO"), 0);
    popup->setPosition(engine::Point(0.0f, 0.0f));
    running->addChildWithZAndTag(popup, kPopupZ, kDeleteQuestionTag);
    // The popup calls back into this block, which a rebuild of the list may have let go meanwhile.
    if (!m_waitingForAnswer) {
        // The flag allows one retain for each open wait, however often trash is pressed, and the
        // answer gives back exactly that one.
        m_waitingForAnswer = true;
        retain();
    }
}

void ObjectSelectorCategoryMenu::onDeleteGroupAnswer(engine::Object* sender, uint32_t) {
    if (m_waitingForAnswer) {
        m_waitingForAnswer = false;
        // Autorelease instead of release: this may be the last reference, and the rest of the
        // method still uses the block.
        autorelease();
    }
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button && button->getTag() == 2 && m_pendingDeleteIndex >= 0) {
        EditorController* editor = controller();
        const int32_t index = m_pendingDeleteIndex;
        // Cleared before the deletion, which may rebuild the list, so the same answer cannot
        // delete a second group.
        m_pendingDeleteIndex = -1;
        // The deletion runs for both group categories; the order of the conditions makes the
        // favourites reload only after a successful deletion in the user group category.
        if (editor && editor->deleteUserGroupAt(index) && m_category == kUserGroupCategory) {
            editor->reloadFavouriteGroups();
        }
    }
    // Any other answer drops the remembered index and leaves the group alone.
    m_pendingDeleteIndex = -1;
}
