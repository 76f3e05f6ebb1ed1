// The level settings page of the editor menu: a scrolling list of rows, each a title and one widget
// that acts on the level at once. The time of day and the background are changed through the
// new-level wizard after a warning.
#include "editor/menus/EditorMenuLayer.h"
#include "editor/model/EditorController.h"
#include "editor/model/EditorStandIns.h"
#include "editor/popups/EditorPopupText.h"
#include "editor/screen/EditorScene.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "online/content/OnlineContent.h"
#include "play/screens/GameInputLayer.h"
#include "services/audio/Ambience.h"
#include "services/localisation/Localisation.h"
#include "services/start/StartState.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/ControlToggle.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/ControlLabelPicker.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <array>

using engine::Node;
using engine::Point;
using engine::ui::ControlHandler;

namespace {

constexpr engine::Color3B kSettingsTitleColour{99, 92, 41};
constexpr int32_t kWarningZ = 1000;
constexpr int32_t kWizardZ = 2;
// The rows are close enough that the page's first view shows the game mode and the time of day whole.
constexpr float kTitleGap = 8.0f;
constexpr float kRowGap = 15.0f;
constexpr float kChangeButtonHeight = 44.0f;

// A row title hung from its top centre, so that the caller's y is its top edge. It is drawn at
// 0.65 unless that would take more than 0.8 of the page's width, and then at the scale that makes
// it exactly that wide: on a page of 300 the limit is 240, so a label 400 wide, 260 at 0.65, gets
// 240 / 400 = 0.6. Null when the label cannot be made.
engine::LabelBMFont* settingsTitle(const char* key, float pageWidth) {
    engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
    if (!label)
        return nullptr;
    label->setColor(kSettingsTitleColour);
    label->setAnchorPoint(Point(0.5f, 1.0f));
    label->setScale(0.65f);
    const float width = label->getContentSize().width;
    if (width * 0.65f > 0.8f * pageWidth && width > 0.0f)
        label->setScale(0.8f * pageWidth / width);
    return label;
}

// One choice of a picker row. It is null when its label cannot be made, which settingsPicker looks
// for before it uses the items.
engine::MenuItemLabel* settingsPickerItem(const char* key, engine::Object* target,
                                          engine::MenuSelector selector) {
    engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
    return label ? engine::MenuItemLabel::create(label, target, selector) : nullptr;
}

// An autoreleased picker 40 high, or null when the arrow or one of the items is missing or init
// fails. The caller may hand that null on to addWidget, which then leaves the row with its title
// alone.
engine::ui::ControlIndicatorPicker* settingsPicker(float width, const std::vector<Node*>& items) {
    engine::Sprite* arrow = engine::Sprite::createWithFrameName("editor/editor-arrow.png");
    engine::Sprite* dot = engine::Sprite::createWithFrameName("UI Assets/round-indicator-light.png");
    engine::Sprite* marker = engine::Sprite::createWithFrameName("UI Assets/round-indicator-dark.png");
    for (Node* item : items)
        if (!item)
            return nullptr;
    if (!arrow)
        return nullptr;
    auto* picker = new engine::ui::ControlIndicatorPicker();
    // The new picker starts with a reference of its own: a failed init gives it up at once, and a
    // good one hands it to the autorelease pool, so the caller has to add it to a parent or retain
    // it.
    if (!picker->init(arrow, dot, marker, engine::Size(width, 40.0f), items)) {
        picker->release();
        return nullptr;
    }
    picker->autorelease();
    return picker;
}

// The index of the item that a picker activates: the picker tells its new index only once the item
// has run.
int32_t chosenIndexOf(engine::ui::ControlIndicatorPicker* picker, engine::Object* item) {
    const std::vector<Node*>& items = picker->getItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item)
            return static_cast<int32_t>(i);
    // For an object that is not among the picker's items, the present selection is all there is to
    // go by.
    return picker->getSelectedIndex();
}

} // namespace

