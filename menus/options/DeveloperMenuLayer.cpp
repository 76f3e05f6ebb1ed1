/*
 * Tests whether the game's levels load, one a frame so that the screen keeps drawing in between.
 * Pressing the item fills m_queue from the level lists; update then takes the front entry, has
 * testLevelLoad parse it into the world that also serves as backdrop, and either goes on or drops
 * the rest. showResult closes a run with a popup and puts the backdrop level back, so
 * m_backdropLevel has to be noted before the first test replaces the world's level.
 */
#include "menus/options/DeveloperMenuLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/core/input/Touch.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/world/core/LevelContainer.h"
#include "game/world/core/World.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/ByteBuffer.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "services/util/XmlAttributes.h"
#include "ui/screens/PopupLayer.h"

#include <cstring>

DeveloperMenuLayer* DeveloperMenuLayer::create(World* world) {
    return engine::initAndAutorelease(new DeveloperMenuLayer, [world](DeveloperMenuLayer* layer) {
        layer->m_world = world;
        return layer->init();
    });
}

bool DeveloperMenuLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    enableInput();
    const engine::Size size = engine::engineWindowSize();
    const float w = size.width;
    const float h = size.height;
    if (engine::Node* panel = loadLayoutFile("menu-options.ccbi", nullptr)) {
        panel->setPosition(engine::Point(w * 0.5f, h * 0.5f));
        addChildWithZAndTag(panel, 0, kPanelTag);
    }
    if (engine::LabelBMFont* label = engine::LabelBMFont::create("LOAD ALL LEVELS", localizedFontFile())) {
        engine::MenuItemLabel* item = engine::MenuItemLabel::create(
            label, this, static_cast<engine::MenuSelector>(&DeveloperMenuLayer::loadAllLevelsPressed));
        item->setScale(0.8f);
        engine::Menu* menu = engine::Menu::create();
        menu->addChild(item);
        // The 0 is the number onPadItemActivated checks for, so a pad press starts the same run as
        // a click.
        addItem(item, 0, 0.0f, 0.8f);
        addLink(item, kLinkActivate, kKeyActivate, item);
        focusItem(item);
        menu->arrangeVertically(10.0f);
        menu->setPosition(engine::Point(w * 0.5f, h * 0.5f - 64.0f));
        addChild(menu);
    }
    setUpSlideIn();
    playMenuOpenSound();
    scheduleUpdate();
    return true;
}

void DeveloperMenuLayer::loadAllLevelsPressed(engine::Object*) {
    m_queue.clear();
    // Noted at the press because each test loads over this level; 0 is used when the world has no
    // level.
    m_backdropLevel = m_world && m_world->m_level ? m_world->m_level->levelNumber : 0;
    for (const char* list : {"sp_levels", "coop_levels", "mp_levels", "menu_levels"}) {
        const XmlNode* modes = levelModeList(list);
        if (!modes) {
            continue;
        }
        for (const XmlNode* pack = modes->first_node(); pack; pack = pack->next_sibling()) {
            // The lookup by name finds where to start, and the unnamed next_sibling then takes
            // every later group whatever it is called. Groups placed before "dawn" are not
            // visited, and a pack without one adds nothing.
            const XmlNode* group = pack->first_node("dawn");
            for (; group; group = group->next_sibling()) {
                for (const XmlNode* level = group->first_node(); level; level = level->next_sibling()) {
                    m_queue.push_back(
                        {xmlIntAttribute(level, "id", 0), xmlTextAttributeOr(level, "name", "")});
                }
            }
        }
    }
}

bool DeveloperMenuLayer::testLevelLoad(World* world, int32_t levelId) {
    if (!world || !world->m_level) {
        return false;
    }
    std::optional<engine::Data> data =
        engine::FileUtils::instance()->getFileData("levels/level" + std::to_string(levelId) + ".dat", "rb");
    // An absent file, an empty file and a load result other than 0 all count as failure. After a
    // failed load the world is not reset, and showResult later loads the backdrop over whatever
    // was left.
    if (!data || data->empty()) {
        return false;
    }
    ByteBuffer bytes(data->data(), data->size());
    if (world->m_level->load(bytes, false) != 0) {
        return false;
    }
    world->reset(ResetNewAttempt);
    return true;
}

