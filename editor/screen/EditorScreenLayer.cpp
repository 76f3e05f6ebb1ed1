// The editing screen's HUD: its buttons, their handlers and refreshers, the layouts of editing, test
// play and the wizard, and the per-frame slides and fades of its panels.
#include "editor/screen/EditorScreenLayer.h"
#include "editor/properties/ObjectPropertyLayer.h"

#include "editor/catalogue/ObjectSelector.h"
#include "editor/groups/EditorFavorites.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/EditorSettings.h"
#include "editor/popups/EditorTabTags.h"
#include "editor/screen/EditorMenuStandIn.h"
#include "editor/screen/EditorScene.h"
#include "editor/tools/AreaSelectTool.h"
#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/core/base/Create.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/localisation/Localisation.h"
#include "services/user/DeviceProfile.h"
#include "ui/controls/Scale9Sprite.h"

#include <cmath>
#include <string>
#include <type_traits>

namespace {

const engine::Color3B kBlack{0, 0, 0};
const engine::Color3B kWhite{255, 255, 255};
const engine::Color3B kPanelGrey{217, 217, 217};

// Compares the text of the frame name, not the pointer. The icon is white on the lit plate and
// black on any other background.
engine::Color3B iconColourOn(const char* background) {
    return std::string(background) == "editor/9g-button-on.png" ? kWhite : kBlack;
}

// Throws away the panel in `slot` and puts a new, retained one from `make` there (none while `make`
// is unset), anchored at its left middle at `position`.
void replacePanel(engine::Node*& slot, const std::function<engine::Node*(EditorController*)>& make,
                  EditorController* controller, engine::Point position) {
    // The old panel may be shown or lying loose, so it is first taken from its parent, if it has
    // one, and then loses the reference this slot held.
    if (slot) {
        slot->removeFromParentWithCleanup(true);
        slot->release();
        slot = nullptr;
    }
    if (make) {
        // The new panel gets no parent here. The retain is what keeps it alive until filterPressed
        // or layersPressed adds it to the tool panel.
        slot = make(controller);
        if (slot) {
            slot->retain();
            slot->setAnchorPoint(engine::Point(0.0f, 0.5f));
            slot->setPosition(position);
        }
    }
}

} // namespace

// ---- The left panels ----

EditorSidePanel* EditorSidePanel::create(int32_t tag) {
    return engine::initAndAutorelease(new EditorSidePanel, [&](EditorSidePanel* panel) {
        if (!panel->initWithColor(engine::Color4B{60, 60, 70, 255})) {
            return false;
        }
        const engine::Size& window = engine::Director::instance()->getWindowSize();
        panel->setContentSize(engine::Size(sEditorPanelWidth, window.height));
        panel->setTag(tag);
        return true;
    });
}

// Setting the state it already has does nothing, so the screen hears of real changes only. The
// report needs the panel to be a direct child of the screen; a panel that has been taken out
// changes its flag silently.
void EditorSidePanel::setOpen(bool open) {
    if (m_open == open) {
        return;
    }
    m_open = open;
    engine::Node* parent = getParent();
    if (auto* screen = dynamic_cast<EditorScreenLayer*>(parent)) {
        screen->onSidePanelToggled(this);
    }
}

void EditorSidePanel::tabPressed(engine::Object*) {
    setOpen(!m_open);
}

void EditorSidePanel::setPanelOpacity(uint8_t opacity) {
    setOpacity(opacity);
}

// ---- Life ----

EditorScreenLayer* EditorScreenLayer::create(EditorController* controller) {
    return engine::initAndAutorelease(new EditorScreenLayer, [&](EditorScreenLayer* layer) {
        return layer->initWithController(controller);
    });
}

// Gives back the references taken while building. A bar may be out of the scene at this point, as
// the stop bar is while editing, so the scene's own teardown would not free it. The area tool is
// also taken from its parent first.
EditorScreenLayer::~EditorScreenLayer() {
    if (m_areaTool) {
        m_areaTool->removeFromParentWithCleanup(true);
        m_areaTool->release();
    }
    for (engine::Node* node : std::initializer_list<engine::Node*>{
             m_menuBar, m_playBar, m_stopBar, m_undoBar, m_areaSelectToggle, m_snapToggle, m_filterOffBar,
             m_filterOnBar, m_cameraOffBar, m_cameraOnBar, m_toolPanel, m_iconPanel, m_layersPanel,
             m_catalogue, m_propertyPanel, m_helpBar}) {
        if (node) {
            node->release();
        }
    }
}

bool EditorScreenLayer::initWithController(EditorController* controller) {
    if (!engine::Layer::init() || !controller) {
        return false;
    }
    m_controller = controller;
    setTouchEnabled(true);
    setKeypadEnabled(true);
    m_catalogueDrag = false;
    m_areaTouch = nullptr;
    m_ctrlHeld = false;
    buildTopBar();
    buildToolPanel();
    m_dragTouch = nullptr;
    m_rotateTouch = nullptr;
    // The left panels must exist before the catalogue is filled, since rebuildObjectCatalogue
    // returns at once when there is none.
    buildLeftPanels(0.0f, true);
    rebuildObjectCatalogue();
    refreshUndoRedoButtons();
    updateLayerLabel();

    // The selection and the snap state tell the screen about their changes.
    EditorPicking::Hooks& hooks = controller->picking().hooks;
    // Pick mode 1 is the state in which the key shortcuts treat objects as selected; entering it
    // moves the view if needed to keep the selection visible. This hook and the next one capture
    // the layer, so they count on it being there when they run.
    hooks.pickModeChanged = [this](int32_t mode) {
        if (mode == 1) {
            keepSelectionInView();
        }
    };
    hooks.snapStateChanged = [this](int32_t) { refreshSnapButton(); };
    // A link line dropped on an object that one property takes links through that property.
    if (!makeLink) {
        // Set only while empty, so a handler installed earlier stays in force.
        makeLink = ObjectPropertyLayer::linkThrough;
    }
    // The property panel reports its opening, closing and widening to the screen it is on.
    ObjectPropertyLayer::screenHooks.toggled = [](engine::Node* panel) {
        if (auto* screen = dynamic_cast<EditorScreenLayer*>(panel->getParent())) {
            screen->onSidePanelToggled(panel);
        }
    };
    ObjectPropertyLayer::screenHooks.resized = [](engine::Node* panel) {
        if (auto* screen = dynamic_cast<EditorScreenLayer*>(panel->getParent())) {
            screen->onSidePanelResized(panel);
        }
    };
    return true;
}

// Makes the catalogue and the property panel anew, both at the left edge. On the first build the
// property panel starts at the closed position; on a rebuild it starts at the x it had before, so
// that it does not jump.
void EditorScreenLayer::buildLeftPanels(float propertyPanelX, bool first) {
    const float height = getContentSize().height;
    // The panel in `slot` gives way to a new one, anchored at its right middle.
    auto replace = [this](auto*& slot, int32_t tag) {
        if (slot) {
            slot->removeFromParentWithCleanup(true);
            slot->release();
        }
        // The slot arrives as a reference, so the reference is stripped before the types are
        // compared. In this generic lambda the branch that does not match is not instantiated and
        // need not compile for the slot's type.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(slot)>, ObjectSelector*>) {
            slot = ObjectSelector::create(m_controller);
        } else {
            slot = EditorSidePanel::create(tag);
        }
        if (slot) {
            slot->retain();
            // With the anchor at the right middle, x is the panel's right edge. A panel 200 wide
            // covers -200 to 0 at x = 0, which is out of sight, and 0 to 200 at x = 200. The slide
            // targets below rely on this.
            slot->setIgnoreAnchorForPosition(false);
            slot->setAnchorPoint(engine::Point(1.0f, 0.5f));
            addChildWithZAndTag(slot, kPanelZ, tag);
        }
        return slot;
    };
    if (replace(m_catalogue, kCatalogueTag)) {
        // A new catalogue starts closed, so the target goes back to 0 and the opacity to full.
        // Otherwise the next frames would slide the panels to the width of a panel that is gone.
        m_leftPanelTargetX = 0.0f;
        m_leftPanelTargetOpacity = 255.0f;
        m_catalogue->setPosition(engine::Point(m_leftPanelTargetX, height * 0.5f));
    }
    if (m_propertyPanel) {
        m_propertyPanel->removeFromParentWithCleanup(true);
        m_propertyPanel->release();
    }
    m_propertyPanel = ObjectPropertyLayer::create();
    if (m_propertyPanel) {
        m_propertyPanel->retain();
        m_propertyPanel->setIgnoreAnchorForPosition(false);
        m_propertyPanel->setAnchorPoint(engine::Point(1.0f, 0.5f));
        m_propertyPanel->setPosition(
            engine::Point(first ? m_leftPanelTargetX : propertyPanelX, height * 0.5f));
        // Points the new panel at the whole selection, as refreshPropertyPanel does;
        // openConnectionPanel later swaps in a single group.
        m_propertyPanel->setTarget(m_controller, &m_controller->selection(), false, nullptr, true, true);
        addChildWithZAndTag(m_propertyPanel, kPanelZ, kPropertyPanelTag);
    }
}

