// The selection's gizmo: the handle over the members, the action row with its help bubbles, the
// scale slider, the draw-order arrows, the free scaler and the connection buttons, all children of
// the editing screen, built after a membership change and laid out every frame.
#include "editor/popups/EditorSettings.h"
#include "editor/tools/EditorButtonImage.h"
#include "editor/tools/EditorPicking.h"
#include "editor/tools/EditorToolHost.h"
#include "editor/tools/FreeScalerTool.h"
#include "editor/tools/HelpMenuItem.h"
#include "editor/tools/ObjectGroupSelection.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/math/AffineTransform.h"
#include "engine/core/math/Rect.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/objects/core/GameObject.h"
#include "game/objects/core/ObjectTypes.h"
#include "game/world/core/World.h"
#include "services/localisation/Localisation.h"
#include "ui/controls/ControlSlider.h"
#include "ui/controls/Scale9Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The handle, the slider, the arrows, the free scaler and the connection buttons share this z. The
// action row sits one higher, so its buttons and the help bubbles parented to it draw over the
// rest of the gizmo where they overlap.
constexpr int32_t kHandleZ = 10;
constexpr int32_t kRowZ = 11;
constexpr float kRadiansToDegrees = 57.29578f;

// Null without a host, and a host may have no screen either, so the callers test the result before
// they add a node to it or convert with it.
EditorToolScreen* editingScreen(const EditorToolHost* host) {
    return host ? host->editingScreen() : nullptr;
}

// Asks one capability, given as a member function pointer, of each member, and stops at the first
// that says no. An empty list yields true, so it must not be taken as proof that there is a
// member; rebuildGizmo() has returned by then for an empty selection.
bool allMembers(const std::vector<q::GameObject*>& members, bool (q::GameObject::*ask)() const) {
    return std::all_of(members.begin(), members.end(), [ask](const q::GameObject* m) { return (m->*ask)(); });
}

// Height of the tallest button, scale included because bounding boxes are measured in the row's
// space. A tutorial hint is also a direct child of the row and is passed over: its tall panel
// would otherwise push the row away from the handle. Null or childless rows give 0.
float rowHeight(engine::Menu* row) {
    float height = 0.0f;
    if (engine::Array* children = row ? row->getChildren() : nullptr) {
        for (engine::Object* child : *children) {
            auto* node = static_cast<engine::Node*>(child);
            if (node->getTag() != ObjectGroupSelection::kHelpBubbleTag) {
                height = std::max(height, node->getBoundingBox().size.height);
            }
        }
    }
    return height;
}

// Serves two levels: given a button it finds that button's help bubble, given the row itself it
// finds a tutorial hint, as both carry the same tag. The cast turns a node of another type under
// that tag into null.
HelpMenuItem* bubbleOf(engine::Node* node) {
    return node ? dynamic_cast<HelpMenuItem*>(node->findChildByTag(ObjectGroupSelection::kHelpBubbleTag))
                : nullptr;
}

// One entry of the action row. The side goes to the bubble's setPlacement(): 3 puts it left of the
// button, 1 right, 2 below and 0 above. The layout in rebuildGizmo() flips the bubbles of sides 0
// and 2 with the row and leaves 1 and 3 where the table puts them.
struct ActionButton {
    const char* icon;
    const char* helpKey;
    engine::MenuSelector handler;
    int32_t side;
    int32_t alignment;
    // The bubble's place in units of the button's width and height.
    float bubbleX;
    float bubbleY;
};

} // namespace

// The selection holds plain pointers to nodes that live in the editing screen, so detaching and
// forgetting belong together: a pointer kept after the removal could dangle, and rebuildGizmo()
// builds a part only while its pointer is null. Buttons, labels and bubbles go with the parents
// they hang on.
void ObjectGroupSelection::removeGizmoNodes() {
    engine::Node* nodes[] = {m_handle,      m_buttonRow,  m_drawOrderWidget,
                             m_scaleSlider, m_freeScaler, m_connectionButtons};
    for (engine::Node* node : nodes) {
        // A node that has already left its parent is just forgotten.
        if (node && node->getParent()) {
            node->removeFromParentWithCleanup(true);
        }
    }
    m_handle = nullptr;
    m_buttonRow = nullptr;
    m_drawOrderWidget = nullptr;
    m_scaleSlider = nullptr;
    m_freeScaler = nullptr;
    m_connectionButtons = nullptr;
}

engine::Point ObjectGroupSelection::handlePosition() const {
    return m_handle ? m_handle->getPosition() : engine::Point(0.0f, 0.0f);
}

