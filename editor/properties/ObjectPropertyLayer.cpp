/*
 * Runs the editor's side panel that lists the properties of a selection, edits their values and
 * links them to other objects. setTarget stores the selection and mode, then rebuild drops the old
 * category menus, makes one per category and has layoutMenus build and stack them. The menus'
 * controls call back into the handlers here, which apply the value through applyValue or make a
 * link, and then store an undo snapshot. A touch on the panel works a help icon, drags a
 * connection line from a link button or scrolls the list. While the panel is open, update advances
 * the scrolling and keeps the ends of connection lines on the rows they belong to. rebuild does
 * nothing while m_open is false, so the panel has to be marked open before it is filled.
 */
#include "editor/properties/ObjectPropertyLayer.h"
#include "game/world/sim/PropertyBindings.h"

#include "editor/lines/EditorPropertyLine.h"
#include "editor/lines/EditorPropertyLineRegistry.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorTabTags.h"
#include "editor/properties/ObjectPropertyCategoryMenu.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/primitives/ScissorClipNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/logic/EventSound.h"
#include "game/logic/SignalNetwork.h"
#include "game/logic/ValueSource.h"
#include "game/objects/applicable/PropertyHandlers.h"
#include "game/objects/applicable/PropertyValueAppliers.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/ControlCheckButton.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/fields/TTFInputLabel.h"

#include <algorithm>
#include <span>

namespace {

// Copies the child pointers into a separate list, which is empty for a null node or one without
// children. The pointers are not retained, so the list is good only for immediate use.
std::vector<engine::Node*> childrenOf(engine::Node* node) {
    std::vector<engine::Node*> list;
    engine::Array* children = node ? node->getChildren() : nullptr;
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        list.push_back(static_cast<engine::Node*>(children->objectAtIndex(i)));
    }
    return list;
}

// Gives every descendant that has an opacity this one, walking the children where they are (the
// panel fades every frame; nothing is allocated).
void setDescendantsOpacity(engine::Node* node, uint8_t opacity) {
    // A leaf may have no child array at all; the loop condition covers that, and this also ends
    // the recursion.
    engine::Array* children = node->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(child)) {
            rgba->setOpacity(opacity);
        }
        setDescendantsOpacity(child, opacity);
    }
}

constexpr engine::Color3B kPropertiesColour{217, 217, 217};
constexpr engine::Color3B kConnectionColour{0, 0, 0};

// The tab's face: the tab frame tinted, with the two plates and the icon on it (EditorTabTags).
engine::Node* tabImage() {
    // A missing frame yields an empty node instead of null, so the menu item still gets two faces.
    // styleTab finds no plates on such a node and leaves it alone.
    engine::Sprite* tab = engine::Sprite::createWithFrameName("editor/tab.png");
    if (!tab) {
        return engine::Node::create();
    }
    tab->setColor(kPropertiesColour);
    tab->setOpacity(200);
    const engine::Point middle(tab->getContentSize().width / 2.0f, tab->getContentSize().height / 2.0f);
    const char* parts[] = {"editor/9g-button-off.png", "editor/9g-button-on.png", "editor/hud-settings.png"};
    // The tag does three jobs: it is the index into parts, the drawing order and the key styleTab
    // looks the part up by. Renumbering EditorTabTags therefore means reordering parts with it,
    // and the icon must keep the highest tag to stay on top of both plates.
    for (int32_t tag = EditorTabTags::kClosedPlate; tag <= EditorTabTags::kIcon; ++tag) {
        if (engine::Sprite* part = engine::Sprite::createWithFrameName(parts[tag])) {
            part->setPosition(middle);
            if (tag == EditorTabTags::kIcon) {
                part->setColor(engine::Color3B{0, 0, 0});
            }
            tab->addChildWithZAndTag(part, tag, tag);
        }
    }
    return tab;
}

} // namespace

// The panel is returned autoreleased, so the caller has to add it to a parent or retain it. A
// failed init deletes it and gives null.
ObjectPropertyLayer* ObjectPropertyLayer::create() {
    auto* panel = new ObjectPropertyLayer;
    if (panel->init()) {
        panel->autorelease();
        return panel;
    }
    delete panel;
    return nullptr;
}

// Keeps the list's scroll offset per active layer in a function static, so it outlives the panel
// and is still there when a new one opens in the same run.
std::map<int32_t, float>& ObjectPropertyLayer::scrollByLayer() {
    static std::map<int32_t, float> positions;
    return positions;
}

ObjectPropertyLayer::~ObjectPropertyLayer() {
    // A line still being dragged leaves the world with the panel (a world already gone took it).
    World* world = World::instance();
    for (const auto& [touch, line] : m_dragLines) {
        if (world && m_controller && world == m_controller->editedWorld()) {
            world->removeObject(line, true);
        }
    }
    // Balances the retain in init; the bar may have no parent at this moment, so the panel's own
    // reference is what kept it alive.
    if (m_scrollBar) {
        m_scrollBar->release();
    }
    // Balances the retain in menuFor for the menus of the last rebuild; earlier ones were released
    // when they were replaced.
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        menu->release();
    }
}