// Modes other than co-op and versus show as 0, single player. The numbers follow the order in
// which buildLevelSettingsPage lists the picker's items, so a change of that order must be made
// here and in modeOfPickerIndex too.
int32_t EditorMenuLayer::pickerIndexOfMode(GameMode mode) {
    return mode == GameMode::Coop ? 1 : mode == GameMode::Multiplayer ? 2 : 0;
}

// The inverse of pickerIndexOfMode; an index outside 0 to 2 also gives single player.
GameMode EditorMenuLayer::modeOfPickerIndex(int32_t index) {
    return index == 1 ? GameMode::Coop : index == 2 ? GameMode::Multiplayer : GameMode::SinglePlayer;
}

// Makes the page anew from the level's present state, with the lambdas below adding titles and
// widgets from the top down. Two running values do the layout: y is where the next row goes and
// falls with each row, while height adds up the same steps and in the end sizes the container and
// the scroll view. onGameModeChosen calls this again from one of the page's own widgets, so it has
// to stand being run repeatedly.
void EditorMenuLayer::buildLevelSettingsPage() {
    if (!m_settingsContainer)
        return;
    World* world = m_controller->editedWorld();
    LevelContainer* level = m_controller->level();
    LevelInfo* info = world ? world->levelInfo() : nullptr;
    WorldRenderer* renderer = world ? world->renderLayer() : nullptr;

    m_settingsContainer->removeAllChildrenWithCleanup(true);
    // The old toggle went with the container's children, so its pointer must not outlive them. It
    // stays null if no toggle can be made below, which onRunLogicToggled checks.
    m_runLogicToggle = nullptr;
    const float width = m_settingsContainer->getContentSize().width;
    m_settingsContainer->setContentSize(engine::Size(width, 0.0f));
    // The first row hangs from the view's upper edge. On a page taller than the view, y ends below
    // zero, which the shift at the end makes up for.
    float y = m_settingsView ? m_settingsView->getViewSize().height : 0.0f;
    float height = 0.0f;

    auto addTitle = [&](const char* key) {
        engine::LabelBMFont* title = settingsTitle(key, width);
        if (!title)
            return;
        title->setPosition(Point(width / 2, y));
        m_settingsContainer->addChild(title);
        // The bounding box measures the title as scaled, so one drawn 26 high moves y down by 26 +
        // 8 = 34.
        const float step = title->getBoundingBox().size.height + kTitleGap;
        y -= step;
        height += step;
    };
    // A null widget is skipped without moving y, so callers need not check what they pass. The
    // anchor decides which point of the widget lies on y.
    auto addWidget = [&](engine::ui::Control* widget, const Point& anchor) {
        if (!widget)
            return;
        widget->setAnchorPoint(anchor);
        widget->setPosition(Point(width / 2, y));
        // The widgets share one priority, -123, between the menu layer's -228 and the scroll
        // view's -118.
        widget->setTouchPriority(kWidgetTouchPriority);
        m_settingsContainer->addChild(widget);
        const float step = widget->getBoundingBox().size.height + kRowGap;
        y -= step;
        height += step;
    };
    // The title of the row has been added by then, so a missing label or background leaves the
    // title without a button.
    auto addChangeButton = [&](ControlHandler handler) {
        engine::LabelBMFont* label =
            engine::LabelBMFont::create(localizedText("CHANGE"), localizedFontFile());
        engine::ui::Scale9Sprite* background = engine::ui::Scale9Sprite::create("editor/9g-button.png");
        if (!label || !background)
            return;
        label->setColor(engine::Color3B{0, 0, 0});
        label->setScale(0.48f);
        background->setColor(engine::Color3B{166, 166, 166});
        engine::ui::ControlButton* button = engine::ui::ControlButton::create(label, background);
        if (!button)
            return;
        button->setPreferredSize(engine::Size(width / 2, kChangeButtonHeight));
        button->addTargetWithActionForControlEvents(this, handler, engine::ui::ControlEventTouchUpInside);
        addWidget(button, Point(0.5f, 1.0f));
    };
    // A title and a number picker that calls the handler on each change. The value is given in the
    // units the picker shows; the handler has to turn it back into the renderer's units.
    auto addValuePicker = [&](const char* key, float value, float maximum, float step,
                              ControlHandler handler) {
        addTitle(key);
        engine::Sprite* arrow = engine::Sprite::createWithFrameName("editor/editor-arrow.png");
        engine::LabelBMFont* label = engine::LabelBMFont::create("", localizedFontFile());
        if (!arrow || !label)
            return;
        engine::ui::ControlLabelPicker* picker = engine::ui::ControlLabelPicker::create(
            arrow, label, 0.0f, value, maximum, 0.0f, step, engine::Size(200.0f, 50.0f));
        if (!picker)
            return;
        picker->setTouchAreaFactor(0.5f);
        // The starting value is set before the handler is attached, so filling in the page cannot
        // write back to the renderer.
        picker->setValue(value, false);
        picker->addTargetWithActionForControlEvents(this, handler, engine::ui::ControlEventValueChanged);
        addWidget(picker, Point(0.5f, 1.0f));
    };

    // The game mode, which a published level keeps.
    const bool published = level && !level->shortId.empty() &&
                           OnlineContent::instance().communityProgress().isPublishedShortId(level->shortId);
    // A level without a short id counts as unpublished and gets the row.
    if (!published) {
        addTitle("EDITOR_GAME_MODE");
        const auto chosen = static_cast<engine::MenuSelector>(&EditorMenuLayer::onGameModeChosen);
        // As wide as the page: at half of it, the arrows leave the names too little room.
        engine::ui::ControlIndicatorPicker* picker = settingsPicker(
            width, {settingsPickerItem("SINGLE_PLAYER", this, chosen),
                    settingsPickerItem("COOP", this, chosen), settingsPickerItem("VERSUS", this, chosen)});
        if (picker) {
            // onGameModeChosen finds the picker by this tag among the container's children, as a
            // rebuild replaces the picker itself.
            picker->setTag(kGameModePickerTag);
            picker->setSelectedIndex(pickerIndexOfMode(info ? info->mode() : GameMode::SinglePlayer), false);
        }
        addWidget(picker, Point(0.5f, 1.0f));
    }

    addTitle("EDITOR_TIME_OF_DAY");
    addChangeButton(static_cast<ControlHandler>(&EditorMenuLayer::changeTimeOfDayPressed));
    addTitle("EDITOR_BACKGROUND_TEMPLATE");
    addChangeButton(static_cast<ControlHandler>(&EditorMenuLayer::changeBackgroundPressed));

    addTitle("EDITOR_CLONE_SHAPE");
    {
        const auto chosen = static_cast<engine::MenuSelector>(&EditorMenuLayer::onCloneShapeChosen);
        engine::ui::ControlIndicatorPicker* picker =
            settingsPicker(width, {settingsPickerItem("EDITOR_CLONE_SHAPE_NORMAL", this, chosen),
                                   settingsPickerItem("EDITOR_CLONE_SHAPE_CUBE", this, chosen)});
        if (picker) {
            picker->setTag(kCloneShapePickerTag);
            // The picker has two items, so any look other than 0 selects the second: a look of 3
            // shows as index 1.
            picker->setSelectedIndex(info && info->avatarLook() != 0 ? 1 : 0, false);
        }
        addWidget(picker, Point(0.5f, 1.0f));
    }

    addTitle("EDITOR_RUN_LOGIC");
    engine::Sprite* on = engine::Sprite::createWithFrameName("UI Assets/properties-on.png");
    engine::Sprite* off = engine::Sprite::createWithFrameName("UI Assets/properties-off.png");
    // The toggle needs both pictures. Its handler reads the new state from m_runLogicToggle rather
    // than from the sender, so the member has to be set here.
    if (on && off) {
        m_runLogicToggle = engine::ui::ControlToggle::create(off, on, world && world->m_runLogicInEditor);
        if (m_runLogicToggle) {
            m_runLogicToggle->addTargetWithActionForControlEvents(
                this, static_cast<ControlHandler>(&EditorMenuLayer::onRunLogicToggled),
                engine::ui::ControlEventValueChanged);
            addWidget(m_runLogicToggle, Point(0.5f, 0.5f));
        }
    }

    if (bloomEnabled == 1 && renderer) {
        // Bloom amount, brightness and contrast are shown times 100: 1.5 appears as 150, and the
        // limit of 500 stands for 5.0. The exponent and the maximum colour are shown as they are.
        // The factor here and the divisor in the row's handler must match, or each change would
        // rescale the value.
        addValuePicker("EDITOR_BLOOM_AMOUNT", renderer->bloomAmount * 100.0f, 500.0f, 1.0f,
                       static_cast<ControlHandler>(&EditorMenuLayer::onBloomAmountChanged));
        addValuePicker("EDITOR_BLOOM_EXPONENT", renderer->bloomExponent, 50.0f, 0.1f,
                       static_cast<ControlHandler>(&EditorMenuLayer::onBloomExponentChanged));
        addValuePicker("EDITOR_BRIGHTNESS", renderer->brightness * 100.0f, 500.0f, 1.0f,
                       static_cast<ControlHandler>(&EditorMenuLayer::onBrightnessChanged));
        addValuePicker("EDITOR_CONTRAST", renderer->contrast * 100.0f, 500.0f, 1.0f,
                       static_cast<ControlHandler>(&EditorMenuLayer::onContrastChanged));
        addValuePicker("EDITOR_MAX_COLOR", renderer->maxColor, 50.0f, 0.1f,
                       static_cast<ControlHandler>(&EditorMenuLayer::onMaxColorChanged));
    }

    // A page taller than the view is lifted so that it spans the container from its bottom, and the
    // view shows its top.
    const float viewHeight = m_settingsView ? m_settingsView->getViewSize().height : height;
    // With a view of 300 and a page of 500, the rows run from 300 down to -200; lifting each by
    // 200 makes them run from 500 to 0. A page that fits is left where it is.
    if (height > viewHeight) {
        if (engine::Array* rows = m_settingsContainer->getChildren()) {
            for (engine::Object* object : *rows) {
                auto* row = static_cast<Node*>(object);
                row->setPosition(Point(row->getPosition().x, row->getPosition().y + height - viewHeight));
            }
        }
    }
    m_settingsContainer->setContentSize(engine::Size(width, height));
    if (m_settingsView) {
        m_settingsView->setContentSize(engine::Size(width, height));
        // In the same example the offset is 300 - 500 = -200, which brings the container's upper
        // 300 into view. For a page that fits, the minimum holds the offset at 0.
        m_settingsView->scrollToOffset(Point(0.0f, std::min(0.0f, viewHeight - height)), false);
    }
}

