/*
 * Runs the editor's menu: it loads a card layout over a dimmed backdrop, lets the player rename
 * the level and adjust its settings, and leads to saving, publishing, the level lists or leaving.
 * A card handler normally does little itself: it stores a pending action and slides the layout
 * out. update() steps that slide, and onMenuAnimationFinished() carries out the stored action once
 * the layout is out. The action then either adds a sub-menu or popup as a child, removes this
 * layer, or has the layout slide back in. The controller is shared by all these steps and holds
 * the level, its undo count and the saving.
 */
#include "editor/menus/EditorMenuLayer.h"

#include "editor/menus/EditorMenuStandIns.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/model/EditorStorage.h"
#include "editor/popups/BackIconTags.h"
#include "editor/popups/EditorControlTouches.h"
#include "editor/popups/EditorPopupText.h"
#include "editor/popups/EditorRestorePointLayer.h"
#include "editor/popups/EditorSettingsLayer.h"
#include "editor/screen/EditorScene.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/TargetedTouchHandler.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/nodeactions/ActionInterval.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/Image.h"
#include "engine/scene/textures/Texture2D.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/OnlineContent.h"
#include "online/http/HttpClient.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "services/util/TextFilter.h"
#include "services/util/TextFormat.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/TTFInputLabel.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Node;
using engine::Point;

namespace {

constexpr float kMenuSlideOffset = 800.0f;
constexpr float kMenuBackIconInset = 6.0f;
constexpr float kMenuKeyboardMoveSeconds = 0.3f;
constexpr float kMenuNameBoxWidth = 240.0f;
constexpr float kMenuNameBoxHeight = 45.0f;
// A drag of the settings view takes the touches from its widgets once its touch has gone this far
// up or down from where it began (35 points, squared).
constexpr float kMenuDragCancelDistanceSquared = 1225.0f;
// This value and the sub-menu's order children of this layer, so that a popup lies over an open
// sub-menu. The changes-required popup uses it too, but among the children of the menu's parent.
constexpr int32_t kMenuPopupZ = 100;
constexpr int32_t kMenuSubMenuZ = 5;
// Counts among the children of the menu's parent, because the publish screen takes the place of
// the menu. It cannot be compared with kMenuSubMenuZ.
constexpr int32_t kMenuPublishZ = 10;

// Converts two opposite corners and rebuilds the rectangle from them, so a mirrored node still
// gives a positive size: corners landing at x 100 and x 70 become x 70 with width 30. Only two
// corners are looked at, so for a rotated node the result is not its full bounding box.
engine::Rect menuWorldRectOf(Node* node, const engine::Rect& local) {
    const Point low = node->convertToWorldSpace(local.origin);
    const Point high = node->convertToWorldSpace(
        Point(local.origin.x + local.size.width, local.origin.y + local.size.height));
    return engine::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                        std::abs(high.y - low.y));
}

// Both limits are themselves accepted. The length comes from utf8Length(), since
// std::string::size() would count the bytes of a character that takes several of them.
bool nameLengthAccepted(const std::string& name) {
    const int length = utf8Length(name.c_str());
    return length >= EditorMenuLayer::kNameMinimum && length <= EditorMenuLayer::kNameMaximum;
}

} // namespace

// The layer is built in two steps, and initWithController() reports failure for a null controller
// or a layout that does not load.
EditorMenuLayer* EditorMenuLayer::create(EditorController* controller) {
    return engine::initAndAutorelease(
        new EditorMenuLayer, [&](EditorMenuLayer* layer) { return layer->initWithController(controller); });
}

EditorMenuLayer::~EditorMenuLayer() = default;

// Gives the restore card its text: one line inviting the player to create a point, or a heading
// with the age on a second line. The hours are ignored when no point exists.
std::string EditorMenuLayer::restorePointText(bool exists, int32_t hours) {
    if (!exists)
        return localizedText("EDITOR_CREATE_RESTORE_POINT");
    return localizedText("EDITOR_LAST_RESTORE_POINT") + "\n" + restorePointAgeText(hours);
}