// ---- Button looks ----

engine::Node* EditorScreenLayer::buttonImage(const char* background, const char* icon, bool pressed,
                                             float offsetX) {
    // Builds a plate with its icon centred on it. If either frame is missing the result is null,
    // and makeButton then makes no button at all.
    engine::Sprite* back = engine::Sprite::createWithFrameName(background);
    engine::Sprite* glyph = engine::Sprite::createWithFrameName(icon);
    if (!back || !glyph) {
        return nullptr;
    }
    const engine::Size size = back->getContentSize();
    glyph->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    glyph->setColor(iconColourOn(background));
    back->addChild(glyph);
    // The pressed look shrinks to nine tenths. The rise of 5 percent is half of the height lost: a
    // plate 100 high becomes 90 and moves up by 5, which keeps it centred in height.
    if (pressed) {
        back->setScale(0.9f);
        back->setPosition(engine::Point(size.width * offsetX, size.height * 0.05f));
    }
    return back;
}

engine::Node* EditorScreenLayer::disabledImage(const char* icon) {
    engine::Sprite* back = engine::Sprite::createWithFrameName("editor/9g-button-off.png");
    engine::Sprite* glyph = engine::Sprite::createWithFrameName(icon);
    if (!back || !glyph) {
        return nullptr;
    }
    const engine::Size size = back->getContentSize();
    glyph->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
    // The disabled look uses the off plate with a grey, half transparent icon. It is scaled down
    // like the pressed look but not shifted.
    glyph->setColor(engine::Color3B{166, 166, 166});
    glyph->setOpacity(127);
    back->addChild(glyph);
    back->setScale(0.9f);
    return back;
}

engine::MenuItemSprite* EditorScreenLayer::makeButton(const char* background, const char* icon,
                                                      engine::MenuSelector handler, bool withDisabled) {
    // Two separate images are built because a node can have only one parent. The disabled image is
    // optional, and the item is made even when that one is null.
    engine::Node* normal = buttonImage(background, icon, false);
    engine::Node* selected = buttonImage(background, icon, true);
    if (!normal || !selected) {
        return nullptr;
    }
    engine::Node* disabled = withDisabled ? disabledImage(icon) : nullptr;
    engine::MenuItemSprite* item =
        engine::MenuItemSprite::createWithImagesAndTarget(normal, selected, disabled, this, handler);
    if (item) {
        item->setScale(sEditorControlScale);
    }
    return item;
}

engine::MenuItemToggle* EditorScreenLayer::makeToggle(const char* icon, const char* offBackground,
                                                      engine::MenuSelector handler, bool withDisabled) {
    // The two looks get no handler of their own, the toggle carries it. Their order fixes the
    // meaning of the index used throughout: 0 is off, 1 is on.
    engine::MenuItemSprite* off = makeButton(offBackground, icon, nullptr, withDisabled);
    engine::MenuItemSprite* on = makeButton("editor/9g-button-on.png", icon, nullptr, withDisabled);
    if (!off || !on) {
        return nullptr;
    }
    engine::MenuItemToggle* toggle = engine::MenuItemToggle::createWithItems(this, handler, off, on, nullptr);
    if (toggle) {
        toggle->setScale(sEditorControlScale);
        // makeButton has already scaled both looks, and a parent's scale multiplies a child's.
        // With a control scale of 1.5 they would end up at 2.25 times their size, so they go back
        // to 1.
        off->setScale(1.0f);
        on->setScale(1.0f);
        // The touch area grows by half of the extra scale: with a control scale of 1.5 the
        // argument is 0.25.
        toggle->enlargeHitRect((sEditorControlScale - 1.0f) * 0.5f);
    }
    return toggle;
}

// Wraps one item in a menu of its own and returns it with a reference the caller owns. The caller
// either keeps it in a member, which the destructor releases, or adds it to a parent and releases
// it. A null item gives a null menu.
engine::Menu* EditorScreenLayer::menuOf(engine::MenuItem* item) {
    if (!item) {
        return nullptr;
    }
    engine::Menu* menu = engine::Menu::createWithItem(item);
    if (!menu) {
        return nullptr;
    }
    const engine::Size size = item->getContentSize();
    // An item's content size leaves out its scale, so the menu's size is multiplied by it. The
    // layout code reads row heights and gaps from this size.
    menu->setContentSize(engine::Size(size.width * sEditorControlScale, size.height * sEditorControlScale));
    // The item sits at the menu's origin, so placing the menu places the button's anchor point.
    item->setPosition(engine::Point(0.0f, 0.0f));
    menu->retain();
    return menu;
}

HelpMenuItem* EditorScreenLayer::makeBubble(const char* key) {
    engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-back.png");
    engine::ui::Scale9Sprite* panel = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    if (!pointer || !panel) {
        return nullptr;
    }
    // The bubble comes back without an extra reference, so it lives through the parent it is added
    // to. A missing image gives null, which the callers check.
    HelpMenuItem* bubble = HelpMenuItem::create(m_controller ? m_controller->editedWorld() : nullptr, pointer,
                                                panel, localizedText(key), localizedFontFile());
    if (bubble) {
        bubble->setTextScaleLimit(0.39f);
        bubble->limitTextScale();
    }
    return bubble;
}

void EditorScreenLayer::tapFeedback(engine::Object* sender) {
    // A null sender is fine: the S key calls snapPressed with one, the cast fails and no flash is
    // shown.
    if (auto* node = dynamic_cast<engine::Node*>(sender)) {
        m_controller->flashFeedback(node);
    }
}

// ---- Building ----