// Applies the chosen mode to the open level: players, level info, checkpoints and input map first,
// then the world's rebuild, the page's rebuild and the undo snapshot. Nothing changes when the
// picker or the world is missing.
void EditorMenuLayer::onGameModeChosen(engine::Object* item) {
    auto* picker = dynamic_cast<engine::ui::ControlIndicatorPicker*>(
        m_settingsContainer ? m_settingsContainer->findChildByTag(kGameModePickerTag) : nullptr);
    World* world = m_controller->editedWorld();
    if (!picker || !world)
        return;
    const int32_t index = chosenIndexOf(picker, item);
    m_controller->setPickMode(0);
    // Single player sets up one player; co-op and versus both take the controller's multiplayer
    // count.
    world->setupPlayersInOrder(index == 0 ? 1 : m_controller->multiplayerPlayerCount());
    world->setMatch({-1}, 1);
    const GameMode mode = modeOfPickerIndex(index);
    if (world->levelInfo())
        world->levelInfo()->setMode(mode);
    // Co-op and versus alike turn the multiplayer starts on, and single player turns them off
    // again. List entries that are not checkpoints are passed over.
    for (q::GameObject* object : world->checkpoints().list())
        if (auto* checkpoint = dynamic_cast<q::Checkpoint*>(object))
            checkpoint->setMultiplayerStarts(mode != GameMode::SinglePlayer);
    // Single player sets all four entries to -1. The other modes give entries 1 to 3 their own
    // index and leave entry 0 at -1.
    inputPlayerMap = mode == GameMode::SinglePlayer ? std::array<int32_t, 4>{-1, -1, -1, -1}
                                                    : std::array<int32_t, 4>{-1, 1, 2, 3};
    world->detachAvatarLinks();
    // The reset comes after the mode, the players and the checkpoints are set, so that it runs on
    // the new values; the active layer is applied again afterwards.
    world->reset(EditorController::kResetRebuild);
    m_controller->picking().applyActiveLayer();
    stopAmbience(true);
    // The page is made anew, the picker that called among it: it lives to the end of the frame.
    picker->retain();
    picker->autorelease();
    // The new picker takes its index from the level info, so the mode must be written before this,
    // or the page would show the old one.
    buildLevelSettingsPage();
    // Taken last, so that the snapshot holds the level in its new mode.
    m_controller->pushUndoSnapshot();
}

