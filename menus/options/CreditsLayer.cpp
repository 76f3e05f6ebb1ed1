/*
 * Lays the credits out as one tall column and scrolls it by moving the layer itself. init walks
 * down the credits document with a running y that shrinks as blocks are placed, and notes where
 * the column ends. The input handlers only store a direction and a wheel distance; update turns
 * both into a position kept between two bounds. The finale form adds a title and save statistics
 * and leaves for the level packs, the other form leaves for the main menu.
 */
#include "menus/options/CreditsLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/base/EngineHooks.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemLabel.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "platform/UrlOpener.h"
#include "play/screens/SceneRouter.h"
#include "save/progress/SaveManager.h"
#include "services/audio/Ambience.h"
#include "services/gamedata/GameDocuments.h"
#include "services/layout/ScreenLayout.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/XmlAttributes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* creditsSheet = "credits.plist";
constexpr engine::Color3B creditsGrey{88, 88, 88};
constexpr engine::Color3B creditsWhite{255, 255, 255};

// An element's text with every Windows line break made a plain one.
std::string creditsText(const XmlNode* node) {
    std::string text(node->value(), node->value_size());
    // Each search resumes at the spot just replaced, so the text already handled isn't scanned
    // again.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.replace(at, 2, "\n");
    }
    return text;
}

// A centred label as wide as the safe area, with its anchor, colour and scale.
engine::LabelBMFont* creditsLabel(const std::string& text, const engine::Point& anchor,
                                  const engine::Color3B& colour, float scale) {
    engine::LabelBMFont* label = engine::LabelBMFont::createWithWidth(
        text, localizedFontFile(), safeAreaWidth(), engine::LabelBMFont::alignmentCenter);
    if (!label) {
        // An empty label stands in when the real one can't be made, so callers place and measure
        // the result without a null check.
        label = engine::LabelBMFont::createEmpty();
    }
    label->setAnchorPoint(anchor);
    label->setColor(colour);
    label->setScale(scale);
    return label;
}

// Measures the node as scaled, which is what the column must step down by; a null node takes no
// room.
float creditsHeight(engine::Node* node) {
    return node ? node->getBoundingBox().size.height : 0.0f;
}

// Every link of the credits goes through the program's one opener of web pages.
void openCreditsLink(const std::string& url) {
    platform::UrlOpener::open(url);
}

// Only the exact value "console" hides an element. One without the attribute, or with another
// value, is shown.
bool creditsConsoleOnly(const XmlNode* node) {
    const char* platform = xmlTextAttribute(node, "platform");
    return platform && std::strcmp(platform, "console") == 0;
}

} // namespace

CreditsLayer* CreditsLayer::create(World* world, bool finale) {
    return engine::initAndAutorelease(new CreditsLayer,
                                      [&](CreditsLayer* layer) { return layer->init(world, finale); });
}

CreditsLayer::~CreditsLayer() {
    // Undoes the loading in init: the sheet's frames and its texture are dropped from their caches
    // separately when the layer goes.
    engine::SpriteFrameCache::instance()->removeFramesFromFile(creditsSheet);
    engine::TextureCache::instance()->removeTextureForKey("credits.png");
}