// The point must be in the same space as the handle's position, that of its parent. The ring is a
// band, not a disc: at distance 90 the point is on it, at 125 it is not, and nearer than 90 it
// falls to the handle's inside.
bool ObjectGroupSelection::isOnRotateRing(const engine::Point& point) const {
    // The move icon is a child just on the ring version of the handle. A handle without children
    // is a bare move icon or an empty sprite, which has nothing to turn by.
    if (!m_handle || m_handle->getChildCount() == 0) {
        return false;
    }
    const engine::Point centre = m_handle->getPosition();
    const float distance = std::hypot(point.x - centre.x, point.y - centre.y);
    return distance >= 90.0f && distance < 125.0f;
}

namespace {

// Tests a touch area larger than the button. It is laid out in the button's own space and then
// carried into the menu's space, where the point is given, so the button's anchor, position and
// scale are taken into account. A missing menu or button is never hit.
bool hitsButton(engine::Menu* menu, int32_t tag, const engine::Point& point, float left) {
    engine::Node* button = menu ? menu->findChildByTag(tag) : nullptr;
    if (!button) {
        return false;
    }
    const engine::Size size = button->getBoundingBox().size;
    // For a button of 40 by 30 points at scale 1 the area is 64 by 48 and starts at y = -9. With
    // left = -0.8 it spans x from -32 to 32, with left = 0 from 0 to 64.
    const engine::Rect area(left * size.width, -0.3f * size.height, 1.6f * size.width, 1.6f * size.height);
    return engine::rectApplyAffineTransform(area, button->getNodeToParentTransform()).containsPoint(point);
}

} // namespace

// The input button stands left of the handle, so its area is shifted to the left, away from the
// handle.
bool ObjectGroupSelection::hitsInputButton(const engine::Point& point) const {
    return hitsButton(m_connectionButtons, kInputButtonTag, point, -0.8f);
}

// The output button stands right of the handle: its area starts at the button's left edge and
// grows to the right, so the wider area does not reach back over the handle.
bool ObjectGroupSelection::hitsOutputButton(const engine::Point& point) const {
    return hitsButton(m_connectionButtons, kOutputButtonTag, point, 0.0f);
}

// On a ring handle just the move icon in the middle changes and the ring keeps the opacity it was
// built with. A handle without children is itself the icon, so it takes the opacity directly.
void ObjectGroupSelection::setHandleOpacity(bool highlighted) {
    if (!m_handle) {
        return;
    }
    const uint8_t opacity = highlighted ? 200 : 100;
    if (m_handle->getChildCount() > 0) {
        if (auto* move = dynamic_cast<engine::Sprite*>(m_handle->findChildByTag(kMoveIconTag))) {
            move->setOpacity(opacity);
        }
    } else {
        m_handle->setOpacity(opacity);
    }
}