void EditorScreenLayer::buildTopBar() {
    const float width = getContentSize().width;
    const float height = getContentSize().height;
    const float k = sEditorControlScale;
    // Clearing the member as well lets the whole bar be built again, as rebuildPanels does,
    // without a pointer to a menu that is gone.
    auto release = [](engine::Menu*& menu) {
        if (menu) {
            menu->removeFromParentWithCleanup(true);
            menu->release();
            menu = nullptr;
        }
    };
    auto plain = [&](const char* icon, engine::MenuSelector handler) {
        engine::MenuItemSprite* item = makeButton("editor/9g-button.png", icon, handler);
        if (item) {
            // Anchored at its top middle, the button hangs down from the point the menu is given,
            // so the bars placed at height - 10 have their top edge there.
            item->setAnchorPoint(engine::Point(0.5f, 1.0f));
            item->enlargeHitRect(0.1f);
        }
        return item;
    };
    auto bubbleIn = [&](engine::Menu* menu, const char* key, int32_t side, int32_t alignment, float w,
                        float h) {
        if (!menu) {
            return;
        }
        if (HelpMenuItem* bubble = makeBubble(key)) {
            bubble->setAnchorPoint(engine::Point(0.5f, 1.0f));
            // The bubble is the menu's child, so it moves and hides with the button. Its top lies
            // below the button's top edge by 33 plus 20 times the scale: 53 at a scale of 1, 63 at
            // 1.5.
            bubble->setPosition(engine::Point(0.0f, -33.0f - 20.0f * k));
            bubble->setPlacement(side, alignment);
            bubble->setPanelSize(w, h);
            bubble->layoutPanel();
            menu->addChild(bubble);
        }
    };

    release(m_menuBar);
    m_menuBar = menuOf(plain("editor/hud-properties.png",
                             static_cast<engine::MenuSelector>(&EditorScreenLayer::menuButtonPressed)));
    if (m_menuBar) {
        // Sits left of the play button in the middle, by its own scaled width and a gap that grows
        // with the scale.
        m_menuBar->setPosition(
            engine::Point(width / 2 - m_menuBar->getContentSize().width - 10.0f * k, height - 10.0f));
        bubbleIn(m_menuBar, "HELP_EDITOR_MENU", 2, 1, 200.0f, 60.0f);
        addChildWithZ(m_menuBar, kHudZ);
    }
    release(m_playBar);
    m_playBar = menuOf(
        plain("editor/hud-play.png", static_cast<engine::MenuSelector>(&EditorScreenLayer::playPressed)));
    if (m_playBar) {
        m_playBar->setPosition(engine::Point(width / 2, height - 10.0f));
        bubbleIn(m_playBar, "HELP_TEST_LEVEL", 2, 3, 200.0f, 120.0f);
        addChildWithZ(m_playBar, kHudZ);
    }
    release(m_stopBar);
    {
        // The stop button's icon is a smaller button: a square.
        engine::MenuItemSprite* stop = nullptr;
        engine::Node* normal = buttonImage("editor/9g-button.png", "editor/9g-button.png", false);
        engine::Node* selected = buttonImage("editor/9g-button.png", "editor/9g-button.png", true);
        if (normal && selected) {
            // The icon is the first and only child buttonImage gives the plate. Scaled to 0.8 in
            // both looks and tinted black, it reads as a filled square.
            for (engine::Node* image : {normal, selected}) {
                engine::Array* children = image->getChildren();
                if (children && children->count() > 0) {
                    static_cast<engine::Node*>(children->objectAtIndex(0))->setScale(0.8f);
                }
            }
            stop = engine::MenuItemSprite::create(
                normal, selected, this, static_cast<engine::MenuSelector>(&EditorScreenLayer::stopPressed));
        }
        if (stop) {
            stop->setScale(k);
            stop->setAnchorPoint(engine::Point(0.5f, 1.0f));
            stop->enlargeHitRect(0.1f);
        }
        // The stop bar is built at the play bar's place but not added. setTestPlayHud swaps the
        // two, so they never need to share the spot.
        m_stopBar = menuOf(stop);
        if (m_stopBar) {
            m_stopBar->setPosition(engine::Point(width / 2, height - 10.0f));
        }
    }
    release(m_helpBar);
    engine::MenuItemToggle* help =
        makeToggle("editor/hud-help.png", "editor/9g-button-off.png",
                   static_cast<engine::MenuSelector>(&EditorScreenLayer::helpPressed));
    if (help) {
        help->setTag(kHelpToggleTag);
        auto* touchLayer = dynamic_cast<EditorTouchLayer*>(
            m_controller->scene() ? m_controller->scene()->findChildByTag(EditorTouchLayer::kTag) : nullptr);
        // A rebuilt toggle takes its state from the touch layer, so help that is on stays lit.
        // With no touch layer in the scene it shows off.
        help->setSelectedIndex(touchLayer && touchLayer->groupMode() != 0 ? 1 : 0);
    }
    m_helpBar = menuOf(help);
    if (m_helpBar) {
        const float stopWidth = m_stopBar ? m_stopBar->getContentSize().width : 0.0f;
        const float helpHeight = m_helpBar->getContentSize().height;
        // This toggle has no top anchor, so half its height is taken off to line it up with the
        // buttons beside it. Sideways it clears the middle button by that button's width and a
        // gap.
        m_helpBar->setPosition(
            engine::Point(width / 2 + stopWidth + 10.0f * k, height - 10.0f - helpHeight / 2));
        addChildWithZ(m_helpBar, kHudZ);
    }
}

