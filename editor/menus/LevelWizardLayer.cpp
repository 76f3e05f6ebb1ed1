/*
 * Builds and runs a sliding wizard whose pages change the edited level as soon as a choice is
 * made. The step number drives it: a button or Enter changes m_step, and buildPage() throws the
 * old page away and builds the one for the new step. The template handlers send numbers counted
 * from 1 to a changer layer, while m_backgroundIndex and m_foregroundIndex remember picker
 * positions counted from 0, with -1 for nothing applied yet. On step 500 buildPage() starts the
 * slide out, and its end calls finish(), which hands the level back to the controller and leaves
 * wizard mode.
 */
#include "editor/menus/LevelWizardLayer.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorStorage.h"
#include "editor/screen/EditorScene.h"
#include "editor/screen/TimeOfDayChangerLayer.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/KeyCodes.h"
#include "engine/core/input/Touch.h"
#include "engine/core/input/TouchDispatcher.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "services/audio/Ambience.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "services/util/XmlAttributes.h"
#include "ui/controls/ControlIndicatorPicker.h"
#include "ui/controls/SelectionMenu.h"

#include <algorithm>
#include <cstring>

using engine::Node;
using engine::Point;

namespace {

constexpr float kWizardSlideOffset = 800.0f;
// A longer frame counts as 0.05 in the slide, so one slow frame does not skip the animation.
constexpr float kWizardLongestFrame = 0.05f;
constexpr float kWizardTopInset = 60.0f;
constexpr engine::Color3B kWizardTitleColour{99, 92, 41};

// A list of the templates file ("backgrounds" or "foregrounds").
XmlNode* wizardTemplateList(const char* name) {
    // The root may be the wanted list itself or hold it as a child. A document without a root
    // gives null, which the caller treats as an empty list.
    XmlNode* root = editorTemplatesDocument.first_node();
    if (!root) {
        return nullptr;
    }
    return std::strcmp(root->name(), name) == 0 ? root : root->first_node(name);
}

// The text keys of the templates: the backgrounds of one time of day (an entry without one counts
// as dawn), or every foreground when `timeOfDay` is None.
std::vector<std::string> wizardTemplateKeys(const char* list, TimeOfDay timeOfDay) {
    std::vector<std::string> keys;
    XmlNode* node = wizardTemplateList(list);
    for (XmlNode* entry = node ? node->first_node() : nullptr; entry; entry = entry->next_sibling()) {
        if (entry->type() != rapidxml::node_element) {
            continue;
        }
        if (numberOf(timeOfDay) >= 0 && timeOfDayFrom(xmlIntAttribute(entry, "timeofday", 0)) != timeOfDay) {
            continue;
        }
        const char* name = xmlTextAttribute(entry, "name");
        // A nameless entry still takes a place, because the choice handlers turn a position in
        // this list into a template number.
        keys.emplace_back(name ? name : "");
    }
    return keys;
}

} // namespace

// Mode 1 with a negative step count shows a single page. m_firstStep keeps the opening step, from
// which nextStep() and the done marker measure how far the wizard has come.
LevelWizardLayer::LevelWizardLayer(EditorController* controller, int32_t firstStep, int32_t mode,
                                   int32_t steps)
    : m_controller(controller), m_step(firstStep), m_firstStep(firstStep), m_mode(mode),
      m_steps(mode == 1 && steps < 0 ? 1 : steps) {}

