/*
 * Builds one block of the property panel: a header and, while the block is unfolded, a row for
 * each property widget with its control and link button. The widgets have to be added before
 * build(), which makes the header, the rows and the help in that order while one running height
 * grows with them. Three action categories have a header button and no rows. Row controls report
 * to the panel, while the header and the help icon report back to this menu. Folding is kept in a
 * map shared by all menus, and a press on the title changes it and has the panel rebuild.
 */
#include "editor/properties/ObjectPropertyCategoryMenu.h"

#include "editor/model/EditorController.h"
#include "editor/model/EditorSceneHost.h"
#include "editor/popups/EditorSettings.h"
#include "editor/properties/ObjectPropertyLayer.h"
#include "editor/tools/EditorTouchLayer.h"
#include "editor/tools/HelpMenuItem.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/node/Scene.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/logic/SignalNetwork.h"
#include "game/objects/properties/ObjectPropertyObjectPicker.h"
#include "game/objects/properties/ObjectPropertySlider.h"
#include "game/objects/properties/ObjectPropertyTab.h"
#include "game/objects/properties/ObjectPropertyToggle.h"
#include "game/objects/properties/PropertyDefinitions.h"
#include "game/world/core/ObjectGroup.h"
#include "game/world/core/World.h"
#include "services/gamedata/XmlElements.h"
#include "services/localisation/Localisation.h"
#include "services/util/TextFormat.h"
#include "ui/controls/ControlArrowPicker.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlCheckButton.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/fields/ControlValueSlider.h"
#include "ui/screens/PopupLayer.h"

#include <algorithm>

namespace {

constexpr int32_t kControlPriority = -130;

engine::ui::Scale9Sprite* nineSlice(const char* frame) {
    return engine::ui::Scale9Sprite::create(frame);
}

// Both plates are the same for every check button, so callers differ only in icons, size and
// label. With showLabel false the title may be empty, as the star of a group row does.
engine::ui::ControlCheckButton* makeCheckButton(const std::string& title, bool checked,
                                                const engine::Size& size, const char* onIcon,
                                                const char* offIcon, bool showLabel) {
    return engine::ui::ControlCheckButton::create(
        title, localizedFontFile(), nineSlice("editor/9g-button-on.png"),
        nineSlice("editor/9g-button-off.png"), engine::Sprite::createWithFrameName(onIcon),
        engine::Sprite::createWithFrameName(offIcon), checked, showLabel, size);
}

// Whether some selected object's property is fed by a value source of the world.
bool fedByValueSource(const World* world, const q::ObjectGroup* selection, int32_t propertyId) {
    // The cast gives null both for a world without logic and for logic of another type, and then
    // nothing counts as fed. One fed member is enough to make the whole selection's row count as
    // linked.
    auto* network = world ? dynamic_cast<q::SignalSystem::SignalNetwork*>(world->m_logic.get()) : nullptr;
    if (!network || !selection) {
        return false;
    }
    return std::any_of(selection->members().begin(), selection->members().end(), [&](const q::GameObject* o) {
        return network->valueSourceFor(o, propertyId) != nullptr;
    });
}

// The scale that gives a row's link button the height of the row's control.
float linkButtonScale(const engine::Sprite* button) {
    const float height = button->getContentSize().height;
    // At a UI scale of 1 the controls are 33 high, so an image 66 high gets a scale of 0.5. An
    // image without height keeps scale 1, which avoids a division by zero.
    return height > 0.0f ? (10.0f * sEditorUiScale + 23.0f) / height : 1.0f;
}

// Where the link button of a row of the width begins, in the row (its resting look).
float linkButtonLeft(float rowWidth) {
    // The row's origin is its centre, so a row 300 wide has the button's right edge at 160. A
    // button 40 wide after scaling then begins at 120. The sprite is made here only to be
    // measured, and without its image the button counts as having no width.
    const float right = rowWidth / 2.0f + 10.0f;
    const engine::Sprite* button = engine::Sprite::createWithFrameName("editor/button-connection-bg.png");
    return button ? right - button->getContentSize().width * linkButtonScale(button) : right;
}

// The positions in the definition of its offered choices (the not-dev ones), in order.
std::vector<int32_t> offeredPositions(int32_t propertyId) {
    std::vector<int32_t> positions;
    int32_t position = 0;
    // The position moves on for every choice, also for those left out. Three choices with the
    // middle one marked dev give 0 and 2, so an offered choice keeps its place in the full
    // definition.
    for (const XmlNode* choice = firstChildElement(q::propertyDefinition(propertyId)); choice;
         choice = nextSiblingElement(choice), ++position) {
        if (xmlIntAttribute(choice, "dev", 0) != 1) {
            positions.push_back(position);
        }
    }
    return positions;
}

// A choice picker of the tab's offered choices: one label item per choice, tagged with the choice's
// position in the definition (what the value handler takes), the current choice selected.
engine::Node* makeChoicePicker(const q::ObjectPropertyTab& tab, const engine::Size& size,
                               ObjectPropertyLayer* panel) {
    if (tab.choiceNames.empty()) {
        return nullptr;
    }
    std::vector<int32_t> positions = offeredPositions(tab.propertyId);
    // The loop below reads names and positions with the same index, so both lists must be equally
    // long. When the definition offers another number of choices than the tab has names, plain
    // positions 0, 1, 2 and so on are used.
    if (positions.size() != tab.choiceNames.size()) {
        positions.resize(tab.choiceNames.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            positions[i] = static_cast<int32_t>(i);
        }
    }
    std::vector<engine::Node*> items;
    // An index into the items, not a position in the definition: with positions 0 and 2 and a
    // selectedIndex of 2, the second item is chosen and this becomes 1. It stays 0 when no item
    // has the tab's position.
    int selected = 0;
    for (size_t i = 0; i < tab.choiceNames.size(); ++i) {
        const char* key = tab.choiceNames[i];
        engine::LabelBMFont* label =
            engine::LabelBMFont::create(key ? localizedText(key) : std::string(), localizedFontFile());
        if (!label) {
            return nullptr;
        }
        label->setColor(engine::Color3B{0, 0, 0});
        auto* item = engine::MenuItemLabel::create(
            label, panel, static_cast<engine::MenuSelector>(&ObjectPropertyLayer::choiceChosen));
        if (!item) {
            return nullptr;
        }
        item->setTag(positions[i]);
        if (positions[i] == tab.selectedIndex) {
            selected = static_cast<int>(i);
        }
        items.push_back(item);
    }
    // The picker enters the autorelease pool only after init has succeeded, so the failure path
    // can delete it directly. The caller gets null then, and the row is built without a control.
    auto* picker = new engine::ui::ControlArrowPicker();
    if (!picker->init(engine::Sprite::createWithFrameName("editor/properties-arrow.png"),
                      engine::Sprite::createWithFrameName("editor/button-value-handle.png"),
                      nineSlice("editor/9g-button-value.png"), nineSlice("editor/9g-button-value.png"),
                      nineSlice("editor/9g-button-value.png"), size, items)) {
        delete picker;
        return nullptr;
    }
    picker->autorelease();
    picker->setSelectedIndex(selected, false);
    return picker;
}

} // namespace

