/*
 * Lays out a centred panel of toggle rows and handles the touches on it. A derived panel calls
 * initPanel first, which fixes the geometry and decides whether a scroll view is made, then addRow
 * and the toggle helpers for each row, and finishScrolling last. The presence of the container and
 * the scroll view is what later calls test to choose between the scrolling and the fixed layout.
 */
#include "editor/screen/EditorListPanel.h"

#include "editor/popups/EditorSettings.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/menus/MenuItemToggle.h"
#include "engine/scene/sprites/Sprite.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/ScrollView.h"

namespace {

constexpr uint8_t kPanelOpacity = 127;

engine::ui::Scale9Sprite* panelBackground(const engine::Size& size) {
    engine::ui::Scale9Sprite* background = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    if (background) {
        background->setContentSize(size);
    }
    return background;
}

// A button frame carrying a face at its centre; pressed, it is drawn a little smaller, still centred.
engine::MenuItemSprite* faceItem(const char* frame, engine::Node* face, engine::Node* pressedFace,
                                 float faceDrop) {
    engine::Sprite* normal = engine::Sprite::createWithFrameName(frame);
    engine::Sprite* pressed = engine::Sprite::createWithFrameName(frame);
    if (!normal || !pressed || !face || !pressedFace) {
        return nullptr;
    }
    // The faces become children of the frame sprites, so their position is measured from the
    // frame's lower left corner; faceDrop lowers them from the middle.
    const engine::Size& size = normal->getContentSize();
    const engine::Point middle(size.width / 2.0f, size.height / 2.0f - faceDrop);
    face->setPosition(middle);
    pressedFace->setPosition(middle);
    normal->addChildWithZAndTag(face, 0, EditorListPanel::kLabelTag);
    pressed->addChildWithZAndTag(pressedFace, 0, EditorListPanel::kLabelTag);
    pressed->setScale(0.9f);
    // Shrinking to 0.9 leaves a tenth of the size free, half of it on each side: a 40 point frame
    // is drawn 36 wide and moved by 2.
    pressed->setPosition(engine::Point(size.width * 0.05f, size.height * 0.05f));
    engine::MenuItemSprite* item = engine::MenuItemSprite::create(normal, pressed, nullptr, nullptr);
    if (item) {
        // The scale goes on the item, so the normal and the pressed look grow together and the 0.9
        // ratio holds at any control scale.
        item->setScale(sEditorControlScale);
    }
    return item;
}

engine::Sprite* tintedIcon(const char* frame, engine::Color3B colour) {
    engine::Sprite* icon = engine::Sprite::createWithFrameName(frame);
    if (!icon) {
        return nullptr;
    }
    icon->setColor(colour);
    return icon;
}

} // namespace

// At control scale 1 the margin is 5, a row 43 and the step 48. In a window 320 high the limit is
// 249.6: four rows need 4 * 48 + 5 = 197 and fit, giving a width of 91 without extra; eight need
// 389, so the panel scrolls, is 249.6 high and 111 wide. The four further margins of width make
// room beside the rows for the scroll bar.
EditorPanelGeometry EditorPanelGeometry::make(int32_t rows, float controlScale, float windowHeight,
                                              float extra) {
    EditorPanelGeometry g;
    g.margin = 5.0f * controlScale;
    g.rowHeight = 2.0f * g.margin + 33.0f * controlScale;
    g.rowStep = g.rowHeight + g.margin;
    g.contentHeight = static_cast<float>(rows) * g.rowStep + g.margin;
    const float limit = 0.78f * windowHeight;
    // Content exactly as high as the limit already scrolls.
    g.scrolling = !(g.contentHeight < limit);
    g.width = (g.scrolling ? 9.0f : 5.0f) * g.margin + 66.0f * controlScale + extra;
    g.height = g.scrolling ? limit : g.contentHeight;
    return g;
}

// Gives null for a null menu, an empty one, or one whose first child is not a toggle;
// setPanelToggle then does nothing.
engine::MenuItemToggle* panelToggleOf(engine::Menu* menu) {
    engine::Array* children = menu ? menu->getChildren() : nullptr;
    if (!children || children->count() == 0) {
        return nullptr;
    }
    return dynamic_cast<engine::MenuItemToggle*>(children->objectAtIndex(0));
}

void setPanelToggle(engine::Menu* menu, bool on) {
    if (engine::MenuItemToggle* toggle = panelToggleOf(menu)) {
        toggle->setSelectedIndex(on ? 1 : 0);
    }
}

bool EditorListPanel::initPanel(EditorController* controller, int32_t rows, float extraWidth) {
    if (!Layer::init()) {
        return false;
    }
    m_controller = controller;
    const float cs = sEditorControlScale;
    // Rows, toggles and finishScrolling all read m_geometry, so it is set before anything is laid
    // out.
    m_geometry = EditorPanelGeometry::make(rows, cs, engine::engineWindowSize().height, extraWidth);
    const EditorPanelGeometry& g = m_geometry;
    setContentSize(engine::Size(g.width, g.height));
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);

    engine::ui::Scale9Sprite* background = panelBackground(engine::Size(g.width, g.height));
    if (!background) {
        return false;
    }
    background->setOpacity(kPanelOpacity);
    addChildWithZ(background, 0);

    if (g.scrolling) {
        m_container = engine::Layer::create();
        if (!m_container) {
            return false;
        }
        m_container->setIgnoreAnchorForPosition(false);
        m_container->setContentSize(engine::Size(g.width, g.contentHeight));
        m_scrollView = engine::ui::ScrollView::create(engine::Size(g.width, g.height), m_container);
        if (!m_scrollView) {
            return false;
        }
        m_scrollView->setDirection(engine::ui::ScrollView::kDirectionVertical);
        // The panel's origin is its centre, so the scroll view's corner goes half the size to the
        // left and down.
        m_scrollView->setPosition(engine::Point(-g.width / 2.0f, -g.height / 2.0f));
        m_scrollView->setBounceable(true);
        m_scrollView->setTouchPriority(kScrollTouchPriority);
        addChildWithZAndTag(m_scrollView, 1, 0);
    }
    return true;
}