bool ObjectPropertyLayer::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    const float height = engine::Director::instance()->getWindowSize().height;
    const float width = sEditorPanelWidth;
    setTouchEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(-128);
    setIgnoreAnchorForPosition(false);
    setAnchorPoint(engine::Point(0.0f, 0.5f));
    // With the anchor at the middle of the left side, half the window height places the panel
    // flush left over the full height of the window.
    setPosition(engine::Point(0.0f, height / 2.0f));
    setContentSize(engine::Size(width, height));

    m_clip = engine::ui::ScissorClipNode::create();
    m_clip->setAnchorPoint(engine::Point(0.0f, 0.0f));
    addChildWithZ(m_clip, 1);
    m_content = engine::Node::create();
    m_content->setAnchorPoint(engine::Point(0.0f, 0.0f));
    m_clip->addChildWithZ(m_content, 1);

    // The plate is 100 wider than the panel and starts 100 to its left, so the right edges meet.
    // The spare part lets rebuild shift the plate right for the wider group layout without baring
    // the left side.
    m_background =
        engine::LayerColor::createWithSize(engine::Color4B{217, 217, 217, 200}, width + 100.0f, height);
    m_background->setBlendFunc(engine::BlendFunc{0x0302, 0x0303});
    m_background->setPosition(engine::Point(-100.0f, 0.0f));
    addChildWithZ(m_background, 0);

    // Created but not added to a parent here: rebuild puts the bar into the clip only when there
    // are rows. The retain keeps it alive through each removal in between.
    m_scrollBar = engine::LayerColor::createWithSize(engine::Color4B{170, 170, 170, 255}, 5.0f, height);
    m_scrollBar->retain();
    m_scrollBar->setBlendFunc(engine::BlendFunc{0x0302, 0x0303});
    m_scrollBar->setPosition(engine::Point(3.0f, 0.0f));

    m_title = engine::LabelBMFont::create(localizedText("PROPERTIES"), localizedFontFile());
    float titleHeight = 0.0f;
    if (m_title) {
        m_title->setColor(engine::Color3B{117, 117, 117});
        m_title->setScale(0.48f);
        m_title->setPosition(engine::Point(width / 2.0f, height - 30.0f));
        addChildWithZ(m_title, 3);
        titleHeight = m_title->getBoundingBox().size.height;
    }
    // The rows start one title height below the title's position. With a window height of 320 and
    // a title 20 tall this gives 320 - 30 - 20 = 270; without a title it would be 290.
    m_listTop = height - 30.0f - titleHeight;

    engine::Node* normal = tabImage();
    engine::Node* selected = tabImage();
    // The pressed face shrinks to nine tenths and is lifted by half of the lost tenth, which keeps
    // it centred vertically: a face 40 high is drawn 36 high and raised by 2.
    selected->setScale(0.9f);
    selected->setPosition(engine::Point(0.0f, selected->getContentSize().height * 0.05f));
    m_tabItem = engine::MenuItemSprite::create(
        normal, selected, this, static_cast<engine::MenuSelector>(&ObjectPropertyLayer::tabPressed));
    m_tabItem->setScale(sEditorControlScale);
    m_tabItem->setAnchorPoint(engine::Point(0.0f, 1.0f));
    m_tabMenu = engine::Menu::createWithItem(m_tabItem);
    placeTab();
    addChildWithZAndTag(m_tabMenu, 0, kTabMenuTag);
    // Closes the panel at once, without calling the toggled hook. It has to come after the
    // children are added, since showContent hides only those already present, and after m_tabItem
    // is made, since styleTab reads it.
    setOpen(false, true, true);
    // A connection line taken away drops its link through the property's link breaker.
    EditorPropertyLineRegistry::linkClearers.hasClearer = q::hasPropertyPickClearer;
    // These hooks are static and shared by all panels, and each init sets them again. The lambdas
    // capture nothing of the panel, so they stay usable after it is destroyed.
    EditorPropertyLineRegistry::linkClearers.groupHasProperty = [](q::ObjectGroup& group,
                                                                   int32_t propertyId) {
        // The widget list is refreshed first, so the answer reflects what the group offers now and
        // not what it offered at the last refresh.
        group.rebuildPropertyIds2();
        const auto& widgets = group.propertyWidgets2();
        return std::any_of(widgets.begin(), widgets.end(),
                           [propertyId](const auto& w) { return w->propertyId == propertyId; });
    };
    EditorPropertyLineRegistry::linkClearers.clear = [](q::ObjectGroup& group, int32_t propertyId,
                                                        q::GameObject* other) {
        q::clearPropertyPick(group.members(), propertyId, other);
    };
    return true;
}

void ObjectPropertyLayer::placeTab() {
    // One tab below the catalogue's, which hangs from the same height on the other panel.
    const float tabHeight = m_tabItem ? m_tabItem->getBoundingBox().size.height : 0.0f;
    // The tab hangs on the panel's right edge, so it has to be placed again whenever the width
    // changes. With a height of 320 and a tab 40 high, y is 320 - 10 - 40 = 270.
    m_tabMenu->setPosition(
        engine::Point(getContentSize().width, getContentSize().height - 10.0f - tabHeight));
}

// The visible height of the list: the top 50 units are left to the title. The scissor rectangle,
// the scroll limits and the bar's size all use this value and have to agree on it.
float ObjectPropertyLayer::clipHeight() const {
    return getContentSize().height - 50.0f;
}

// The key under which the scroll offset is kept; without a controller it is 0.
int32_t ObjectPropertyLayer::layerIndex() const {
    return m_controller ? m_controller->activeLayer() : 0;
}

void ObjectPropertyLayer::onEnter() {
    engine::Layer::onEnter();
    // The rectangle is in world coordinates, so it is worked out once the panel has its place in a
    // scene. It spans the whole window width because the help icons stand out of the panel's right
    // edge and would be cut off by a narrower one.
    const engine::Point origin = convertToWorldSpace(engine::Point(0.0f, 0.0f));
    m_clip->clipRect =
        engine::Rect(0.0f, origin.y, engine::Director::instance()->getWindowSize().width, clipHeight());
    m_clip->setPositionY(0.0f);
    // The scissor box follows the rectangle when the scale is set.
    m_clip->setScale(m_clip->getScale());
}

void ObjectPropertyLayer::onExit() {
    engine::Layer::onExit();
    // Line ends that routeLinesToPanel had pulled to the rows return to their objects, as there is
    // no panel left to hold them.
    if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(editedWorld())) {
        lines->resetPulses();
        lines->updateAllLines();
    }
}

// Links the target to a property of the whole group and tells whether a link was made. A property
// that takes picked objects is tried first; otherwise the target must be a value source. It
// neither marks the selection as modified nor stores an undo snapshot nor rebuilds the rows, so
// that is left to the caller.
bool ObjectPropertyLayer::linkThrough(q::ObjectGroup& group, int32_t propertyId, q::GameObject* target) {
    if (!target || group.members().empty()) {
        return false;
    }
    if (q::addPropertyPick(group.members(), propertyId, target)) {
        return true;
    }
    if (!dynamic_cast<q::SignalSystem::ValueSource*>(target)) {
        return false;
    }
    group.setValueSource(target, propertyId);
    return true;
}

World* ObjectPropertyLayer::editedWorld() const {
    return m_controller ? m_controller->editedWorld() : nullptr;
}

// Gives the group of the selected object when exactly one is selected, and null for an empty or
// multiple selection, an object outside a group or a world without groups. rebuild chooses the
// wider layout by it, and exposureToggled works on the group it returns.
q::ObjectGroup* ObjectPropertyLayer::groupOfSingle() const {
    World* const world = editedWorld();
    if (!m_selection || m_selection->members().size() != 1 || !world || !world->m_groups) {
        return nullptr;
    }
    return world->m_groups->findGroupOf(m_selection->members().front());
}