void DeveloperMenuLayer::showResult(const std::string& title, const std::string& message) {
    engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(title, message, nullptr, nullptr, true);
    if (popup) {
        popup->setPosition(engine::Point(0.0f, 0.0f));
        popup->linkButtons(1);
        // Holds the screen's input while the popup is up; unlockWithoutPopup in update gives it
        // back.
        locked = true;
        addChildWithZAndTag(popup, 100, kPopupTag);
    }
    // Done even when no popup could be made, since the tests have already replaced the backdrop.
    if (m_world) {
        m_world->loadLevel(m_backdropLevel);
    }
}

void DeveloperMenuLayer::backPressed(engine::Object*) {
    // A second press during the slide must not start it again. The screen itself stays until
    // update sees the slide finished.
    if (m_leaving) {
        return;
    }
    startSlideOut();
    m_leaving = true;
}

void DeveloperMenuLayer::update(float dt) {
    applySlide();
    if (m_leaving && slideOutFinished()) {
        returnToOptions(25);
        return;
    }
    unlockWithoutPopup();
    if (m_queue.empty()) {
        if (engine::Node* label = findChildByTag(kProgressTag)) {
            label->removeFromParentWithCleanup(true);
        }
    } else {
        // A copy, because clear and pop_front destroy the queue's own entry while the failure text
        // still needs its id and name.
        const QueuedLevel front = m_queue.front();
        if (!testLevelLoad(m_world, front.id)) {
            // The first failure ends the run: with an empty queue the next update tests nothing.
            m_queue.clear();
            if (engine::Node* label = findChildByTag(kProgressTag)) {
                label->removeFromParentWithCleanup(true);
            }
            showResult("LEVEL LOAD FAILED!", "LEVEL ID: " + std::to_string(front.id) +
                                                 " - LEVEL NAME: " + front.name + " - COOP? " +
                                                 (isCoopLevel(front.id) ? "YES" : "NO"));
        } else {
            m_queue.pop_front();
            // The old label goes before a new one is added, so that a single child carries
            // kProgressTag.
            if (engine::Node* label = findChildByTag(kProgressTag)) {
                label->removeFromParentWithCleanup(true);
            }
            // The name shown is that of the level the next frame will test. With levels A and B
            // queued, the first frame tests A and announces B, and the second tests B, removes the
            // label and raises the popup.
            if (!m_queue.empty()) {
                if (engine::LabelBMFont* label = engine::LabelBMFont::create(
                        "LOADING LEVEL: " + m_queue.front().name, localizedFontFile())) {
                    label->setPosition(engine::Point(engine::engineWindowSize().width * 0.5f, 30.0f));
                    addChildWithZAndTag(label, 0, kProgressTag);
                }
            } else {
                showResult("ALL LEVELS LOAD SUCCESSFULLY!", "WOOHOO!");
            }
        }
    }
    updateHighlights(dt);
    advanceClock(dt);
}

void DeveloperMenuLayer::onTouchEnded(engine::Touch* touch, void*) {
    if (!isOnPanel(touch->getLocation())) {
        backPressed(this);
    }
}

void DeveloperMenuLayer::onSystemKey(int code) {
    if (code == 1) {
        backPressed(this);
    }
}

void DeveloperMenuLayer::onButtonDown(int player, engine::PadButton button) {
    // X leaves as well as the usual back button; other buttons go to the shared pad handling.
    if (button == kKeyBack || button == engine::PadButton::X) {
        backPressed(this);
        return;
    }
    handlePadKey(player, button);
}

void DeveloperMenuLayer::onPadItemActivated(int tag, engine::PadButton) {
    if (tag == 0) {
        loadAllLevelsPressed(this);
    }
}