// The layer comes back autoreleased, so the caller has to add it to a parent or retain it. Null
// means that init() failed, for instance because the layout did not load.
LevelWizardLayer* LevelWizardLayer::create(EditorController* controller, int32_t firstStep, int32_t mode,
                                           int32_t steps) {
    auto* layer = new LevelWizardLayer(controller, firstStep, mode, steps);
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Apart from 100, 200 and 300 every step leads to kFinished, kFinished itself included, so asking
// again at the end changes nothing.
int32_t LevelWizardLayer::stepAfter(int32_t step) {
    switch (step) {
    case 100:
        return 200;
    case 200:
        return 300;
    case 300:
        return 400;
    default:
        return kFinished;
    }
}

bool LevelWizardLayer::init() {
    if (!engine::Layer::init()) {
        return false;
    }
    m_root = loadLayoutFile("editor-wizard.ccbi", this);
    if (!m_root) {
        return false;
    }
    const engine::Size window = engine::engineWindowSize();
    m_root->setPosition(Point(window.width / 2, safeAreaTop() - kWizardTopInset));
    addChild(m_root);
    addAnimatedNode(m_root, 0.0f, kWizardSlideOffset);
    m_previous = m_root->findChildByTag(kPreviousTag);
    m_next = m_root->findChildByTag(kNextTag);
    // The marker has the same tag as the next button, so it is looked up among that button's
    // children and not among the root's.
    m_doneMarker = m_next ? m_next->findChildByTag(kDoneMarkerTag) : nullptr;
    m_pageArea = m_root->findChildByTag(kPageAreaTag);
    m_root->setVisible(true);
    startMenuAnimation(0.0f, kIn);
    scheduleUpdate();
    buildPage();
    return true;
}

void LevelWizardLayer::onEnter() {
    // Undone in onExit(), so the dispatcher keeps no pointer to a layer that has left the scene.
    engine::Director::instance()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
    engine::Layer::onEnter();
    setKeypadEnabled(true);
}

void LevelWizardLayer::onExit() {
    engine::Director::instance()->getTouchDispatcher()->removeDelegate(this);
    engine::Layer::onExit();
}

void LevelWizardLayer::update(float dt) {
    // The end of the slide out removes the wizard: it stays alive to the end of this step.
    retain();
    stepMenuAnimation(std::min(dt, kWizardLongestFrame));
    release();
}

// None also comes back when there is no controller, world or level info; the template choices then
// add no changer.
TimeOfDay LevelWizardLayer::levelTimeOfDay() const {
    World* world = m_controller ? m_controller->editedWorld() : nullptr;
    return world && world->levelInfo() ? world->levelInfo()->timeOfDay() : TimeOfDay::None;
}

Node* LevelWizardLayer::page() const {
    return m_pageArea ? m_pageArea->findChildByTag(kPageTag) : nullptr;
}

// ---- Navigation ----

Node* LevelWizardLayer::hitNavigationButton(engine::Touch* touch) const {
    // A button's bounding box is in its parent's coordinates, so the touch is converted to that
    // space first. Hidden buttons are passed over, so a previous button hidden on the first page
    // does not react.
    if (!m_previous || !m_next) {
        return nullptr;
    }
    const Point point = touch->getLocation();
    for (Node* button : {m_previous, m_next}) {
        if (!button->isVisible() || !button->getParent()) {
            continue;
        }
        const Point local = button->getParent()->convertToNodeSpace(point);
        if (button->getBoundingBox().containsPoint(local)) {
            return button;
        }
    }
    return nullptr;
}

// Follows one touch at a time: a second finger is refused until the first has ended or was
// cancelled.
bool LevelWizardLayer::onTouchBegan(engine::Touch* touch, void*) {
    if (m_touch) {
        return false;
    }
    Node* hit = hitNavigationButton(touch);
    if (!hit) {
        return false;
    }
    m_touchedButton = hit;
    m_touch = touch;
    return true;
}

void LevelWizardLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (touch != m_touch) {
        return;
    }
    // Both fields are cleared before the page turns, so the next touch starts afresh. A touch that
    // ends beside the button, or on the other one, turns nothing.
    m_touch = nullptr;
    Node* began = m_touchedButton;
    m_touchedButton = nullptr;
    if (hitNavigationButton(touch) != began) {
        return;
    }
    if (began == m_next) {
        nextStep();
    } else if (began == m_previous) {
        previousStep();
    }
}

void LevelWizardLayer::onTouchCancelled(engine::Touch*, void*) {
    m_touch = nullptr;
    m_touchedButton = nullptr;
}

void LevelWizardLayer::onKeyDown(int, int keyCode) {
    if (keyCode == engine::scancode::kEnter || keyCode == engine::scancode::kKeypadEnter) {
        nextStep();
    }
}

// In mode 1 the distance from the first step limits the pages. With a first step of 200 and two
// steps, 300 is 100 away and is shown, while 400 is 200 away and becomes kFinished. At kFinished
// the step stays the same, so further presses do not start the slide out again.
void LevelWizardLayer::nextStep() {
    const int32_t old = m_step;
    m_step = stepAfter(m_step);
    if (m_mode == 1 && m_step - m_firstStep >= m_steps * 100) {
        m_step = kFinished;
    }
    if (m_step != old) {
        buildPage();
    }
}

