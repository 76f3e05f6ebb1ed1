/*
 * Shows twelve languages as picture rows in a scrolling table, stores the chosen one and slides
 * the menu away. init builds the rows first, then the table, whose cells borrow those nodes
 * through cellAtIndex. A tapped row and a pad activation both end in choose, which sets the
 * language and calls backPressed. That only starts the slide; update waits for it to finish and
 * then swaps this layer for the options menu. The save is written when the layer exits.
 */
#include "menus/options/LanguageMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/containers/Array.h"
#include "engine/core/input/PadFocus.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "menus/common/MenuTitleTags.h"
#include "save/progress/SaveManager.h"
#include "services/audio/SoundEvents.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/controls/Scale9Sprite.h"
#include "ui/scroll/ScrollBar.h"
#include "ui/scroll/TableView.h"
#include "ui/scroll/TableViewCell.h"

#include <algorithm>

namespace {

// The position here is the language number used as row tag, current language and saved value, so
// reordering the names would change what an existing save means. Each name is also the start of
// two frame names: row 1 uses "french-1.png" and "french-2.png".
constexpr const char* languageRowNames[LanguageMenuLayer::kRowCount] = {
    "english", "french",   "italian", "german",  "spanish",    "finnish",
    "chinese", "japanese", "korean",  "russian", "portuguese", "czech",
};

} // namespace

LanguageMenuLayer* LanguageMenuLayer::create(World* world) {
    return engine::initAndAutorelease(new LanguageMenuLayer, [world](LanguageMenuLayer* layer) {
        layer->m_world = world;
        return layer->init();
    });
}

// Gives back the reference createRow took on each row; entries are still null if init stopped
// early.
LanguageMenuLayer::~LanguageMenuLayer() {
    for (engine::Node* row : m_rows) {
        if (row) {
            row->release();
        }
    }
    engine::SpriteFrameCache::instance()->removeFramesFromFile(kSheet);
    engine::TextureCache::instance()->removeTextureForKey("language.png");
}

bool LanguageMenuLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    // The frames must be loaded before createRow looks them up by name.
    engine::SpriteFrameCache::instance()->addFramesFromFile(kSheet);
    enableInput();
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
            label->setTextUTF8(localizedText("LANGUAGE"), true);
        }
        if (engine::Node* counter = title->findChildByTag(MenuTitleTags::kCounter)) {
            counter->setVisible(false);
        }
        addChildWithZAndTag(title, 0, kTitleTag);
    }
    // The tag set here is what a tap later reads back as the language number, and m_rows must be
    // full before addRowList links the rows and loads the table.
    for (int32_t i = 0; i < kRowCount; ++i) {
        engine::Node* row = createRow(i, i == currentLanguage);
        row->setTag(i);
        m_rows[static_cast<size_t>(i)] = row;
    }
    m_table = addRowList(size, m_rows, this, this, kTableTag);
    setUpSlideIn();
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

// Returns a row even when a picture is missing; it is then empty, but the twelve indices stay
// aligned.
engine::Node* LanguageMenuLayer::createRow(int32_t index, bool selected) {
    const std::string name = index >= 0 && index < kRowCount ? languageRowNames[index] : "english";
    engine::Node* row = engine::Node::create();
    row->setAnchorPoint(engine::Point(0.0f, 0.0f));
    engine::Sprite* first = engine::Sprite::createWithFrameName(name + "-1.png");
    engine::Sprite* second = engine::Sprite::createWithFrameName(name + "-2.png");
    if (first && second) {
        first->setAnchorPoint(engine::Point(0.5f, 0.5f));
        second->setAnchorPoint(engine::Point(0.5f, 0.5f));
        if (selected) {
            first->setColor(kCurrentColour);
        }
        // Leaves a gap of 16 and centres the pair on the row's origin. With first 100 wide and
        // second 60, second is centred at -58 and covers -88 to -28, while first is centred at 38
        // and covers -12 to 88.
        second->setPosition(engine::Point(-first->getContentSize().width * 0.5f - 8.0f, 0.0f));
        first->setPosition(engine::Point(second->getContentSize().width * 0.5f + 8.0f, 0.0f));
        row->addChildWithZAndTag(first, 0, 1);
        row->addChildWithZAndTag(second, 0, 2);
    }
    // This reference keeps the row alive while rowCell moves it from one table cell to another.
    row->retain();
    return row;
}

engine::ui::TableViewCell* LanguageMenuLayer::cellAtIndex(engine::ui::TableView* table, uint32_t index) {
    return rowCell(table, m_rows, index, 52.0f);
}

// The language is set before the slide starts, so it is already in place when update builds the
// options menu.
void LanguageMenuLayer::choose(int32_t index) {
    const int32_t language = index >= 0 && index < 12 ? index : 0;
    currentLanguage = language;
    SaveManager::instance().setLanguage(static_cast<uint8_t>(language));
    backPressed(this);
}

void LanguageMenuLayer::tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell* cell) {
    engine::Array* children = cell ? cell->getChildren() : nullptr;
    if (!children || children->count() == 0) {
        return;
    }
    // rowCell makes the row the cell's only child, so child 0 carries the tag. The mask turns a
    // tag of -1 into 255, which choose maps to 0.
    choose(static_cast<engine::Node*>(children->objectAtIndex(0))->getTag() & 0xFF);
}

void LanguageMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    choose(tag > 11 ? 0 : tag);
}

// A second press during the slide must not restart it or replay the closing sound.
void LanguageMenuLayer::backPressed(engine::Object*) {
    if (m_leaving) {
        return;
    }
    startSlideOut();
    m_leaving = true;
}

void LanguageMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (!isOnPanel(touch->getLocation())) {
        backPressed(this);
    }
}

void LanguageMenuLayer::onSystemKey(int code) {
    if (code == 1) {
        backPressed(this);
    }
}

void LanguageMenuLayer::onButtonDown(int player, engine::PadButton button) {
    if (button == kKeyBack) {
        onSystemKey(1);
        return;
    }
    handlePadKey(player, button);
}

// Adds up the wheel events between two frames; scrollRowList consumes the sum and resets it.
void LanguageMenuLayer::onScroll(float, float y, int) {
    m_wheel += y;
}

// The flag has to be cleared before the base onExit, which reads it.
void LanguageMenuLayer::onExit() {
    // The chosen language goes into the save; the achievement cache is not touched here.
    m_writesSaveOnExit = false;
    SaveManager::instance().save();
    OptionScreen::onExit();
}

void LanguageMenuLayer::update(float dt) {
    applySlide();
    scrollRowList(m_table, m_rows, 52.0f, m_wheel, wheelScroll, dt);
    if (m_leaving && slideOutFinished()) {
        // This removes the layer from its parent, so nothing after it may touch the object.
        returnToOptions(34);
        return;
    }
    updateHighlights(dt);
    advanceClock(dt);
}

// Connects the title layout's button, since init passes this layer as the resolver when loading
// that layout.
engine::MenuSelector LanguageMenuLayer::resolveMenuItemSelector(engine::Object*, const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&LanguageMenuLayer::backPressed);
    }
    return nullptr;
}