// Builds the panel that slides in from the right edge, with its tab, undo and redo, and the rows
// of tools. It can run again at any time: old nodes are dropped first, and the refresh calls set
// the new buttons from the controller's state. The new panel starts closed.
void EditorScreenLayer::buildToolPanel() {
    const float width = getContentSize().width;
    const float height = engine::Director::instance()->getWindowSize().height;
    const float k = sEditorControlScale;
    if (m_toolPanel) {
        m_toolPanel->removeFromParentWithCleanup(true);
        m_toolPanel->release();
        m_toolPanel = nullptr;
    }
    // What the old panel held without retaining it went with it.
    m_toolPanelTab = nullptr;
    m_layersToggle = nullptr;
    for (HelpMenuItem*& bubble : m_toolBubbles) {
        bubble = nullptr;
    }
    for (engine::Menu** menu :
         {&m_undoBar, &m_cameraOnBar, &m_cameraOffBar, &m_filterOnBar, &m_filterOffBar}) {
        if (*menu) {
            (*menu)->removeFromParentWithCleanup(true);
            (*menu)->release();
            *menu = nullptr;
        }
    }
    // The two toggles are not removed from anything here, because their menus went with the old
    // panel; just the extra reference is left to give back.
    for (engine::MenuItemToggle** toggle : {&m_snapToggle, &m_areaSelectToggle}) {
        if (*toggle) {
            (*toggle)->release();
            *toggle = nullptr;
        }
    }
    m_toolPanel = engine::LayerColor::createWithSize(engine::Color4B{217, 217, 217, 200}, 50.0f * k, height);
    if (!m_toolPanel) {
        return;
    }
    m_toolPanel->retain();
    m_toolPanel->setBlendFunc(engine::BlendFunc{0x0302, 0x0303});
    m_toolPanel->setAnchorPoint(engine::Point(0.0f, 0.0f));
    // At x = width the panel's left edge lies on the screen's right edge, so it is closed.
    // toolPanelTabPressed tells open from closed by comparing this target with the width.
    m_toolPanelTargetX = width;
    m_toolPanel->setPosition(engine::Point(width, 0.0f));
    addChildWithZ(m_toolPanel, kHudZ);
    const float panelWidth = m_toolPanel->getContentSize().width;

    // The tab hangs outside the panel's left edge.
    auto tabImage = [&](bool pressed) -> engine::Node* {
        engine::Sprite* back = engine::Sprite::createWithFrameName("editor/tab.png");
        engine::Sprite* off = engine::Sprite::createWithFrameName("editor/9g-button-off.png");
        engine::Sprite* on = engine::Sprite::createWithFrameName("editor/9g-button-on.png");
        engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/hud-sidepanel.png");
        if (!back || !off || !on || !icon) {
            return nullptr;
        }
        back->setFlipX(true);
        back->setColor(kPanelGrey);
        back->setOpacity(140);
        const engine::Size size = back->getContentSize();
        const engine::Point middle(size.width * 0.5f, size.height * 0.5f);
        for (engine::Sprite* child : {off, on, icon}) {
            child->setPosition(middle);
        }
        // Both plates are always present and one is hidden. The tags let toolPanelTabPressed swap
        // them and recolour the icon without building new images.
        on->setVisible(false);
        icon->setColor(kBlack);
        back->addChildWithZAndTag(off, 0, EditorTabTags::kClosedPlate);
        back->addChildWithZAndTag(on, 1, EditorTabTags::kOpenPlate);
        back->addChildWithZAndTag(icon, 2, EditorTabTags::kIcon);
        if (pressed) {
            back->setScale(0.9f);
            back->setPosition(engine::Point(size.width * 0.1f, size.height * 0.05f));
        }
        return back;
    };
    engine::Node* tabNormal = tabImage(false);
    engine::Node* tabSelected = tabImage(true);
    m_toolPanelTab = tabNormal && tabSelected
                         ? engine::MenuItemSprite::create(
                               tabNormal, tabSelected, this,
                               static_cast<engine::MenuSelector>(&EditorScreenLayer::toolPanelTabPressed))
                         : nullptr;
    if (m_toolPanelTab) {
        m_toolPanelTab->setScale(k);
        // The tab's right edge meets the panel's left edge, so it stays on the screen and can be
        // pressed while the panel itself is out of sight.
        m_toolPanelTab->setAnchorPoint(engine::Point(1.0f, 1.0f));
        m_toolPanelTab->enlargeHitRect(0.1f);
        if (engine::Menu* tabMenu = engine::Menu::createWithItem(m_toolPanelTab)) {
            m_toolPanelTab->setPosition(engine::Point(0.0f, 0.0f));
            tabMenu->setPosition(engine::Point(0.0f, height - 10.0f));
            m_toolPanel->addChildWithZAndTag(tabMenu, 0, kTabMenuTag);
        }
    }

    // Undo and redo, left of the panel at the bottom.
    engine::MenuItemSprite* undo =
        makeButton("editor/9g-button.png", "editor/hud-undo.png",
                   static_cast<engine::MenuSelector>(&EditorScreenLayer::undoRedoPressed));
    engine::MenuItemSprite* redo =
        makeButton("editor/9g-button.png", "editor/hud-redo.png",
                   static_cast<engine::MenuSelector>(&EditorScreenLayer::undoRedoPressed));
    if (undo && redo) {
        // Both buttons share one handler, which tells them apart by these tags;
        // refreshUndoRedoButtons finds them in the bar the same way.
        undo->setTag(kUndoTag);
        redo->setTag(kRedoTag);
        for (engine::MenuItemSprite* item : {undo, redo}) {
            item->setAnchorPoint(engine::Point(0.5f, 0.0f));
            item->enlargeHitRect(0.1f);
        }
        m_undoBar = engine::Menu::createWithItems(undo, redo, nullptr);
        if (m_undoBar) {
            m_undoBar->retain();
            // A negative x puts the bar left of the panel, so undo and redo stay in reach while
            // the panel is closed and move along when it opens.
            m_undoBar->setPosition(engine::Point(-50.0f * k, 10.0f));
            m_undoBar->arrangeHorizontally(10.0f);
            if (HelpMenuItem* bubble = makeBubble("HELP_UNDO")) {
                bubble->setAnchorPoint(engine::Point(0.5f, 0.0f));
                bubble->setPosition(engine::Point(23.0f * k, 20.0f * k + 36.0f));
                bubble->setPlacement(0, 3);
                bubble->setPanelSize(300.0f, 60.0f);
                bubble->layoutPanel();
                m_undoBar->addChild(bubble);
            }
            m_toolPanel->addChildWithZ(m_undoBar, kHudZ);
        }
    }

    // The rows inside the panel, stacked from the top.
    float y = 0.0f;
    bool firstRow = true;
    int32_t bubbleSlot = 0;
    // Puts a menu on the current row and returns its height, from which the caller works out the
    // step down. The first row sets the start: with a window 600 high and a button 60 high, y is
    // 600 - 30 - 10 = 560, and a step of 60 + 10 puts the next row at 490.
    auto place = [&](engine::Menu* menu) {
        const float h = menu ? menu->getContentSize().height : 0.0f;
        if (firstRow) {
            y = height - h / 2 - 10.0f;
            firstRow = false;
        }
        if (menu) {
            menu->setPosition(engine::Point(panelWidth / 2, y));
        }
        return h;
    };
    auto bubbleBeside = [&](engine::Menu* menu, const char* key, int32_t side, int32_t alignment, float w,
                            float h, engine::Point anchor) {
        HelpMenuItem* bubble = makeBubble(key);
        if (!bubble) {
            // The slot is used up even without a bubble, so every later bubble keeps the index of
            // its row. The entry itself stays null from the reset above.
            ++bubbleSlot;
            return;
        }
        bubble->setAnchorPoint(anchor);
        const float menuWidth = menu ? menu->getContentSize().width : 0.0f;
        bubble->setPosition(engine::Point(panelWidth / 2 - menuWidth, y));
        bubble->setPlacement(side, alignment);
        bubble->setPanelSize(w, h);
        bubble->layoutPanel();
        // The bubble gets a menu of its own at the panel's origin, so its position is in panel
        // coordinates and does not depend on the button's menu.
        if (engine::Menu* holder = engine::Menu::createWithItem(bubble)) {
            holder->setPosition(engine::Point(0.0f, 0.0f));
            m_toolPanel->addChildWithZ(holder, kHudZ);
        }
        // The panel starts closed, so its bubbles start suppressed; opening the panel by its tab
        // lifts that.
        bubble->setSuppressed(true);
        m_toolBubbles[bubbleSlot++] = bubble;
    };

    // Snap.
    m_snapToggle = makeToggle("editor/hud-snap.png", "editor/9g-button-off.png",
                              static_cast<engine::MenuSelector>(&EditorScreenLayer::snapPressed), true);
    if (m_snapToggle) {
        // Kept with an extra reference because the refresh methods use the toggle long after this,
        // and the destructor releases it.
        m_snapToggle->retain();
    }
    engine::Menu* snapMenu = menuOf(m_snapToggle);
    float step = place(snapMenu) + 10.0f;
    if (snapMenu) {
        m_toolPanel->addChildWithZ(snapMenu, kHudZ);
        // The panel holds the menu from here on, so the reference from menuOf is given back. The
        // bars kept in members skip this, as they are taken out and put back later.
        snapMenu->release();
    }
    bubbleBeside(snapMenu, "HELP_SNAP", 3, 4, 280.0f, 33.0f, engine::Point(0.5f, 0.5f));
    refreshSnapButton();
    y -= step;

    // Area select.
    m_areaSelectToggle =
        makeToggle("editor/hud-multiselect.png", "editor/9g-button-off.png",
                   static_cast<engine::MenuSelector>(&EditorScreenLayer::multiSelectPressed));
    if (m_areaSelectToggle) {
        m_areaSelectToggle->retain();
    }
    engine::Menu* areaMenu = menuOf(m_areaSelectToggle);
    step = place(areaMenu) + 10.0f;
    if (areaMenu) {
        m_toolPanel->addChild(areaMenu);
        areaMenu->release();
    }
    bubbleBeside(areaMenu, "HELP_AREA_SELECT", 3, 4, 280.0f, 33.0f, engine::Point(0.5f, 0.0f));
    refreshMultiSelectButton();
    y -= step;

    // Camera move: two looks in two menus.
    // A look of a two-look button: its own item, tagged, in a menu of its own.
    auto lookItem = [&](const char* background, const char* icon, engine::MenuSelector selector,
                        int32_t tag) {
        engine::MenuItemSprite* item = makeButton(background, icon, selector);
        if (item) {
            // The tag says which look is being pressed, 0 for off and 1 for on. cameraMovePressed
            // reads it to know which way to switch.
            item->setTag(tag);
            item->enlargeHitRect(0.1f);
        }
        return item;
    };
    const auto cameraSelector = static_cast<engine::MenuSelector>(&EditorScreenLayer::cameraMovePressed);
    m_cameraOffBar =
        menuOf(lookItem("editor/9g-button-off.png", "editor/hud-cameramove.png", cameraSelector, 0));
    m_cameraOnBar =
        menuOf(lookItem("editor/9g-button-on.png", "editor/hud-cameramove.png", cameraSelector, 1));
    const float cameraHeight = place(m_cameraOffBar);
    if (m_cameraOnBar) {
        // Both looks get the same place, and refreshCameraMoveButton adds the one that fits the
        // current state. They must not both be in the panel at once.
        m_cameraOnBar->setPosition(engine::Point(panelWidth / 2, y));
    }
    bubbleBeside(m_cameraOffBar, "HELP_CAMERA_MOVEMENT", 3, 0, 280.0f, 60.0f, engine::Point(0.5f, 0.0f));
    refreshCameraMoveButton();
    // Steps down two rows and so leaves one free: with a button 60 high this is 140, twice the
    // usual step of 70.
    y -= 2.0f * cameraHeight + 20.0f;
    // The new panel has no parent yet, which counts as closed, so the refresh that follows the two
    // filter looks shows the off one.
    replacePanel(m_iconPanel, makeIconPanel, m_controller, engine::Point(0.0f, height / 2));

    // Icon filter: two looks in two menus.
    const auto filterSelector = static_cast<engine::MenuSelector>(&EditorScreenLayer::filterPressed);
    m_filterOffBar = menuOf(lookItem("editor/9g-button.png", "editor/hud-filter.png", filterSelector, 0));
    m_filterOnBar = menuOf(lookItem("editor/9g-button-on.png", "editor/hud-filter.png", filterSelector, 1));
    step = place(m_filterOffBar) + 10.0f;
    if (m_filterOnBar) {
        m_filterOnBar->setPosition(engine::Point(panelWidth / 2, y));
    }
    bubbleBeside(m_filterOffBar, "HELP_FILTER", 3, 4, 280.0f, 33.0f, engine::Point(0.5f, 1.0f));
    refreshFilterButton();
    y -= step;
    // Runs while the layers toggle is still null, so here it replaces the panel alone; the toggle
    // and its number are set further down.
    rebuildLayersPanel();

    // Layers, with the active layer's number.
    m_layersToggle = makeToggle("editor/hud-layers.png", "editor/9g-button.png",
                                static_cast<engine::MenuSelector>(&EditorScreenLayer::layersPressed));
    if (m_layersToggle) {
        engine::Array* items = m_layersToggle->getSubItems();
        // Each of the two looks needs its own label, since a tap switches between whole items. The
        // 1 is a first text; refreshLayersButton puts in the active layer's number.
        for (uint32_t i = 0; items && i < items->count(); ++i) {
            auto* item = dynamic_cast<engine::MenuItemSprite*>(items->objectAtIndex(i));
            engine::LabelBMFont* label =
                item ? engine::LabelBMFont::create("1", localizedFontFile()) : nullptr;
            if (!label) {
                continue;
            }
            const engine::Size size = item->getContentSize();
            label->setScale(0.25f);
            label->setColor(i == 0 ? kBlack : kWhite);
            label->setPosition(engine::Point(size.width / 2, size.height / 2 - 2.0f));
            item->addChildWithZAndTag(label, 1, kLayerLabelTag);
        }
    }
    engine::Menu* layersMenu = menuOf(m_layersToggle);
    const float layersHeight = place(layersMenu);
    if (layersMenu) {
        m_toolPanel->addChild(layersMenu);
        layersMenu->release();
    }
    bubbleBeside(layersMenu, "HELP_LAYERS", 3, 0, 280.0f, 80.0f, engine::Point(0.5f, 1.0f));
    refreshLayersButton();
    y -= 2.0f * layersHeight + 20.0f;

    // See-through.
    engine::MenuItemToggle* seeThrough =
        makeToggle("editor/hud-seethrough.png", "editor/9g-button-off.png",
                   static_cast<engine::MenuSelector>(&EditorScreenLayer::seeThroughPressed));
    engine::Menu* seeMenu = menuOf(seeThrough);
    place(seeMenu);
    if (seeMenu) {
        m_toolPanel->addChildWithZ(seeMenu, kHudZ);
        seeMenu->release();
    }
}