// Step 500 falls into the default case, so the wizard cannot be turned back once it slides out.
// Mode 1 stops at the page it opened on, even when that is not page 100.
void LevelWizardLayer::previousStep() {
    if (m_mode == 1 && m_step == m_firstStep) {
        return;
    }
    const int32_t old = m_step;
    switch (m_step) {
    case 200:
        m_step = 100;
        break;
    case 300:
        m_step = 200;
        break;
    case 400:
        m_step = 300;
        break;
    default:
        break;
    }
    if (m_step != old) {
        buildPage();
    }
}

// ---- Pages ----

engine::ui::ControlIndicatorPicker* LevelWizardLayer::makePicker(const std::vector<std::string>& keys,
                                                                 engine::MenuSelector handler, float width) {
    engine::Sprite* arrow = engine::Sprite::createWithFrameName("editor/editor-arrow.png");
    engine::Sprite* dot = engine::Sprite::createWithFrameName("UI Assets/round-indicator-light.png");
    engine::Sprite* marker = engine::Sprite::createWithFrameName("UI Assets/round-indicator-dark.png");
    if (!arrow) {
        return nullptr;
    }
    std::vector<Node*> items;
    for (const std::string& key : keys) {
        engine::LabelBMFont* label = engine::LabelBMFont::create(localizedText(key), localizedFontFile());
        if (!label) {
            continue;
        }
        if (engine::MenuItemLabel* item = engine::MenuItemLabel::create(label, this, handler)) {
            items.push_back(item);
        }
    }
    auto* picker = new engine::ui::ControlIndicatorPicker();
    // The picker joins the autorelease pool only after init() succeeds, so a failed one is deleted
    // by hand. m_pickerKeys is filled on success alone and stays empty otherwise.
    if (!picker->init(arrow, dot, marker, engine::Size(width, 40.0f), items)) {
        delete picker;
        return nullptr;
    }
    picker->autorelease();
    picker->setTouchPriority(kPickerTouchPriority);
    picker->touchAreaFactor = 0.2f;
    // The anchor is the middle of the top edge, so the picker hangs down from the point where the
    // page puts it.
    picker->setAnchorPoint(Point(0.5f, 1.0f));
    m_pickerKeys = keys;
    return picker;
}