// Follows the same order as onGameModeChosen, with the value first, then the reset, the active
// layer and the snapshot. The page is not made anew, so the calling picker stays in place and
// needs no retain.
void EditorMenuLayer::onCloneShapeChosen(engine::Object* item) {
    auto* picker = dynamic_cast<engine::ui::ControlIndicatorPicker*>(
        m_settingsContainer ? m_settingsContainer->findChildByTag(kCloneShapePickerTag) : nullptr);
    World* world = m_controller->editedWorld();
    if (!picker || !world)
        return;
    m_controller->setPickMode(0);
    // The item's index is stored directly as the look, so the order of the picker's items fixes
    // the stored values: 0 for the first, 1 for the second.
    if (world->levelInfo())
        world->levelInfo()->setAvatarLook(chosenIndexOf(picker, item));
    world->reset(EditorController::kResetRebuild);
    m_controller->picking().applyActiveLayer();
    m_controller->pushUndoSnapshot();
}

void EditorMenuLayer::onRunLogicToggled(engine::Object*, uint32_t) {
    // Sets the world's flag alone, without a reset or an undo snapshot.
    if (m_runLogicToggle && m_controller->editedWorld())
        m_controller->editedWorld()->m_runLogicInEditor = m_runLogicToggle->isOn;
}