// Builds the whole menu and starts its first slide in. Only the controller and the main layout are
// required: world, level and the parts looked up by tag may each be null and are tested where they
// are used, so a layout without some part still gives a working menu.
bool EditorMenuLayer::initWithController(EditorController* controller) {
    if (!Layer::init() || !controller)
        return false;
    m_controller = controller;
    World* world = controller->editedWorld();
    LevelContainer* level = controller->level();
    const engine::Size window = engine::engineWindowSize();

    // 1. Touches and keys.
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = true;
    setTouchEnabled(true);
    setKeypadEnabled(true);

    // 2. The dim in the colour of the level's time of day.
    const TimeOfDay timeOfDay =
        world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::Dawn;
    const engine::Color3B colour = engine::ui::PopupLayer::dimColorFor(timeOfDay);
    // Starts with alpha 0, and update() raises it as the layout slides in. The dim is a child of
    // the layer and not of m_root, so it stays in place while the layout moves.
    m_dim = engine::LayerColor::createWithSize(engine::Color4B{colour.r, colour.g, colour.b, 0}, window.width,
                                               window.height);
    if (m_dim)
        addChildWithZ(m_dim, -1);

    // 3. The layout, 800 points above its place until it slides in.
    m_root = loadLayoutFile("editor-menu.ccbi", this);
    if (!m_root)
        return false;
    m_root->setPosition(Point(window.width / 2, window.height / 2));
    addChildWithZAndTag(m_root, 0, 0);

    // 4. The back icon in the top-left corner.
    if (Node* back = loadLayoutFile("back-icon.ccbi", this)) {
        back->setAnchorPoint(Point(0.0f, 1.0f));
        if (auto* menu = dynamic_cast<engine::Menu*>(back->findChildByTag(BackIconTags::kMenu)))
            menu->setTouchPriority(kMenuTouchPriority);
        // The position counts from m_root, which stands at the centre of the window. With a window
        // of 480 by 320 this gives (-234, 154): 6 points in from the left and top edges, held by
        // the icon's top-left anchor.
        back->setPosition(
            Point(kMenuBackIconInset - window.width / 2, window.height / 2 - kMenuBackIconInset));
        m_root->addChildWithZ(back, 10);
        if (Node* hint = back->findChildByTag(BackIconTags::kControllerIcon))
            hint->setVisible(false);
    }

    // 5. The level-name field.
    Node* nameArea = m_root->findChildByTag(kNameAreaTag);
    if (nameArea) {
        m_nameButton = nameArea->findChildByTag(kNameButtonTag);
        if (auto* menu = dynamic_cast<engine::Menu*>(
                m_nameButton ? m_nameButton->findChildByTag(kNameButtonMenuTag) : nullptr))
            menu->setTouchPriority(kMenuTouchPriority);
        m_nameField = engine::ui::TTFInputLabel::create(level ? level->name() : std::string(),
                                                        engine::ui::TTFInputLabel::AlignCentre,
                                                        engine::Size(kMenuNameBoxWidth, kMenuNameBoxHeight));
        if (m_nameField) {
            m_nameField->setAnchorPoint(Point(0.5f, 0.0f));
            if (Node* place = nameArea->findChildByTag(kNameFieldPlaceTag))
                m_nameField->setPosition(place->getPosition());
            m_nameField->setMaximumLength(kNameMaximum);
            // A new level's default name is there to be replaced: typing starts a fresh name.
            m_nameField->setReplaceOnEdit(level && isDefaultNewLevelName(level->name()));
            using engine::ui::ControlHandler;
            // The handlers share the work of an edit: onLevelNameChanged only judges the text and
            // shows the markers, the two keyboard handlers move the layout, and onLevelNameEdited
            // is the one that writes the name to the level.
            m_nameField->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&EditorMenuLayer::onLevelNameChanged), 1);
            m_nameField->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&EditorMenuLayer::onKeyboardShown), 64);
            m_nameField->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&EditorMenuLayer::onKeyboardHidden), 32);
            m_nameField->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&EditorMenuLayer::onLevelNameEdited), 256);
            nameArea->addChild(m_nameField);
        }
        showNameMarkers(false, false);
    }

    // 6. The cards: their menus answer before the layer, their labels fit the card, their items
    // ease back to full size after a tap. Every card of the column gets the priority, so that none is
    // left below the layer's swallowing.
    if (Node* buttons = column()) {
        if (engine::Array* children = buttons->getChildren()) {
            for (engine::Object* object : *children) {
                auto* cardNode = static_cast<Node*>(object);
                auto* menu = dynamic_cast<engine::Menu*>(cardNode->findChildByTag(kCardMenuTag));
                // A child of the column without a menu is no tappable card, so it needs neither a
                // priority nor an entry in the scale map.
                if (!menu)
                    continue;
                menu->setTouchPriority(kMenuTouchPriority);
                const int32_t tag = cardNode->getTag();
                // Only these four tags have their label fitted and their item recorded here. The
                // publish card is handled in step 8, because its text has to be chosen before it
                // can be fitted.
                if (tag >= 10 && tag <= 13) {
                    fitCardLabel(tag);
                    if (auto* item = dynamic_cast<engine::MenuItem*>(menu->findChildByTag(kCardItemTag)))
                        m_cardScaleMap[item] = cardNode;
                }
            }
        }
    }

    // 7. The restore-point text and the slot card.
    refreshRestorePointButton();

    // 8. The publish card.
    m_publishCard = card(kPublishCardTag);
    if (m_publishCard) {
        Node* menu = m_publishCard->findChildByTag(kCardMenuTag);
        m_publishItem = dynamic_cast<engine::MenuItem*>(menu ? menu->findChildByTag(kCardItemTag) : nullptr);
        // An empty short id settles the answer by itself, so the online progress is asked only
        // about a level that has one.
        const bool published =
            level && !level->shortId.empty() &&
            OnlineContent::instance().communityProgress().isPublishedShortId(level->shortId);
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(cardLabel(kPublishCardTag))) {
            // The text is set before the fitting, because the scale depends on how wide the chosen
            // text turns out.
            label->setText(localizedText(published ? "EDITOR_UPDATE_LEVEL" : "EDITOR_PUBLISH_LEVEL"));
            fitCardLabel(kPublishCardTag);
        }
        if (m_publishItem)
            m_cardScaleMap[m_publishItem] = m_publishCard;
    }
    if (Node* hidden = m_root->findChildByTag(kHiddenRootTag))
        hidden->setVisible(false);
    if (Node* buttons = column())
        m_hiddenMarker = buttons->findChildByTag(kHiddenColumnTag);
    if (m_hiddenMarker)
        m_hiddenMarker->setVisible(false);

    // 9. The settings view over the clip rectangle.
    Node* settingsArea = m_root->findChildByTag(kSettingsAreaTag);
    Node* clip = settingsArea ? settingsArea->findChildByTag(kClipTag) : nullptr;
    if (clip) {
        const engine::Size clipSize = clip->getContentSize();
        // The container takes the size of the clip rectangle and becomes the content of the scroll
        // view. It is kept in a member because cancelMenuTouches() later looks for the touched
        // widgets inside it.
        m_settingsContainer = engine::Layer::create();
        m_settingsContainer->setPosition(clip->getPosition());
        m_settingsContainer->setContentSize(clipSize);
        m_settingsView = engine::ui::ScrollView::create(clipSize, m_settingsContainer);
        if (m_settingsView) {
            m_settingsView->setDirection(engine::ui::ScrollView::kDirectionVertical);
            m_settingsView->setClippingToBounds(true);
            m_settingsView->setPosition(Point(0.0f, 0.0f));
            // As the delegate, this layer receives scrollViewScrolled(), which tells a drag from a
            // tap on a settings widget.
            m_settingsView->setDelegate(this);
            m_settingsView->setTouchPriority(kScrollTouchPriority);
            clip->addChildWithZ(m_settingsView, 1);
        }
    }
    buildLevelSettingsPage();
    if (m_settingsView) {
        if (engine::ui::Scale9Sprite* thumb = engine::ui::Scale9Sprite::create("UI Assets/scrollbar.png")) {
            thumb->setColor(engine::Color3B{166, 166, 166});
            if (engine::ui::ScrollBar* bar = engine::ui::ScrollBar::create(thumb))
                bar->attachToScrollView(m_settingsView, 10.0f, 10.0f, 10.0f, 10.0f);
        }
    }

    // 10. The thumbnail, or the static picture without one.
    if (Node* area = m_root->findChildByTag(kThumbnailAreaTag)) {
        engine::Sprite* sprite = nullptr;
        bool real = false;
        if (engine::Image* image = controller->thumbnailImage()) {
            auto* texture = new engine::Texture2D();
            if (texture->initWithImage(image)) {
                sprite = engine::Sprite::createWithTexture(texture);
                real = sprite != nullptr;
            }
            // Gives back the reference that came with new. A sprite made from the texture holds
            // its own, and if the loading failed this frees the texture.
            texture->release();
        }
        // Reached without a thumbnail image, and also when the image could not be made into a
        // texture or a sprite.
        if (!sprite)
            sprite = engine::Sprite::createWithFrameName("editor/level-static.png");
        if (sprite) {
            const engine::Size areaSize = area->getContentSize();
            const engine::Size spriteSize = sprite->getContentSize();
            // The smaller of the two ratios shows the whole picture without distortion. A 400 by
            // 300 picture in a 200 by 100 area has ratios 0.5 and 0.33, so it is drawn at about
            // 133 by 100. The test guards the divisions against a size of zero.
            if (spriteSize.width > 0.0f && spriteSize.height > 0.0f)
                sprite->setScale(
                    std::min(areaSize.width / spriteSize.width, areaSize.height / spriteSize.height));
            sprite->setPosition(Point(areaSize.width / 2, areaSize.height / 2));
            area->addChildWithZ(sprite, 10);
            // The player frames belong to the level's own thumbnail, so the static picture goes
            // without them.
            if (real)
                addPlayerFrames(sprite, 0.0f);
        }
    }

    // 11. Slide in.
    addAnimatedNode(m_root, 0.0f, kMenuSlideOffset);
    m_pendingAction = kNone;
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    return true;
}