void LevelWizardLayer::buildPage() {
    if (!m_pageArea) {
        return;
    }
    if (Node* old = page()) {
        old->removeAllChildrenWithCleanup(true);
        old->removeFromParentWithCleanup(true);
    }
    // These describe the page that was just removed. Without the reset, a page whose control
    // cannot be made would leave a dangling pointer for the handlers to use.
    m_picker = nullptr;
    m_timeOfDayMenu = nullptr;
    m_pickerKeys.clear();
    // The last step has no page: the layout slides out empty, and onMenuAnimationFinished() does
    // the rest.
    if (m_step == kFinished) {
        startMenuAnimation(0.0f, kOut);
        return;
    }
    if (m_step < 100 || m_step > 400 || m_step % 100 != 0) {
        return;
    }

    if (m_previous && m_doneMarker) {
        if (m_mode == 0) {
            m_previous->setVisible(m_step != 100);
            m_doneMarker->setVisible(m_step == 400);
        } else {
            m_previous->setVisible(m_step > m_firstStep);
            // Shows on the page after which nextStep() would finish. From 200 with two steps, page
            // 300 gives 400 - 200 = 200, which reaches 2 * 100; page 200 gives 100 and does not.
            m_doneMarker->setVisible(stepAfter(m_step) - m_firstStep >= m_steps * 100);
        }
    }

    Node* newPage = Node::create();
    const engine::Size area = m_pageArea->getContentSize();
    // Indexed by m_step / 100 - 1, so step 300 takes entry 2. The range check above keeps the
    // index within 0 to 3.
    const char* titles[] = {"EDITOR_GAME_MODE", "EDITOR_TIME_OF_DAY", "EDITOR_BACKGROUND_TEMPLATE",
                            "EDITOR_FOREGROUND_TEMPLATE"};
    // Used as it is when no title can be made; otherwise the content starts 40 below the title's
    // scaled box.
    float contentY = area.height * 0.85f;
    if (engine::LabelBMFont* title =
            engine::LabelBMFont::create(localizedText(titles[m_step / 100 - 1]), localizedFontFile())) {
        title->setColor(kWizardTitleColour);
        title->setScale(0.65f);
        title->setAnchorPoint(Point(0.5f, 1.0f));
        title->setPosition(Point(area.width / 2, area.height * 0.85f));
        newPage->addChild(title);
        contentY = title->getPositionY() - title->getBoundingBox().size.height - 40.0f;
    }
    const Point contentAt(area.width / 2, contentY);
    World* world = m_controller ? m_controller->editedWorld() : nullptr;
    LevelInfo* info = world ? world->levelInfo() : nullptr;
    const float pickerWidth = area.width * 0.75f;

    switch (m_step) {
    case 100:
        m_picker =
            makePicker({"SINGLE_PLAYER", "COOP", "VERSUS"},
                       static_cast<engine::MenuSelector>(&LevelWizardLayer::onGameModeChosen), pickerWidth);
        if (m_picker) {
            m_picker->setPosition(contentAt);
            m_picker->setSelectedIndex(editorGameModeIndex(info ? info->mode() : GameMode::SinglePlayer),
                                       false);
            newPage->addChild(m_picker);
        }
        if (m_controller && world) {
            // An index of -1 marks the first visit. Setting it to 0 keeps a later return to this
            // page from laying template 1 over what was chosen since.
            if (m_backgroundIndex < 0) {
                m_backgroundIndex = 0;
                m_controller->applyBackgroundTemplate(1);
            }
            if (m_foregroundIndex < 0) {
                m_controller->setActiveLayer(0);
                // A single-player level is switched to picker index 1 while the foreground
                // template goes in, then back to 0. The flag is read once beforehand, because
                // setGameMode() changes the mode it looks at.
                const bool single = info && info->mode() == GameMode::SinglePlayer;
                if (single) {
                    setGameMode(1);
                }
                m_controller->applyForegroundTemplate(1);
                if (single) {
                    setGameMode(0);
                }
                m_foregroundIndex = 0;
                m_controller->jumpToFirstCheckpoint();
                m_controller->camera().jump();
            }
        }
        break;
    case 200: {
        // The order has to match the numbers of TimeOfDay, with dawn at 0: the menu's index is
        // turned into a time of day, and back, by number alone.
        const char* names[] = {"dawn", "day", "dusk", "night"};
        std::vector<engine::MenuItem*> items;
        for (const char* name : names) {
            engine::Sprite* off =
                engine::Sprite::createWithFrameName(std::string("editor/") + name + "_off.png");
            engine::Sprite* on =
                engine::Sprite::createWithFrameName(std::string("editor/") + name + "_on.png");
            if (!off || !on) {
                continue;
            }
            if (engine::MenuItemSprite* item = engine::MenuItemSprite::create(
                    off, on, this, static_cast<engine::MenuSelector>(&LevelWizardLayer::onTimeOfDayChosen))) {
                items.push_back(item);
            }
        }
        // With one picture missing the positions would shift against those numbers, so the menu is
        // made from all four items or not at all.
        if (items.size() == 4) {
            m_timeOfDayMenu =
                engine::ui::SelectionMenu::createWithItems(items[0], items[1], items[2], items[3], nullptr);
        }
        if (m_timeOfDayMenu) {
            m_timeOfDayMenu->setIgnoreAnchorForPosition(false);
            m_timeOfDayMenu->setAnchorPoint(Point(0.5f, 1.0f));
            m_timeOfDayMenu->setContentSize(items[0]->getContentSize());
            m_timeOfDayMenu->arrangeHorizontally(5.0f);
            m_timeOfDayMenu->selectItemAtIndex(numberOf(levelTimeOfDay()));
            m_timeOfDayMenu->setPosition(contentAt);
            newPage->addChild(m_timeOfDayMenu);
        }
        // A wizard that opened on this page has applied no background yet and starts with the
        // first one.
        if (m_backgroundIndex < 0) {
            applyBackgroundChoice(0);
        }
        break;
    }
    case 300: {
        // Applies template 1 and records position 0 together, so the picker opens on the item that
        // was applied.
        if (m_backgroundIndex < 0) {
            m_backgroundIndex = 0;
            if (m_controller) {
                m_controller->showTimeOfDayChanger(TimeOfDay::None, 1, -1);
            }
        }
        std::vector<std::string> keys = wizardTemplateKeys(
            "backgrounds", numberOf(levelTimeOfDay()) < 0 ? TimeOfDay::Dawn : levelTimeOfDay());
        // The extra last item means no background. It is counted in m_backgroundCount, by which
        // applyBackgroundChoice() recognises it.
        keys.emplace_back("EDITOR_NONE");
        m_backgroundCount = static_cast<int32_t>(keys.size());
        m_picker =
            makePicker(keys, static_cast<engine::MenuSelector>(&LevelWizardLayer::onBackgroundTemplateChosen),
                       pickerWidth);
        if (m_picker) {
            m_picker->setPosition(contentAt);
            m_picker->setSelectedIndex(m_backgroundIndex, false);
            newPage->addChild(m_picker);
        }
        break;
    }
    case 400: {
        std::vector<std::string> keys = wizardTemplateKeys("foregrounds", TimeOfDay::None);
        m_foregroundCount = static_cast<int32_t>(keys.size());
        m_picker =
            makePicker(keys, static_cast<engine::MenuSelector>(&LevelWizardLayer::onForegroundTemplateChosen),
                       pickerWidth);
        if (m_picker) {
            m_picker->setPosition(contentAt);
            // The picker shows item 0 while m_foregroundIndex may still be -1, so picking item 0
            // then counts as a change and applies template 1.
            m_picker->setSelectedIndex(std::max(m_foregroundIndex, 0), false);
            newPage->addChild(m_picker);
        }
        break;
    }
    default:
        break;
    }
    // The tag is how page() finds this node when the next step replaces it.
    m_pageArea->addChildWithZAndTag(newPage, 2, kPageTag);
}