// ---- Handlers ----

void EditorScreenLayer::menuButtonPressed(engine::Object* sender) {
    tapFeedback(sender);
    menuPressed();
}

// Opens the menu from Editing and closes it from MenuOpen; in the other modes it just ends a
// catalogue drag. It serves the HUD button as well as the back and Escape handling.
void EditorScreenLayer::menuPressed() {
    engine::Node* parent = scene();
    if (parent && m_controller->mode() == EditorMode::Editing) {
        m_controller->setMode(EditorMode::MenuOpen);
        if (!parent->findChildByTag(EditorScene::kMenuTag)) {
            engine::Layer* menu = makeMenu
                                      ? makeMenu(m_controller)
                                      : static_cast<engine::Layer*>(EditorMenuStandIn::create(m_controller));
            if (menu) {
                parent->addChildWithZAndTag(menu, 3, EditorScene::kMenuTag);
            }
        }
    } else if (parent && m_controller->mode() == EditorMode::MenuOpen) {
        m_controller->setMode(EditorMode::Editing);
        parent->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
    }
    m_catalogueDrag = false;
}

void EditorScreenLayer::playPressed(engine::Object* sender) {
    tapFeedback(sender);
    m_controller->setMode(EditorMode::TestPlay);
}

void EditorScreenLayer::stopPressed(engine::Object* sender) {
    tapFeedback(sender);
    m_controller->setMode(EditorMode::Editing);
}

void EditorScreenLayer::helpPressed(engine::Object* sender) {
    tapFeedback(sender);
    auto* touchLayer =
        dynamic_cast<EditorTouchLayer*>(scene() ? scene()->findChildByTag(EditorTouchLayer::kTag) : nullptr);
    if (!touchLayer) {
        return;
    }
    touchLayer->onHelpToggled(1, nullptr);
    // The button is refreshed only while this layer is the scene's current editor layer. The new
    // state is read back from the touch layer rather than taken from the tap.
    if (scene() && scene()->findChildByTag(EditorScene::kEditorLayerTag) == this) {
        refreshHelpButton();
    }
}

void EditorScreenLayer::toolPanelTabPressed(engine::Object*) {
    const engine::Point view = m_controller->viewPosition().position;
    playSoundEventAt(50, view.x / 64.0f, view.y / 64.0f, 0.4f, 35.0f);
    const float width = getContentSize().width;
    // Read from the target, not from the panel's position, so a press in the middle of a slide
    // turns it round. The exact comparison works because the closed target was set from this same
    // width.
    const bool opening = m_toolPanelTargetX == width;
    m_toolPanelTargetX = opening ? width - 50.0f * sEditorControlScale : width;
    for (HelpMenuItem* bubble : m_toolBubbles) {
        // Picks the bubbles whose state is wrong for the new position: when opening, those still
        // suppressed, and when closing, those that are not.
        if (bubble && bubble->isSuppressed() == opening) {
            bubble->setSuppressed(!opening);
        }
    }
    if (!m_toolPanelTab) {
        return;
    }
    // The item shows one image or the other depending on touch, so both must get the new look.
    for (engine::Node* image : {m_toolPanelTab->getNormalImage(), m_toolPanelTab->getSelectedImage()}) {
        auto* back = dynamic_cast<engine::Sprite*>(image);
        if (!back) {
            continue;
        }
        back->setOpacity(opening ? 200 : 140);
        if (engine::Node* off = back->findChildByTag(EditorTabTags::kClosedPlate)) {
            off->setVisible(!opening);
        }
        if (engine::Node* on = back->findChildByTag(EditorTabTags::kOpenPlate)) {
            on->setVisible(opening);
        }
        if (auto* icon = dynamic_cast<engine::Sprite*>(back->findChildByTag(EditorTabTags::kIcon))) {
            icon->setColor(opening ? kWhite : kBlack);
        }
    }
}