namespace {

// The render layer's value from the picker that sent the change, divided as its row asks.
void writeRenderValue(World* world, engine::Object* sender, float WorldRenderer::*value, float divisor) {
    // The five handlers below share this and name their field by a member pointer. A shown 150
    // with a divisor of 100 is written as 1.5. If the sender is not a label picker, or there is no
    // render layer, the field keeps its value.
    auto* picker = dynamic_cast<engine::ui::ControlLabelPicker*>(sender);
    WorldRenderer* renderer = world ? world->renderLayer() : nullptr;
    if (picker && renderer)
        renderer->*value = picker->getValue() / divisor;
}

} // namespace

// The divisor of 100 undoes the factor its row applied; brightness and contrast do the same.
void EditorMenuLayer::onBloomAmountChanged(engine::Object* sender, uint32_t) {
    writeRenderValue(m_controller->editedWorld(), sender, &WorldRenderer::bloomAmount, 100.0f);
}

// Shown unscaled, so the divisor is 1, as for the maximum colour.
void EditorMenuLayer::onBloomExponentChanged(engine::Object* sender, uint32_t) {
    writeRenderValue(m_controller->editedWorld(), sender, &WorldRenderer::bloomExponent, 1.0f);
}

void EditorMenuLayer::onBrightnessChanged(engine::Object* sender, uint32_t) {
    writeRenderValue(m_controller->editedWorld(), sender, &WorldRenderer::brightness, 100.0f);
}

