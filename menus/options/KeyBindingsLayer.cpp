/*
 * Lists the keyboard keys of all actions and lets the player replace them. A row's index is also
 * the action's index in DesktopConfig: 0 is back, 1 to 20 are five actions for each of four
 * players, 21 is restart, and 22 is the reset row, which has no key. Choosing a row from 1 to 21
 * starts a capture; the next key press ends it in onKeyDown, either stored or cancelled. The
 * locked flag holds the menu still during a capture or a popup, and update lifts it when neither
 * is left. Changes are saved at once, so leaving has nothing to store.
 */
#include "menus/options/KeyBindingsLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/text/LabelBMFont.h"
#include "menus/common/MenuTitleTags.h"
#include "services/audio/SoundEvents.h"
#include "services/config/DesktopConfig.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>

namespace {

// The text of a key with one "%d" replaced by the player number (the texts are data: never a format).
std::string keyBindingsPlayerText(const std::string& text, int32_t player) {
    std::string out = text;
    const size_t at = out.find("%d");
    // A text without the mark comes back unchanged; "P%d" with player 2 gives "P2".
    if (at != std::string::npos) {
        out.replace(at, 2, std::to_string(player));
    }
    return out;
}

// The bitmap font the key names show in.
const char* keyBindingsKeyFont() {
    // Key names are translated before they are shown, so the font has to follow the language.
    switch (currentLanguage) {
    case 6:
        return "font-cn.fnt";
    case 7:
        return "font-jp.fnt";
    case 8:
        return "font-kr.fnt";
    case 9:
        return "font-ru.fnt";
    default:
        return "font.fnt";
    }
}

} // namespace

KeyBindingsLayer* KeyBindingsLayer::create(World* world) {
    return engine::initAndAutorelease(new KeyBindingsLayer, [world](KeyBindingsLayer* layer) {
        layer->m_world = world;
        return layer->init();
    });
}

KeyBindingsLayer::~KeyBindingsLayer() {
    // Gives back the reference that createRow and createResetRow took for m_rows.
    for (engine::Node* row : m_rows) {
        if (row) {
            row->release();
        }
    }
}

bool KeyBindingsLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    const DesktopConfig& config = *DesktopConfig::instance();
    // Copies for building the rows. Captures and resets work on the configuration itself and do
    // not update them.
    m_backKey = config.backKey;
    m_restartKey = config.restartKey;
    m_playerKeys = config.playerKeys;
    m_resetPopup = m_missingPopup = false;
    m_writesSaveOnExit = false;
    enableInput();
    m_wheel = 0.0f;
    const engine::Size size = engine::engineWindowSize();
    const float w = size.width;
    const float h = size.height;

    if (engine::Node* panel = loadLayoutFile("menu-language.ccbi", nullptr)) {
        panel->setPosition(engine::Point(w * 0.5f, h * 0.5f));
        addChildWithZAndTag(panel, 0, kPanelTag);
    }
    if (engine::Node* title = loadLayoutFile("menu-title.ccbi", this)) {
        title->setPosition(engine::Point(w * 0.5f, h));
        if (auto* label = dynamic_cast<engine::LabelBMFont*>(title->findChildByTag(MenuTitleTags::kTitle))) {
            label->setTextUTF8(localizedText("KEYBOARD_BINDINGS"), true);
            const float width = label->getBoundingBox().size.width;
            // Shrinks a long title to fit: one 500 wide is scaled by 380 / 500 = 0.76, and shorter
            // ones keep their size.
            if (width > 380.0f) {
                label->setScale(label->getScale() * 380.0f / width);
            }
        }
        if (engine::Node* counter = title->findChildByTag(MenuTitleTags::kCounter)) {
            counter->setVisible(false);
        }
        addChildWithZAndTag(title, 0, kTitleTag);
    }

    for (int32_t i = 0; i < kRowCount; ++i) {
        engine::Node* row = i < 22 ? createRow(i) : createResetRow();
        m_rows[static_cast<size_t>(i)] = row;
        // onKeyDown and tableCellTouched decide by this tag, so rows 1 to 21 must keep their index
        // here; it replaces the tag set when the row was made.
        row->setTag(i == 0 ? kBackRowTag : (i == 22 ? kResetRowTag : i));
    }
    m_table = addRowList(size, m_rows, this, this, kTableTag, 99);

    setUpSlideIn();
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