// Works in two modes. With rebuild it throws the old gizmo away and builds each part the current
// members allow; without it, as placeGizmo() calls it, it lays out the parts that exist and skips
// the capability checks for the slider, the arrows, the free scaler and the connection buttons. A
// new handle has no proper place until placeGizmo() has run, so a rebuild needs a placement after
// it.
void ObjectGroupSelection::rebuildGizmo(bool rebuild) {
    // This returns before the removal below, so emptying the selection does not take the gizmo
    // away by itself; that needs removeGizmoNodes().
    if (m_members.empty()) {
        return;
    }
    EditorToolScreen* screen = editingScreen(m_host);
    const float s = sEditorControlScale;
    const bool tutorial = tutorialHooks.exists && tutorialHooks.exists();
    if (rebuild) {
        // The tutorial was handed its hint bubbles through addHintNode, and they are children of
        // the row. They have to be cleared before removeGizmoNodes() destroys that row. Step 4
        // belongs to the move hint, step 6 to the rotate hint.
        if (tutorial && tutorialHooks.clearStepHints) {
            if (m_moveTutorialWanted) {
                tutorialHooks.clearStepHints(4);
            }
            if (m_rotateTutorialWanted) {
                tutorialHooks.clearStepHints(6);
            }
        }
        removeGizmoNodes();
    }
    // Tested after the removal: without a screen the old nodes still go, and no new ones are
    // built.
    if (!screen) {
        return;
    }
    const bool single = m_members.size() == 1;

    // The handle.
    if (!m_handle) {
        q::GameObject* first = m_members.front();
        // An object that can neither move nor turn still gets a handle, an empty sprite, because
        // the other parts take their position and visibility from it.
        if (single && !first->canMove() && !first->canRotate()) {
            m_handle = engine::Sprite::create();
        } else if (single && !first->canRotate()) {
            m_handle = engine::Sprite::createWithFrameName("editor/editor-move.png");
            if (m_handle) {
                m_handle->setOpacity(100);
            }
        } else {
            // Reached by a single object that can rotate and by several objects, whatever each of
            // them can do: a group can be turned about its centre. The move icon as a child is
            // what isOnRotateRing() and setHandleOpacity() recognise this version by.
            m_handle = engine::Sprite::createWithFrameName("editor/editor-roll.png");
            engine::Sprite* move = engine::Sprite::createWithFrameName("editor/editor-move.png");
            if (m_handle && move) {
                m_handle->setOpacity(100);
                move->setOpacity(100);
                const engine::Size& size = m_handle->getContentSize();
                move->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
                m_handle->addChildWithZAndTag(move, 0, kMoveIconTag);
            }
        }
        if (!m_handle) {
            return;
        }
        screen->addChildWithZ(m_handle, kHandleZ);
    }
    // Position and visibility of the handle lead the whole layout below. Hiding the handle hides
    // the other parts at the next pass.
    const engine::Point p = m_handle->getPosition();
    const bool shown = m_handle->isVisible();

    // The action row.
    if (!m_buttonRow) {
        m_buttonRow = engine::Menu::create();
        if (!m_buttonRow) {
            return;
        }
        m_buttonSpacing = s * 10.0f;
        const bool registered = isRegisteredGroup();
        // The limit check is an optional hook; while it is not installed, cloning counts as
        // fitting.
        const bool cloneFits = !cloneWithinLimit || cloneWithinLimit(m_members);
        // The icon doubles as the state of the third button: a selection that is a registered
        // group shows the ungroup image, another one the group image, and both go to the same
        // handler.
        const ActionButton buttons[] = {
            {"editor/button-mirror.png", "HELP_MIRROR_OBJECTS",
             static_cast<engine::MenuSelector>(&EditorToolScreen::mirrorPressed), 3, 1, -0.5f, 0.5f},
            {"editor/hud-clone.png", "HELP_CLONE_OBJECTS",
             static_cast<engine::MenuSelector>(&EditorToolScreen::clonePressed), 2, 1, 0.5f, -0.5f},
            {registered ? "editor/hud-ungroup.png" : "editor/hud-group.png", "HELP_GROUP_OBJECTS",
             static_cast<engine::MenuSelector>(&EditorToolScreen::groupPressed), 2, 3, 0.5f, -0.5f},
            {"editor/hud-trash.png", "HELP_DELETE_OBJECTS",
             static_cast<engine::MenuSelector>(&EditorToolScreen::deletePressed), 1, 3, 1.5f, 0.5f},
        };
        // Parallel to the table above, matched by index, so an entry added or moved in one must be
        // added or moved in the other. Mirroring needs one able member; cloning, grouping and
        // deleting need every member able. With three members of which one cannot be deleted, the
        // trash button is left out.
        const bool offered[] = {
            anyCanMirror(),
            allMembers(m_members, &q::GameObject::canClone) && cloneFits,
            !single && allMembers(m_members, &q::GameObject::canGroup),
            allMembers(m_members, &q::GameObject::canDelete),
        };
        for (size_t i = 0; i < std::size(buttons); ++i) {
            if (!offered[i]) {
                continue;
            }
            const ActionButton& button = buttons[i];
            engine::Sprite* normal = editorButtonImage(button.icon);
            engine::Sprite* pressed = editorButtonImage(button.icon);
            if (!normal || !pressed) {
                continue;
            }
            const engine::Size size = normal->getContentSize();
            // The pressed image shrinks to nine tenths and is shifted by half of what it lost. For
            // an image 60 points wide that is 6 points less and a shift of 3, which keeps it
            // centred when it is placed by its lower-left corner.
            pressed->setScale(0.9f);
            pressed->setPosition(engine::Point(size.width * 0.05f, size.height * 0.05f));
            engine::MenuItemSprite* item =
                engine::MenuItemSprite::create(normal, pressed, screen, button.handler);
            if (!item) {
                continue;
            }
            item->setScale(s);
            item->setAnchorPoint(engine::Point(0.5f, 0.5f));
            engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-back.png");
            engine::ui::Scale9Sprite* panel = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
            HelpMenuItem* bubble =
                pointer && panel ? HelpMenuItem::create(world(), pointer, panel,
                                                        localizedText(button.helpKey), localizedFontFile())
                                 : nullptr;
            if (bubble) {
                bubble->setAnchorPoint(engine::Point(0.5f, 0.5f));
                // The bubble is a child of the button, which is scaled by s. The inverse cancels
                // that, so the help text keeps its size: with s = 2 the bubble is scaled by 0.5
                // and ends at 1.
                bubble->setScale(1.0f / s);
                bubble->setTextScaleLimit(0.39f);
                bubble->setPanelSize(200.0f, 60.0f);
                bubble->setPlacement(button.side, button.alignment);
                bubble->setPosition(engine::Point(size.width * button.bubbleX, size.height * button.bubbleY));
                bubble->layoutPanel();
                item->addChildWithZAndTag(bubble, 0, kHelpBubbleTag);
            }
            m_buttonRow->addChild(item);
        }
        // Arranged once, before a tutorial hint can join the row, so the hint takes no slot
        // between the buttons.
        m_buttonRow->arrangeHorizontally(m_buttonSpacing);
        m_buttonRow->setAnchorPoint(engine::Point(0.5f, 0.5f));
        screen->addChildWithZ(m_buttonRow, kRowZ);
    }

    // The scale slider.
    if (rebuild && !m_scaleSlider &&
        (allMembers(m_members, &q::GameObject::canScale) || hasCommonScaleRange())) {
        engine::Sprite* track = engine::Sprite::createWithFrameName("editor/scale-slider.png");
        engine::Sprite* progress = engine::Sprite::createWithFrameName("editor/scale-slider.png");
        engine::Sprite* thumb = engine::Sprite::createWithFrameName("editor/scale-button.png");
        if (track && progress && thumb) {
            track->setScale(s);
            progress->setScale(s);
            thumb->setScale(s);
            m_scaleSlider = engine::ui::ControlSlider::create(track, progress, thumb);
        }
        if (m_scaleSlider) {
            // A single object is scaled in absolute terms: the slider runs over its own range and
            // starts at its current scale. Several objects share a relative slider from 0 to 1
            // that starts in the middle until placeGizmo() sets the neutral position.
            const float low = single ? smallestMinScale() : 0.0f;
            const float high = single ? largestMaxScale() : 1.0f;
            const float value = single ? m_members.front()->scale() : 0.5f;
            m_scaleSlider->setThumbInsideTrack(true);
            m_scaleSlider->setMinimumValue(low);
            m_scaleSlider->setMinimumAllowedValue(low);
            m_scaleSlider->setMaximumValue(high);
            m_scaleSlider->setMaximumAllowedValue(high);
            m_scaleSlider->setValue(value);
            m_scaleSlider->setAnchorPoint(engine::Point(0.5f, 0.5f));
            // Read back from the slider, so that the screen compares later changes with the value
            // the slider really holds. The listeners are added after setValue(), so that filling
            // in the start value does not count as a scaling by the player.
            screen->setLastScaleValue(m_scaleSlider->getValue());
            m_scaleSlider->addTargetWithActionForControlEvents(
                screen, static_cast<engine::ui::ControlHandler>(&EditorToolScreen::scaleChanged),
                engine::ui::ControlEventValueChanged);
            m_scaleSlider->addTargetWithActionForControlEvents(
                screen, static_cast<engine::ui::ControlHandler>(&EditorToolScreen::scaleReleased),
                engine::ui::ControlEventTouchUpInside);
            screen->addChildWithZ(m_scaleSlider, kHandleZ);
        }
    }

    // Layout of the row, the slider and the bubbles.
    const float h = m_buttonSpacing * 0.5f * s;
    // Without a slider the row moves 30 points closer to the handle, into the place the slider
    // would take.
    const float e = m_scaleSlider ? 0.0f : -30.0f;
    const float height = rowHeight(m_buttonRow);
    // The row goes below the handle when there is room and above it otherwise. With s = 1 and a
    // slider, h is 5 and e is 0, so the row is below from just over 295. At p.y = 300 and a row
    // height of 40, reach is 20 + 55 + 5 = 80 and rowY is 220.
    const bool below = p.y > h + 290.0f + e;
    const float reach = height * 0.5f + s * 55.0f + h + e;
    const float rowY = below ? p.y - reach : p.y + reach;
    m_buttonRow->setPosition(engine::Point(p.x, rowY));
    m_buttonRow->setVisible(shown);
    if (m_scaleSlider) {
        // Measured from the row back towards the handle, so the slider lies between the two on
        // either side. In the example above gap is 40 and the slider stands at 260, halfway
        // between the row at 220 and the handle at 300.
        const float gap = s * 35.0f + h;
        m_scaleSlider->setPosition(engine::Point(p.x, below ? rowY + gap : rowY - gap));
        m_scaleSlider->setVisible(shown);
    }
    if (engine::Array* children = m_buttonRow->getChildren()) {
        for (engine::Object* child : *children) {
            auto* button = static_cast<engine::Node*>(child);
            // A tutorial hint is no button and is placed separately after the loop.
            HelpMenuItem* bubble = button->getTag() == kHelpBubbleTag ? nullptr : bubbleOf(button);
            if (!bubble || (bubble->side() != 0 && bubble->side() != 2)) {
                continue;
            }
            const engine::Size& size = button->getContentSize();
            // The bubbles above or below their button follow the row to the side that faces away
            // from the handle, so they do not cover the slider or the ring. The new side is again
            // 0 or 2, so the test above still picks these bubbles in the next frame, when the row
            // may flip back.
            bubble->setPosition(engine::Point(size.width * 0.5f, size.height * (below ? -0.5f : 1.5f)));
            bubble->setPlacement(below ? 2 : 0, bubble->alignment());
            bubble->layoutPanel();
        }
    }
    // Repeated at each layout, because the hint hangs on the row but has to stay level with the
    // handle while both move.
    if (HelpMenuItem* popup = bubbleOf(m_buttonRow)) {
        placeTutorialHint(popup, p, rowY);
    }

    // The draw-order arrows.
    if (rebuild && !m_drawOrderWidget && allMembers(m_members, &q::GameObject::canChangeLayer)) {
        // Both arrows run the same handler; the tags tell it which one was pressed.
        const auto handler = static_cast<engine::MenuSelector>(&EditorToolScreen::drawOrderPressed);
        auto arrow = [&](float degrees, int32_t tag) -> engine::MenuItemSprite* {
            engine::Sprite* normal = engine::Sprite::createWithFrameName("editor/editor-arrow.png");
            engine::Sprite* pressed = engine::Sprite::createWithFrameName("editor/editor-arrow.png");
            engine::MenuItemSprite* item =
                normal && pressed ? engine::MenuItemSprite::create(normal, pressed, screen, handler)
                                  : nullptr;
            if (item) {
                item->setRotation(degrees);
                item->setAnchorPoint(engine::Point(0.5f, 0.5f));
                item->setTag(tag);
            }
            return item;
        };
        engine::MenuItemSprite* raise = arrow(90.0f, kRaiseTag);
        engine::Sprite* numberNormal = engine::Sprite::createWithFrameName("editor/editor-layer-bg.png");
        engine::Sprite* numberPressed = engine::Sprite::createWithFrameName("editor/editor-layer-bg.png");
        // An item without target and handler: a press does nothing, but as a menu item it is
        // stacked between the arrows with them.
        engine::MenuItemSprite* number =
            numberNormal && numberPressed
                ? engine::MenuItemSprite::create(numberNormal, numberPressed, nullptr, nullptr)
                : nullptr;
        engine::MenuItemSprite* lower = arrow(-90.0f, kLowerTag);
        // The widget appears complete or not at all, so an image that fails to load leaves no lone
        // arrow.
        m_drawOrderWidget = raise && number && lower ? engine::Menu::create() : nullptr;
        if (m_drawOrderWidget) {
            number->setAnchorPoint(engine::Point(0.5f, 0.5f));
            number->setTag(kNumberTag);
            char text[16];
            // Shows the first picked member's order, held to the range 0 to 2: an order of -3
            // reads 0 and one of 5 reads 2. The layout pass does not touch the text again.
            std::snprintf(text, sizeof text, "%d", std::clamp(m_members.front()->zOrder(), 0, 2));
            if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
                label->setScale(0.6f);
                const engine::Size& size = number->getContentSize();
                label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f - 7.0f));
                number->addChildWithZAndTag(label, 0, 0);
            }
            m_drawOrderWidget->addChild(raise);
            m_drawOrderWidget->addChild(number);
            m_drawOrderWidget->addChild(lower);
            m_drawOrderWidget->arrangeVertically(10.0f);
            m_drawOrderWidget->setAnchorPoint(engine::Point(1.0f, 0.5f));
            screen->addChildWithZ(m_drawOrderWidget, kHandleZ);
        }
    }
    if (m_drawOrderWidget) {
        // With s = 1 the arrows stand 130 points right of the handle, with s = 1.5 they stand 160
        // points right.
        float x = p.x + 130.0f + (s - 1.0f) * 60.0f;
        if (m_scaleSlider) {
            // Right of the slider's end, where its handle stands at the largest scale: the arrows
            // beside the row reach as high and as low as the slider lies.
            float left = 0.0f;
            if (engine::Array* children = m_drawOrderWidget->getChildren()) {
                for (engine::Object* child : *children) {
                    left = std::min(left, static_cast<engine::Node*>(child)->getBoundingBox().getMinX());
                }
            }
            // The variable left is how far the children reach to the left of the widget's
            // position, 0 or negative. For a slider that ends at 500 and left = -20, x becomes at
            // least 526, so the arrows begin at 506, 6 points clear of the slider.
            x = std::max(x, m_scaleSlider->getBoundingBox().getMaxX() + 6.0f - left);
        }
        m_drawOrderWidget->setPosition(engine::Point(x, rowY));
        m_drawOrderWidget->setVisible(shown);
    }

    // The free scaler.
    engine::Point scalerAt;
    // The call answers two questions at once: whether this object has a scaler handle, and where
    // it goes. It is asked again at each layout because the object may have moved; when it says
    // no, an existing scaler keeps its last place.
    if (rebuild && !m_freeScaler && single &&
        FreeScalerTool::scalerHandlePosition(m_members.front(), &scalerAt, m_host)) {
        m_freeScaler = FreeScalerTool::create("editor/filler-button.png", m_members.front(), m_host);
        if (m_freeScaler) {
            screen->addChildWithZ(m_freeScaler, kHandleZ);
        }
    }
    if (m_freeScaler && FreeScalerTool::scalerHandlePosition(m_freeScaler->target(), &scalerAt, m_host)) {
        m_freeScaler->setPosition(scalerAt);
        m_freeScaler->setVisible(shown);
    }

    // The connection buttons.
    const float handleWidth = m_handle->getContentSize().width;
    // Both hooks must be installed: one decides whether the object has connections, the other
    // routes the lines from the buttons. Links start from one object, so a selection of several
    // gets no buttons.
    if (rebuild && single && !m_connectionButtons && connectionHooks.routeLines &&
        connectionHooks.hasConnections && connectionHooks.hasConnections(m_members.front())) {
        m_connectionButtons = engine::Menu::create();
        if (m_connectionButtons) {
            // A press on a connector drags a link out: the editing screen's touches take it, so the
            // menu claims none.
            m_connectionButtons->setEnabled(false);
            // The width is not for show: the line ends are taken at half of it on either side. For
            // a handle 100 points wide, half is 65, which is 15 points outside the handle's edge.
            m_connectionButtons->setContentSize(engine::Size(handleWidth + 30.0f, 33.0f));
            const int32_t tags[] = {kInputButtonTag, kOutputButtonTag};
            for (int32_t tag : tags) {
                engine::Sprite* normal =
                    engine::Sprite::createWithFrameName("editor/button-connection-bg.png");
                engine::Sprite* pressed =
                    engine::Sprite::createWithFrameName("editor/button-connection-bg.png");
                engine::MenuItemSprite* button =
                    normal && pressed ? engine::MenuItemSprite::create(normal, pressed, nullptr, nullptr)
                                      : nullptr;
                if (!button) {
                    continue;
                }
                const bool input = tag == kInputButtonTag;
                button->setScale(s);
                button->setOpacity(153);
                // Each button touches the handle's edge with its inner side and extends outwards:
                // the input one is anchored at its right edge and put at minus half the handle's
                // width, the output one mirrors that.
                button->setAnchorPoint(engine::Point(input ? 1.0f : 0.0f, 0.5f));
                button->setPosition(engine::Point((input ? -0.5f : 0.5f) * handleWidth, 0.0f));
                const engine::Size& size = button->getContentSize();
                const engine::Point middle(size.width * 0.5f, size.height * 0.5f);
                if (engine::Sprite* link =
                        engine::Sprite::createWithFrameName("editor/button-connection-icon.png")) {
                    link->setColor(engine::Color3B{166, 166, 166});
                    link->setFlipX(true);
                    link->setPosition(middle);
                    button->addChildWithZAndTag(link, 0, kLinkIconTag);
                }
                if (engine::Sprite* close =
                        engine::Sprite::createWithFrameName("editor/button-connection-icon-close.png")) {
                    close->setColor(engine::Color3B{0, 0, 255});
                    close->setPosition(middle);
                    button->addChildWithZAndTag(close, 0, kUnlinkIconTag);
                }
                m_connectionButtons->addChildWithZAndTag(button, 0, tag);
            }
            screen->addChildWithZ(m_connectionButtons, kHandleZ);
        }
    }
    if (m_connectionButtons) {
        m_connectionButtons->setPosition(p);
        m_connectionButtons->setVisible(shown);
        // Lines are rerouted at each layout while the buttons show, so they follow the object as
        // it is dragged. A hidden gizmo does not reroute them.
        if (shown && connectionHooks.routeLines && m_host) {
            const float half = m_connectionButtons->getContentSize().width * 0.5f;
            const engine::AffineTransform toParent = m_connectionButtons->getNodeToParentTransform();
            engine::Node* parent = m_connectionButtons->getParent();
            // Takes a point on the menu's horizontal axis through the parent's space and world
            // space to level coordinates, which is what the routing hook is given.
            auto toLevel = [&](float x) {
                engine::Point inParent = engine::pointApplyAffineTransform(engine::Point(x, 0.0f), toParent);
                if (parent) {
                    inParent = parent->convertToWorldSpace(inParent);
                }
                return m_host->picking().screenToLevel(inParent);
            };
            // Filled in by the hook. They start as false, so a side the hook does not report shows
            // the link icon.
            bool inputConnected = false;
            bool outputConnected = false;
            connectionHooks.routeLines(m_members.front(), toLevel(-half), toLevel(half), &inputConnected,
                                       &outputConnected);
            const std::pair<int32_t, bool> sides[] = {{kInputButtonTag, inputConnected},
                                                      {kOutputButtonTag, outputConnected}};
            // The two icons lie on the same spot, so exactly one of them may show: the link icon
            // on a free side, the unlink icon on a connected one.
            for (const auto& [tag, connected] : sides) {
                if (engine::Node* button = m_connectionButtons->findChildByTag(tag)) {
                    if (engine::Node* link = button->findChildByTag(kLinkIconTag)) {
                        link->setVisible(!connected);
                    }
                    if (engine::Node* close = button->findChildByTag(kUnlinkIconTag)) {
                        close->setVisible(connected);
                    }
                }
            }
        }
    }

    // Last, because the hints need the handle and the row, and just on a rebuild, because each
    // call adds another bubble to the row.
    if (rebuild) {
        if (m_moveTutorialWanted) {
            showMoveTutorialPopup();
        }
        if (m_rotateTutorialWanted) {
            showRotateTutorialPopup();
        }
    }
}