// The fields are stored before rebuild because the menus are created with the tab and link flags.
// On a closed panel rebuild returns at once, so the target is only remembered.
void ObjectPropertyLayer::setTarget(EditorController* controller, q::ObjectGroup* selection,
                                    bool connectionTab, q::GameObject* connectionSource, bool linkInputs,
                                    bool linkOutputs) {
    m_controller = controller;
    m_selection = selection;
    m_connectionTab = connectionTab;
    m_connectionSource = connectionSource;
    m_linkInputs = linkInputs;
    m_linkOutputs = linkOutputs;
    m_opacity = 255;
    m_background->setColor(connectionTab ? kConnectionColour : kPropertiesColour);
    m_background->setOpacity(connectionTab ? 170 : 200);
    if (m_title) {
        m_title->setText(localizedText(connectionTab ? "CONNECTION" : "PROPERTIES"));
    }
    if (m_controller) {
        auto stored = scrollByLayer().find(layerIndex());
        if (stored != scrollByLayer().end()) {
            // A layer without a stored offset leaves the list where the previous target had it.
            m_content->setPositionY(stored->second);
        }
    }
    // rebuild may change the width but does not report it, so the width is compared around the
    // call and the resized hook runs only on a real change.
    const float width = getContentSize().width;
    rebuild();
    if (getContentSize().width != width && screenHooks.resized) {
        screenHooks.resized(this);
    }
    placeTab();
    // Lines routed to the panel before go back to their objects, with their usual bows.
    if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(editedWorld())) {
        lines->resetPulses();
        lines->updateAllLines();
    }
}

// Returns the menu of a category and creates it on first use, so an id occurs once in m_menus. The
// order of first use is the order on screen, because layoutMenus walks the same list. The new menu
// gets the current flags and width, so m_groupWidth has to be settled before the first call.
ObjectPropertyCategoryMenu* ObjectPropertyLayer::menuFor(int32_t categoryId) {
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        if (menu->categoryId() == categoryId) {
            return menu;
        }
    }
    ObjectPropertyCategoryMenu* menu = ObjectPropertyCategoryMenu::create(
        categoryId, m_connectionTab, m_linkInputs, m_linkOutputs, m_groupWidth);
    if (!menu) {
        return nullptr;
    }
    // The panel holds its own reference beside the one from the parent node; rebuild and the
    // destructor give it back.
    menu->retain();
    menu->setAnchorPoint(engine::Point(0.5f, 1.0f));
    menu->setPosition(engine::Point(getContentSize().width / 2.0f, m_listTop));
    m_menus.push_back(menu);
    m_content->addChildWithZ(menu, -10);
    return menu;
}

// Replaces all rows of the panel from the current selection. Everything pointing into the old rows
// ends here, so nodes fetched before a call, such as a link button, must not be used after it.
void ObjectPropertyLayer::rebuild() {
    if (!m_open || !m_selection) {
        return;
    }
    const std::vector<q::GameObject*>& members = m_selection->members();
    q::ObjectGroup* single = groupOfSingle();
    // The wider layout is for one grouped object on the properties tab, whose rows carry the extra
    // star.
    const bool groupWidth = !m_connectionTab && single != nullptr;
    if (groupWidth != m_groupWidth) {
        m_groupWidth = groupWidth;
        const float width = sEditorPanelWidth + (groupWidth ? kGroupExtraWidth : 0.0f);
        setContentSize(engine::Size(width, getContentSize().height));
        // Keeps the plate's right edge on the panel's. With a base width of 200 the plate is 300
        // wide: x is -100 normally, and a panel widened by 30 moves it to -70.
        m_background->setPositionX(width - m_background->getContentSize().width);
    }
    m_linkButtons.clear();
    m_scrollBar->removeFromParentWithCleanup(true);
    // The help open before stays open in the category of the same id.
    int32_t openHelp = -1;
    // This has to be read before the loop below releases the menus and their help items. The first
    // open help found wins, and -1 stands for none.
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        if (openHelp == -1 && menu->helpItem() && menu->helpItem()->isHelpShown()) {
            openHelp = menu->categoryId();
        }
    }
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        menu->removeFromParentWithCleanup(true);
        menu->release();
    }
    m_menus.clear();

    // Menus hold plain pointers to the widgets, so the lists are refreshed after the old menus are
    // gone and before the new ones are filled.
    m_selection->rebuildPropertyIds();
    m_selection->rebuildPropertyIds2();

    // What the whole selected group exposes of its members comes first.
    World* const world = editedWorld();
    q::ObjectGroup* group = world && world->m_groups && !members.empty()
                                ? world->m_groups->findGroupOf(members.front())
                                : nullptr;
    if (group && m_selection->isRegisteredGroup() && m_selection->memberOrIconOf(members.front()) &&
        !m_connectionTab && !m_groupWidth) {
        // The rows are added before those of the selection itself, which puts the group's category
        // at the top. Each is added together with its member, so the same property exposed by two
        // members gives two rows.
        group->prepareMemberProperties();
        for (q::GameObject* member : group->members()) {
            if (const q::ObjectGroup::PropertyWidgets* exposed = group->memberProperties(member)) {
                for (const auto& widget : *exposed) {
                    if (ObjectPropertyCategoryMenu* menu =
                            menuFor(ObjectPropertyCategoryMenu::kGroupCategory)) {
                        menu->addWidget(widget.get(), member);
                    }
                }
            }
        }
    }
    // The connection tab offers every property the selection has, whatever the advanced setting
    // says. On the properties tab without that setting, only widgets that hasPropertyWidget
    // confirms get a row.
    const bool showAll = (m_controller && m_controller->advancedProperties()) || m_connectionTab;
    for (const auto& widget : m_selection->propertyWidgets2()) {
        if (!showAll && !m_selection->hasPropertyWidget(widget->propertyId)) {
            continue;
        }
        if (ObjectPropertyCategoryMenu* menu = menuFor(widget->category)) {
            menu->addWidget(widget.get());
        }
    }
    if (!m_connectionTab) {
        // Equal sizes tell a fully selected group from a part of it: with 3 of 5 members selected
        // the group actions below are not offered.
        if (members.size() >= 2 && group && group->members().size() == members.size() &&
            m_selection->isRegisteredGroup()) {
            const bool anyHidden =
                std::any_of(group->members().begin(), group->members().end(), [&](q::GameObject* m) {
                    return std::find(group->hidden().begin(), group->hidden().end(), m) !=
                           group->hidden().end();
                });
            const bool anyLogic =
                std::any_of(group->members().begin(), group->members().end(), [](q::GameObject* m) {
                    const int32_t type = m->typeId();
                    return type == q::ObjectType::Trigger || type == q::ObjectType::Event ||
                           type == q::ObjectType::ValueSource || type == q::ObjectType::Filter;
                });
            if (anyHidden) {
                // Showing wins over hiding: a group that has hidden members and also logic objects
                // gets only the category that shows them. These calls are made for the menu they
                // create, which has no property widgets, so the result is ignored.
                menuFor(ObjectPropertyCategoryMenu::kShowHidden);
            } else if (anyLogic) {
                menuFor(ObjectPropertyCategoryMenu::kHideLogic);
            }
            if (std::all_of(group->members().begin(), group->members().end(),
                            [](q::GameObject* m) { return m->canSaveInGroup(); })) {
                // One member that refuses saving is enough to withhold this action for the whole
                // group.
                menuFor(ObjectPropertyCategoryMenu::kSaveGroup);
            }
        } else if (!members.empty() && m_selection->allLogicObjects() && group) {
            // Reached when the selection is not a whole registered group of at least two. Grouped
            // logic objects picked on their own can then still be hidden.
            menuFor(ObjectPropertyCategoryMenu::kHideLogic);
        }
    }
    // Tells each menu which of its properties the selection counts in its first widget list. Ids
    // whose category has no menu are passed over, and this happens before layoutMenus so that the
    // menus know them when they are built.
    for (const auto& widget : m_selection->propertyWidgets()) {
        for (ObjectPropertyCategoryMenu* menu : m_menus) {
            if (menu->categoryId() == widget->category) {
                menu->addRelevantId(widget->propertyId);
                break;
            }
        }
    }
    layoutMenus();
    if (openHelp != -1) {
        for (ObjectPropertyCategoryMenu* menu : m_menus) {
            if (menu->categoryId() == openHelp) {
                // The menu is a new object, so its help item is looked up again. If the category
                // is gone or has no help item now, the help simply stays closed.
                if (menu->helpItem() && !menu->helpItem()->isHelpShown()) {
                    menu->helpPressed(nullptr);
                }
                break;
            }
        }
    }
    if (!m_selection->propertyWidgets2().empty()) {
        m_clip->addChildWithZ(m_scrollBar, 2);
        const float clip = clipHeight();
        const float contentHeight = m_content->getContentSize().height;
        // The bar is to the clip as the clip is to the content. With a clip of 270 and content of
        // 540 it is 270 * 270 / 540 = 135 long; content shorter than the clip gives the full 270,
        // because max keeps the ratio from passing 1.
        m_scrollBar->setContentSize(engine::Size(5.0f, clip * clip / std::max(clip, contentHeight)));
    }
    if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(editedWorld())) {
        lines->updateAllLines();
    }
}