engine::Node* KeyBindingsLayer::createRow(int32_t index) {
    std::string name;
    std::string text;
    if (index == 0) {
        name = m_backKey;
        text = localizedText("BACK");
    } else if (index == 21) {
        name = m_restartKey;
        text = localizedText("RESTART");
    } else {
        static const char* const actionKeys[] = {"PLAYER_FLY", "PLAYER_LEFT", "PLAYER_RIGHT", "PLAYER_DOWN",
                                                 "PLAYER_UP"};
        // Fly, left, right, down, up against the configuration's up, down, left, right, jump.
        static const int32_t keyField[] = {4, 2, 3, 1, 0};
        // Rows 1 to 20 go in fives. Row 8 gives player 7 / 5 = 1 and action 7 % 5 = 2, which is
        // PLAYER_RIGHT with the number 2 in its text and the key in field 3.
        const int32_t player = (index - 1) / 5;
        const int32_t action = (index - 1) % 5;
        name = m_playerKeys[static_cast<size_t>(player)][static_cast<size_t>(keyField[action])];
        text = keyBindingsPlayerText(localizedText(actionKeys[action]), player + 1);
    }
    // An unset key is handled as an empty name from here on: no key text, and the action in the
    // unbound colour.
    if (name == unmappedKeyName) {
        name.clear();
    }
    engine::Node* row = engine::Node::create();
    row->setAnchorPoint(engine::Point(0.0f, 0.0f));
    if (engine::LabelBMFont* action = engine::LabelBMFont::create(text, localizedFontFile())) {
        action->setScale(0.4f);
        // The box already includes the scale of 0.4, so the limit applies to the width on screen:
        // a label 325 wide gets 0.4 * 260 / 325 = 0.32.
        const float width = action->getBoundingBox().size.width;
        if (width > 260.0f) {
            action->setScale(0.4f * 260.0f / width);
        }
        action->setColor(kNormalColour);
        // The action ends at x = 50 and the key starts at x = 100, so the two columns keep their
        // gap whatever the length of the texts.
        action->setAnchorPoint(engine::Point(1.0f, 0.5f));
        action->setPosition(engine::Point(50.0f, 0.0f));
        row->addChildWithZAndTag(action, 0, kActionLabelTag);
    }
    if (engine::LabelBMFont* key = engine::LabelBMFont::create(
            name.empty() ? std::string() : localizedText(name), keyBindingsKeyFont())) {
        key->setScale(0.4f);
        key->setColor(kNormalColour);
        key->setAnchorPoint(engine::Point(0.0f, 0.5f));
        key->setPosition(engine::Point(100.0f, 0.0f));
        row->addChildWithZAndTag(key, 0, kKeyLabelTag);
    }
    auto* action = dynamic_cast<engine::LabelBMFont*>(row->findChildByTag(kActionLabelTag));
    auto* key = dynamic_cast<engine::LabelBMFont*>(row->findChildByTag(kKeyLabelTag));
    // Marks the back row, and any other row that holds the same key. The test for an empty name
    // keeps unset rows out of it.
    if (!name.empty() && name == m_backKey) {
        if (action) {
            action->setColor(kBackKeyColour);
        }
        if (key) {
            key->setColor(kBackKeyColour);
        }
    } else if (name.empty() && action) {
        action->setColor(kUnboundColour);
    }
    row->setTag(index);
    // m_rows holds plain pointers, so the row needs a reference of its own to outlive the cells
    // that show it; the destructor releases it.
    row->retain();
    return row;
}