// Puts the handle at the mean screen position of the visible members and then has
// rebuildGizmo(false) arrange the rest around it. Averaging is done in world space, after each
// member went through its own layer's node, because members on different layers cannot be averaged
// in level coordinates. With sliderUpdate false the slider's thumb is left alone.
void ObjectGroupSelection::placeGizmo(bool sliderUpdate) {
    if (!m_handle) {
        return;
    }
    World* const world = this->world();
    EditorToolScreen* screen = editingScreen(m_host);
    const uint32_t mask = m_host ? m_host->picking().visibilityMask() : 0xffffffffu;
    float sumX = 0.0f;
    float sumY = 0.0f;
    int32_t counted = 0;
    float angle = 0.0f;
    float sliderValue = 0.0f;
    for (q::GameObject* member : m_members) {
        // The icon is refreshed before the visibility tests, so groups of members that are skipped
        // below are kept up to date too.
        q::ObjectGroup* group = world && world->m_groups ? world->m_groups->findGroupOf(member) : nullptr;
        if (group) {
            group->updateIcon();
        }
        const int32_t bit = objectCategoryBit(member->typeId());
        // The value is itself the mask bit and is not shifted. With a mask of 5, a category of 4
        // counts and one of 2 is skipped, as is an object without a category.
        if (bit < 0 || (static_cast<uint32_t>(bit) & mask) == 0) {
            continue;
        }
        // Members their group hides do not pull the centre towards places where the player sees
        // nothing.
        if (group &&
            std::find(group->hidden().begin(), group->hidden().end(), member) != group->hidden().end()) {
            continue;
        }
        const q::Position at = member->position();
        engine::Point point(at.x * q::pointsPerMetre, at.y * q::pointsPerMetre);
        if (m_host) {
            if (engine::Node* node = m_host->picking().layerNode(member->layer())) {
                point = node->convertToWorldSpace(point);
            }
        }
        // The first visible member in picking order gives the angle, so the ring of a mixed
        // selection turns with that one object. Its scale is the slider value for a single object.
        if (counted == 0) {
            angle = member->angle();
            sliderValue = member->scale();
        }
        sumX += point.x;
        sumY += point.y;
        ++counted;
    }
    engine::Point centre;
    if (counted > 0) {
        centre = engine::Point(sumX / static_cast<float>(counted), sumY / static_cast<float>(counted));
        // Goes by the number of members, not the visible ones, to agree with the slider's range:
        // two members with one hidden still have the relative slider from 0 to 1.
        if (m_members.size() > 1) {
            sliderValue = neutralScaleSliderValue();
        }
    } else {
        // With no member visible the gizmo falls back to the group's centre, seen through the
        // active layer, and stands unrotated.
        const q::Position at = this->centre(true);
        centre = engine::Point(at.x * q::pointsPerMetre, at.y * q::pointsPerMetre);
        if (m_host) {
            if (engine::Node* node = m_host->picking().layerNode(m_host->picking().activeLayerKey())) {
                centre = node->convertToWorldSpace(centre);
            }
        }
        angle = 0.0f;
        sliderValue = 0.0f;
    }
    if (screen) {
        // The handle is a child of the editing screen, so the world-space centre has to be
        // converted before it is used as a position.
        centre = screen->convertToNodeSpace(centre);
    }
    m_handle->setPosition(centre);
    // Nodes turn in degrees and in the opposite sense to the objects' radians: an angle of 0.5
    // becomes about -28.6.
    m_handle->setRotation(-angle * kRadiansToDegrees);
    // After the handle has been placed, since the layout reads its position from there.
    rebuildGizmo(false);
    if (m_scaleSlider && sliderUpdate) {
        // Set without its listener, so that the scale handler does not run.
        m_scaleSlider->removeTargetWithActionForControlEvents(
            screen, static_cast<engine::ui::ControlHandler>(&EditorToolScreen::scaleChanged),
            engine::ui::ControlEventValueChanged);
        m_scaleSlider->setValue(sliderValue);
        if (screen) {
            m_scaleSlider->addTargetWithActionForControlEvents(
                screen, static_cast<engine::ui::ControlHandler>(&EditorToolScreen::scaleChanged),
                engine::ui::ControlEventValueChanged);
        }
    }
}