void EditorScreenLayer::undoRedoPressed(engine::Object* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    if (!item) {
        return;
    }
    // A step of -1 goes forward in the history and +1 goes back. The checks are needed although
    // the buttons are dimmed, because refreshUndoRedoButtons changes their opacity alone and they
    // can still be pressed.
    if (item->getTag() == kRedoTag) {
        if (m_controller->canRedo()) {
            tapFeedback(sender);
            m_controller->stepHistory(-1);
            refreshUndoRedoButtons();
        }
    } else if (item->getTag() == kUndoTag) {
        if (m_controller->canUndo()) {
            tapFeedback(sender);
            ObjectGroupSelection& selection = m_controller->selection();
            // With objects selected, commitMove must come before the step back, so the history is
            // stepped only after the selection's move has been dealt with. Redo does without this.
            if (!selection.empty()) {
                commitMove();
            }
            m_controller->stepHistory(1);
            refreshUndoRedoButtons();
        }
    }
}

void EditorScreenLayer::snapPressed(engine::Object* sender) {
    // The snap state is -1 when there is nothing to snap, 0 for off and 1 for on. An empty
    // selection forces -1; otherwise 1 turns into 0, and both 0 and -1 turn into 1. The S key
    // comes here too, with a null sender.
    if (m_controller->selection().empty()) {
        m_controller->setSnapState(-1);
    } else {
        m_controller->setSnapState(m_controller->snapState() != 1 ? 1 : 0);
        tapFeedback(sender);
    }
    refreshSnapButton();
}

void EditorScreenLayer::multiSelectPressed(engine::Object* sender) {
    tapFeedback(sender);
    m_controller->setMultiSelect(!m_controller->isMultiSelect());
    refreshMultiSelectButton();
}

void EditorScreenLayer::cameraMovePressed(engine::Object* sender) {
    tapFeedback(sender);
    auto* item = dynamic_cast<engine::Node*>(sender);
    // Tag 1 is the lit look, so free vertical movement is on and this press ends it. The camera's
    // target height goes back to 0, as the user can no longer move it there.
    if (item && item->getTag() == 1) {
        m_controller->setFreeVertical(false);
        m_controller->camera().target.y = 0.0f;
    } else {
        m_controller->setFreeVertical(true);
    }
    refreshCameraMoveButton();
}

void EditorScreenLayer::filterPressed(engine::Object* sender) {
    tapFeedback(sender);
    if (m_iconPanel && m_toolPanel) {
        const float panelWidth = m_toolPanel->getContentSize().width;
        const float iconWidth = m_iconPanel->getContentSize().width;
        const float layersWidth = m_layersPanel ? m_layersPanel->getContentSize().width : 0.0f;
        const bool layersOpen = m_layersPanel && m_layersPanel->getParent();
        // Having a parent is what counts as open for this panel and for the layers panel; no
        // separate flag is kept.
        if (!m_iconPanel->getParent()) {
            m_iconPanel->setPositionX(-iconWidth / 2 - 10.0f);
            if (layersOpen) {
                // The layers panel makes room for the icon panel. With a tool panel 50 wide,
                // layers 200 and icons 100, it moves from 50 - 200 - 10 = -160 to 50 - 200 - 100 -
                // 20 = -270, and closing the filter brings it back to -160.
                m_layersPanel->setPositionX(panelWidth - layersWidth - iconWidth - 20.0f);
            }
            m_toolPanel->addChild(m_iconPanel);
        } else {
            // Removing it does not destroy it: the reference taken in replacePanel keeps it for
            // the next press.
            m_iconPanel->removeFromParentWithCleanup(true);
            if (layersOpen) {
                m_layersPanel->setPositionX(panelWidth - layersWidth - 10.0f);
            }
        }
    }
    refreshFilterButton();
}

void EditorScreenLayer::layersPressed(engine::Object* sender) {
    tapFeedback(sender);
    if (m_layersPanel && m_toolPanel) {
        const float panelWidth = m_toolPanel->getContentSize().width;
        const float layersWidth = m_layersPanel->getContentSize().width;
        const bool iconOpen = m_iconPanel && m_iconPanel->getParent();
        const float iconWidth = m_iconPanel ? m_iconPanel->getContentSize().width : 0.0f;
        if (!m_layersPanel->getParent()) {
            // Uses the same two positions as filterPressed, so the layout comes out the same
            // whichever panel is opened first. A change to one method needs the same change in the
            // other.
            m_layersPanel->setPositionX(iconOpen ? panelWidth - layersWidth - iconWidth - 20.0f
                                                 : panelWidth - layersWidth - 10.0f);
            m_toolPanel->addChild(m_layersPanel);
        } else {
            m_layersPanel->removeFromParentWithCleanup(true);
            if (iconOpen) {
                m_iconPanel->setPositionX(-iconWidth / 2 - 10.0f);
            }
        }
    }
    if (m_layersToggle) {
        // Set from what is really open, not from the tap. If there is no layers panel to show, the
        // toggle falls back to off.
        m_layersToggle->setSelectedIndex(m_layersPanel && m_layersPanel->getParent() ? 1 : 0);
    }
    updateLayerLabel();
}

void EditorScreenLayer::seeThroughPressed(engine::Object* sender) {
    tapFeedback(sender);
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(sender);
    // A sender that is not a toggle counts as off.
    m_controller->setSeeThrough(toggle && toggle->getSelectedIndex() == 1, true);
}

void EditorScreenLayer::loadFailedAnswer(engine::Object* sender) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    const int32_t tag = node ? node->getTag() : 0;
    // The tag of the pressed answer decides: 0 and 1 leave the editor, 2 loads the restore point
    // and other tags do nothing. A null sender counts as 0 and so leaves too.
    if (tag == 0 || tag == 1) {
        leaveEditor();
    } else if (tag == 2) {
        loadRestorePoint();
    }
}

// ---- Refreshers ----

void EditorScreenLayer::refreshUndoRedoButtons() {
    if (!m_undoBar) {
        return;
    }
    if (auto* redo = dynamic_cast<engine::MenuItemSprite*>(m_undoBar->findChildByTag(kRedoTag))) {
        // Dims the button without disabling it, which is why undoRedoPressed asks the controller
        // again.
        redo->setOpacity(m_controller->canRedo() ? 255 : 127);
    }
    if (auto* undo = dynamic_cast<engine::MenuItemSprite*>(m_undoBar->findChildByTag(kUndoTag))) {
        undo->setOpacity(m_controller->canUndo() ? 255 : 127);
    }
}

void EditorScreenLayer::refreshSnapButton() {
    if (!m_snapToggle) {
        return;
    }
    m_snapToggle->setSelectedIndex(m_controller->snapState() == 1 ? 1 : 0);
    // A state of -1 locks the toggle, which then shows the disabled look it was built with; 0 and
    // 1 leave it usable.
    m_snapToggle->setEnabled(m_controller->snapState() != -1);
}

void EditorScreenLayer::refreshMultiSelectButton() {
    if (m_areaSelectToggle) {
        m_areaSelectToggle->setSelectedIndex(m_controller->isMultiSelect() ? 1 : 0);
    }
}

void EditorScreenLayer::refreshHelpButton() {
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(m_helpBar ? m_helpBar->findChildByTag(kHelpToggleTag)
                                                                   : nullptr);
    auto* touchLayer =
        dynamic_cast<EditorTouchLayer*>(scene() ? scene()->findChildByTag(EditorTouchLayer::kTag) : nullptr);
    if (!toggle || !touchLayer) {
        return;
    }
    const bool on = touchLayer->groupMode() != 0;
    toggle->setSelectedIndex(on ? 1 : 0);
    EditorTutorialState* tutorial = m_controller->tutorial();
    // Tutorial step 12 is met as soon as a refresh finds help switched on, so calling this method
    // can move the tutorial forward.
    if (on && tutorial && tutorial->step() == 12) {
        tutorial->actionDone(12);
    }
}