engine::Node* KeyBindingsLayer::createResetRow() {
    engine::Node* row = engine::Node::create();
    row->setAnchorPoint(engine::Point(0.0f, 0.0f));
    if (engine::LabelBMFont* label =
            engine::LabelBMFont::create(localizedText("RESET_KEYBOARD"), localizedFontFile())) {
        label->setScale(0.5f);
        label->setColor(kNormalColour);
        label->setAnchorPoint(engine::Point(0.0f, 0.5f));
        // At scale 0.5 a quarter of the unscaled width is half the visible width, which centres
        // the label on x = 0: a width of 400 shows as 200 and starts at -100.
        label->setPosition(engine::Point(-label->getContentSize().width * 0.25f, 0.0f));
        row->addChildWithZAndTag(label, 0, 0);
    }
    row->setTag(kResetRowTag);
    row->retain();
    return row;
}

engine::LabelBMFont* KeyBindingsLayer::actionLabel(int32_t index) const {
    // An index out of range gives null instead of reading past the array, so callers test the
    // label and need not check the index.
    if (index < 0 || index >= kRowCount || !m_rows[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return dynamic_cast<engine::LabelBMFont*>(
        m_rows[static_cast<size_t>(index)]->findChildByTag(kActionLabelTag));
}

engine::LabelBMFont* KeyBindingsLayer::keyLabel(int32_t index) const {
    if (index < 0 || index >= kRowCount || !m_rows[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return dynamic_cast<engine::LabelBMFont*>(
        m_rows[static_cast<size_t>(index)]->findChildByTag(kKeyLabelTag));
}

engine::ui::TableViewCell* KeyBindingsLayer::cellAtIndex(engine::ui::TableView* table, uint32_t index) {
    // The row height of 50 has to agree with the one update passes to scrollRowList.
    return rowCell(table, m_rows, index, 50.0f);
}

void KeyBindingsLayer::startCapture(int32_t index, bool fromKeyboard) {
    // Stays set until cancelCapture or the end of onKeyDown clears it; update leaves it alone
    // while m_capturing is true.
    locked = true;
    if (!fromKeyboard) {
        DesktopConfig::instance()->unbindAllActions();
    }
    // The menu keys are let go so that the key pressed next can be taken as the new binding; both
    // ways out of a capture bind them again.
    DesktopConfig::unbindMenuKeys();
    m_capturing = true;
    m_captureIndex = index;
    if (fromKeyboard) {
        if (engine::LabelBMFont* action = actionLabel(index)) {
            action->setColor(kWaitingColour);
        }
    }
    if (engine::LabelBMFont* key = keyLabel(index)) {
        // Kept so that cancelCapture can put the text back after the label has been blanked.
        m_keyBeforeCapture = key->getText();
        key->setTextUTF8("", true);
    }
}

void KeyBindingsLayer::cancelCapture() {
    // The configuration has not been changed at this point, so restoring the label is enough.
    if (engine::LabelBMFont* key = keyLabel(m_captureIndex)) {
        key->setTextUTF8(m_keyBeforeCapture, true);
    }
    // The waiting colour goes with the capture: white, or grey for an action without a key.
    if (engine::LabelBMFont* action = actionLabel(m_captureIndex)) {
        const std::string name = DesktopConfig::instance()->keyNameForAction(m_captureIndex);
        action->setColor(name == unmappedKeyName ? kUnboundColour : kNormalColour);
    }
    m_capturing = false;
    DesktopConfig::bindMenuKeys();
    locked = false;
}

void KeyBindingsLayer::onKeyDown(int, int keyCode) {
    if (m_missingPopup) {
        return;
    }
    DesktopConfig& config = *DesktopConfig::instance();
    // Outside a capture, a key press can only start something on the focused row; the part below
    // this block handles the key being captured.
    if (!m_capturing) {
        if (keyCode != 40 && keyCode != 44) {
            return;
        }
        locked = true;
        engine::Node* focused = focusedItem();
        const int32_t tag = focused ? focused->getTag() : -1;
        if (tag >= 1 && tag <= 21) {
            startCapture(tag, true);
        } else if (tag == kResetRowTag && !m_resetPopup) {
            showResetPopup();
        } else if (!findChildByTag(kPopupTag)) {
            // The focused row starts nothing, so the lock taken above is given back, unless an
            // open popup still needs it.
            locked = false;
        }
        return;
    }
    // The test for 41 comes first, so that key never reaches rebindAction and cannot be bound. A
    // key that rebindAction refuses ends the capture in the same way.
    if (keyCode == 41 || !config.rebindAction(m_captureIndex, keyCode)) {
        cancelCapture();
        return;
    }
    // Read back from the configuration, so that it can be compared with the names stored for the
    // other actions.
    const std::string name = config.keyNameForAction(m_captureIndex);
    if (engine::LabelBMFont* action = actionLabel(m_captureIndex)) {
        action->setColor(kNormalColour);
    }
    if (engine::LabelBMFont* key = keyLabel(m_captureIndex)) {
        key->setTextUTF8(localizedText(name), true);
    }
    // A key serves one action, and the newest choice wins. If row 3 takes the key of row 7, row 7
    // goes blank and gets the unbound colour, its action is stored as unmapped, and the search
    // stops there.
    for (int32_t i = 0; i < 22; ++i) {
        if (i == m_captureIndex) {
            continue;
        }
        const std::string other = i == 0 ? config.backKey : config.keyNameForAction(i);
        if (other != name) {
            continue;
        }
        if (engine::LabelBMFont* action = actionLabel(i)) {
            action->setColor(kUnboundColour);
        }
        if (engine::LabelBMFont* key = keyLabel(i)) {
            key->setTextUTF8("", true);
        }
        // The back key is a field of its own and is read and cleared directly, while the other
        // actions go through their index.
        if (i == 0) {
            config.backKey = unmappedKeyName;
        } else {
            // The call needs variables for the group and the button, but their values are not used
            // afterwards.
            int32_t group = 0;
            engine::PadButton button = engine::PadButton::Up;
            config.setKeyForAction(i, unmappedKeyName, group, button);
        }
        break;
    }
    // Saved once after both changes, so the new binding and the one it displaced are written
    // together.
    config.save();
    m_capturing = false;
    DesktopConfig::bindMenuKeys();
    locked = false;
}

void KeyBindingsLayer::tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell* cell) {
    // During a capture, a popup or the slide out, a touch on a row must not start anything else.
    if (!cell || m_capturing || m_leaving || findChildByTag(kPopupTag)) {
        return;
    }
    engine::Array* children = cell->getChildren();
    if (!children || children->count() == 0) {
        return;
    }
    // The row node is the cell's first child, and its tag tells which action was touched.
    const int32_t tag = static_cast<engine::Node*>(children->objectAtIndex(0))->getTag();
    if (tag >= 1 && tag <= 21) {
        startCapture(tag, false);
    } else if (tag == kResetRowTag && !m_resetPopup) {
        showResetPopup();
    }
}

void KeyBindingsLayer::showPopup(const char* title, const char* message,
                                 engine::ui::LayoutControlSelector handler) {
    engine::ui::PopupLayer* popup =
        engine::ui::PopupLayer::create(localizedText(title), localizedText(message), this, handler, true);
    if (!popup) {
        return;
    }
    popup->setPosition(engine::Point(0.0f, 0.0f));
    // The numbers are the button tags the handlers look at: 0 means cancel, anything else means
    // yes.
    popup->addButton(localizedText("OK"), 2);
    popup->addButton(localizedText("CANCEL"), 0);
    popup->backCloses = true;
    popup->backCallsBack = true;
    popup->linkButtons(0);
    // update lifts the lock after the popup has gone, whichever way it was closed.
    locked = true;
    addChildWithZAndTag(popup, 100, kPopupTag);
}

void KeyBindingsLayer::showResetPopup() {
    if (m_resetPopup) {
        return;
    }
    // Set before the popup is made. If that fails, update finds no popup on the next frame and
    // clears the flag again.
    m_resetPopup = true;
    showPopup("RESET_KEYBOARD_CONFIGURATION", "POP_EXIT_GAME_NOTE",
              static_cast<engine::ui::LayoutControlSelector>(&KeyBindingsLayer::onResetConfirmed));
}

void KeyBindingsLayer::showBindingsMissingPopup() {
    if (m_resetPopup || m_missingPopup) {
        return;
    }
    m_missingPopup = true;
    showPopup("UNDEFINED_KEYS", "BINDINGS_MISSING",
              static_cast<engine::ui::LayoutControlSelector>(&KeyBindingsLayer::onBindingsMissingConfirmed));
}

void KeyBindingsLayer::onResetConfirmed(engine::Object* sender, uint32_t) {
    locked = false;
    auto* button = dynamic_cast<engine::Node*>(sender);
    // A sender that is not a node is treated like Cancel, so the keys are reset only on a clear
    // yes.
    if (!button || button->getTag() == 0) {
        return;
    }
    DesktopConfig& config = *DesktopConfig::instance();
    // The menu keys are let go before the stored keys change and bound again only after the new
    // ones are in place.
    DesktopConfig::unbindMenuKeys();
    config.resetKeys();
    config.save();
    DesktopConfig::bindMenuKeys();
    for (int32_t i = 1; i <= 21; ++i) {
        if (engine::LabelBMFont* action = actionLabel(i)) {
            action->setColor(kNormalColour);
        }
        if (engine::LabelBMFont* key = keyLabel(i)) {
            key->setTextUTF8(localizedText(config.keyNameForAction(i)), true);
        }
    }
}

void KeyBindingsLayer::onBindingsMissingConfirmed(engine::Object* sender, uint32_t) {
    locked = false;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button && button->getTag() != 0) {
        // OK leaves although keys are still unset. Cancel stays on the screen, and update clears
        // the flag when the popup has gone.
        m_missingPopup = false;
        backPressed(this);
    }
}

void KeyBindingsLayer::backPressed(engine::Object*) {
    // A capture must end first, because it has unbound the menu keys and only its own end binds
    // them again.
    if (m_capturing || m_resetPopup || m_leaving) {
        return;
    }
    startSlideOut();
    m_leaving = true;
}

void KeyBindingsLayer::onSystemKey(int code) {
    if (code != 1 || m_capturing || m_leaving) {
        return;
    }
    // With all keys known the screen leaves at once; otherwise the player is asked first, and OK
    // in that popup calls backPressed.
    if (DesktopConfig::instance()->keysAreKnown()) {
        backPressed(this);
    } else {
        showBindingsMissingPopup();
    }
}

void KeyBindingsLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == kKeyBack) {
        // Goes through onSystemKey and not straight to backPressed, so that a pad gets the same
        // question about unset keys.
        onSystemKey(1);
        return;
    }
    handlePadKey(player, button);
}