void ObjectPropertyLayer::layoutMenus() {
    const float gap = std::min(10.0f * sEditorUiScale, 15.0f);
    float total = gap;
    float y = m_listTop;
    const float width = getContentSize().width;
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        // A menu's height is known only after it is built, so building comes before placing. The
        // menus hang from their top edge: with a gap of 10 and heights of 40 and 60 the second
        // starts 50 below the first, and the total is 10 + 50 + 70 = 130.
        menu->build(this);
        menu->setPosition(engine::Point(width / 2.0f, y));
        y -= menu->menuHeight() + gap;
        total += menu->menuHeight() + gap;
    }
    m_content->setContentSize(engine::Size(width, total));
}

// Finds the node a property's connection line should end at. The row's link button comes first; a
// property without one, as in a folded category, falls back to the category's header. Null means
// that the panel shows neither. If several buttons share the id, the first is taken.
engine::Node* ObjectPropertyLayer::findLinkAnchor(int32_t propertyId, int32_t categoryId) const {
    for (engine::Node* button : m_linkButtons) {
        if (button->getTag() == propertyId) {
            return button;
        }
    }
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        if (menu->categoryId() == categoryId) {
            return menu->headerAnchor();
        }
    }
    return nullptr;
}

void ObjectPropertyLayer::styleTab() {
    // Both faces are styled, since the menu item swaps between them while pressed and they have to
    // agree on the open state.
    for (engine::Node* image : {m_tabItem->getNormalImage(), m_tabItem->getSelectedImage()}) {
        if (!image) {
            continue;
        }
        engine::Node* off = image->findChildByTag(EditorTabTags::kClosedPlate);
        engine::Node* on = image->findChildByTag(EditorTabTags::kOpenPlate);
        auto* icon = dynamic_cast<engine::Sprite*>(image->findChildByTag(EditorTabTags::kIcon));
        if (!off || !on || !icon) {
            continue;
        }
        if (auto* sprite = dynamic_cast<engine::Sprite*>(image)) {
            sprite->setOpacity(m_open ? 200 : 140);
        }
        off->setVisible(!m_open);
        on->setVisible(m_open);
        icon->setColor(m_open ? engine::Color3B{255, 255, 255} : engine::Color3B{0, 0, 0});
    }
}

// Taken together, the two conditions run the body when the state changes or when immediate is set.
// Any other repeated call only restyles the tab. With retarget, opening goes back to the
// controller's own selection on the properties tab; without it, the current target stays.
void ObjectPropertyLayer::setOpen(bool open, bool immediate, bool retarget) {
    if (immediate || !retarget || open != m_open) {
        if (!(open == m_open && !immediate && !retarget)) {
            // Set before setTarget, because rebuild returns at once while m_open is false and the
            // panel would open without its rows.
            m_open = open;
            if (open) {
                if (retarget && m_controller) {
                    setTarget(m_controller, &m_controller->selection(), false, nullptr, true, true);
                }
                if (m_controller && m_controller->tutorial() && m_controller->tutorial()->step() == 7) {
                    m_controller->tutorial()->actionDone(7);
                }
                showContent(true);
                if (!immediate && screenHooks.toggled) {
                    screenHooks.toggled(this);
                }
                setZOrder(15);
            } else {
                if (immediate) {
                    // Only an immediate close hides the content here. Otherwise it stays visible
                    // and the toggled hook is told of the change.
                    showContent(false);
                } else {
                    if (screenHooks.toggled) {
                        screenHooks.toggled(this);
                    }
                    // update stops routing once m_open is false, so the lines are handed back to
                    // their objects here or they would stay at the panel.
                    if (EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(editedWorld())) {
                        lines->resetPulses();
                        lines->updateAllLines();
                    }
                }
                setZOrder(14);
            }
        }
    }
    styleTab();
}

void ObjectPropertyLayer::showContent(bool show) {
    for (engine::Node* child : childrenOf(this)) {
        // The tab stays visible on a closed panel, as it is the handle that opens it again.
        if (child->getTag() != kTabMenuTag) {
            child->setVisible(show);
        }
    }
    for (engine::Node* child : childrenOf(m_content)) {
        child->setVisible(show);
    }
}

void ObjectPropertyLayer::tabPressed(engine::Object*) {
    if (m_controller && m_controller->mode() != EditorMode::Editing) {
        return;
    }
    // Opening by the tab retargets the panel, so it shows the present selection even if it was
    // last used for a connection.
    setOpen(!m_open, false, true);
    if (m_controller) {
        const engine::Point view = m_controller->viewPosition().position;
        playSoundEventAt(50, view.x / 64.0f, view.y / 64.0f, 0.4f, 35.0f);
    }
}

void ObjectPropertyLayer::setPanelOpacity(uint8_t opacity) {
    m_opacity = opacity;
    const uint8_t tabLimit = m_open ? 200 : 140;
    // Everything gets the same value first, then the tab and the plate are lowered to their own
    // limits, so the order matters. On an open properties panel 255 leaves the tab and the plate
    // at 200, while 100 reaches all of them unchanged.
    setDescendantsOpacity(this, opacity);
    for (engine::Node* image : {m_tabItem->getNormalImage(), m_tabItem->getSelectedImage()}) {
        if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(image)) {
            rgba->setOpacity(std::min(opacity, tabLimit));
        }
    }
    m_background->setOpacity(std::min<uint8_t>(opacity, m_connectionTab ? 170 : 200));
}