namespace {

// Builds the bubble that both tutorial hints share, or null when an image is missing. The caller
// adds it to the row and places it; the side given here is a start value that placeTutorialHint()
// replaces.
HelpMenuItem* tutorialBubble(World* world, const char* key) {
    engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-back.png");
    engine::ui::Scale9Sprite* panel = engine::ui::Scale9Sprite::create("editor/9g-bg-1.png");
    HelpMenuItem* bubble = pointer && panel ? HelpMenuItem::create(world, pointer, panel, localizedText(key),
                                                                   localizedFontFile())
                                            : nullptr;
    if (bubble) {
        bubble->setAnchorPoint(engine::Point(1.0f, 0.5f));
        bubble->setHelpGroup(2);
        bubble->setTextScaleLimit(0.39f);
        bubble->setPlacement(2, 4);
        bubble->setPanelSize(200.0f, 200.0f);
    }
    return bubble;
}

} // namespace

void ObjectGroupSelection::showMoveTutorialPopup() {
    // A hint to drag makes sense when the whole selection can move, so one fixed member suppresses
    // it.
    if (!(tutorialHooks.exists && tutorialHooks.exists()) || !m_handle || !m_buttonRow ||
        !allMembers(m_members, &q::GameObject::canMove)) {
        return;
    }
    HelpMenuItem* bubble = tutorialBubble(world(), "EDITOR_TUTORIAL_MOVE_OBJECT");
    if (!bubble) {
        return;
    }
    m_buttonRow->addChildWithZAndTag(bubble, 0, kHelpBubbleTag);
    // Placed at once so that it does not show at the row's origin first; later layouts find it by
    // its tag and place it again.
    placeTutorialHint(bubble, m_handle->getPosition(), m_buttonRow->getPositionY());
    bubble->pinOpen();
    bubble->startPulse();
    if (tutorialHooks.addHintNode) {
        tutorialHooks.addHintNode(bubble);
    }
}