void EditorMenuLayer::onEnter() {
    Layer::onEnter();
}

// First link of a chain of lookups: card() builds on it and cardLabel() on card(). Each passes a
// null on, so callers need to test only the last result.
Node* EditorMenuLayer::column() const {
    return m_root ? m_root->findChildByTag(kColumnTag) : nullptr;
}

Node* EditorMenuLayer::card(int32_t tag) const {
    Node* buttons = column();
    return buttons ? buttons->findChildByTag(tag) : nullptr;
}

Node* EditorMenuLayer::cardLabel(int32_t tag) const {
    Node* cardNode = card(tag);
    return cardNode ? cardNode->findChildByTag(kCardLabelTag) : nullptr;
}

// Leaves a tenth of the card's width free: a card 200 points wide allows its label 180. Call it
// again after each change of text, since the fit is not kept up by itself.
void EditorMenuLayer::fitCardLabel(int32_t tag) {
    Node* cardNode = card(tag);
    Node* label = cardLabel(tag);
    if (!cardNode || !label)
        return;
    // The label at its layout scale first, so that a longer text shrinks and a shorter one does not.
    fitEditorLabelWidth(label, 0.9f * cardNode->getBoundingBox().size.width);
}

// The two flags are independent, and passing false for both hides the markers, as is done at the
// start and after an edit.
void EditorMenuLayer::showNameMarkers(bool valid, bool invalid) {
    Node* nameArea = m_root ? m_root->findChildByTag(kNameAreaTag) : nullptr;
    if (!nameArea)
        return;
    if (Node* marker = nameArea->findChildByTag(kValidMarkerTag))
        marker->setVisible(valid);
    if (Node* marker = nameArea->findChildByTag(kInvalidMarkerTag))
        marker->setVisible(invalid);
}

// ---- Cards ----