ObjectPropertyCategoryMenu* ObjectPropertyCategoryMenu::create(int32_t categoryId, bool connectionTab,
                                                               bool linkInputs, bool linkOutputs,
                                                               bool groupWidth) {
    // As with the picker, the menu is autoreleased only once init has succeeded. Until then it
    // belongs to this function, which deletes it on failure.
    auto* menu = new ObjectPropertyCategoryMenu;
    if (menu->init(categoryId, connectionTab, linkInputs, linkOutputs, groupWidth)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

std::map<int64_t, bool>& ObjectPropertyCategoryMenu::expandedStates() {
    // One map for all menus, alive until the program ends, so a block's folding outlasts the menu
    // object that stored it. It is not written to disk here.
    static std::map<int64_t, bool> states;
    return states;
}

int64_t ObjectPropertyCategoryMenu::foldKey(int32_t layerValue, int32_t categoryId) {
    // Layer 3 and category 5 give 196613. The layer is widened before the multiplication, since a
    // value such as 40000 would overflow 32 bits. Keys of different layers stay apart as long as
    // category ids lie between 0 and 65535.
    return static_cast<int64_t>(layerValue) * 65536 + categoryId;
}

bool ObjectPropertyCategoryMenu::init(int32_t categoryId, bool connectionTab, bool linkInputs,
                                      bool linkOutputs, bool groupWidth) {
    if (!engine::Layer::init()) {
        return false;
    }
    setIgnoreAnchorForPosition(true);
    m_categoryId = categoryId;
    m_connectionTab = connectionTab;
    m_linkInputs = linkInputs;
    m_linkOutputs = linkOutputs;
    m_groupWidth = groupWidth;
    // These categories are a single button without rows: init leaves them folded, and build()
    // gives them neither a background nor a stored fold state.
    const bool action = categoryId == kSaveGroup || categoryId == kShowHidden || categoryId == kHideLogic;
    float width = sEditorPanelWidth - 20.0f;
    // At a UI scale of 1 a normal header is 35 high and an action header 33, the height of a row's
    // control. The group width is tested first, so an action block made with it keeps the taller
    // header.
    m_headerHeight = 20.0f * sEditorUiScale + 15.0f;
    if (groupWidth) {
        width += kGroupExtraWidth;
    } else if (action) {
        m_headerHeight = 10.0f * sEditorUiScale + 23.0f;
    }
    setContentSize(engine::Size(width, m_headerHeight));
    if (action) {
        m_expanded = false;
        return true;
    }
    m_expanded = true;
    return true;
}

// Widgets become rows in the order they are added. Their pointers are kept as they are and read in
// build(), so the widgets must still exist then. Without a member the widget gets no map entry,
// memberOf() answers null and the group category skips its row.
void ObjectPropertyCategoryMenu::addWidget(q::ObjectProperty* widget, q::GameObject* member) {
    m_widgets.push_back(widget);
    if (member) {
        m_memberOfWidget[widget] = member;
    }
}

q::GameObject* ObjectPropertyCategoryMenu::memberOf(const q::ObjectProperty* widget) const {
    auto found = m_memberOfWidget.find(widget);
    return found == m_memberOfWidget.end() ? nullptr : found->second;
}

// The map holds the controls of the rows by property id and an action header's button by category
// id. It is filled by build(), so an id that was folded away, or whose control could not be made,
// gives null.
engine::Node* ObjectPropertyCategoryMenu::controlOf(int32_t propertyId) const {
    auto found = m_controls.find(propertyId);
    return found == m_controls.end() ? nullptr : found->second;
}

void ObjectPropertyCategoryMenu::build(ObjectPropertyLayer* panel) {
    m_panel = panel;
    const bool action =
        m_categoryId == kSaveGroup || m_categoryId == kShowHidden || m_categoryId == kHideLogic;
    if (!action && panel && panel->controller()) {
        // A connection tab neither reads nor stores a fold state: it stays unfolded as init left
        // it, and titlePressed() ignores presses there. Other blocks take the state stored for the
        // active layer, and without an entry they start unfolded. This comes before the header,
        // whose arrow shows the state.
        if (!m_connectionTab) {
            auto& states = expandedStates();
            auto stored = states.find(foldKey(panel->controller()->activeLayerKey(), m_categoryId));
            if (stored != states.end()) {
                m_expanded = stored->second;
            }
        }
        m_background = nineSlice("editor/9g-bg-1.png");
        if (m_background) {
            if (m_connectionTab) {
                m_background->setColor(engine::Color3B{88, 88, 88});
            }
            m_background->setOpacity(178);
            m_background->setAnchorPoint(engine::Point(0.5f, 1.0f));
            addChild(m_background);
        }
    }
    // The order matters: the header sets the running height, the rows add to it and collect the
    // help text, and the help needs both. The size of the menu and of its background can only be
    // set after that.
    buildHeader();
    // The rows use the panel without checking it, so none are built without one.
    if (!action && m_expanded && panel) {
        buildRows();
    }
    // The margin below the last row. A folded block at a UI scale of 1 thus ends up 35 + 20 = 55
    // high.
    m_menuHeight += 20.0f;
    buildHelp();
    setContentSize(engine::Size(getContentSize().width, m_menuHeight));
    if (m_background) {
        m_background->setPreferredSize(engine::Size(getContentSize().width, m_menuHeight));
    }
}

void ObjectPropertyCategoryMenu::buildHeader() {
    const float width = getContentSize().width;
    const std::string title = localizedText(formatString("%s_%i", "PROPCAT", m_categoryId));
    engine::LabelBMFont* label = engine::LabelBMFont::create(title, localizedFontFile());
    if (label) {
        const engine::Size size = label->getContentSize();
        // The title takes the smallest of 0.48, the scale that fits 58% of the width and the one
        // that fits the header's height. In a block 300 wide, a title of 600 by 60 gets 0.29 from
        // its width, as the height of 35 would allow 0.58. The same scale later caps most captions
        // and labels of the rows, so a long title makes them smaller too.
        m_titleScale = 0.48f;
        if (size.width > 0.0f) {
            m_titleScale = std::min(m_titleScale, 0.58f * width / size.width);
        }
        if (size.height > 0.0f) {
            m_titleScale = std::min(m_titleScale, m_headerHeight / size.height);
        }
        label->setColor(engine::Color3B{0, 0, 0});
    }
    const engine::Size headerSize(width, m_headerHeight);
    if (m_categoryId == kSaveGroup) {
        engine::ui::Scale9Sprite* plate = nineSlice("editor/9g-button.png");
        if (label && plate) {
            label->setScale(m_titleScale);
            if (auto* button = engine::ui::ControlButton::create(label, plate)) {
                button->setPreferredSize(headerSize);
                button->setAnchorPoint(engine::Point(0.5f, 1.0f));
                button->setTouchPriority(kControlPriority);
                button->addTargetWithActionForControlEvents(
                    this,
                    static_cast<engine::ui::ControlHandler>(&ObjectPropertyCategoryMenu::groupActionPressed),
                    engine::ui::ControlEventTouchUpInside);
                addChildWithZ(button, 1);
                m_controls[m_categoryId] = button;
            }
        }
    } else if (m_categoryId == kShowHidden || m_categoryId == kHideLogic) {
        // The box starts checked for kShowHidden and unchecked for kHideLogic, whatever the state
        // of the group's members. A change of its value in either direction runs the category's
        // action.
        if (auto* check = makeCheckButton(title, m_categoryId == kShowHidden, headerSize,
                                          "editor/button-icon-on.png", "editor/button-icon-off.png", true)) {
            check->setAnchorPoint(engine::Point(0.5f, 1.0f));
            check->setTouchPriority(kControlPriority);
            check->addTargetWithActionForControlEvents(
                this,
                static_cast<engine::ui::ControlHandler>(&ObjectPropertyCategoryMenu::groupActionPressed),
                engine::ui::ControlEventValueChanged);
            addChildWithZ(check, 1);
            m_controls[m_categoryId] = check;
        }
    } else if (label) {
        // Every other category has a title that can be pressed to fold the block, with an arrow at
        // the right end that is turned by -90 degrees while the block is folded.
        label->setScale(m_titleScale);
        if (auto* item = engine::MenuItemLabel::create(
                label, this, static_cast<engine::MenuSelector>(&ObjectPropertyCategoryMenu::titlePressed))) {
            item->setTag(42);
            item->setAnchorPoint(engine::Point(0.0f, 0.5f));
            item->setPosition(
                engine::Point(0.0f, 0.2f * item->getContentSize().height - 0.5f * m_headerHeight));
            if (engine::Menu* menu = engine::Menu::createWithItem(item)) {
                menu->setPosition(engine::Point(20.0f - width / 2.0f, -8.0f));
                addChildWithZAndTag(menu, 2, 34);
            }
        }
        if (engine::Sprite* arrow = engine::Sprite::createWithFrameName("editor/categorty-arrow.png")) {
            arrow->setPosition(engine::Point(width / 2.0f - 20.0f, -m_headerHeight / 2.0f));
            arrow->setRotation(m_expanded ? 0.0f : -90.0f);
            addChildWithZAndTag(arrow, 2, 35);
            m_headerAnchor = arrow;
        }
    }
    // Assigned, not added: the running height starts here, and the rows must come after it.
    m_menuHeight = m_headerHeight;
}

void ObjectPropertyCategoryMenu::buildRows() {
    // The top of the block is at 0 and y falls downwards. With a header of 35 the first caption or
    // row is centred at -65.
    float y = -m_headerHeight - 30.0f;
    for (q::ObjectProperty* widget : m_widgets) {
        q::GameObject* member = memberOf(widget);
        if (m_categoryId == kGroupCategory && !member) {
            continue;
        }
        buildRow(widget, member, y);
    }
}

// Adds one row at y and moves y below it, so that the next call can go on from there. Every step
// taken from y is added to m_menuHeight as well, which keeps the background as tall as its rows. A
// widget of a kind not listed here leaves both untouched.
void ObjectPropertyCategoryMenu::buildRow(q::ObjectProperty* widget, q::GameObject* member, float& y) {
    const int32_t kind = widget->widgetKind();
    if (kind != q::ObjectProperty::Toggle && kind != q::ObjectProperty::Slider &&
        kind != q::ObjectProperty::Tab && kind != q::ObjectProperty::ObjectPicker &&
        kind != q::ObjectProperty::ValueSetter && kind != q::ObjectProperty::Button) {
        return;
    }
    const int32_t id = widget->propertyId;
    const float menuWidth = getContentSize().width;
    // The row is measured from the panel's width, not from the menu's, so that it is equally wide
    // in a block with the extra group width. With a panel width of 320 and a UI scale of 1, the
    // row is 300 wide and its control 280 by 33.
    const float rowWidth = sEditorPanelWidth - 20.0f;
    const engine::Size controlSize(rowWidth - (10.0f * sEditorUiScale + 10.0f),
                                   10.0f * sEditorUiScale + 23.0f);
    const float gap = std::min(10.0f * sEditorUiScale, 15.0f);
    // Zero in a block of normal width, and half of the extra width in a group block, where it
    // moves the caption to the right.
    const float captionX = (menuWidth - rowWidth) / 2.0f;

    // Enabled only when relevant and not linked.
    bool linkable = false;
    bool relevant = false;
    // On the connection tab relevant stays false, so the controls there show their values but are
    // built disabled. What counts there is linkable, which needs both a selection and a connection
    // source.
    if (!m_connectionTab) {
        relevant = std::find(m_relevantIds.begin(), m_relevantIds.end(), id) != m_relevantIds.end();
    } else if (m_panel->selection() && m_panel->connectionSource()) {
        linkable = EditorController::canLink(*m_panel->selection(), m_panel->connectionSource(), id,
                                             m_linkInputs, m_linkOutputs);
    }
    bool linked = fedByValueSource(m_panel->editedWorld(), m_panel->selection(), id);
    if (const auto* picker = dynamic_cast<const q::ObjectPropertyObjectPicker*>(widget)) {
        // An object picker also counts as linked once it has targets, even when no value source
        // feeds it.
        linked = linked || !picker->targets.empty();
    }
    const bool enabled = relevant && !linked;

    const std::string& name = localizedText(widget->name);
    // Each described property adds a line of the form "name - description". The text is gathered
    // while the rows are built, so a folded block has none and gets no help icon.
    if (hasLocalizedText(widget->description)) {
        if (!m_helpText.empty()) {
            m_helpText += "\n";
        }
        m_helpText += name + " - " + localizedText(widget->description);
    }

    // Toggles and buttons carry the name on their own face; the other kinds need it above the
    // control.
    if (kind != q::ObjectProperty::Toggle && kind != q::ObjectProperty::Button) {
        if (engine::LabelBMFont* caption = engine::LabelBMFont::create(name, localizedFontFile())) {
            // Dark on the properties' pale blocks, light on the connections' dark ones.
            caption->setColor(m_connectionTab ? engine::Color3B{225, 225, 225} : engine::Color3B{40, 40, 40});
            caption->setScale(kind == q::ObjectProperty::Slider ? 0.39f : std::min(0.39f, m_titleScale));
            const float shown = caption->getContentSize().width * caption->getScaleX();
            if (shown > rowWidth - 20.0f && shown > 0.0f) {
                // Only the horizontal scale shrinks: in a row of 300, a caption shown 350 wide at
                // 0.39 gets 0.312 across and fills 280. Its height stays, so the step below does
                // not depend on the length of the text.
                caption->setScaleX(caption->getScaleX() * (rowWidth - 20.0f) / shown);
            }
            caption->setPosition(engine::Point(captionX, y));
            addChildWithZ(caption, 3);
            const float step =
                5.0f * sEditorUiScale + caption->getContentSize().height * caption->getScaleY();
            y -= step;
            m_menuHeight += step;
        }
    }

    engine::Node* row = engine::Node::create();
    row->setPosition(engine::Point(0.0f, y));
    row->setAnchorPoint(engine::Point(0.0f, 0.5f));
    // In a group block the control moves to the right, which leaves room for the star at the left
    // end.
    const float controlX = m_groupWidth ? 17.5f : 0.0f;
    // The control ends short of the row's link button, which stands at the row's right end: the
    // switch's and the slider's right ends and the picker's right arrow stay in reach.
    const bool linkButton = kind != q::ObjectProperty::Button || id == 388;
    engine::Size fittedSize = controlSize;
    const float controlLeft = controlX - controlSize.width / 2.0f;
    if (linkButton) {
        const float clearOfLink = linkButtonLeft(rowWidth) - 2.0f;
        // With a control of 280 by 33 from -140 and a link button beginning at 120, the control
        // has to end at 118: it becomes 258 wide and its centre moves to -11. Where no more than
        // twice the control's height would be left, it keeps its full width instead.
        if (controlLeft + fittedSize.width > clearOfLink &&
            clearOfLink - controlLeft > 2.0f * controlSize.height) {
            fittedSize.width = clearOfLink - controlLeft;
        }
    }
    const float controlCentreX = controlLeft + fittedSize.width / 2.0f;
    // Stays null when an image or a label cannot be made. The row is still added then, with its
    // link button and its usual height.
    engine::Node* control = nullptr;
    auto* handlerTarget = m_panel;
    switch (kind) {
    case q::ObjectProperty::Toggle: {
        const auto* toggle = static_cast<const q::ObjectPropertyToggle*>(widget);
        if (auto* check = makeCheckButton(name, toggle->value, fittedSize, "editor/button-icon-on.png",
                                          "editor/button-icon-off.png", true)) {
            check->addTargetWithActionForControlEvents(
                handlerTarget, static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::toggleChanged),
                engine::ui::ControlEventValueChanged);
            check->setTouchPriority(kControlPriority);
            check->setEnabled(enabled);
            control = check;
        }
        break;
    }
    case q::ObjectProperty::Slider:
    case q::ObjectProperty::ValueSetter: {
        const auto* value = static_cast<const q::SteppedValueProperty*>(widget);
        // All five numbers are multiplied by the factor, so the slider works in displayed units: a
        // range of 0 to 1 in steps of 0.1 shows as 0 to 10 in steps of 1 with a factor of 10.
        const float f = value->uiFactor;
        auto* slider = engine::ui::ControlValueSlider::create(
            engine::Sprite::createWithFrameName("editor/button-icon-increase.png"),
            engine::Sprite::createWithFrameName("editor/button-icon-decrease.png"),
            nineSlice("editor/9g-button-value.png"), nineSlice("editor/9g-button-value.png"),
            nineSlice("editor/9g-button-value.png"), nineSlice("editor/button-value-slider.png"),
            engine::Sprite::createWithFrameName("editor/button-value-handle.png"), nullptr, value->value * f,
            value->minValue * f, value->maxValue * f, value->defaultValue * f, value->step * f, fittedSize);
        if (slider) {
            slider->addTargetWithActionForControlEvents(
                handlerTarget, static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::sliderChanged),
                engine::ui::ControlEventValueChanged);
            slider->addTargetWithActionForControlEvents(
                handlerTarget,
                static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::sliderKeyboardShown),
                engine::ui::ControlEventTouchUpOutside);
            slider->addTargetWithActionForControlEvents(
                handlerTarget,
                static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::sliderKeyboardHidden),
                engine::ui::ControlEventTouchUpInside);
            slider->setTouchPriority(kControlPriority);
            slider->setEnabled(enabled);
            control = slider;
        }
        break;
    }
    case q::ObjectProperty::Tab: {
        control =
            makeChoicePicker(*static_cast<const q::ObjectPropertyTab*>(widget), fittedSize, handlerTarget);
        // makeChoicePicker() returns a plain node or null, and the cast of null is null again, so
        // a picker that failed is passed over here.
        if (auto* picker = dynamic_cast<engine::ui::ControlArrowPicker*>(control)) {
            picker->setTouchPriority(kControlPriority);
            picker->setEnabled(enabled);
        }
        break;
    }
    case q::ObjectProperty::ObjectPicker: {
        // A box with a text, not a control: it has no event handler and no enabled state. The text
        // is the prompt without targets, "1 OBJECT" for one and "3 OBJECTS" for three.
        const auto* picker = static_cast<const q::ObjectPropertyObjectPicker*>(widget);
        const size_t count = picker->targets.size();
        std::string text;
        if (count == 0) {
            text = localizedText(picker->multiple ? "SELECT OBJECTS" : "SELECT OBJECT");
        } else {
            text = formatString(count == 1 ? "%d OBJECT" : "%d OBJECTS", static_cast<int>(count));
        }
        // Half transparent only on the connection tab, for a property that the connection source
        // cannot be linked to.
        const uint8_t opacity = m_connectionTab && !linkable ? 127 : 255;
        if (engine::ui::Scale9Sprite* box = nineSlice("editor/9g-bg-1.png")) {
            box->setPreferredSize(fittedSize);
            box->setOpacity(opacity);
            if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
                label->setColor(engine::Color3B{0, 255, 0});
                label->setOpacity(opacity);
                label->setScale(std::min(0.39f, m_titleScale));
                label->setPosition(engine::Point(fittedSize.width / 2.0f, fittedSize.height / 2.0f));
                box->addChild(label);
            }
            control = box;
        }
        break;
    }
    case q::ObjectProperty::Button: {
        engine::LabelBMFont* label = engine::LabelBMFont::create(name, localizedFontFile());
        engine::ui::Scale9Sprite* plate = nineSlice("editor/9g-button.png");
        if (label && plate) {
            label->setColor(engine::Color3B{0, 0, 0});
            label->setScale(std::min(0.39f, m_titleScale));
            if (auto* button = engine::ui::ControlButton::create(label, plate)) {
                button->setPreferredSize(fittedSize);
                button->addTargetWithActionForControlEvents(
                    handlerTarget,
                    static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::buttonPressed),
                    engine::ui::ControlEventTouchUpInside);
                button->setTouchPriority(kControlPriority);
                button->setEnabled(enabled);
                control = button;
            }
        }
        break;
    }
    default:
        break;
    }
    if (control) {
        control->setAnchorPoint(engine::Point(0.5f, 0.5f));
        control->setPosition(engine::Point(controlCentreX, 0.0f));
        // The control carries the property id as its tag and the group member as its user data,
        // which is null for a widget added without a member.
        control->setTag(id);
        control->setUserData(member);
        row->addChild(control);
        // The map has one place for each id: when several members of a group have a row for the
        // same property, controlOf() gives the control built last.
        m_controls[id] = control;
    }

    // The link button: every row but a button's (the label text's excepted).
    if (linkButton) {
        const int32_t override = q::propertyInputOverride(id);
        // A linkable property glows on the side it belongs to: one with an input override while
        // inputs are being linked, one without while outputs are. With only inputs being linked, a
        // property without an override stays dark even when it is linkable.
        const bool glow = m_connectionTab && linkable &&
                          ((m_linkInputs && override != 0) || (m_linkOutputs && override == 0));
        engine::Sprite* button = engine::Sprite::createWithFrameName(
            glow ? "editor/button-connection-glow.png" : "editor/button-connection-bg.png");
        if (button) {
            const float height = button->getContentSize().height;
            const float s = linkButtonScale(button);
            button->setScale(s);
            button->setAnchorPoint(engine::Point(1.0f, 0.5f));
            // The glowing image reaches a little further out: at a scale of 0.5 its right edge is
            // 12.5 past the row's end instead of 10.
            button->setPosition(engine::Point(rowWidth / 2.0f + (glow ? 5.0f * s + 10.0f : 10.0f), 0.0f));
            // A linked row shows the closing icon, except while it glows as a possible target;
            // then it keeps the connection icon.
            const bool showClose = linked && !(m_connectionTab && glow);
            if (engine::Sprite* icon =
                    engine::Sprite::createWithFrameName(showClose ? "editor/button-connection-icon-close.png"
                                                                  : "editor/button-connection-icon.png")) {
                // The icon is a child of the button and scales with it, so its place is given in
                // the button's unscaled size.
                icon->setPosition(engine::Point(button->getContentSize().width / 2.0f, height / 2.0f));
                icon->setColor(showClose ? engine::Color3B{0, 0, 255} : engine::Color3B{88, 88, 88});
                icon->setFlipX(override == 0);
                if (m_connectionTab && !glow) {
                    icon->setOpacity(178);
                    button->setColor(engine::Color3B{88, 88, 88});
                }
                button->addChild(icon);
            }
            button->setTag(id);
            button->setUserData(member);
            row->addChild(button);
            // The button is a plain sprite without events of its own, so it is handed to the
            // panel, with the property id and the member attached as on the control.
            m_panel->addLinkButton(button);
        }
    }

    // The star: the single grouped object's group exposes the property.
    if (m_groupWidth) {
        const float side = 10.0f * sEditorUiScale + 23.0f;
        q::ObjectGroup* group = m_panel->groupOfSingle();
        const q::ObjectGroup* selection = m_panel->selection();
        // Only the first selected object is looked up in the group. Without a group or with an
        // empty selection the star starts switched off.
        const bool exposed = group && selection && !selection->members().empty() &&
                             group->hasProperty(selection->members().front(), id);
        if (auto* star =
                makeCheckButton("", exposed, engine::Size(side, side), "editor/button-favorite-on.png",
                                "editor/button-favorite-off.png", false)) {
            star->setTouchPriority(kControlPriority);
            star->setTag(id);
            star->setPosition(engine::Point(-(menuWidth / 2.0f - 10.0f) - 4.0f, 0.0f));
            star->addTargetWithActionForControlEvents(
                m_panel, static_cast<engine::ui::ControlHandler>(&ObjectPropertyLayer::exposureToggled),
                engine::ui::ControlEventValueChanged);
            row->addChildWithZ(star, 30);
        }
    }
    addChild(row);
    // At a UI scale of 1 the step is 33 + 10 = 43. The gap grows with the UI scale but stops at
    // 15, which it reaches at 1.5. The step does not depend on whether a control was made.
    const float step = controlSize.height + gap;
    y -= step;
    m_menuHeight += step;
}

