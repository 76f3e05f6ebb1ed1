/*
 * Runs the help panel from its layout to its removal: it fits the buttons, shows a hint, slides in
 * and answers the buttons. A way out goes through close(), which stores the action and starts the
 * slide out; update() steps the slide, and onMenuAnimationFinished() then reads the stored action
 * to resume the parent menu or put the level list in the panel's place. The browser pages and the
 * tutorial restart leave the panel open. Button presses reach the handlers through the names in
 * resolveMenuItemSelector().
 */
#include "editor/menus/EditorHelpMenuLayer.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorTutorialState.h"
#include "editor/popups/BackIconTags.h"
#include "editor/popups/EditorPopupFrame.h"
#include "editor/popups/EditorSubMenuHost.h"
#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/runtime/TimeValue.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItem.h"
#include "engine/scene/text/LabelBMFont.h"
#include "platform/UrlOpener.h"
#include "services/bytes/RandomGenerator.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using engine::Node;
using engine::Point;

namespace {

constexpr engine::Color3B kHelpGrey{88, 88, 88};

// The list may be the root itself or a child of it. Only elements are collected, so comments or
// text between the hints do not shift the choice; a missing document or list gives an empty
// vector.
std::vector<XmlNode*> editorHints() {
    std::vector<XmlNode*> hints;
    XmlNode* root = tipsDocument.first_node();
    XmlNode* list =
        root ? (std::strcmp(root->name(), "editor_hints") == 0 ? root : root->first_node("editor_hints"))
             : nullptr;
    for (XmlNode* hint = list ? list->first_node() : nullptr; hint; hint = hint->next_sibling()) {
        if (hint->type() == rapidxml::node_element) {
            hints.push_back(hint);
        }
    }
    return hints;
}

// False without a controller or a tutorial, which leaves the restart button usable.
bool helpTutorialJustStarted() {
    EditorController* controller = EditorController::instance;
    EditorTutorialState* tutorial = controller ? controller->tutorial() : nullptr;
    return tutorial && (tutorial->step() == 1 || tutorial->step() == 2);
}

} // namespace

std::string editorHintKey(uint32_t seed) {
    GameData::instance();
    const std::vector<XmlNode*> hints = editorHints();
    if (hints.empty()) {
        return {};
    }
    RandomGenerator random(seed);
    // The seed is not the index: the first raw value drawn from it is, modulo the count, so a raw
    // value of 23 among 10 hints picks index 3. The same seed gives the same hint while the list
    // is unchanged. The empty check above also keeps this from dividing by zero.
    const XmlNode* hint = hints[random.nextRaw() % hints.size()];
    if (const char* name = xmlTextAttribute(hint, "name")) {
        return name;
    }
    return "EDITOR_HINT_" + std::to_string(xmlIntAttribute(hint, "id", 0));
}

void pickEditorHint(engine::LabelBMFont* label) {
    if (!label) {
        return;
    }
    // Brings the clock into the range of uint32_t before the cast, since converting a larger
    // double is undefined: 4294967300 ms becomes 5.
    const double now = std::fmod(engine::getMilliseconds(), 4294967295.0);
    const std::string key = editorHintKey(static_cast<uint32_t>(now));
    label->setVisible(!key.empty());
    label->setText(key.empty() ? std::string() : localizedText(key));
}

EditorHelpMenuLayer* EditorHelpMenuLayer::create() {
    return engine::initAndAutorelease(new EditorHelpMenuLayer,
                                      [](EditorHelpMenuLayer* layer) { return layer->init(); });
}

bool EditorHelpMenuLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    m_root = addEditorPopupLayout(this, *this, "editor-menu-help.ccbi", kRootTag);
    if (!m_root) {
        return false;
    }

    // Relies on the button tags being consecutive, 200 to 203; a tag the layout lacks is skipped
    // by styleButton().
    for (int32_t tag = kFirstButtonTag; tag <= kRestartButtonTag; ++tag) {
        styleButton(tag);
    }

    addEditorPopupBackIcon(this, m_root, kBackMenuTouchPriority);

    showRandomHint();
    startMenuAnimation(0.0f, kIn);
    // update() steps both the slide and the button scales, so neither would move unscheduled.
    scheduleUpdate();
    return true;
}