void EditorScreenLayer::refreshCameraMoveButton() {
    if (!m_toolPanel) {
        return;
    }
    const bool free = m_controller->freeVertical();
    engine::Menu* shown = free ? m_cameraOnBar : m_cameraOffBar;
    engine::Menu* hidden = free ? m_cameraOffBar : m_cameraOnBar;
    // The wrong look leaves before the right one enters. Calling this again with the same state
    // changes nothing, as takeOut and putBack both check for a parent.
    takeOut(hidden);
    putBack(shown, m_toolPanel, kHudZ);
}

void EditorScreenLayer::showFilterButtonOff() {
    takeOut(m_filterOnBar);
    putBack(m_filterOffBar, m_toolPanel, kHudZ);
}

void EditorScreenLayer::showFilterButtonOn() {
    takeOut(m_filterOffBar);
    putBack(m_filterOnBar, m_toolPanel, kHudZ);
}

void EditorScreenLayer::refreshFilterButton() {
    // The filter look follows whether the icon panel is in the tool panel, so call this after
    // adding, removing or replacing that panel.
    if (m_iconPanel && m_iconPanel->getParent()) {
        showFilterButtonOn();
    } else {
        showFilterButtonOff();
    }
}

void EditorScreenLayer::refreshLayersButton() {
    if (m_layersToggle) {
        m_layersToggle->setSelectedIndex(m_layersPanel && m_layersPanel->getParent() ? 1 : 0);
    }
    updateLayerLabel();
}

void EditorScreenLayer::updateLayerLabel() {
    if (!m_layersToggle) {
        return;
    }
    // Layers count from 0 inside the controller and from 1 on the button, so layer 0 reads as 1.
    // The labels of both looks are set, since either may be shown next.
    const std::string text = std::to_string(m_controller->activeLayer() + 1);
    engine::Array* items = m_layersToggle->getSubItems();
    for (uint32_t i = 0; items && i < items->count(); ++i) {
        auto* item = dynamic_cast<engine::Node*>(items->objectAtIndex(i));
        if (auto* label =
                dynamic_cast<engine::LabelBMFont*>(item ? item->findChildByTag(kLayerLabelTag) : nullptr)) {
            label->setTextUTF8(text, true);
        }
    }
}

void EditorScreenLayer::rebuildLayersPanel() {
    // The x of -300 is a first value; layersPressed works out the real one before the panel is
    // shown.
    replacePanel(m_layersPanel, makeLayersPanel, m_controller,
                 engine::Point(-300.0f, engine::Director::instance()->getWindowSize().height / 2));
    if (m_layersToggle) {
        // The new panel is not open, so the toggle goes back to off even if the old one was
        // showing.
        m_layersToggle->setSelectedIndex(0);
    }
    updateLayerLabel();
}

// ---- Layouts ----

void EditorScreenLayer::putBack(engine::Node* node, engine::Node* into, int32_t z, int32_t tag) {
    // A node that already has a parent is left alone, so layouts can be applied twice without
    // harm. A negative tag means the node keeps its own.
    if (node && into && !node->getParent()) {
        into->addChildWithZAndTag(node, z, tag < 0 ? node->getTag() : tag);
    }
}

// Takes the node out for a while, without cleanup. It survives because the layer holds its own
// reference, so use this only for nodes that were retained.
void EditorScreenLayer::takeOut(engine::Node* node) {
    if (node && node->getParent()) {
        node->removeFromParentWithCleanup(false);
    }
}

// Swaps the editing layout for the play layout and back. Rows such as snap and the filter are not
// listed, because they leave and return inside the tool panel. Touch roles and the area tool are
// dropped on the way in, so no drag begun while editing lives on in the play.
void EditorScreenLayer::setTestPlayHud(bool playing) {
    if (playing) {
        for (engine::Node* node : std::initializer_list<engine::Node*>{
                 m_propertyPanel, m_playBar, m_catalogue, m_undoBar, m_cameraOffBar, m_cameraOnBar,
                 m_toolPanel, m_menuBar, m_helpBar}) {
            takeOut(node);
        }
        clearRoles();
        m_areaTouch = nullptr;
        dropAreaTool();
        // A validation play gets no stop button.
        if (m_controller->mode() != EditorMode::ValidationPlay) {
            putBack(m_stopBar, this, kHudZ);
        }
    } else {
        putBack(m_playBar, this, kHudZ);
        putBack(m_menuBar, this, kHudZ);
        putBack(m_toolPanel, this, kHudZ);
        // The undo bar and the camera look were taken out one by one, so putting the tool panel
        // back does not restore them. The undo bar is added here, and refreshCameraMoveButton adds
        // the one camera look that fits.
        putBack(m_undoBar, m_toolPanel, kHudZ);
        refreshMultiSelectButton();
        refreshCameraMoveButton();
        refreshSnapButton();
        putBack(m_catalogue, this, kPanelZ, kCatalogueTag);
        putBack(m_helpBar, this, kHudZ);
        putBack(m_propertyPanel, this, kPanelZ, kPropertyPanelTag);
        takeOut(m_stopBar);
    }
    m_catalogueDrag = false;
}

// Much like the test play layout, but the help button stays on the screen and the stop button is
// taken out in both directions, as neither the wizard nor the editing that follows it uses one.
void EditorScreenLayer::setWizardHud(bool wizard) {
    if (wizard) {
        for (engine::Node* node :
             std::initializer_list<engine::Node*>{m_propertyPanel, m_playBar, m_catalogue, m_undoBar,
                                                  m_cameraOffBar, m_cameraOnBar, m_toolPanel, m_menuBar}) {
            takeOut(node);
        }
        clearRoles();
        m_areaTouch = nullptr;
        dropAreaTool();
        takeOut(m_stopBar);
    } else {
        putBack(m_playBar, this, kHudZ);
        putBack(m_menuBar, this, kHudZ);
        putBack(m_toolPanel, this, kHudZ);
        putBack(m_undoBar, m_toolPanel, kHudZ);
        refreshMultiSelectButton();
        refreshCameraMoveButton();
        refreshSnapButton();
        putBack(m_catalogue, this, kPanelZ, kCatalogueTag);
        putBack(m_propertyPanel, this, kHudZ, kPropertyPanelTag);
        takeOut(m_stopBar);
    }
    m_catalogueDrag = false;
}

void EditorScreenLayer::setHudShown(int32_t mode) {
    // Mode 0 shows the HUD and any other value hides it. This changes visibility alone and leaves
    // the parents as they are, so it can be combined with the layouts above.
    const bool shown = mode == 0;
    for (engine::Node* node : std::initializer_list<engine::Node*>{
             m_filterOffBar, m_filterOnBar, m_propertyPanel, m_playBar, m_helpBar, m_catalogue, m_undoBar,
             m_areaSelectToggle, m_snapToggle, m_cameraOffBar, m_cameraOnBar, m_toolPanel, m_menuBar}) {
        if (node) {
            node->setVisible(shown);
        }
    }
    // The stop button does not follow the mode: it is hidden just while the pause menu covers a
    // test play, so the player can otherwise still stop.
    if (m_stopBar) {
        const bool pausedOverlay =
            m_controller->mode() == EditorMode::TestPlay && scene() && scene()->findChildByTag(TagPauseMenu);
        m_stopBar->setVisible(!pausedOverlay);
    }
}

void EditorScreenLayer::rebuildPanels(bool full) {
    // The property panel's place is read before it is replaced, so the new one takes up the slide
    // where the old one was. Without the full flag the work ends after the two left panels and the
    // catalogue's items.
    const float propertyX = m_propertyPanel ? m_propertyPanel->getPositionX() : 0.0f;
    buildLeftPanels(propertyX, false);
    rebuildObjectCatalogue();
    if (!full) {
        return;
    }
    if (engine::Node* parent = scene()) {
        // The checkpoint strip is replaced only if the scene has one now; a rebuild does not bring
        // it in.
        if (parent->findChildByTag(EditorScene::kCheckpointsTag)) {
            parent->removeChildByTagWithCleanup(EditorScene::kCheckpointsTag, true);
            if (EditorCheckpointsLayer* strip = EditorCheckpointsLayer::create()) {
                parent->addChildWithZAndTag(strip, 1, EditorScene::kCheckpointsTag);
            }
        }
    }
    buildTopBar();
    buildToolPanel();
    // Comes last in a full rebuild, once the new panels and buttons are in place.
    m_controller->selection().rebuildGizmo(true);
}