// Makes the help icon with its text panel, or nothing at all when no property has a description or
// one of the three images is missing.
void ObjectPropertyCategoryMenu::buildHelp() {
    if (m_helpText.empty()) {
        return;
    }
    engine::Sprite* pointer = engine::Sprite::createWithFrameName("editor/hud-back.png");
    engine::ui::Scale9Sprite* background = nineSlice("editor/9g-bg-1.png");
    engine::Sprite* icon = engine::Sprite::createWithFrameName("editor/icon-help.png");
    if (!pointer || !background || !icon) {
        return;
    }
    m_helpItem = HelpMenuItem::createWithTarget(
        m_panel ? m_panel->editedWorld() : nullptr, pointer, background, m_helpText, localizedFontFile(),
        this, static_cast<engine::MenuSelector>(&ObjectPropertyCategoryMenu::helpPressed), icon);
    if (!m_helpItem) {
        return;
    }
    m_helpItem->setHelpGroup(3);
    m_helpItem->setAnchorPoint(engine::Point(0.5f, 0.5f));
    const float width = m_background ? m_background->getContentSize().width : getContentSize().width;
    m_helpItem->setPosition(engine::Point(width / 2.0f + 20.0f + 15.0f * sEditorControlScale,
                                          -(20.0f * sEditorUiScale + 15.0f) / 4.0f));
    m_helpItem->limitTextScale();
    m_helpItem->setPlacement(1, 0);
    m_helpItem->setIconOffset(60.0f);
    // The panel is as tall as the block without the margin of 20 that build() added just before.
    m_helpItem->setPanelSize(260.0f, m_menuHeight - 20.0f);
    m_helpItem->layoutPanel();
    addChildWithZAndTag(m_helpItem, 10, kHelpTag);
    // The icon sits at the header's right end, beside the fold arrow, clear of the title.
    if (engine::Sprite* helpIcon = m_helpItem->icon()) {
        const float headerWidth = getContentSize().width;
        const engine::Point wanted(headerWidth / 2.0f - 45.0f, -m_headerHeight / 2.0f);
        // The wanted place is in the menu's coordinates and the icon's position in those of the
        // help item, so the point goes through world coordinates. The item must already be a child
        // of this menu, or the two would not share the same chain of parents. A header 300 wide
        // and 35 high puts the icon at (105, -17.5).
        const engine::Point inItem = m_helpItem->convertToNodeSpace(convertToWorldSpace(wanted));
        helpIcon->setPosition(inItem);
        // Presses count on the icon alone, not on the rest of the item. The rectangle is taken
        // after the icon has been moved, as it would otherwise stay at the old place.
        m_helpItem->setHitRect(helpIcon->getBoundingBox());
    }
}