// ---- Choices ----

void LevelWizardLayer::addChanger(TimeOfDay timeOfDay, int32_t background, int32_t foreground) {
    // Without a controller or scene the choice adds nothing. The changer becomes a child of the
    // scene and not of the wizard, so removing the wizard does not take it along. A number of -1
    // is passed for the part that a choice leaves alone.
    if (!m_controller || !m_controller->scene()) {
        return;
    }
    if (TimeOfDayChangerLayer* changer =
            TimeOfDayChangerLayer::create(m_controller, timeOfDay, background, foreground)) {
        m_controller->scene()->addChildWithZ(changer, EditorController::kTimeOfDayChangerZ);
    }
}

namespace {

// Gives the sender's position among the picker's items. Another sender falls back to the picker's
// own selection, and a missing picker gives -1, which the handlers ignore.
int32_t wizardPickedIndex(engine::Object* sender, engine::ui::ControlIndicatorPicker* picker) {
    if (!picker) {
        return -1;
    }
    const std::vector<Node*>& items = picker->getItems();
    auto found = std::find(items.begin(), items.end(), dynamic_cast<Node*>(sender));
    return found == items.end() ? picker->getSelectedIndex() : static_cast<int32_t>(found - items.begin());
}

} // namespace

void LevelWizardLayer::onGameModeChosen(engine::Object* sender) {
    const int32_t index = wizardPickedIndex(sender, m_picker);
    if (index >= 0) {
        setGameMode(index);
    }
}

void LevelWizardLayer::setGameMode(int32_t index) {
    if (!m_controller || !m_controller->editedWorld()) {
        return;
    }
    setEditorGameModeIndex(*m_controller, index);
    m_controller->editedWorld()->reset(EditorController::kResetRebuild);
}

void LevelWizardLayer::onTimeOfDayChosen(engine::Object*) {
    // The list of backgrounds depends on the time of day, so an old position would point into
    // another list. The first template is remembered here and goes to the changer as number 1.
    m_backgroundIndex = 0;
    if (!m_timeOfDayMenu) {
        return;
    }
    const TimeOfDay chosen = timeOfDayFrom(m_timeOfDayMenu->selectedIndex());
    if (chosen != levelTimeOfDay()) {
        addChanger(chosen, 1, -1);
    }
}

void LevelWizardLayer::onBackgroundTemplateChosen(engine::Object* sender) {
    const int32_t index = wizardPickedIndex(sender, m_picker);
    // Picking the item that is already applied adds no changer, but the visibility mask is put on
    // again either way.
    if (index >= 0 && index != m_backgroundIndex) {
        applyBackgroundChoice(index);
    }
    if (m_controller && m_controller->editedWorld()) {
        m_controller->editedWorld()->applyVisibilityMask(
            static_cast<int32_t>(m_controller->visibilityMask()));
    }
}