bool CreditsLayer::init(World* world, bool finale) {
    if (!Layer::init()) {
        return false;
    }
    m_world = world;
    m_leaving = false;
    setKeypadEnabled(true);
    m_keyDirection = 0.0f;
    m_wheelDelta = 0.0f;
    m_finale = finale;
    // The finale's column starts 80 units lower than the plain one. Its title and statistics don't
    // use this y; they hang from half the safe area's height.
    float y = finale ? -30.0f : 50.0f;
    engine::SpriteFrameCache::instance()->addFramesFromFile(creditsSheet);

    const LevelInfo* info = world ? world->levelInfo() : nullptr;
    if (finale) {
        // Missing level info counts as pack 0. In the choice below, a pack other than 0, 1 or 2
        // gets the last text.
        const int32_t pack = info ? info->packId() : 0;
        const char* key = pack == 0   ? "YOU_SURVIVED_DAY_I"
                          : pack == 1 ? "YOU_SURVIVED_DAY_II"
                          : pack == 2 ? "YOU_SURVIVED_DOOMSDAY"
                                      : "YOU_SURVIVED_DAYDREAM";
        engine::LabelBMFont* title =
            creditsLabel(localizedText(key), engine::Point(0.5f, 1.0f), creditsWhite, 0.65f);
        title->setPosition(engine::Point(0.0f, safeAreaHeight() * 0.5f - 20.0f));
        addChildWithZAndTag(title, 0, 1);
        const bool coop = info && info->mode() == GameMode::Coop;
        const SaveManager& save = SaveManager::instance();
        // Four numbers into the translated text; each "%d" in turn, never used as a format.
        std::string stats = localizedText("CREDITS_STATS");
        for (int32_t number : {save.completedPackCount(coop), countLevelPacks(coop),
                               save.totalCompletedLevels(coop), countLevels(coop)}) {
            // Searching from the start finds the next placeholder, because the digits put in hold
            // no "%d". With 3 and 5 as the first numbers, "%d of %d" becomes "3 of %d" and then "3
            // of 5". A translation with fewer placeholders ends the loop early, and surplus ones
            // stay as they are.
            const size_t at = stats.find("%d");
            if (at == std::string::npos) {
                break;
            }
            stats.replace(at, 2, std::to_string(number));
        }
        engine::LabelBMFont* line = creditsLabel(stats, engine::Point(0.5f, 1.0f), creditsGrey, 0.39f);
        line->setPosition(engine::Point(0.0f, safeAreaHeight() * 0.5f - 75.0f));
        addChildWithZAndTag(line, 0, 2);
    }

    m_topPicture = engine::Sprite::createWithFrameName("credits-1.png");
    if (m_topPicture) {
        m_topPicture->setAnchorPoint(engine::Point(0.5f, 0.0f));
        m_topPicture->setPosition(engine::Point(0.0f, y));
        addChild(m_topPicture);
        y -= m_topPicture->getContentSize().height + 20.0f;
    }

    const XmlNode* root = creditsDocument.first_node();
    const XmlNode* child = root ? root->first_node() : nullptr;
    std::vector<const XmlNode*> leading;
    // The first four elements are taken by position, whatever their names. Afterwards child stands
    // on the fifth, where the loop further down goes on, so the order in the document matters.
    for (; child && leading.size() < 4; child = child->next_sibling()) {
        leading.push_back(child);
    }
    // A document with fewer than four elements gives empty texts for the rest.
    auto leadingText = [&](size_t i) { return i < leading.size() ? creditsText(leading[i]) : std::string(); };
    // The leading elements form two rows of two columns: the first above the third on the left,
    // the second above the fourth on the right. The right column's heights move y down.
    engine::LabelBMFont* first = creditsLabel(leadingText(0), engine::Point(0.5f, 1.0f), creditsGrey, 0.39f);
    engine::LabelBMFont* second = creditsLabel(leadingText(1), engine::Point(0.5f, 1.0f), creditsGrey, 0.39f);
    first->setPosition(engine::Point(-200.0f, y));
    second->setPosition(engine::Point(200.0f, y));
    addChild(first);
    addChild(second);
    y -= creditsHeight(second);
    engine::LabelBMFont* third = creditsLabel(leadingText(2), engine::Point(0.5f, 1.0f), creditsWhite, 0.65f);
    engine::LabelBMFont* fourth =
        creditsLabel(leadingText(3), engine::Point(0.5f, 1.0f), creditsWhite, 0.65f);
    third->setPosition(engine::Point(-200.0f, y));
    fourth->setPosition(engine::Point(200.0f, y));
    addChild(third);
    if (!finale) {
        engine::Sprite* normal = engine::Sprite::createWithFrameName("UI Assets/twitter.png");
        engine::Sprite* selected = engine::Sprite::createWithFrameName("UI Assets/twitter.png");
        if (normal && selected) {
            // The item takes one sprite for each of its two looks, hence two sprites from the same
            // frame.
            engine::MenuItemSprite* item = engine::MenuItemSprite::create(
                normal, selected, this, static_cast<engine::MenuSelector>(&CreditsLayer::openPersonPage));
            item->setScale(0.5f);
            item->setAnchorPoint(engine::Point(0.5f, 1.0f));
            item->enlargeHitRect(1.0f);
            engine::Menu* menu = engine::Menu::createWithItem(item);
            menu->setAnchorPoint(engine::Point(0.5f, 1.0f));
            menu->setPosition(engine::Point(third->getPosition().x + 175.0f, y + 2.0f));
            addChildWithZAndTag(menu, 0, 3);
        }
    }
    addChild(fourth);
    y -= creditsHeight(fourth);
    y -= 270.0f;

    // An element with a name not handled here, or meant for consoles only, is passed over without
    // taking any height.
    for (; child; child = child->next_sibling()) {
        const std::string name(child->name(), child->name_size());
        if (name == "title" && !creditsConsoleOnly(child)) {
            engine::LabelBMFont* label =
                creditsLabel(creditsText(child), engine::Point(0.5f, 1.0f), creditsGrey, 0.39f);
            label->setPosition(engine::Point(0.0f, y));
            addChild(label);
            // A title adds no gap below itself while content adds 40, so a heading stays close to
            // the content it introduces.
            y -= creditsHeight(label);
        } else if (name == "content" && !creditsConsoleOnly(child)) {
            engine::LabelBMFont* label =
                creditsLabel(creditsText(child), engine::Point(0.5f, 1.0f), creditsWhite, 0.48f);
            const char* link = xmlTextAttribute(child, "link");
            if (link) {
                // The item carries the 0.48 scale for linked text. Had the label kept its own as
                // well, the two would multiply to about 0.23.
                label->setScale(1.0f);
                engine::MenuItemLabel* item = engine::MenuItemLabel::create(
                    label, this, static_cast<engine::MenuSelector>(&CreditsLayer::openLink));
                item->setScale(0.48f);
                item->setAnchorPoint(engine::Point(0.5f, 1.0f));
                // The tag is the link's index in m_links, so it must be set before the link is
                // appended: the first link gets 0, the second 1. openLink relies on this match.
                item->setTag(static_cast<int32_t>(m_links.size()));
                m_links.emplace_back(link);
                engine::Menu* menu = engine::Menu::createWithItem(item);
                menu->setPosition(engine::Point(0.0f, y));
                addChild(menu);
                y -= creditsHeight(item) + 40.0f;
            } else {
                label->setPosition(engine::Point(0.0f, y));
                addChild(label);
                y -= creditsHeight(label) + 40.0f;
            }
        } else if (name == "version") {
            // The element only marks the place; the text comes from kVersionText and not from the
            // document.
            engine::LabelBMFont* label =
                creditsLabel(kVersionText, engine::Point(0.5f, 1.0f), creditsWhite, 0.48f);
            label->setPosition(engine::Point(0.0f, y));
            addChild(label);
            y -= creditsHeight(label) + 40.0f;
        }
    }

    y -= 240.0f;
    m_bottomPicture = engine::Sprite::createWithFrameName("credits-2.png");
    float bottomHeight = 0.0f;
    if (m_bottomPicture) {
        m_bottomPicture->setAnchorPoint(engine::Point(0.5f, 1.0f));
        m_bottomPicture->setPosition(engine::Point(0.0f, y));
        addChild(m_bottomPicture);
        bottomHeight = m_bottomPicture->getContentSize().height;
    }
    // Derived from the y at which the bottom picture hangs, and read by update as the scroll
    // limit. With a safe top of 600, a picture 200 high and y at -3000 it is 200 - 3000 + 100 =
    // -2700. A missing picture counts as height 0.
    m_endPosition = (safeAreaTop() - bottomHeight) * 0.5f + y + 100.0f;
    return true;
}