// Takes a point in world coordinates and tests it against the hit rectangle in the item's own
// space. A hidden or disabled help item is never hit.
HelpMenuItem* ObjectPropertyCategoryMenu::hitTestItem(const engine::Point& point) const {
    if (!m_helpItem || !m_helpItem->isVisible() || !m_helpItem->isEnabled()) {
        return nullptr;
    }
    const engine::Point local = m_helpItem->convertToNodeSpace(point);
    return m_helpItem->getHitRect().containsPoint(local) ? m_helpItem : nullptr;
}

void ObjectPropertyCategoryMenu::helpPressed(engine::Object*) {
    // The scene is expected two levels above the panel. If a parent is missing or no touch layer
    // with that tag is found there, the press does nothing. The 3 passed below is the same help
    // group that buildHelp() set.
    engine::Node* scene = m_panel && m_panel->getParent() ? m_panel->getParent()->getParent() : nullptr;
    if (auto* touchLayer =
            scene ? dynamic_cast<EditorTouchLayer*>(scene->findChildByTag(EditorTouchLayer::kTag))
                  : nullptr) {
        touchLayer->onHelpToggled(3, m_helpItem);
    }
}

void ObjectPropertyCategoryMenu::titlePressed(engine::Object*) {
    if (!m_panel || m_connectionTab || !m_panel->controller()) {
        return;
    }
    m_expanded = !m_expanded;
    // Stored before the rebuild, because build() takes the folding from this map and not from the
    // old menu. The key holds the active layer, so the same category can be folded on one layer
    // and open on another.
    expandedStates()[foldKey(m_panel->controller()->activeLayerKey(), m_categoryId)] = m_expanded;
    m_panel->rebuild();
}