void EditorMenuLayer::onContrastChanged(engine::Object* sender, uint32_t) {
    writeRenderValue(m_controller->editedWorld(), sender, &WorldRenderer::contrast, 100.0f);
}

void EditorMenuLayer::onMaxColorChanged(engine::Object* sender, uint32_t) {
    writeRenderValue(m_controller->editedWorld(), sender, &WorldRenderer::maxColor, 1.0f);
}

void EditorMenuLayer::changeTimeOfDayPressed(engine::Object*, uint32_t) {
    showChangeWarning("WARNING_TOD_CHANGE", true);
}

void EditorMenuLayer::changeBackgroundPressed(engine::Object*, uint32_t) {
    showChangeWarning("WARNING_BG_CHANGE", false);
}

// Hides the menu's root and asks in a popup, with a handler that depends on which button was
// pressed. From then on that handler is responsible for the root: it either shows it again or
// replaces the whole menu with the wizard.
void EditorMenuLayer::showChangeWarning(const char* messageKey, bool timeOfDay) {
    if (m_root)
        m_root->setVisible(false);
    const auto handler =
        timeOfDay
            ? static_cast<engine::ui::LayoutControlSelector>(&EditorMenuLayer::onTimeOfDayWarningClosed)
            : static_cast<engine::ui::LayoutControlSelector>(&EditorMenuLayer::onBackgroundWarningClosed);
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
        localizedText("WARNING"), localizedText(messageKey), this, handler, false);
    Node* parent = getParent();
    // Without a popup no answer would ever come, so the root has to be shown again here.
    if (!popup || !parent) {
        if (m_root)
            m_root->setVisible(true);
        return;
    }
    // The 2 is the tag by which the closing handlers recognise consent; changing it here means
    // changing both of them.
    popup->addButton(localizedText("CONTINUE"), 2);
    popup->addButton(localizedText("NO"), 0);
    popup->setPosition(Point(0.0f, 0.0f));
    // The popup becomes a sibling of this layer, so hiding the root does not hide the question.
    parent->addChildWithZAndTag(popup, kWarningZ, kQuestionTag);
}

// Only a sender tagged 2 goes on to the wizard. Any other answer, or a sender that is not a node,
// counts as a refusal and brings the menu back.
void EditorMenuLayer::onTimeOfDayWarningClosed(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<Node*>(sender);
    if (button && button->getTag() == 2)
        openWizardFromWarning(200, 2);
    else if (m_root)
        m_root->setVisible(true);
}

void EditorMenuLayer::onBackgroundWarningClosed(engine::Object* sender, uint32_t) {
    auto* button = dynamic_cast<Node*>(sender);
    // Same answers as for the time of day, but the wizard starts at step 300 and runs one step
    // instead of two from 200.
    if (button && button->getTag() == 2)
        openWizardFromWarning(300, 1);
    else if (m_root)
        m_root->setVisible(true);
}

// Replaces the menu with the wizard. The controller and the parent are copied to locals first,
// because removing the layer may destroy it; no instance member may be used after that call, while
// makeWizard is static and can be.
void EditorMenuLayer::openWizardFromWarning(int32_t firstStep, int32_t steps) {
    EditorController* controller = m_controller;
    Node* scene = getParent();
    removeFromScene();
    Node* wizard = makeWizard ? makeWizard(controller, firstStep, 1, steps)
                              : EditorWizardLayer::create(controller, firstStep, 1, steps);
    if (scene && wizard) {
        scene->addChildWithZAndTag(wizard, kWizardZ, EditorScene::kWizardTag);
        // The mode changes only once the wizard is in the scene.
        controller->setMode(EditorMode::Wizard);
    }
}