void CreditsLayer::update(float dt) {
    const float h = engine::engineWindowSize().height;
    const float step = scroll.step(MomentumScroll::frameInput(m_keyDirection, m_wheelDelta), dt);
    const engine::Point& at = getPosition();
    // The layer's y is held between half the window's height and a limit taken from m_endPosition.
    // For a window 640 high and an end of -2700 the range is 320 to 640 + 2700 + 100 = 3440. The
    // upper limit is applied last, so it wins if the two ever cross.
    setPosition(engine::Point(at.x, std::min(std::max(at.y + step, h * 0.5f), h - m_endPosition + 100.0f)));
    // Wheel movement is used up by one frame, while the key direction stays until an input event
    // changes it.
    m_wheelDelta = 0.0f;
}

void CreditsLayer::leave() {
    // Several inputs can ask to leave before the scene changes; only the first one builds the next
    // scene.
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    stopAmbience(false);
    World* const world = m_world;
    engine::Scene* next = nullptr;
    if (m_finale) {
        GameSetup setup;
        const bool coop = world && world->levelInfo() && world->levelInfo()->mode() == GameMode::Coop;
        setup.coop = coop;
        if (world) {
            for (const Player& player : world->m_players) {
                // The index is checked before it is used as a subscript, so a player outside 0 to
                // 3 passes on no avatar.
                if (player.index >= 0 && player.index < 4) {
                    setup.avatarIds[player.index] = player.avatarId;
                }
            }
        }
        next = SceneRouter::installed().goWithIndex(
            world, SceneKind::LevelPacks, SaveManager::instance().packToShow(coop, !coop), setup, true);
    } else {
        next = SceneRouter::installed().go(world, SceneKind::MainMenu, true);
    }
    if (next) {
        engine::Director::instance()->replaceScene(
            engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
    }
}

void CreditsLayer::onSystemKey(int code) {
    if (code == 1) {
        leave();
    }
}

// The direction lasts while the button is held, and update applies it each frame. B takes the same
// way out as system key code 1.
void CreditsLayer::onButtonDown(int, engine::PadButton button) {
    if (button == engine::PadButton::Up) {
        m_keyDirection = -1.0f;
    } else if (button == engine::PadButton::Down) {
        m_keyDirection = 1.0f;
    } else if (button == engine::PadButton::B) {
        onSystemKey(1);
    }
}

void CreditsLayer::onButtonUp(int, engine::PadButton button) {
    if (button == engine::PadButton::Up || button == engine::PadButton::Down) {
        m_keyDirection = 0.0f;
    }
}

void CreditsLayer::onAxisMoved(int, int axis, float, float y) {
    if (axis == 10) {
        // The axis value replaces whatever the buttons set, so the latest event decides; values
        // between -1 and 1 are passed on unrounded.
        m_keyDirection = y;
    }
}

void CreditsLayer::onScroll(float, float y, int) {
    // Added up rather than assigned, since several wheel events can arrive between two updates:
    // two of 1.5 make 3.
    m_wheelDelta += y;
}

void CreditsLayer::openPersonPage(engine::Object*) {
    openCreditsLink(kPersonPage);
}

void CreditsLayer::openLink(engine::Object* sender) {
    auto* item = dynamic_cast<engine::Node*>(sender);
    // Ignores a sender that is not a node and a tag that is no index into m_links. With three
    // links, tags 0 to 2 open a page and 3 does nothing.
    if (!item || item->getTag() < 0 || static_cast<size_t>(item->getTag()) >= m_links.size()) {
        return;
    }
    openCreditsLink(m_links[static_cast<size_t>(item->getTag())]);
}