void EditorMenuLayer::slideOutFor(int32_t action) {
    // Stored before the slide starts, since update() reads it during the slide to decide whether
    // the dim fades, and onMenuAnimationFinished() reads it at the end to know what to do.
    m_pendingAction = action;
    startMenuAnimation(0.0f, kOut);
}

// The idle() test, here and in the other handlers that have it, drops a tap that comes at the
// wrong moment, so it cannot replace an action that is already pending.
void EditorMenuLayer::backPressed(engine::Object*) {
    if (idle())
        slideOutFor(kBack);
}

void EditorMenuLayer::newLevelPressed(engine::Object*) {
    if (!idle())
        return;
    // A failure is asked about once the menu is out (savedBefore).
    m_controller->saveCurrentLevel(false, true, false);
    slideOutFor(kNewLevel);
}

void EditorMenuLayer::myLevelsPressed(engine::Object*) {
    if (!idle())
        return;
    // Remembered until the slide is over, when openLevelList() picks the list by it: 1 here, 2 for
    // the official levels.
    m_levelListKind = 1;
    slideOutFor(kLevelList);
}

void EditorMenuLayer::officialLevelsPressed(engine::Object*) {
    if (!idle())
        return;
    m_levelListKind = 2;
    slideOutFor(kLevelList);
}

void EditorMenuLayer::helpPressed(engine::Object*) {
    if (idle())
        slideOutFor(kHelp);
}

void EditorMenuLayer::editorSettingsPressed(engine::Object*) {
    if (idle())
        slideOutFor(kEditorSettings);
}

void EditorMenuLayer::exitEditorPressed(engine::Object*) {
    if (idle())
        slideOutFor(kLeave);
}

void EditorMenuLayer::saveLevelPressed(engine::Object*) {
    if (idle())
        slideOutFor(kSave);
}

void EditorMenuLayer::publishLevelPressed(engine::Object*) {
    if (!idle())
        return;
    // A published level needs more than 24 undo snapshots before it may be published again: with
    // 24 the popup appears, with 25 publishing goes ahead. A level that was not published skips
    // the count.
    if (m_controller->levelWasPublished() && m_controller->undoSnapshotsPushed() <= 24) {
        engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
            localizedText("CHANGES_REQUIRED"), localizedText("CHANGES_REQUIRED_DESC"), this,
            static_cast<engine::ui::LayoutControlSelector>(&EditorMenuLayer::onPopupClosed), true);
        if (popup) {
            popup->addButton(localizedText("OK"), 1);
            popup->setPosition(Point(0.0f, 0.0f));
            if (Node* parent = getParent())
                parent->addChildWithZAndTag(popup, kMenuPopupZ, kChangesRequiredTag);
            popup->linkButtons(1);
        }
        // With kNone the end of the slide starts nothing, so the layout stays out behind the popup
        // until onPopupClosed() brings it back.
        slideOutFor(kNone);
        return;
    }
    // The mark is cleared only after the test above has read it, and before the publish screen
    // opens.
    m_controller->clearPublishedMark();
    slideOutFor(kPublish);
}

// Only gives the field the keyboard, without any slide. The rest follows from the field's own
// events, which move the layout and check the name.
void EditorMenuLayer::editPressed(engine::Object*) {
    if (m_nameField)
        m_nameField->attachWithIME();
}

void EditorMenuLayer::restorePressed(engine::Object*) {
    slideOutFor(kRestorePoint);
}

// Connects the handler names written in the layout files with the methods. A new card needs a row
// in this table, since a name that is not listed yields null. Names are compared exactly,
// including the colon at the end.
engine::MenuSelector EditorMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    using engine::MenuSelector;
    static const std::pair<const char*, MenuSelector> kSelectors[] = {
        {"backPressed:", static_cast<MenuSelector>(&EditorMenuLayer::backPressed)},
        {"newLevelPressed:", static_cast<MenuSelector>(&EditorMenuLayer::newLevelPressed)},
        {"myLevelsPressed:", static_cast<MenuSelector>(&EditorMenuLayer::myLevelsPressed)},
        {"officialLevelsPressed:", static_cast<MenuSelector>(&EditorMenuLayer::officialLevelsPressed)},
        {"helpPressed:", static_cast<MenuSelector>(&EditorMenuLayer::helpPressed)},
        {"editorSettingsPressed:", static_cast<MenuSelector>(&EditorMenuLayer::editorSettingsPressed)},
        {"exitEditorPressed:", static_cast<MenuSelector>(&EditorMenuLayer::exitEditorPressed)},
        {"saveLevelPressed:", static_cast<MenuSelector>(&EditorMenuLayer::saveLevelPressed)},
        {"publishLevelPressed:", static_cast<MenuSelector>(&EditorMenuLayer::publishLevelPressed)},
        {"editPressed:", static_cast<MenuSelector>(&EditorMenuLayer::editPressed)},
        {"restorePressed:", static_cast<MenuSelector>(&EditorMenuLayer::restorePressed)},
    };
    for (const auto& [selectorName, selector] : kSelectors)
        if (name == selectorName)
            return selector;
    return nullptr;
}

// ---- Sub-menus and popups ----

void EditorMenuLayer::resumeFromSubMenu() {
    // Clears the flag that blocks the keys and drops the finished action before the layout slides
    // back, so that nothing of the closed sub-menu carries over into the next slide.
    m_subMenuOpen = false;
    m_pendingAction = kNone;
    startMenuAnimation(0.0f, kIn);
}