// ---- Left panels ----

void EditorScreenLayer::onSidePanelToggled(engine::Node* panel) {
    if (!m_catalogue || !m_propertyPanel) {
        return;
    }
    // With both panels closed they slide out together. When one is closed while the other is open,
    // no case below matches and the target stays.
    if (!m_catalogue->isOpen() && !m_propertyPanel->isOpen()) {
        m_leftPanelTargetX = 0.0f;
        return;
    }
    // At most one of the two may be open, so opening one closes the other. The target is set again
    // after that, because closing reports back to the screen and the width of the newly opened
    // panel has to stand.
    if (panel == m_catalogue && m_catalogue->isOpen()) {
        m_leftPanelTargetX = m_catalogue->getBoundingBox().size.width;
        if (m_propertyPanel->isOpen()) {
            m_propertyPanel->setOpen(false, false, true);
            m_leftPanelTargetX = m_catalogue->getBoundingBox().size.width;
            // The closed panel goes out of sight at once instead of sliding across the catalogue.
            m_propertyPanel->setPositionX(0.0f);
        }
    } else if (panel == m_propertyPanel && m_propertyPanel->isOpen()) {
        m_leftPanelTargetX = m_propertyPanel->getContentSize().width;
        if (m_catalogue->isOpen()) {
            m_catalogue->setOpen(false, true);
            m_leftPanelTargetX = m_propertyPanel->getContentSize().width;
        }
    }
}

void EditorScreenLayer::onSidePanelResized(engine::Node* panel) {
    if (!m_catalogue || !m_propertyPanel) {
        return;
    }
    // A closed panel may change its width without moving anything; only the open one sets how far
    // the pair slides in.
    if ((panel == m_catalogue && m_catalogue->isOpen()) ||
        (panel == m_propertyPanel && m_propertyPanel->isOpen())) {
        m_leftPanelTargetX = panel->getContentSize().width;
    }
}

// Shows one group in the property panel instead of the selection, with flags for the inputs and
// outputs to link. It also meets tutorial step 7. The panel is opened before it gets its target;
// refreshPropertyPanel later returns it to the selection.
void EditorScreenLayer::openConnectionPanel(q::ObjectGroup* group, q::GameObject* target, bool linkInputs,
                                            bool linkOutputs) {
    EditorTutorialState* tutorial = m_controller->tutorial();
    if (tutorial && tutorial->step() == 7) {
        tutorial->actionDone(7);
    }
    if (m_propertyPanel) {
        m_propertyPanel->setOpen(true, false, false);
        m_propertyPanel->setTarget(m_controller, group, true, target, linkInputs, linkOutputs);
    }
}

void EditorScreenLayer::refreshPropertyPanel() {
    if (m_propertyPanel) {
        m_propertyPanel->setTarget(m_controller, &m_controller->selection(), false, nullptr, true, true);
    }
}

// ---- The frame ----

void EditorScreenLayer::editorUpdate(float dt) {
    if (m_controller->mode() == EditorMode::TestPlay && m_stopBar && m_stopBar->getParent() == this &&
        scene()) {
        // Checked each frame, so the button comes back by itself once the result screen or the
        // pause menu is gone.
        m_stopBar->setVisible(!scene()->findChildByTag(TagResultLayer) &&
                              !scene()->findChildByTag(TagPauseMenu));
    }
    updateTouchStep(dt);
    if (m_catalogue) {
        m_catalogue->update(dt);
    }
    // Slides run after the touch step and the catalogue's update, so they use this frame's drag
    // and panel state.
    stepSlides();
    if (m_propertyPanel) {
        m_propertyPanel->update(dt);
    }
}

void EditorScreenLayer::rebuildObjectCatalogue() {
    if (!m_catalogue) {
        return;
    }
    // Without level info the items are built as for dawn. The list depends on the active layer,
    // the time of day, the device and the favourites, so it must be rebuilt when one of these
    // changes.
    const LevelInfo* info = m_controller->editedWorld() ? m_controller->editedWorld()->levelInfo() : nullptr;
    m_catalogue->setItems(buildCatalogueItems(gameCatalogueSources(), m_controller->activeLayer(),
                                              info ? info->timeOfDay() : TimeOfDay::Dawn,
                                              isPoorPerformanceDevice(), editorFavorites()));
}

void EditorScreenLayer::stepSlides() {
    auto ease = [](engine::Node* node, float target) {
        if (!node) {
            return;
        }
        float x = node->getPositionX();
        // Covers a quarter of the remaining way per call, whatever the frame time: from 0 to 200
        // it goes to 50, then 87.5. Within 1 of the target it snaps, as it would otherwise creep
        // closer without arriving.
        x += (target - x) * 0.25f;
        if (std::fabs(target - x) <= 1.0f) {
            x = target;
        }
        node->setPositionX(x);
    };
    // The panels share the slide; a panel closed while the other is open stays out of sight.
    const bool oneOpen =
        (m_catalogue && m_catalogue->isOpen()) || (m_propertyPanel && m_propertyPanel->isOpen());
    if (m_catalogue) {
        // An open panel heads for the shared target and a closed one for 0 while the other is
        // open. With both closed they share the target, which is 0 by then.
        ease(m_catalogue, !oneOpen || m_catalogue->isOpen() ? m_leftPanelTargetX : 0.0f);
    }
    if (m_propertyPanel) {
        ease(m_propertyPanel, !oneOpen || m_propertyPanel->isOpen() ? m_leftPanelTargetX : 0.0f);
    }
    ease(m_toolPanel, m_toolPanelTargetX);

    bool dragNearPanel = false;
    if (m_dragTouch && m_catalogue) {
        // Near means within the catalogue's width plus 50: for a catalogue 200 wide, a drag left
        // of x = 250.
        dragNearPanel = m_dragTouch->getLocation().x < m_catalogue->getContentSize().width + 50.0f;
    }
    // The panels fade out only while one is open, and then for a drag close to them or for the
    // open menu. A drag out of the catalogue itself keeps them visible.
    m_leftPanelTargetOpacity = !m_catalogueDrag && m_leftPanelTargetX > 0.0f &&
                                       (dragNearPanel || m_controller->mode() == EditorMode::MenuOpen)
                                   ? 0.0f
                                   : 255.0f;
    auto fade = [this](auto* panel) {
        if (!panel) {
            return;
        }
        // A quarter of the way, rounded away from zero both ways: rounded up, a fade out would stop
        // a few steps short of 0.
        const int32_t o = panel->panelOpacity();
        // Fading from 255 to 0, the first step is -63.75, which rounds to -64 and gives 191. Near
        // the end 3 steps by -0.75, rounded to -1, and gives 2; from there the next value is 1,
        // which the check below snaps to 0.
        const float step = (m_leftPanelTargetOpacity - static_cast<float>(o)) * 0.25f;
        int32_t next =
            o + static_cast<int32_t>(step >= 0.0f ? std::trunc(step + 0.5f) : -std::trunc(0.5f - step));
        if (std::fabs(m_leftPanelTargetOpacity - static_cast<float>(next)) <= 1.0f) {
            next = static_cast<int32_t>(m_leftPanelTargetOpacity);
        }
        // Clamped before the cast, since a value outside 0 to 255 would wrap round in the byte and
        // flash the panel.
        panel->setPanelOpacity(static_cast<uint8_t>(std::clamp(next, 0, 255)));
    };
    fade(m_catalogue);
    fade(m_propertyPanel);
}