// The tutorial's hints speak of the handle (drag its centre) and the ring (turn it): each stands
// beside the ring, its pointer towards it, where it covers neither the handle, the ring nor the row,
// the slider or the draw-order arrows (which stand right of the ring), so that the drag it asks for
// reaches the gizmo: left of the ring and the slider, or right of them and the arrows when the left
// has too little room.
void ObjectGroupSelection::placeTutorialHint(HelpMenuItem* popup, const engine::Point& centre, float rowY) {
    // Handle and row are used unchecked here, so both must exist; the callers make sure of that.
    const float ring = m_handle->getContentSize().width * std::abs(m_handle->getScaleX()) * 0.5f;
    const float margin = 6.0f;
    popup->setPlacement(3, 4);
    // The panel has to be laid out before its width is read, because the choice of side depends on
    // it.
    popup->layoutPanel();
    const float width =
        popup->background() ? popup->background()->getContentSize().width * popup->getScaleX() : 0.0f;
    float right = centre.x + ring + margin;
    if (m_drawOrderWidget) {
        right = std::max(right, m_drawOrderWidget->getBoundingBox().getMaxX() + margin);
    }
    float leftEdge = centre.x - ring - margin;
    if (m_scaleSlider) {
        // The slider reaches out of the ring on both sides.
        leftEdge = std::min(leftEdge, m_scaleSlider->getBoundingBox().getMinX() - margin);
        right = std::max(right, m_scaleSlider->getBoundingBox().getMaxX() + margin);
    }
    const float rightRoom = engine::engineWindowSize().width - right;
    // Left wins when the hint fits there, or when neither side is wide enough and left has at
    // least as much room. In a window 480 wide with a hint of 200 and a ring radius of 60, a
    // centre at 300 gives leftEdge 234 and goes left; at 150 it is 84 against 264 on the right, so
    // the hint goes right.
    const bool left = leftEdge >= width || leftEdge >= rightRoom;
    if (!left) {
        popup->setPlacement(1, 4);
        popup->layoutPanel();
    }
    const float x = left ? leftEdge : right;
    // The hint is a child of the row, so the place is given relative to it. With the row at (300,
    // 220) and the handle at y = 300, a left edge of 234 becomes (-66, 80), level with the handle.
    popup->setPosition(engine::Point(x - m_buttonRow->getPositionX(), centre.y - rowY));
}

void ObjectGroupSelection::showRotateTutorialPopup() {
    if (!(tutorialHooks.exists && tutorialHooks.exists()) || !m_handle || !m_buttonRow ||
        !(m_members.size() > 1 || (m_members.size() == 1 && m_members.front()->canRotate()))) {
        return;
    }
    HelpMenuItem* bubble = tutorialBubble(world(), "EDITOR_TUTORIAL_ROTATE_OBJECT");
    if (!bubble) {
        return;
    }
    const float s = sEditorControlScale;
    // A first place above the row's centre, 60 points up with s = 1. Once the bubble hangs on the
    // row under the help tag, the next layout can find it there and move it beside the ring.
    bubble->setPosition(engine::Point(0.0f, m_buttonSpacing * 0.5f * s + s * 55.0f));
    bubble->layoutPanel();
    bubble->pinOpen();
    bubble->startPulse();
    m_buttonRow->addChildWithZAndTag(bubble, 0, kHelpBubbleTag);
    if (tutorialHooks.addHintNode) {
        tutorialHooks.addHintNode(bubble);
    }
}