// Rows hang from their top edge, with row 0 uppermost. For four rows at control scale 1 the panel
// is 197 high: row 0 has its top at 98.5 - 5 = 93.5, row 3 at 98.5 - 149 = -50.5, and its bottom
// at -93.5 leaves a margin of 5.
engine::Node* EditorListPanel::addRow(int32_t index) {
    const EditorPanelGeometry& g = m_geometry;
    engine::ui::Scale9Sprite* row = panelBackground(engine::Size(g.rowWidth(), g.rowHeight));
    if (!row) {
        return nullptr;
    }
    row->setAnchorPoint(engine::Point(0.5f, 1.0f));
    const float below = static_cast<float>(index) * g.rowStep + g.margin;
    // The container measures y from the bottom of the content, the bare panel from its own centre,
    // hence the two starting heights.
    if (m_container) {
        row->setPosition(engine::Point(0.0f, g.contentHeight - below));
        m_container->addChild(row);
    } else {
        row->setPosition(engine::Point(0.0f, g.height / 2.0f - below));
        addChild(row);
    }
    return row;
}

engine::Menu* EditorListPanel::addToggle(engine::Node* row, engine::Node* offFace,
                                         engine::Node* offPressedFace, engine::Node* onFace,
                                         engine::Node* onPressedFace, engine::MenuSelector selector,
                                         float anchorX, const engine::Point& at, int32_t tag, bool on,
                                         float faceDrop) {
    // Returning null for a null row or face lets callers check only the final menu.
    if (!row) {
        return nullptr;
    }
    engine::MenuItemSprite* off = faceItem("editor/9g-button-off.png", offFace, offPressedFace, faceDrop);
    engine::MenuItemSprite* onItem = faceItem("editor/9g-button-on.png", onFace, onPressedFace, faceDrop);
    if (!off || !onItem) {
        return nullptr;
    }
    // The item order sets the meaning of the index everywhere: 0 is off, 1 is on. The toggle calls
    // back on this panel, so the selector has to name a method of the panel's own class. The
    // closing nullptr ends the item list.
    engine::MenuItemToggle* toggle =
        engine::MenuItemToggle::createWithItems(this, selector, off, onItem, nullptr);
    if (!toggle) {
        return nullptr;
    }
    toggle->setAnchorPoint(engine::Point(anchorX, 0.5f));
    toggle->setTag(tag);
    toggle->setSelectedIndex(on ? 1 : 0);
    // Adds nothing at control scale 1 and 0.2 at scale 1.4.
    toggle->enlargeHitRect((sEditorControlScale - 1.0f) / 2.0f);
    engine::Menu* menu = engine::Menu::createWithItem(toggle);
    if (!menu) {
        return nullptr;
    }
    // With the toggle at the menu's origin, the point given for the menu is where the toggle's
    // anchor lands.
    toggle->setPosition(engine::Point(0.0f, 0.0f));
    menu->setPosition(at);
    row->addChild(menu);
    return menu;
}

engine::Menu* EditorListPanel::addIconToggle(engine::Node* row, const char* offIcon, const char* onIcon,
                                             engine::MenuSelector selector, float anchorX,
                                             const engine::Point& at, int32_t tag, bool on) {
    const engine::Color3B black{0, 0, 0};
    const engine::Color3B white{255, 255, 255};
    // Four separate sprites are made, as the normal and pressed frames each need a face of their
    // own.
    return addToggle(row, tintedIcon(offIcon, black), tintedIcon(offIcon, black), tintedIcon(onIcon, white),
                     tintedIcon(onIcon, white), selector, anchorX, at, tag, on, 0.0f);
}

// Does nothing for a panel that fits, so derived panels can call it without checking.
void EditorListPanel::finishScrolling() {
    if (!m_scrollView || !m_container) {
        return;
    }
    const EditorPanelGeometry& g = m_geometry;
    m_scrollView->setContentSize(engine::Size(m_container->getContentSize().width, g.contentHeight));
    // The rows are centred on x 0 of the container, so it is shifted right to bring them into the
    // view: a width of 111 and a margin of 5 give 50.5.
    m_container->setPosition(engine::Point(m_container->getContentSize().width / 2.0f - g.margin, 0.0f));
    engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png");
    // A missing thumb image costs only the scroll bar; the rows can still be scrolled.
    if (!thumb) {
        return;
    }
    thumb->setColor(engine::Color3B{166, 166, 166});
    if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb)) {
        bar->attachToScrollView(m_scrollView, g.margin, g.margin, g.margin, g.margin);
    }
}

bool EditorListPanel::onTouchBegan(engine::Touch* touch, void*) {
    if (m_scrollView) {
        return false;
    }
    engine::Rect box = getBoundingBox();
    engine::Node* parent = getParent();
    // The touch location is in world coordinates, so the panel's position is converted through its
    // parent; without a parent it is taken as it is.
    const engine::Point centre = parent ? parent->convertToWorldSpace(getPosition()) : getPosition();
    // The box is rebuilt around the centre because the panel draws itself there: centred at (100,
    // 100) and 91 by 197 in size, it starts at (54.5, 1.5).
    box.origin = engine::Point(centre.x - box.size.width / 2.0f, centre.y - box.size.height / 2.0f);
    return box.containsPoint(touch->getLocation());
}