void ObjectPropertyCategoryMenu::groupActionPressed(engine::Object*, uint32_t) {
    if (!m_panel || !m_panel->controller()) {
        return;
    }
    EditorController* controller = m_panel->controller();
    ObjectGroupSelection& selection = controller->selection();
    World* const world = controller->editedWorld();
    // The group of the first selected object stands for the whole selection. It is null without a
    // world, without groups or with nothing selected, and showing and hiding then do nothing.
    // Saving does not use it.
    q::ObjectGroup* group = world && world->m_groups && !selection.members().empty()
                                ? world->m_groups->findGroupOf(selection.members().front())
                                : nullptr;
    switch (m_categoryId) {
    case kSaveGroup: {
        const int32_t result = controller->saveUserGroup("saved_group");
        std::string message;
        // Result 0 is success and 3 the limit on saved groups; every other value gets the general
        // failure text.
        if (result == 0) {
            message = localizedText("EDITOR_SAVE_GROUP_SUCCESS");
        } else if (result == 3) {
            // The number of groups goes where the text has "%d" (no printf: the text is data).
            message = localizedText("EDITOR_SAVE_GROUP_MAX_HIT");
            if (const size_t at = message.find("%d"); at != std::string::npos) {
                message.replace(at, 2, "20");
            }
        } else {
            message = localizedText("EDITOR_SAVE_GROUP_FAIL");
        }
        // The popup is added to the running scene, not to the panel. With no running scene the
        // result of the save is not shown.
        engine::Scene* running = engine::Director::instance()->getRunningScene();
        if (engine::ui::PopupLayer* popup =
                running ? engine::ui::PopupLayer::create(localizedText("EDITOR_SAVE_GROUP"), message, running,
                                                         nullptr, false)
                        : nullptr) {
            popup->setPosition(engine::Point(0.0f, 0.0f));
            running->addChildWithZAndTag(popup, 100, ObjectPropertyCategoryMenu::kPopupTag);
        }
        break;
    }
    case kShowHidden:
        if (group) {
            // The group changes first, so the undo snapshot holds the new state, and the rebuild
            // comes last so that the panel shows it. Hiding below keeps the same order.
            group->showHiddenLogicMembers();
            controller->pushUndoSnapshot();
            m_panel->rebuild();
        }
        break;
    case kHideLogic:
        if (group) {
            group->hideLogicMembers(selection);
            controller->pushUndoSnapshot();
            m_panel->rebuild();
        }
        break;
    default:
        break;
    }
}