Node* EditorHelpMenuLayer::button(int32_t tag) const {
    return m_root ? m_root->findChildByTag(tag) : nullptr;
}

// The hint panel has the same tag as the root (1000), so the search starts at m_root. Null when a
// step is missing or the last node is not a bitmap font label.
engine::LabelBMFont* EditorHelpMenuLayer::hintLabel() const {
    Node* panel = m_root ? m_root->findChildByTag(kHintPanelTag) : nullptr;
    Node* text = panel ? panel->findChildByTag(kHintTextTag) : nullptr;
    return text ? dynamic_cast<engine::LabelBMFont*>(text->findChildByTag(kHintLabelTag)) : nullptr;
}

// Runs for each button at init and again for the restart button after a restart. It can turn that
// button grey and disable it, but has no step that turns it back.
void EditorHelpMenuLayer::styleButton(int32_t tag) {
    Node* node = button(tag);
    if (!node) {
        return;
    }
    const bool grey = tag == kRestartButtonTag && helpTutorialJustStarted();
    if (Node* label = node->findChildByTag(kButtonLabelTag)) {
        const float limit = node->getContentSize().width * (tag == 201 ? 0.6f : 0.9f);
        const float width = label->getBoundingBox().size.width;
        if (width > limit && width > 0.0f && label->getContentSize().width > 0.0f) {
            // The width test uses the bounding box, while the new scale replaces the old one and
            // so comes from the content size. On a button 200 wide the limit is 180, and a label
            // 240 wide gets 0.75; on tag 201 the limit is 120 and the scale 0.5.
            label->setScale(limit / label->getContentSize().width);
        }
        if (grey) {
            if (auto* text = dynamic_cast<engine::LabelBMFont*>(label)) {
                text->setColor(kHelpGrey);
            }
        }
    }
    Node* menu = node->findChildByTag(kButtonMenuTag);
    auto* item = menu ? dynamic_cast<engine::MenuItem*>(menu->findChildByTag(kButtonItemTag)) : nullptr;
    if (!item) {
        return;
    }
    // Keyed by the item, so styling a button twice keeps one entry. The pointers are not owned;
    // both nodes belong to the layout under m_root.
    m_buttonScales[item] = node;
    if (grey) {
        item->setEnabled(false);
    }
}

void EditorHelpMenuLayer::showRandomHint() {
    Node* panel = m_root ? m_root->findChildByTag(kHintPanelTag) : nullptr;
    Node* text = panel ? panel->findChildByTag(kHintTextTag) : nullptr;
    engine::LabelBMFont* label = hintLabel();
    if (!panel || !text || !label) {
        return;
    }
    if (Node* title = panel->findChildByTag(kHintTitleTag)) {
        const float panelWidth = panel->getContentSize().width;
        const float width = title->getBoundingBox().size.width;
        if (width > panelWidth && width > 0.0f && title->getContentSize().width > 0.0f) {
            // Only the width is squeezed; the title keeps its height.
            title->setScaleX(panelWidth / title->getContentSize().width);
        }
    }
    // Text, wrapping width and break rule all change the number of lines, so they have to be set
    // before the height is measured below.
    pickEditorHint(label);
    label->setWidth(text->getContentSize().width);
    label->setLineBreakWithoutSpace(currentLanguage >= 6 && currentLanguage <= 8);
    label->setAlignment(engine::LabelBMFont::alignmentCenter);
    const float height = label->getBoundingBox().size.height;
    const float area = text->getContentSize().height;
    if (height > area && height > 0.0f) {
        // The measured height already includes the present scale, so the factor multiplies it: a
        // text 120 high in an area of 90 at scale 1 goes to 0.75.
        label->setScale(label->getScale() * area / height);
    }
}