void ObjectPropertyLayer::update(float dt) {
    // Off the screen (the scene is being left) the world may be gone already.
    if (!m_open || !isRunning()) {
        return;
    }
    // A clock in milliseconds that advances only while the panel is open and running. Its readings
    // go to m_scroll with the touch samples, which need a common time base.
    m_clockMs += static_cast<double>(dt) * 1000.0;
    // A toggle or tab changed what the selection offers: its controls are built again here, never
    // inside the callback of the control that changed.
    if (m_controller && m_selection == &m_controller->selection() &&
        m_controller->selection().takePropertiesChanged()) {
        rebuild();
    }
    // The sound previews of selected sound events end after their length.
    if (m_selection) {
        for (q::GameObject* object : m_selection->members()) {
            if (object->typeId() == q::ObjectType::Event && object->kind() == 5) {
                if (auto* sound = dynamic_cast<q::SignalSystem::EventSound*>(object)) {
                    sound->stopExpired();
                }
            }
        }
    }
    // Repeated every frame because scrolling moves the rows, and with them the points where the
    // lines have to end.
    routeLinesToPanel();
    for (const auto& [touch, line] : m_dragLines) {
        // The drag remembers its button by index. A rebuild during the drag may leave fewer
        // buttons, so the index is checked before use.
        auto index = m_dragButton.find(touch);
        if (index != m_dragButton.end() && index->second < m_linkButtons.size()) {
            line->updateStartFromPoint(levelPoint(linkAnchorPoint(m_linkButtons[index->second])));
        }
    }
    const float y = m_content->getPositionY();
    const float contentHeight = m_content->getContentSize().height;
    const float clip = clipHeight();
    // step returns a displacement, not a position, which is why it is added to the y read above.
    const float move = m_scroll.step(dt, y, contentHeight, clip, true);
    m_content->setPositionY(y + move);
    if (m_scrollBar->getParent()) {
        const float barHeight = m_scrollBar->getContentSize().height;
        const float range = contentHeight - clip;
        const float cy = m_content->getPositionY();
        // Maps the scroll offset to the bar's free travel. With a clip of 270, content of 540 and
        // a bar of 135, an offset of 0 puts the bar at 135 (its top at 270), 135 at 67.5 and 270
        // at 0. When everything fits, range is not positive; the other branch then avoids dividing
        // by zero and moves the bar against the offset.
        m_scrollBar->setPositionY(range <= 0.0f ? -cy : (clip - barHeight) * (range - cy) / range);
    }
}

bool ObjectPropertyLayer::hitsLinkButton(engine::Node* button, const engine::Point& point) {
    if (!button || !button->isVisible()) {
        return false;
    }
    // The touch area reaches beyond the drawn button, to three times its width and 1.2 times its
    // height from the lower left corner. A button of 20 by 20 answers from 0 to 60 across and from
    // 0 to 24 up.
    const engine::Size size = button->getContentSize();
    const engine::Point local = button->convertToNodeSpace(point);
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= 3.0f * size.width &&
           local.y <= 1.2f * size.height;
}

engine::Point ObjectPropertyLayer::linkAnchorPoint(engine::Node* button) const {
    const engine::Size size = button->getContentSize();
    // Takes the right end of the touch area at half its height, 0.6 being half of the 1.2 used in
    // hitsLinkButton; the two should be changed together.
    engine::Point point = button->convertToWorldSpace(engine::Point(3.0f * size.width, 0.6f * size.height));
    const float bottom = m_clip->clipRect.origin.y;
    // A button scrolled out of view keeps its line at the edge of the visible list. With a clip
    // from 0 to 270, a point at 300 becomes 270 and one at -20 becomes 0.
    point.y = std::clamp(point.y, bottom, bottom + m_clip->clipRect.size.height);
    return point;
}

// Needs a controller, which is not checked here. The callers reach this only with a drag that
// began with one or with lines found through its world.
q::Position ObjectPropertyLayer::levelPoint(const engine::Point& point) const {
    const engine::Point level = m_controller->screenToLevel(point);
    return q::Position{level.x, level.y, 0.0f};
}

EditorPropertyLine* ObjectPropertyLayer::dragLineOf(engine::Touch* touch) const {
    auto found = m_dragLines.find(touch);
    return found == m_dragLines.end() ? nullptr : found->second;
}

void ObjectPropertyLayer::linkSound(float pitch) {
    if (m_controller) {
        const engine::Point view = m_controller->viewPosition().position;
        playSoundEventAt(46, view.x / 64.0f, view.y / 64.0f, 0.3f, pitch);
    }
}

bool ObjectPropertyLayer::onTouchBegan(engine::Touch* touch, void*) {
    if (!m_open) {
        return false;
    }
    const engine::Point point = touch->getLocation();
    // The help icons stand out of the panel's right edge.
    m_touchedItem = nullptr;
    // Tested before the panel's bounds, since a touch on an icon outside them would otherwise be
    // refused. The touch is then reserved for the icon and neither scrolls nor drags.
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        if (HelpMenuItem* item = menu->hitTestItem(point)) {
            m_touchedItem = item;
            return true;
        }
    }
    if (!getBoundingBox().containsPoint(point)) {
        return false;
    }
    m_touchedLinkButton = nullptr;
    for (size_t i = 0; i < m_linkButtons.size(); ++i) {
        if (hitsLinkButton(m_linkButtons[i], point)) {
            m_touchedLinkButton = m_linkButtons[i];
            // On the properties tab a press on a link button starts a line and does not scroll. On
            // the connection tab the button is only remembered, and the touch goes on to the
            // scrolling below.
            if (!m_connectionTab && m_controller && m_selection && !m_selection->members().empty()) {
                startDrag(touch, i);
                return true;
            }
            break;
        }
    }
    m_scroll.begin(reinterpret_cast<intptr_t>(touch), m_clockMs);
    // An entry here marks a touch as one that may scroll. Touches on help icons and drags have
    // none, so an empty map tells the edit handlers that no such finger is down.
    m_lastY[touch] = point.y;
    return true;
}

void ObjectPropertyLayer::startDrag(engine::Touch* touch, size_t buttonIndex) {
    engine::Node* button = m_linkButtons[buttonIndex];
    World* const world = m_controller->editedWorld();
    // The line starts at the first selected object, whatever the size of the selection, and
    // carries the button's tag as the property id.
    auto* line = new EditorPropertyLine(world, m_selection->members().front(), button->getTag(),
                                        levelPoint(linkAnchorPoint(button)));
    m_dragLines[touch] = line;
    m_dragButton[touch] = buttonIndex;
    // With a world the line is handed over to it; without one the panel remains the owner, and
    // removeDragLine deletes it.
    if (world) {
        world->addObject(line, false, true);
    }
}