void KeyBindingsLayer::onScroll(float, float y, int) {
    // Several wheel events can arrive between two frames; they are summed here and used by update.
    m_wheel += y;
}

void KeyBindingsLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (!isOnPanel(touch->getLocation())) {
        backPressed(this);
    }
}

void KeyBindingsLayer::onExit() {
    // Cleared before the base class runs its exit, since the keys were already saved when they
    // changed.
    m_writesSaveOnExit = false;
    OptionScreen::onExit();
}

void KeyBindingsLayer::update(float dt) {
    applySlide();
    if (m_leaving && slideOutFinished()) {
        returnToOptions(39);
        return;
    }
    // The list does not scroll by hand while a popup is open, hence the last argument.
    scrollRowList(m_table, m_rows, 50.0f, m_wheel, wheelScroll, dt, !findChildByTag(kPopupTag));
    if (!findChildByTag(kPopupTag)) {
        // A capture or the slide out keeps its lock although no popup is open.
        if (!m_capturing && !m_leaving) {
            locked = false;
        }
        // The flags follow the popup itself, so both questions can be asked again however the last
        // one was closed.
        m_resetPopup = m_missingPopup = false;
    }
    updateHighlights(dt);
    advanceClock(dt);
}

engine::MenuSelector KeyBindingsLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    // The title layout names its button's action as text; this turns the name into the method, and
    // other names get null.
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&KeyBindingsLayer::backPressed);
    }
    return nullptr;
}