void LevelWizardLayer::applyBackgroundChoice(int32_t index) {
    if (!m_controller) {
        return;
    }
    if (m_controller->activeLayer() != 0) {
        // The old layer has to be read before setActiveLayer(0), since changeActiveLayer() is told
        // both. The catalogue and the label are refreshed too, so the editor shows layer 0 as the
        // active one.
        const int32_t old = m_controller->activeLayer();
        m_controller->setActiveLayer(0);
        if (auto* editor = dynamic_cast<EditorLayer*>(
                m_controller->scene() ? m_controller->scene()->findChildByTag(EditorScene::kEditorLayerTag)
                                      : nullptr)) {
            editor->rebuildObjectCatalogue();
            editor->updateLayerLabel();
        }
        m_controller->picking().changeActiveLayer(0, old);
        m_controller->picking().collectObjectsNearCamera();
        m_controller->picking().updateLayerFading();
    }
    // The last item is sent as 0, the others as position plus one. With three templates
    // m_backgroundCount is 4, so position 1 gives 2 and position 3 gives 0. Until page 300 has
    // been built the count is 0, and position 0 gives template 1.
    const bool none = index == m_backgroundCount - 1 && m_backgroundIndex != index;
    const int32_t number = none ? 0 : index + 1;
    if (levelTimeOfDay() != TimeOfDay::None) {
        addChanger(TimeOfDay::None, number, -1);
    }
    m_backgroundIndex = index;
}

void LevelWizardLayer::onForegroundTemplateChosen(engine::Object* sender) {
    const int32_t index = wizardPickedIndex(sender, m_picker);
    if (index >= 0 && index != m_foregroundIndex) {
        applyForegroundChoice(index);
    }
    if (m_controller && m_controller->editedWorld()) {
        m_controller->editedWorld()->applyVisibilityMask(
            static_cast<int32_t>(m_controller->visibilityMask()));
    }
}

// The foreground list has no entry for none, so a position is simply sent plus one: position 0 is
// template 1.
void LevelWizardLayer::applyForegroundChoice(int32_t index) {
    if (levelTimeOfDay() != TimeOfDay::None) {
        addChanger(TimeOfDay::None, -1, index + 1);
    }
    m_foregroundIndex = index;
}

// ---- The end ----

void LevelWizardLayer::onMenuAnimationFinished(int direction) {
    // The slide in may report its end here as well; the direction and step checks keep it from
    // finishing the wizard.
    if (direction == kOut && m_step == kFinished) {
        finish();
    }
}

void LevelWizardLayer::finish() {
    EditorController* controller = m_controller;
    // The mode check lets the work below run once: setMode() leaves wizard mode, so a second call
    // returns here.
    if (!controller || controller->mode() != EditorMode::Wizard) {
        return;
    }
    stopAmbience(true);
    // Mode 1 keeps the undo history and adds one snapshot to it. In mode 0 levelReplaced() clears
    // the history and pushes the first snapshot itself, so a push here would make a second one.
    if (m_mode == 1) {
        controller->levelReplaced(false, false);
        controller->pushUndoSnapshot();
    } else {
        controller->levelReplaced(true, false);
    }
    // Setting the mode removes this layer, which lives on until the frame ends.
    retain();
    autorelease();
    controller->setMode(EditorMode::Editing);
}

void LevelWizardLayer::backPressed(engine::Object*) {
    if (!m_controller || m_leaving) {
        return;
    }
    if (m_mode == 1) {
        // A change of a level that exists: what was chosen stays, as one undo step, and the editor
        // menu comes back.
        engine::Scene* scene = m_controller->scene();
        finish();
        // Comes after finish(), so the menu is opened from editing mode and not from the wizard.
        if (auto* editor = dynamic_cast<EditorLayer*>(
                scene ? scene->findChildByTag(EditorScene::kEditorLayerTag) : nullptr)) {
            editor->menuPressed();
        }
        return;
    }
    // Blocks a second press while the editor is being left, so the slot is deleted once.
    m_leaving = true;
    const int32_t slot = m_controller->level() ? m_controller->level()->slotNumber : 0;
    // A number above 0 means that the new level already has a slot. Backing out of its creation
    // deletes that slot; a level at -1 has none to delete.
    if (slot > 0) {
        deleteEditorLevelSlot(slot);
    }
    leaveEditor();
}

engine::MenuSelector LevelWizardLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The layout's name for the handler ends in a colon, which is part of the comparison. Other
    // names get null.
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&LevelWizardLayer::backPressed);
    }
    return nullptr;
}