void ObjectPropertyLayer::onTouchMoved(engine::Touch* touch, void*) {
    if (EditorPropertyLine* line = dragLineOf(touch)) {
        const engine::Point point = touch->getLocation();
        line->updateEndFromPoint(levelPoint(point));
        // Looks for a target with the same ends as dropDrag does, so the object highlighted under
        // the finger is the one a release there would link.
        EditorLinkEnds ends;
        ends.source = line->source;
        ends.sourceProperty = line->sourceProperty;
        if (q::GameObject* target = m_controller->findLinkTarget(point, ends, nullptr)) {
            m_controller->setHoveredObject(target);
        } else {
            m_controller->clearHoveredObject();
        }
        return;
    }
    const intptr_t key = reinterpret_cast<intptr_t>(touch);
    if (!m_scroll.scrolling(key)) {
        return;
    }
    const float y = touch->getLocation().y;
    const float dy = y - m_lastY[touch];
    m_lastY[touch] = y;
    // The content moves by the damped distance, while the scroll is sampled with the finger's full
    // movement. Swapping the two would change the speed measured for the release.
    const float moved = PropertyPanelScroll::resisted(dy, m_content->getPositionY(),
                                                      m_content->getContentSize().height, clipHeight());
    m_content->setPositionY(m_content->getPositionY() + moved);
    scrollByLayer()[layerIndex()] = m_content->getPositionY();
    m_scroll.sample(key, dy, m_clockMs);
}

// Ends a drag without making a link. It may be called for a touch that has no line, as
// onTouchCancelled does, and then only clears the highlight.
void ObjectPropertyLayer::removeDragLine(engine::Touch* touch) {
    auto found = m_dragLines.find(touch);
    if (found != m_dragLines.end()) {
        if (World* world = m_controller ? m_controller->editedWorld() : nullptr) {
            world->removeObject(found->second, true);
        } else {
            delete found->second;
        }
        m_dragLines.erase(found);
    }
    m_dragButton.erase(touch);
    if (m_controller) {
        m_controller->clearHoveredObject();
    }
}

void ObjectPropertyLayer::dropDrag(engine::Touch* touch, const engine::Point& point) {
    EditorPropertyLine* line = dragLineOf(touch);
    const auto index = m_dragButton.find(touch);
    if (!line || index == m_dragButton.end() || index->second >= m_linkButtons.size()) {
        removeDragLine(touch);
        return;
    }
    engine::Node* button = m_linkButtons[index->second];
    // Copied because the line is gone after removeDragLine, while the id is still needed for the
    // link.
    const int32_t propertyId = line->sourceProperty;
    EditorLinkEnds ends;
    ends.source = line->source;
    ends.sourceProperty = propertyId;
    // The search needs the line's source, so it runs before the line is removed.
    q::GameObject* target = m_controller->findLinkTarget(point, ends, nullptr);
    // The line goes first: a made link draws its own.
    removeDragLine(touch);
    if (!target || !m_selection) {
        return;
    }
    // User data on the button names the member of a group row, and the link is then made for that
    // member alone. Null means an ordinary row, which links the whole selection.
    if (auto* member = static_cast<q::GameObject*>(button->getUserData())) {
        World* world = m_controller->editedWorld();
        q::ObjectGroup* group = world && world->m_groups ? world->m_groups->findGroupOf(member) : nullptr;
        const bool adder = q::hasPropertyPickAdder(propertyId);
        if (group && group->hasProperty(member, propertyId)) {
            // The link calls work on a group, so the single member is wrapped in a temporary one.
            q::ObjectGroup one;
            one.addObject(member);
            if (adder) {
                q::addPropertyPick(one.members(), propertyId, target);
            } else {
                one.setValueSource(target, propertyId);
            }
            m_controller->selection().setModified(true);
            linkSound(0.0f);
        }
        if (!adder) {
            rebuild();
        }
    } else if (q::addPropertyPick(m_selection->members(), propertyId, target)) {
        markModified();
        linkSound(0.0f);
    } else {
        // addPropertyPick declined, so the property takes its value from a source instead. The
        // rows are built again after this kind of link.
        m_selection->setValueSource(target, propertyId);
        linkSound(0.0f);
        rebuild();
    }
    // One snapshot per drop on a target. A drop on empty space returned earlier and leaves no undo
    // step.
    m_controller->pushUndoSnapshot();
}

// Takes away the links of one property, looking at each selected object in turn. A fed property
// with a clearer is cleared for the selection in one go and ends the loop; a value source drops
// the object as its target; otherwise the connection lines to the picked objects are removed. The
// caller makes sure that m_selection is set.
void ObjectPropertyLayer::removeLinks(int32_t propertyId) {
    World* world = m_controller ? m_controller->editedWorld() : nullptr;
    auto* network = world ? dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get()) : nullptr;
    EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(world);
    bool removed = false;
    // Walks a copy, so changes made to the selection while links are removed cannot disturb the
    // loop.
    for (q::GameObject* object : std::vector<q::GameObject*>(m_selection->members())) {
        q::SignalSystem::LogicObject* feeder =
            network ? network->valueSourceFor(object, propertyId) : nullptr;
        if (feeder && q::hasPropertyPickClearer(propertyId)) {
            q::clearPropertyPick(m_selection->members(), propertyId, object);
            markModified();
            rebuild();
            m_controller->pushUndoSnapshot();
            return;
        }
        if (auto* source = dynamic_cast<q::SignalSystem::ValueSource*>(feeder)) {
            source->removeTarget(object, propertyId, true);
            removed = true;
            rebuild();
            continue;
        }
        // This widget is made only to read which objects the property picks, and is dropped at the
        // end of the pass.
        std::unique_ptr<q::ObjectProperty> widget =
            q::createPropertyWidget(m_selection->members(), propertyId);
        auto* picker = dynamic_cast<q::ObjectPropertyObjectPicker*>(widget.get());
        if (!picker || !lines) {
            continue;
        }
        // Lines are collected first and removed afterwards, because removing them while walking
        // allLines could change the set under the loop.
        std::vector<EditorPropertyLine*> doomed;
        for (EditorPropertyLine* line : lines->allLines) {
            const bool between =
                std::any_of(picker->targets.begin(), picker->targets.end(), [&](q::GameObject* t) {
                    return (line->source == object && line->target == t) ||
                           (line->source == t && line->target == object);
                });
            // The direction does not matter, but one end has to carry this property, so lines of
            // other properties between the same two objects stay.
            if (between && (line->sourceProperty == propertyId || line->targetProperty == propertyId)) {
                doomed.push_back(line);
            }
        }
        for (EditorPropertyLine* line : doomed) {
            world->removeObject(line, true);
            linkSound(-5.0f);
            removed = true;
        }
        if (removed) {
            rebuild();
        }
    }
    // One snapshot covers all objects handled above. The early return for cleared picks stores its
    // own.
    if (removed) {
        m_controller->pushUndoSnapshot();
    }
}