void EditorHelpMenuLayer::update(float dt) {
    // The end of the slide out removes the panel: it stays alive to the end of this step.
    retain();
    stepMenuAnimation(dt);
    // Each frame closes 10 × dt of the way; a frame of a tenth of a second or longer reaches the target
    // and stops there, where a larger step would overshoot it and swing further out at each long frame.
    const float step = std::clamp(10.0f * dt, 0.0f, 1.0f);
    for (const auto& [item, node] : m_buttonScales) {
        // A selected button grows towards 1.2 and shrinks back after. From 1.0 with dt 0.02 the
        // step is 0.2, giving 1.04 and then 1.072.
        const float target = item->isSelected() ? 1.2f : 1.0f;
        const float scale = node->getScale();
        if (scale != target) {
            node->setScale(scale + (target - scale) * step);
        }
    }
    // Has to stay last: after a finished slide out this may free the panel, and the loop above
    // still reads its map.
    release();
}

// Action 1 opens the tutorial levels, 2 returns to the menu. Ignoring calls during a slide means a
// second press cannot replace the action already chosen.
void EditorHelpMenuLayer::close(int32_t action) {
    if (!idle()) {
        return;
    }
    m_helpAction = action;
    startMenuAnimation(0.0f, kOut);
}

void EditorHelpMenuLayer::backPressed(engine::Object*) {
    close(2);
}

void EditorHelpMenuLayer::tutorialLevelsPressed(engine::Object*) {
    close(1);
}

void EditorHelpMenuLayer::helpVideosPressed(engine::Object*) {
    if (idle()) {
        platform::UrlOpener::open(kEditorHelpVideosUrl);
    }
}

void EditorHelpMenuLayer::forumPressed(engine::Object*) {
    if (idle()) {
        platform::UrlOpener::open(kEditorForumUrl);
    }
}

void EditorHelpMenuLayer::restartTutorialPressed(engine::Object*) {
    EditorController* controller = EditorController::instance;
    if (!controller) {
        return;
    }
    controller->restartTutorial();
    // Reads the tutorial step afresh, so the button goes grey at once if the restart put it at
    // step 1 or 2.
    styleButton(kRestartButtonTag);
}

void EditorHelpMenuLayer::onSystemKey(int code) {
    if (code == 1) {
        onButtonUp(0, engine::PadButton::Back);
    }
}

void EditorHelpMenuLayer::onButtonUp(int, engine::PadButton button) {
    if (button == engine::PadButton::Back) {
        close(2);
    }
}

void EditorHelpMenuLayer::onMenuAnimationFinished(int direction) {
    if (direction != kOut) {
        return;
    }
    // Taken before the removal, which clears the panel's parent.
    Node* parent = getParent();
    auto* host = dynamic_cast<EditorSubMenuHost*>(parent);
    if (m_helpAction == 2) {
        if (host) {
            host->resumeFromSubMenu();
        }
        removeFromParentWithCleanup(true);
    } else if (m_helpAction == 1) {
        if (!host) {
            return;
        }
        Node* list = levelListFactory ? levelListFactory(kTutorialLevelsKind, kMenuTag) : nullptr;
        if (list) {
            parent->addChildWithZAndTag(list, kMenuZ, kLevelListTag);
        } else {
            // No list was made, so the menu is resumed here; otherwise the list takes over and the
            // menu stays paused.
            host->resumeFromSubMenu();
        }
        removeFromParentWithCleanup(true);
    }
}

// Names must match exactly, colon included; an unknown one gives null. The casts drop the class
// from the pointer type, so a selector may only be called on an EditorHelpMenuLayer.
engine::MenuSelector EditorHelpMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&EditorHelpMenuLayer::backPressed);
    }
    if (name == "tutorialLevelsPressed:") {
        return static_cast<engine::MenuSelector>(&EditorHelpMenuLayer::tutorialLevelsPressed);
    }
    if (name == "helpVideosPressed:") {
        return static_cast<engine::MenuSelector>(&EditorHelpMenuLayer::helpVideosPressed);
    }
    if (name == "forumPressed:") {
        return static_cast<engine::MenuSelector>(&EditorHelpMenuLayer::forumPressed);
    }
    if (name == "restartTutorialPressed:") {
        return static_cast<engine::MenuSelector>(&EditorHelpMenuLayer::restartTutorialPressed);
    }
    return nullptr;
}