void EditorMenuLayer::refreshRestorePointButton() {
    const bool exists = restorePointExists();
    if (auto* label = dynamic_cast<engine::LabelBMFont*>(cardLabel(kRestoreCardTag))) {
        // The age is read only when a restore point exists. The 0 passed otherwise never reaches
        // the text.
        label->setText(restorePointText(exists, exists ? restorePointAgeHours() : 0));
        fitCardLabel(kRestoreCardTag);
    }
    if (Node* slotCard = card(kSlotCardTag)) {
        if (Node* label = slotCard->findChildByTag(kCardLabelTag))
            fitEditorLabelWidth(label, 0.9f * slotCard->getBoundingBox().size.width);
        // A missing level counts as slot -1 and hides the card. So does a copy with fewer than two
        // undo snapshots: a copy in slot 3 shows the card from its second snapshot on, while a
        // level in slot 3 that is no copy shows it at once.
        const int32_t slot = m_controller->level() ? m_controller->level()->slotNumber : -1;
        const bool hidden =
            slot < 1 || (m_controller->levelIsCopy() && m_controller->undoSnapshotsPushed() < 2);
        slotCard->setVisible(!hidden);
    }
}

// The popup has a single answer, so neither the sender nor the event matters: closing it simply
// brings the menu back.
void EditorMenuLayer::onPopupClosed(engine::Object*, uint32_t) {
    resumeFromSubMenu();
}

// Button tag 0 is NO and discards the copy, and YES has tag 2 and keeps it. A sender that is not a
// node is taken as NO.
void EditorMenuLayer::onKeepCopyAnswered(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<Node*>(sender);
    leaveEditor(!button || button->getTag() == 0);
}

// Returns true when the caller may go on with the action at once. On false the caller must stop:
// the failure popup has taken over, and onSaveFailedAnswered() finishes the action after the
// player's answer.
bool EditorMenuLayer::savedBefore(int32_t action) {
    const SlotWriteResult result = m_controller->saveCurrentLevel(false, true, false);
    // A level that is kept in no slot had nothing to save.
    if (slotWriteKeptLevel(result) || result == SlotWriteResult::notInSlot)
        return true;
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("EDITOR_SAVE_FAILED_HEADER"), localizedText("EDITOR_SAVE_FAILED_TEXT"), this,
        static_cast<engine::ui::LayoutControlSelector>(&EditorMenuLayer::onSaveFailedAnswered), false);
    if (!popup)
        return false;
    // Kept for the answer, which arrives in a later call and does not itself say what was being
    // attempted.
    m_unsavedAction = action;
    popup->addButton(localizedText("EDITOR_SAVE_RETRY"), 2);
    popup->addButton(localizedText("EDITOR_DISCARD_UNSAVED"), 0);
    popup->setPosition(Point(0.0f, 0.0f));
    addChildWithZAndTag(popup, kMenuPopupZ, kSaveFailedTag);
    return false;
}

// Retry saves again and discard goes on without saving. Both end in the same place, the action
// that was held up by the failed save.
void EditorMenuLayer::onSaveFailedAnswered(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<Node*>(sender);
    // Copied first, because a retry that fails writes the member again through savedBefore() and
    // the reset below clears it.
    const int32_t action = m_unsavedAction;
    // A failed retry has already put up a new popup with the same action, so this answer ends
    // here. After a successful retry the code goes on as it does for discard.
    if (button && button->getTag() == 2 && !savedBefore(action))
        return;
    m_unsavedAction = kNone;
    if (action == kNewLevel) {
        startNewLevel();
        return;
    }
    // The other action that is saved for is leaving. The global function is called here and not
    // the method leaveEditor(bool), which would first save again or delete the slot.
    removeFromScene();
    ::leaveEditor();
}

// ---- The name ----

void EditorMenuLayer::onLevelNameChanged(engine::Object*, uint32_t) {
    // The markers show only while the player types.
    if (!m_nameField || !m_nameField->isAttached())
        return;
    // Judges the text as typed. The word filter runs only at the end of the edit, so a name marked
    // as valid can still be changed or refused there.
    const bool valid = nameLengthAccepted(m_nameField->getText());
    showNameMarkers(valid, !valid);
}

// Settles the typed name in one of three ways: the filtered text if its length is accepted,
// otherwise the level's previous name, and if that does not fit either, a fresh default name.
// Field and level hold the same name afterwards.
void EditorMenuLayer::onLevelNameEdited(engine::Object*, uint32_t) {
    LevelContainer* level = m_controller->level();
    if (!m_nameField || !level)
        return;
    const std::string typed = m_nameField->getText();
    if (typed != level->name()) {
        // The length is checked after the filter, because filtering may change it.
        const std::string filtered = filterBannedWords(typed);
        if (nameLengthAccepted(filtered)) {
            m_nameField->setText(filtered);
            level->setName(filtered);
            // A snapshot is pushed only where the level's name is written, so going back to the
            // old name adds no undo step.
            m_controller->pushUndoSnapshot();
        } else if (nameLengthAccepted(level->name())) {
            m_nameField->setText(level->name());
        } else {
            const std::string fresh = defaultNewLevelName();
            m_nameField->setText(fresh);
            level->setName(fresh);
            m_controller->pushUndoSnapshot();
        }
    }
    // Worked out anew after each edit: a name the player chose is edited in place next time, while
    // a default name is again replaced by the first typing.
    m_nameField->setReplaceOnEdit(isDefaultNewLevelName(level->name()));
    showNameMarkers(false, false);
}