void ObjectPropertyLayer::linkConnectionSource(int32_t propertyId) {
    if (m_connectionSource && m_selection &&
        EditorController::canLink(*m_selection, m_connectionSource, propertyId, m_linkInputs,
                                  m_linkOutputs)) {
        if (q::addPropertyPick(m_selection->members(), propertyId, m_connectionSource)) {
            markModified();
            linkSound(0.0f);
        } else {
            m_selection->setValueSource(m_connectionSource, propertyId);
            linkSound(0.0f);
            rebuild();
        }
        m_controller->pushUndoSnapshot();
    }
    // The source serves a single tap: whether or not a link was made, it is forgotten and the
    // panel closes.
    m_connectionSource = nullptr;
    setOpen(false, false, true);
}

void ObjectPropertyLayer::onTouchEnded(engine::Touch* touch, void*) {
    const engine::Point point = touch->getLocation();
    if (HelpMenuItem* item = m_touchedItem) {
        m_touchedItem = nullptr;
        for (ObjectPropertyCategoryMenu* menu : m_menus) {
            // The icon fires only if the finger is released over it. The remembered pointer is
            // merely compared until a current menu returns the same item, so one removed in the
            // meantime is not called.
            if (menu->hitTestItem(point) == item) {
                item->activate();
                break;
            }
        }
        return;
    }
    engine::Node* tapped = m_touchedLinkButton;
    m_touchedLinkButton = nullptr;
    // The drag is settled first. A simple tap on a link button has also started a line, which has
    // to be gone before the tap is handled.
    if (dragLineOf(touch)) {
        dropDrag(touch, point);
    }
    // Press and release on the same button count as a tap: it makes the link on the connection tab
    // and removes the property's links on the properties tab.
    if (tapped && hitsLinkButton(tapped, point) && m_controller && m_selection) {
        const int32_t propertyId = tapped->getTag();
        if (m_connectionTab) {
            linkConnectionSource(propertyId);
        } else {
            removeLinks(propertyId);
        }
    }
    const intptr_t key = reinterpret_cast<intptr_t>(touch);
    // A touch that never scrolled has no entry, and its last movement counts as 0.
    const float dy = m_lastY.count(touch) ? point.y - m_lastY[touch] : 0.0f;
    m_scroll.release(key, dy, m_clockMs);
    m_lastY.erase(touch);
    // With several fingers down, the snapshot waits for the last of them, so one gesture gives one
    // undo step.
    if (m_editPending && m_lastY.empty()) {
        commitEdit();
    }
}

void ObjectPropertyLayer::onTouchCancelled(engine::Touch* touch, void*) {
    removeDragLine(touch);
    m_scroll.cancel(reinterpret_cast<intptr_t>(touch));
    m_lastY.erase(touch);
    // The value was already applied while the finger moved, so a cancelled touch still has to
    // store it for undo.
    if (m_editPending && m_lastY.empty()) {
        commitEdit();
    }
    m_touchedLinkButton = nullptr;
    m_touchedItem = nullptr;
}

void ObjectPropertyLayer::routeLine(EditorPropertyLine* line, bool atEnd, const engine::Point& anchor) {
    // The end on the panel bows out to the right, towards the level.
    const q::Position point = levelPoint(anchor);
    // atEnd tells which end of the line lies on the panel: true moves its end point, false its
    // start.
    if (atEnd) {
        line->line()->setEndBow(1.0f);
        line->updateEndFromPoint(point);
    } else {
        line->line()->setStartBow(1.0f);
        line->updateStartFromPoint(point);
    }
    line->updateVisibility();
}

void ObjectPropertyLayer::routeWidgetLines(EditorPropertyLineRegistry& lines, const q::ObjectProperty& widget,
                                           std::span<q::GameObject* const> objects) {
    engine::Node* anchorNode = findLinkAnchor(widget.propertyId, widget.category);
    if (!anchorNode) {
        return;
    }
    // Uses the right edge of the drawn node itself, which may be a header as well as a button.
    // linkAnchorPoint, in contrast, takes the wider touch area for dragged lines.
    engine::Point anchor = anchorNode->convertToWorldSpace(
        engine::Point(anchorNode->getContentSize().width, anchorNode->getContentSize().height / 2.0f));
    const float bottom = m_clip->clipRect.origin.y;
    anchor.y = std::clamp(anchor.y, bottom, bottom + m_clip->clipRect.size.height);
    const auto* picker = dynamic_cast<const q::ObjectPropertyObjectPicker*>(&widget);
    for (q::GameObject* object : objects) {
        if (!picker) {
            if (EditorPropertyLine* line = lines.findLineFrom(object, widget.propertyId)) {
                routeLine(line, true, anchor);
            }
            continue;
        }
        // A picker's lines are found through the objects it picks and can run either way. If the
        // picked object is the source, the line ends at the row; if the edited object is the
        // source, it starts there.
        for (q::GameObject* target : picker->targets) {
            const EditorPropertyLineRegistry::LineSet* set = lines.linesOf(target);
            if (!set) {
                continue;
            }
            for (EditorPropertyLine* line : *set) {
                const bool property =
                    line->sourceProperty == widget.propertyId || line->targetProperty == widget.propertyId;
                if (!property) {
                    continue;
                }
                if (line->source == target && line->target == object) {
                    routeLine(line, true, anchor);
                } else if (line->source == object && line->target == target) {
                    routeLine(line, false, anchor);
                }
            }
        }
    }
}

void ObjectPropertyLayer::routeLinesToPanel() {
    World* world = m_controller ? m_controller->editedWorld() : nullptr;
    EditorPropertyLineRegistry* lines = EditorPropertyLineRegistry::of(world);
    if (!lines || !m_selection) {
        return;
    }
    for (const auto& widget : m_selection->propertyWidgets2()) {
        routeWidgetLines(*lines, *widget, m_selection->members());
    }
    // The group's rows: the lines of the member each row belongs to.
    for (ObjectPropertyCategoryMenu* menu : m_menus) {
        if (menu->categoryId() != ObjectPropertyCategoryMenu::kGroupCategory) {
            continue;
        }
        for (q::ObjectProperty* widget : menu->widgets()) {
            if (q::GameObject* member = menu->memberOf(widget)) {
                // The span covers just the local pointer; it is valid because routeWidgetLines
                // does not keep it after returning.
                routeWidgetLines(*lines, *widget, std::span<q::GameObject* const>(&member, 1));
            }
        }
    }
}

void ObjectPropertyLayer::markModified() {
    // Only the controller's own selection carries the modified mark. For another target group this
    // does nothing.
    if (m_controller && m_selection == &m_controller->selection()) {
        m_controller->selection().setModified(true);
    }
}