void EditorMenuLayer::onKeyboardShown(engine::Object*, uint32_t) {
    if (!m_nameField || !m_root)
        return;
    const float offset = m_nameField->getKeyboardOffset();
    // A negative offset is no distance to move by, so the layout stays where it is.
    if (offset < 0.0f)
        return;
    m_keyboardOffset = offset;
    const engine::Size window = engine::engineWindowSize();
    // The target is counted from the centre and not from the present position, so a repeated event
    // does not add up. In a window 320 high an offset of 100 always leads to y 260.
    m_root->runAction(engine::MoveTo::create(kMenuKeyboardMoveSeconds,
                                             Point(window.width / 2, window.height / 2 + offset)));
}

void EditorMenuLayer::onKeyboardHidden(engine::Object*, uint32_t) {
    m_keyboardOffset = 0.0f;
    if (!m_root)
        return;
    const engine::Size window = engine::engineWindowSize();
    m_root->runAction(
        engine::MoveTo::create(kMenuKeyboardMoveSeconds, Point(window.width / 2, window.height / 2)));
}

// ---- Pending actions ----

void EditorMenuLayer::removeFromScene() {
    // The menu goes from its parent while its own step still runs: it lives to the end of it.
    retain();
    // Balances the retain above, but only when the autorelease pool is drained, so the callers can
    // still use their members after the removal below.
    autorelease();
    // The removal goes by tag, so the menu must have been added to its parent under
    // EditorScene::kMenuTag.
    if (Node* parent = getParent())
        parent->removeChildByTagWithCleanup(EditorScene::kMenuTag, true);
}

void EditorMenuLayer::openLevelList() {
    m_controller->saveCurrentLevel(false, true);
    // Any stored value other than 2 opens the player's own levels.
    const int32_t kind = m_levelListKind == 2 ? 2 : 1;
    Node* list = makeLevelList ? makeLevelList(kind, -1) : EditorLevelListStandIn::create(kind, -1);
    if (list)
        addChildWithZAndTag(list, kMenuSubMenuZ, kLevelListTag);
}

void EditorMenuLayer::openPublish() {
    EditorController* controller = m_controller;
    // Read before the removal, after which the menu has no parent. The publish screen is added to
    // this node, since a child of the menu would go away with it.
    engine::Node* scene = getParent();
    removeFromScene();
    Node* publish = makePublish ? makePublish(controller) : EditorPublishStandIn::create(controller);
    if (scene && publish)
        scene->addChildWithZAndTag(publish, kMenuPublishZ, EditorScene::kPublishTag);
}

// Turns the edited level into an empty one and hands over to the wizard. The world is emptied and
// rebuilt first, then the level loses its old identity, then the online record is matched to it,
// and only after that is the controller told that the level was replaced.
void EditorMenuLayer::startNewLevel() {
    EditorController* controller = m_controller;
    World* world = controller->editedWorld();
    LevelContainer* level = controller->level();
    engine::Node* scene = getParent();
    // Leaving the menu's mode removes this menu.
    retain();
    autorelease();
    // From here on the menu has no place in the scene, which is why the parent was fetched above.
    controller->setMode(EditorMode::Editing);
    controller->setPickMode(0);
    controller->clearTouchState();

    const int32_t avatars[4] = {-1, -1, -1, -1};
    world->setupPlayers(avatars, avatars, avatars);
    LevelInfo* info = world->levelInfo();
    if (info) {
        info->setMode(GameMode::SinglePlayer);
        info->setAvatarLook(0);
    }
    world->setupPlayersInOrder(1);

    world->clearObjects(true);
    world->createPhysicsWorld();
    if (level)
        level->loadTheme(info ? info->timeOfDay() : TimeOfDay::Dawn);
    world->rebuildLayers();
    if (level)
        level->generateEdges();
    world->addMissingMarkers();
    world->reset(EditorController::kResetRebuild);

    if (WorldRenderer* renderer = world->renderLayer())
        renderer->resetBloomSettings();
    world->m_runLogicInEditor = true;

    if (level) {
        // Cuts the ties to the previous level. The tests in this menu treat any slot below 1 as no
        // slot, so -1 hides the slot card, and the empty short id makes the publish card offer
        // publishing instead of an update.
        level->onlineLevelId = 0;
        level->onlineLevelValue = 0;
        level->slotNumber = -1;
        level->shortId.clear();
        level->setName(defaultNewLevelName());
        level->autoThumbnails = true;
    }
    controller->resetLevelStatistics();
    if (info) {
        info->setLevelIndex(100);
        info->setPackId(1);
    }
    // The online working record follows: the new name, no slot, no files.
    OnlineLevel& record = OnlineContent::instance().currentLevel();
    // Takes the name from the level, so this has to follow the setName() above.
    record.levelName = level ? level->name() : std::string();
    record.mappedDeviceLevelId = -1;
    record.localLevelFile.clear();
    record.localThumbnailFile.clear();
    controller->levelReplaced(true, false);

    Node* wizard =
        makeWizard ? makeWizard(controller, 100, 0, -1) : EditorWizardLayer::create(controller, 100, 0, -1);
    // The mode changes to Wizard only once the wizard is in the scene. Otherwise the controller
    // stays in the Editing mode set above.
    if (scene && wizard) {
        scene->addChildWithZAndTag(wizard, 2, EditorScene::kWizardTag);
        controller->setMode(EditorMode::Wizard);
    }
}

// Asks only where an answer matters: for a copy that lies in a slot and has more than one undo
// snapshot. A copy in slot 4 with a single snapshot is discarded without a question, and a level
// that is no copy goes on to be saved.
void EditorMenuLayer::confirmLeaveEditor() {
    const bool copy = m_controller->levelIsCopy();
    const int32_t slot = m_controller->level() ? m_controller->level()->slotNumber : -1;
    if (copy && slot >= 1 && m_controller->undoSnapshotsPushed() > 1) {
        engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
            localizedText("EDITOR_KEEP_COPY_HEADER"), localizedText("EDITOR_KEEP_COPY_TEXT"), this,
            static_cast<engine::ui::LayoutControlSelector>(&EditorMenuLayer::onKeepCopyAnswered), false);
        if (popup) {
            popup->addButton(localizedText("YES"), 2);
            popup->addButton(localizedText("NO"), 0);
            popup->setPosition(Point(0.0f, 0.0f));
            addChildWithZAndTag(popup, kMenuPopupZ, kQuestionTag);
            return;
        }
    }
    leaveEditor(copy);
}

// Discarding deletes the slot from storage and saves nothing. Otherwise the level is saved first,
// and when that fails the editor stays open until the player has answered the popup.
void EditorMenuLayer::leaveEditor(bool discard) {
    const int32_t slot = m_controller->level() ? m_controller->level()->slotNumber : -1;
    if (discard) {
        // A level without a slot has nothing in storage to delete.
        if (slot >= 1)
            deleteEditorLevelSlot(slot);
    } else if (!savedBefore(kLeave)) {
        return;
    }
    removeFromScene();
    ::leaveEditor();
}

// ---- Frames, animation, touches and keys ----

void EditorMenuLayer::update(float dt) {
    // An action at the end of the slide out may take the menu away: it lives to the end of the step.
    retain();
    // Network answers are delivered from here, once a frame and before the animation is stepped.
    if (theHttpClient) {
        theHttpClient->pump();
        theHttpClient->dispatchResponses();
    }
    float shown = stepMenuAnimation(dt);
    // The slide back is started here and not in onMenuAnimationFinished(), so that a new slide
    // does not begin while the step that ended the old one is still running.
    if (m_resumeAfterStep) {
        m_resumeAfterStep = false;
        resumeFromSubMenu();
    }
    // Decides whether the dim follows the slide. It fades out only for going back and for a new
    // level. For other actions it is held at full strength, and a later slide in keeps it there,
    // so the backdrop does not flicker around a sub-menu.
    if (menuAnimationDirection() == kOut && m_pendingAction != kBack && m_pendingAction != kNewLevel)
        shown = 1.0f;
    else if (menuAnimationDirection() != kOut && m_dimOpacity > 75)
        shown = 1.0f;
    // Full strength is 0.3 × 255 = 76.5, cut to 76. The test for more than 75 above therefore asks
    // whether the dim has already been fully shown, and it has to change along with this factor.
    const int32_t opacity = static_cast<int32_t>(shown * 0.3f * 255.0f);
    if (m_dim && opacity != m_dimOpacity) {
        m_dimOpacity = opacity;
        m_dim->setOpacity(static_cast<uint8_t>(opacity));
    }
    // 10 × dt of the way back each frame; a frame of a tenth of a second or longer lands on 1, where a
    // larger step would overshoot.
    const float cardStep = std::clamp(10.0f * dt, 0.0f, 1.0f);
    // With a frame of 0.02 seconds the step is 0.2, so a card at scale 0.9 goes to 0.92. The steps
    // get smaller as the card nears full size.
    for (auto& [item, cardNode] : m_cardScaleMap) {
        const float scale = cardNode->getScale();
        if (scale != 1.0f)
            cardNode->setScale(scale + (1.0f - scale) * cardStep);
    }
    // May drop the last reference to the layer, so no member may be used after it.
    release();
}

// Touches are off during a slide in either direction, and onMenuAnimationFinished() turns them on
// again only after a slide in. onButtonDown() relies on this state as well.
void EditorMenuLayer::onMenuAnimationStarted(int) {
    setTouchEnabled(false);
}

// Carries out what slideOutFor() stored. After an action the menu is either gone, out of sight
// beneath a child, or about to return through m_resumeAfterStep.
void EditorMenuLayer::onMenuAnimationFinished(int direction) {
    if (direction == kIn) {
        setTouchEnabled(true);
        return;
    }
    setTouchEnabled(false);
    const int32_t action = m_pendingAction;
    switch (action) {
    case kBack: {
        EditorController* controller = m_controller;
        removeFromScene();
        controller->setMode(EditorMode::Editing);
        break;
    }
    case kLevelList:
        openLevelList();
        break;
    case kSave:
        // Saving keeps the player in the menu: it comes back once the level is in its slot.
        m_controller->saveCurrentLevel(false, true);
        // The saving may have given the level a slot or changed what the cards depend on, so they
        // are brought up to date before the menu returns.
        refreshRestorePointButton();
        m_resumeAfterStep = true;
        break;
    case kEditorSettings:
        // While this flag is set the keys do nothing in the menu, so a key meant for the sub-menu
        // does not also close the menu or leave the editor. resumeFromSubMenu() clears it.
        m_subMenuOpen = true;
        if (EditorSettingsLayer* settings = m_controller->createSettingsPanel())
            addChildWithZAndTag(settings, kMenuSubMenuZ, kEditorSettingsTag);
        break;
    case kNewLevel:
        // newLevelPressed() has already tried to save. Only if the level is still unsaved is it
        // tried again, this time with the popup on failure, whose answer then leads to
        // startNewLevel().
        if (!m_controller->levelUnsaved() || savedBefore(kNewLevel))
            startNewLevel();
        break;
    case kLeave:
        confirmLeaveEditor();
        break;
    case kPublish:
        openPublish();
        break;
    case kHelp:
        m_subMenuOpen = true;
        // Without a help menu to show, the layout comes straight back instead of leaving the
        // player with an empty screen.
        if (Node* help = makeHelpMenu ? makeHelpMenu(m_controller) : nullptr)
            addChildWithZAndTag(help, kMenuSubMenuZ, kHelpTag);
        else
            m_resumeAfterStep = true;
        break;
    case kRestorePoint:
        m_subMenuOpen = true;
        if (EditorRestorePointLayer* restore =
                EditorRestorePointLayer::create(m_controller ? m_controller->editedWorld() : nullptr))
            addChildWithZAndTag(restore, kMenuSubMenuZ, kRestorePointTag);
        break;
    // Also the way of kNone, where a popup is already up and brings the menu back itself.
    default:
        break;
    }
}