void ObjectPropertyLayer::tapSound(float pitch) {
    if (m_controller) {
        const engine::Point view = m_controller->viewPosition().position;
        playSoundEventAt(50, view.x / 64.0f, view.y / 64.0f, 0.4f, pitch);
    }
}

void ObjectPropertyLayer::applyValue(engine::Object* sender, float value) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node || !m_selection) {
        return;
    }
    // Each control carries its property id as the tag and, on a group row, its member as user
    // data, which is cast without a check. Nothing else may be stored there. No undo snapshot is
    // made here, so the handlers follow up with commitEdit.
    if (auto* member = static_cast<q::GameObject*>(node->getUserData())) {
        q::applyPropertyValue({member}, node->getTag(), value);
        if (m_controller) {
            m_controller->selection().setModified(true);
        }
        return;
    }
    q::applyPropertyToGroup(*m_selection, node->getTag(), value);
    markModified();
}

void ObjectPropertyLayer::toggleChanged(engine::Object* sender, uint32_t) {
    auto* check = dynamic_cast<engine::ui::ControlCheckButton*>(sender);
    if (!check) {
        return;
    }
    applyValue(sender, check->isChecked() ? 1.0f : 0.0f);
    tapSound(check->isChecked() ? 45.0f : 35.0f);
    commitEdit();
}

void ObjectPropertyLayer::sliderChanged(engine::Object* sender, uint32_t) {
    if (auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(sender)) {
        applyValue(sender, slider->getValue());
        // A drag or a held button is one edit, kept when the touch ends; a typed value at once.
        m_editPending = true;
        // If no finger is down, there is no touch end to wait for. Otherwise onTouchEnded or
        // onTouchCancelled commits the pending edit.
        if (m_lastY.empty() && m_dragLines.empty()) {
            commitEdit();
        }
    }
}

void ObjectPropertyLayer::commitEdit() {
    m_editPending = false;
    if (m_controller) {
        m_controller->pushUndoSnapshot();
    }
}

void ObjectPropertyLayer::sliderKeyboardShown(engine::Object* sender, uint32_t) {
    auto* slider = dynamic_cast<engine::ui::ControlValueSlider*>(sender);
    // Sets the additional scroll target while the keyboard is shown, never below 0.
    // sliderKeyboardHidden puts it back to 0.
    m_scroll.extraTarget = slider ? std::max(0.0f, slider->getExtraValue()) : 0.0f;
}

void ObjectPropertyLayer::sliderKeyboardHidden(engine::Object*, uint32_t) {
    m_scroll.extraTarget = 0.0f;
}

void ObjectPropertyLayer::choiceChosen(engine::Object* sender) {
    if (auto* node = dynamic_cast<engine::Node*>(sender)) {
        // The chosen item's tag is the value, and its parent holds the property id and the member.
        // Item 3 below a control tagged 12 sets property 12 to 3.0.
        applyValue(node->getParent(), static_cast<float>(node->getTag()));
        commitEdit();
    }
}

void ObjectPropertyLayer::buttonPressed(engine::Object* sender, uint32_t) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (node && node->getTag() == kTextProperty) {
        tapSound(45.0f);
        // Only opens the keyboard here; the undo step follows when the text is confirmed in
        // textEdited.
        openTextEntry();
        return;
    }
    // A plain button has no value of its own, so its property is applied with 0.
    applyValue(sender, 0.0f);
    tapSound(45.0f);
    commitEdit();
}

void ObjectPropertyLayer::openTextEntry() {
    if (!m_selection || m_selection->members().empty()) {
        return;
    }
    // At most one text field exists at a time. An earlier one is detached from the keyboard before
    // it is removed.
    if (engine::Node* old = findChildByTag(kTextProperty)) {
        if (auto* field = dynamic_cast<engine::ui::TTFInputLabel*>(old)) {
            field->detachWithIME();
        }
        old->removeFromParentWithCleanup(true);
    }
    std::string text;
    // The first selected object provides the starting text, which is empty if it is not a label.
    // What is typed afterwards goes to all selected members.
    if (auto* label = dynamic_cast<q::LabelObject*>(m_selection->members().front())) {
        text = label->text();
    }
    auto* field = engine::ui::TTFInputLabel::create(text, engine::ui::TTFInputLabel::AlignCentre,
                                                    engine::Size(300.0f, 45.0f));
    if (!field) {
        return;
    }
    field->setAnchorPoint(engine::Point(0.5f, 0.0f));
    // Placed far off the screen: the field only receives the keyboard input, and the text is
    // applied to the objects themselves.
    field->setPosition(engine::Point(-50000.0f, 130.0f));
    field->setMaximumLength(static_cast<int32_t>(q::kPropertyTextLimit));
    // A new label's sample text gives way to the first key typed; a text of the maker's own is
    // typed on.
    field->setReplaceOnEdit(text == q::LabelObject::kSampleText);
    field->setTag(kTextProperty);
    // Both events arrive in textEdited, which applies the text each time and treats only
    // ValueChanged as the end of the edit.
    field->addTargetWithActionForControlEvents(
        this, static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::textEdited),
        engine::ui::ControlEventTouchDown);
    field->addTargetWithActionForControlEvents(
        this, static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::textEdited),
        engine::ui::ControlEventValueChanged);
    addChildWithZAndTag(field, 4, kTextProperty);
    field->attachWithIME();
}

void ObjectPropertyLayer::textEdited(engine::Object* sender, uint32_t events) {
    auto* field = dynamic_cast<engine::ui::TTFInputLabel*>(sender);
    if (!field || !m_selection) {
        return;
    }
    // applyPropertyValue takes a number, so the text is stored first and the marker is passed in
    // its place. In the reverse order the objects would be given the previous text.
    q::setPropertyTextValue(field->getText());
    q::applyPropertyValue(m_selection->members(), kTextProperty, q::kPropertyTextMarker);
    markModified();
    if ((events & engine::ui::ControlEventValueChanged) != 0) {
        for (q::GameObject* object : m_selection->members()) {
            if (auto* label = dynamic_cast<q::LabelObject*>(object)) {
                label->refreshText();
            }
        }
        // The text is one edit, kept when it is confirmed.
        commitEdit();
    }
}

void ObjectPropertyLayer::exposureToggled(engine::Object* sender, uint32_t) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    // The group is looked up again at each press, so a star whose object has left its group does
    // nothing.
    q::ObjectGroup* group = groupOfSingle();
    if (!node || !group) {
        return;
    }
    q::GameObject* object = m_selection->members().front();
    const int32_t id = node->getTag();
    // A press on the star turns the exposure round, and the rebuild below makes the rows follow
    // the new state.
    if (group->hasProperty(object, id)) {
        group->stopExposing(object, id);
    } else {
        group->applyProperty(object, id);
    }
    tapSound(45.0f);
    rebuild();
}