// Worked out from the layout at each call, so it follows the layout while it slides or makes room
// for the keyboard. Without the clip node the rectangle has no size.
engine::Rect EditorMenuLayer::clipRectInWorld() const {
    Node* area = m_root ? m_root->findChildByTag(kSettingsAreaTag) : nullptr;
    Node* clip = area ? area->findChildByTag(kClipTag) : nullptr;
    if (!clip)
        return engine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
    const engine::Size size = clip->getContentSize();
    return menuWorldRectOf(clip, engine::Rect(0.0f, 0.0f, size.width, size.height));
}

engine::Rect EditorMenuLayer::nameButtonRectInWorld() const {
    Node* menu = m_nameButton ? m_nameButton->findChildByTag(kNameButtonMenuTag) : nullptr;
    auto* item = dynamic_cast<engine::MenuItem*>(menu ? menu->findChildByTag(kNameButtonItemTag) : nullptr);
    if (!item)
        return engine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
    return menuWorldRectOf(item, item->getHitRect());
}

// Claims touches on the rest of the screen, and as the layer swallows what it claims, they do not
// reach the handlers after it. Over the settings view and the name button it returns false and
// leaves the touch to others.
bool EditorMenuLayer::onTouchBegan(engine::Touch* touch, void*) {
    m_dragFlag = false;
    if (!m_root || !m_root->isVisible())
        return false;
    const Point at = touch->getLocation();
    return !clipRectInWorld().containsPoint(at) && !nameButtonRectInWorld().containsPoint(at);
}

void EditorMenuLayer::onTouchEnded(engine::Touch*, void*) {
    m_dragFlag = false;
}

void EditorMenuLayer::onTouchCancelled(engine::Touch*, void*) {
    m_dragFlag = false;
}

// Tells a scroll from a tap. Once the finger has moved far enough up or down, the widgets under it
// lose their touch, so that a drag that began on a control does not also operate it.
void EditorMenuLayer::scrollViewScrolled(engine::ui::ScrollView* view) {
    if (m_dragFlag || !view)
        return;
    engine::Touch* touch = claimedTouchOf(view);
    if (!touch)
        return;
    // Both points are brought into the view's own space, so the distance is measured in its points
    // whatever its scale on the screen.
    const Point now = view->convertToNodeSpace(touch->getLocation());
    const Point start = view->convertToNodeSpace(touch->getStartLocation());
    const float dy = now.y - start.y;
    // Squaring makes the direction irrelevant. A move of 35 points gives exactly 1225 and is not
    // enough yet, while 36 gives 1296 and cancels. Sideways movement does not count.
    if (dy * dy > kMenuDragCancelDistanceSquared) {
        cancelMenuTouches();
        // Makes the cancelling happen once per drag: later scroll calls return at the top until
        // the flag is cleared by the layer's touch handlers.
        m_dragFlag = true;
    }
}

void EditorMenuLayer::cancelMenuTouches() {
    cancelControlTouches(m_settingsContainer);
}

void EditorMenuLayer::onSystemKey(int code) {
    // Goes through the same path as the pad's Back button, and so under the same conditions.
    if (code == 1)
        onButtonUp(0, engine::PadButton::Back);
}

// Escape on the keyboard (B on a pad) closes the menu, as its back card does. It acts on the press:
// the release of the Escape that opened the menu must not close it again.
void EditorMenuLayer::onButtonDown(int, engine::PadButton button) {
    // Touch is off while the menu is out or slides, and under its popups.
    if (button != engine::PadButton::B || m_subMenuOpen || (m_nameField && m_nameField->isAttached()) ||
        !idle() || !isTouchEnabled())
        return;
    // No menu item is behind this call, and backPressed() does not look at its sender.
    backPressed(nullptr);
}

// Back does more than B: it takes the way out of the editor, with its saving and its question
// about a copy, and it acts on the release. It is ignored while a sub-menu is open or the name is
// being typed.
void EditorMenuLayer::onButtonUp(int, engine::PadButton button) {
    if (button != engine::PadButton::Back || m_subMenuOpen || (m_nameField && m_nameField->isAttached()) ||
        !idle())
        return;
    slideOutFor(kLeave);
}
