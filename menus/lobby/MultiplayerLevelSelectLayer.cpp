/*
 * Keeps one playlist of level ids, m_setup.values, in step with the selected flags of the entries,
 * the levels stepper and the height of the go button. toggleLevel and the stepper's handler both
 * edit that list and then call updateGoTarget, while update moves the button towards the new
 * target over the following frames. initWith filters the playlist it receives before it builds the
 * controls, since the steppers take their starting values from it. Leaving goes through startMatch
 * or backPressed, which do nothing while the director already has a next scene.
 */
#include "menus/lobby/MultiplayerLevelSelectLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/textures/TextureCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/common/ThumbnailDownloads.h"
#include "menus/lobby/MultiplayerLevelMonitor.h"
#include "menus/lobby/MultiplayerLevelSelectScene.h"
#include "platform/Clock.h"
#include "play/screens/SceneRouter.h"
#include "services/bytes/RandomGenerator.h"
#include "services/levels/LevelDatabase.h"
#include "services/localisation/Localisation.h"
#include "services/util/GameFiles.h"
#include "services/util/GameTables.h"
#include "ui/controls/ControlStepper.h"
#include "ui/screens/PopupLayer.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cstdio>

namespace {

// initWith loads these sheets and removeSheets drops them again, both by walking this list, so a
// sheet added here is covered on both sides.
constexpr const char* kSheets[] = {"menus/multiplayer-1.plist", "menus/multiplayer-2.plist"};

engine::Size levelWindowSize() {
    return engine::Director::instance()->getWindowSize();
}

uint32_t stepperSeed() {
    if (MultiplayerLevelSelectLayer::randomSeed) {
        return MultiplayerLevelSelectLayer::randomSeed();
    }
    // Nanoseconds divided by 1,000,000 give milliseconds; the cast keeps the low 32 bits, which is
    // enough for a seed.
    return static_cast<uint32_t>(platform::nowNanoseconds() / 1000000u);
}

// The world plays the match: the playlist's levels in turn, each for the chosen number of rounds,
// from the first round of the first level.
void giveMatchToWorld(World& world, const std::vector<int32_t>& playlist, int32_t rounds) {
    world.setMatch(playlist, rounds);
}

} // namespace

MultiplayerLevelSelectLayer* MultiplayerLevelSelectLayer::create(World* world, const GameSetup& setup) {
    return engine::initAndAutorelease(new MultiplayerLevelSelectLayer(),
                                      [&](MultiplayerLevelSelectLayer* layer) {
                                          // The world has to be set before initWith runs, because
                                          // the layer and its later scene changes read it from
                                          // m_world.
                                          layer->m_world = world;
                                          return layer->initWith(setup);
                                      });
}

MultiplayerLevelSelectLayer::~MultiplayerLevelSelectLayer() {
    clearItems();
    removeSheets();
}

void MultiplayerLevelSelectLayer::removeSheets() {
    for (const char* sheet : kSheets) {
        engine::SpriteFrameCache::instance()->removeFramesFromFile(sheet);
        const std::string texture = plistTextureFileName(sheet);
        if (!texture.empty()) {
            engine::TextureCache::instance()->removeTextureForKey(texture.c_str());
        }
    }
}

bool MultiplayerLevelSelectLayer::initWith(const GameSetup& setup) {
    if (!Layer::init()) {
        return false;
    }
    m_setup = setup;
    // In this layer playerCount carries the number of rounds: the rounds stepper starts from it
    // and writes it, and startMatch passes it to the world as the rounds. The clamp matches the
    // stepper's range of 1 to 99.
    m_setup.playerCount = std::clamp(m_setup.playerCount, 1, 99);
    m_entries = buildMultiplayerLevelEntries(setup.coop, setup.values);
    if (m_entries.empty()) {
        return false;
    }
    // A playlist from before names only levels that can still be chosen.
    std::vector<int32_t> kept;
    for (int32_t id : m_setup.values) {
        const bool chosen = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
            return entry->selected && entry->level.levelId == id;
        });
        // Keeps the first occurrence of an id and the order of picking. With 5 and 9 selected and
        // 40 not, a playlist of 5, 9, 5, 40 becomes 5, 9.
        if (chosen && std::find(kept.begin(), kept.end(), id) == kept.end()) {
            kept.push_back(id);
        }
    }
    m_setup.values = kept;

    m_goTarget = 0.0f;
    setKeypadEnabled(true);
    setTouchMode(kTouchOneByOne);
    setTouchPriority(kTouchPriority);
    swallowsTouches = false;
    setTouchEnabled(true);
    const engine::Size window = levelWindowSize();
    setContentSize(window);

    engine::Sprite* goNormal = engine::Sprite::createWithFrameName("UI Assets/go.png");
    engine::Sprite* goSelected = engine::Sprite::createWithFrameName("UI Assets/go.png");
    if (goNormal && goSelected) {
        m_goItem = engine::MenuItemSprite::create(
            goNormal, goSelected, this,
            static_cast<engine::MenuSelector>(&MultiplayerLevelSelectLayer::goPressed));
    }
    if (m_goItem) {
        m_goItem->setTag(0);
        m_goItem->enlargeHitRect(0.25f);
        m_goMenu = engine::Menu::createWithItem(m_goItem);
        // The button starts at the hidden height even when a playlist was restored, so it slides
        // in from below in that case too.
        m_goMenu->setPosition(engine::Point(window.width - 100.0f, kHiddenGoHeight));
        addChild(m_goMenu);
    }
    updateGoTarget();
    addGoHighlight();
    buildSteppers();
    m_hoveredIndex = -1;
    // The sheets go in before the strip and the cards are built, as the cards take the thumbnails
    // of the game's own levels from them.
    for (const char* sheet : kSheets) {
        engine::SpriteFrameCache::instance()->addFramesFromFile(sheet);
        const std::string texture = plistTextureFileName(sheet);
        if (!texture.empty()) {
            engine::TextureCache::instance()->loadTexture(texture);
        }
    }
    buildStrip();
    createCards();
    // buildSteppers set a provisional maximum of 100. The real limit is the number of unlocked
    // entries, so that the stepper does not ask for more levels than can be picked.
    m_levelsStepper->setMaximumValue(unlockedCount());

    struct Control {
        engine::Node* node;
        int32_t tag;
    };
    engine::Node* levelsMinus = m_levelsStepper->getMinusSprite();
    engine::Node* levelsPlus = m_levelsStepper->getPlusSprite();
    engine::Node* roundsMinus = m_roundsStepper->getMinusSprite();
    engine::Node* roundsPlus = m_roundsStepper->getPlusSprite();
    for (const Control& control : {Control{m_goItem, kGoTag}, Control{roundsPlus, kRoundsPlusTag},
                                   Control{roundsMinus, kRoundsMinusTag}, Control{levelsPlus, kLevelsPlusTag},
                                   Control{levelsMinus, kLevelsMinusTag}}) {
        if (control.node) {
            addItem(control.node, control.tag, control.node->getContentSize().width, 1.0f);
            addLink(control.node, kLinkActivate, kKeyActivate, nullptr);
        }
    }
    m_highlightScale = 1.06f;
    m_normalScale = 0.0f;
    // These links form one row from left to right: levels minus, levels plus, rounds minus, rounds
    // plus, go. Each neighbouring pair is linked both ways, and the row does not wrap round at its
    // ends here.
    addLink(levelsMinus, kLinkMove, kKeyRight, levelsPlus);
    addLink(levelsPlus, kLinkMove, kKeyLeft, levelsMinus);
    addLink(levelsPlus, kLinkMove, kKeyRight, roundsMinus);
    addLink(roundsMinus, kLinkMove, kKeyLeft, levelsPlus);
    addLink(roundsMinus, kLinkMove, kKeyRight, roundsPlus);
    addLink(roundsPlus, kLinkMove, kKeyLeft, roundsMinus);
    addLink(roundsPlus, kLinkMove, kKeyRight, m_goItem);
    addLink(m_goItem, kLinkMove, kKeyLeft, roundsPlus);
    scheduleUpdate();
    return true;
}

// Builds the effect from its plist and ties it to the go menu. The effect is only decoration: when
// the menu, the plist, its texture name or the sprite frame is missing, the method returns and the
// layer works without it.
void MultiplayerLevelSelectLayer::addGoHighlight() {
    engine::Dictionary* list = engine::Dictionary::createWithContentsOfFile("particles/hilight-text-2.plist");
    const engine::String* textureName = list ? list->textForKey("textureFileName") : nullptr;
    if (!m_goMenu || !textureName) {
        return;
    }
    char frameName[256];
    std::snprintf(frameName, sizeof frameName, "%s/%s", "particles", textureName->text());
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName);
    if (!frame) {
        return;
    }
    const auto number = [list](const char* key) {
        const engine::String* value = list->textForKey(key);
        // A key missing from the plist reads as 0, which the check of maxParticles below relies
        // on.
        return value ? value->toInt() : 0;
    };
    // The batch is made once, on the texture that holds the particle's frame. Particles in a batch
    // are drawn together with its blend function, so the plist's blending is set here and not on
    // the particle system.
    if (!m_particleBatch) {
        m_particleBatch = engine::ParticleBatchNode::create(frame->getTexture(), 100);
        if (!m_particleBatch) {
            return;
        }
        m_particleBatch->setBlendFunc(
            engine::BlendFunc{glBlendFactorFromValue(number("blendFuncSource")),
                              glBlendFactorFromValue(number("blendFuncDestination"))});
        addChildWithZ(m_particleBatch, 200);
    }
    auto* particles = engine::ParticleSystemQuad::create();
    const int32_t count = number("maxParticles");
    // The count is checked before the cast to unsigned, where a negative number would turn into a
    // huge one.
    if (!particles || count <= 0 ||
        !particles->initWithDictionaryInBatch(list, m_particleBatch, frame->getRect(), 1.0f,
                                              static_cast<uint32_t>(count))) {
        return;
    }
    particles->setPosition(m_goMenu->getPosition());
    particles->setAnchorPoint(engine::Point(0.5f, 0.5f));
    particles->initTexCoordsWithRect(frame->getRect());
    m_particleBatch->addChildWithZ(particles, 300);
    // The menu is recorded as the anchor of the particles; update calls followAnchors to move them
    // along with it.
    m_particles.add(particles, m_goMenu);
}

void MultiplayerLevelSelectLayer::buildSteppers() {
    const engine::Size window = levelWindowSize();
    // Both steppers come from this helper, with x as the offset from the middle of the window. In
    // a window 1024 wide, -120 puts the levels stepper at 392 and 120 puts the rounds stepper at
    // 632; the caption sits 46.4 below its stepper at the same x.
    const auto makeStepper = [&](float x, double value, double minimum, double maximum, int32_t tag,
                                 engine::ui::ControlHandler handler, const char* caption) {
        engine::Sprite* minus = engine::Sprite::createWithFrameName("UI Assets/arrow-1.png");
        engine::Sprite* plus = engine::Sprite::createWithFrameName("UI Assets/arrow-1.png");
        // If either arrow frame is missing, both buttons become blank sprites, so the flip below
        // and the stepper still have two nodes to work on.
        if (!minus || !plus) {
            minus = engine::Sprite::create();
            plus = engine::Sprite::create();
        }
        plus->setFlipX(true);
        engine::LabelBMFont* label = engine::LabelBMFont::create("", localizedFontFile());
        engine::ui::ControlStepper* stepper =
            engine::ui::ControlStepper::create(minus, plus, label, engine::Size(140.0f, 100.0f));
        if (!stepper) {
            return stepper;
        }
        stepper->setMinimumValue(minimum);
        stepper->setMaximumValue(maximum);
        stepper->setStepValue(1.0);
        stepper->setValue(value);
        stepper->setPosition(engine::Point(window.width * 0.5f + x, window.height * 0.5f - 257.6f));
        stepper->setTouchPriority(-129);
        stepper->touchAreaFactor = 0.2f;
        // The handler is attached after the starting value is set, so that first setValue does not
        // reach it and the restored playlist is left untouched.
        stepper->addTargetWithActionForControlEvents(this, handler, engine::ui::ControlEventValueChanged);
        addChildWithZAndTag(stepper, 1, tag);
        if (engine::LabelBMFont* text =
                engine::LabelBMFont::create(localizedText(caption), localizedFontFile())) {
            text->setScale(0.39f);
            text->setPosition(engine::Point(window.width * 0.5f + x, window.height * 0.5f - 304.0f));
            addChild(text);
        }
        return stepper;
    };
    m_levelsStepper = makeStepper(
        -120.0f, static_cast<double>(m_setup.values.size()), 0.0, 100.0, kLevelsStepperTag,
        static_cast<engine::ui::ControlHandler>(&MultiplayerLevelSelectLayer::levelsStepperChanged),
        "LEVELS_PARTITIVE");
    m_roundsStepper = makeStepper(
        120.0f, static_cast<double>(m_setup.playerCount), 1.0, 99.0, kRoundsStepperTag,
        static_cast<engine::ui::ControlHandler>(&MultiplayerLevelSelectLayer::roundsStepperChanged),
        "MP_ROUNDS");
}

int32_t MultiplayerLevelSelectLayer::unlockedCount() const {
    return static_cast<int32_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return !entry->locked; }));
}

World* MultiplayerLevelSelectLayer::world() const {
    return m_world;
}

engine::MenuSelector MultiplayerLevelSelectLayer::resolveMenuItemSelector(engine::Object*,
                                                                          const std::string& name) {
    if (name == "backPressed:") {
        return static_cast<engine::MenuSelector>(&MultiplayerLevelSelectLayer::backPressed);
    }
    return nullptr;
}

// Sets only the target; update does the moving. It must be called after each change that may empty
// the playlist or give it its first level. In a window 640 high the shown height is 320 - 265.6 =
// 54.4, against -150 when hidden.
void MultiplayerLevelSelectLayer::updateGoTarget() {
    m_goTarget = m_setup.values.empty() ? kHiddenGoHeight : levelWindowSize().height * 0.5f - 265.6f;
}

void MultiplayerLevelSelectLayer::setSelected(int32_t levelId, bool selected) {
    // The loop does not stop at the first match, so if several entries carry the same level id
    // their flags change together.
    for (auto& entry : m_entries) {
        if (entry->level.levelId == levelId) {
            entry->selected = selected;
        }
    }
}

void MultiplayerLevelSelectLayer::showLockPopup(const MultiplayerLevelEntry& entry) {
    const TimeOfDay timeOfDay = timeOfDayOfLevel(entry.level.levelId);
    // The message depends on the time of day the locked level belongs to: one text for day, one
    // for dusk, and the third for whatever remains.
    const char* message = timeOfDay == TimeOfDay::Day    ? "ACH_00"
                          : timeOfDay == TimeOfDay::Dusk ? "ACH_01"
                                                         : "ACH_02";
    if (engine::ui::PopupLayer* popup = engine::ui::PopupLayer::create(
            localizedText("LEVEL_LOCKED"), localizedText(message), nullptr, nullptr, true)) {
        popup->setPosition(engine::Point(0.0f, 0.0f));
        popup->linkButtons(1);
        // Set together with adding the popup, as update clears the flag in the first frame that
        // finds no child with a lock tag.
        locked = true;
        addChildWithZAndTag(popup, 100, kPopupTag);
    }
}

void MultiplayerLevelSelectLayer::toggleLevel(int32_t index) {
    // An index of -1, which hitTest gives when no card is under the point, ends here without
    // effect.
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size())) {
        return;
    }
    MultiplayerLevelEntry& entry = *m_entries[static_cast<size_t>(index)];
    if (entry.locked) {
        showLockPopup(entry);
        return;
    }
    const int32_t id = entry.level.levelId;
    std::vector<int32_t>& playlist = m_setup.values;
    const auto found = std::find(playlist.begin(), playlist.end(), id);
    if (!entry.selected) {
        if (found == playlist.end()) {
            playlist.push_back(id);
        }
    } else if (found != playlist.end()) {
        playlist.erase(found);
    }
    // The playlist and the flags are brought up to date before the stepper is. Its setValue can
    // call levelsStepperChanged, which then finds the wanted count equal to the playlist's size
    // and changes nothing. With a playlist of 3, 7 a tap on level 9 gives 3, 7, 9 and then
    // setValue(3). In the other order the handler would add a random level of its own.
    setSelected(id, !entry.selected);
    if (m_levelsStepper) {
        m_levelsStepper->setValue(static_cast<double>(playlist.size()));
    }
    updateGoTarget();
}

// Makes the playlist as long as the stepper's value. Lowering it takes levels off the back: 4, 9,
// 2 with a value of 2 becomes 4, 9. Raising it draws random levels one by one and appends them, so
// earlier picks keep their place.
void MultiplayerLevelSelectLayer::levelsStepperChanged(engine::Object*, uint32_t) {
    if (!m_levelsStepper) {
        return;
    }
    // A negative double must not reach the cast to an unsigned size, hence the floor of 0.
    const auto wanted = static_cast<size_t>(std::max(0.0, m_levelsStepper->getValue()));
    std::vector<int32_t>& playlist = m_setup.values;
    while (wanted < playlist.size()) {
        setSelected(playlist.back(), false);
        playlist.pop_back();
    }
    while (wanted > playlist.size()) {
        // The list is rebuilt for each pick, so a level just added is no longer a candidate. An id
        // goes in once even if several entries share it, which keeps the chances equal.
        std::vector<int32_t> candidates;
        for (const auto& entry : m_entries) {
            const int32_t id = entry->level.levelId;
            if (!entry->locked && std::find(playlist.begin(), playlist.end(), id) == playlist.end() &&
                std::find(candidates.begin(), candidates.end(), id) == candidates.end()) {
                candidates.push_back(id);
            }
        }
        // With nothing left to add the loop has to end here, since the playlist could no longer
        // grow to the wanted size.
        if (candidates.empty()) {
            break;
        }
        RandomGenerator random(stepperSeed());
        const int32_t picked = candidates[random.nextInt(static_cast<uint32_t>(candidates.size()))];
        playlist.push_back(picked);
        setSelected(picked, true);
    }
    updateGoTarget();
}

void MultiplayerLevelSelectLayer::roundsStepperChanged(engine::Object*, uint32_t) {
    if (m_roundsStepper) {
        m_setup.playerCount = std::clamp(static_cast<int32_t>(m_roundsStepper->getValue()), 1, 99);
    }
}

void MultiplayerLevelSelectLayer::goPressed(engine::Object*) {
    // The check is needed because the pad navigator can reach the go item while the button is
    // still hidden below the window.
    if (!m_setup.values.empty()) {
        startMatch();
    }
}

void MultiplayerLevelSelectLayer::startMatch() {
    World* target = world();
    engine::Director* director = engine::Director::instance();
    if (!target || !target->levelInfo() || director->getNextScene()) {
        return;
    }
    // The mode, the players and the match are written to the world before the router is asked for
    // the game scene, because the router is handed this same world.
    LevelInfo& info = *target->levelInfo();
    info.setMode(GameMode::Multiplayer);
    info.setUserLevel(false);
    target->setupPlayers(m_setup.avatarIds, m_setup.inputDevices, m_setup.secondDeviceValues);
    giveMatchToWorld(*target, m_setup.values, m_setup.playerCount);
    clearItems();
    if (engine::Scene* next = SceneRouter::installed().go(target, SceneKind::Game, true)) {
        director->replaceScene(engine::TransitionFade::createWithColor(1.0f, next, engine::Color3B{0, 0, 0}));
    }
}

void MultiplayerLevelSelectLayer::backPressed(engine::Object*) {
    engine::Director* director = engine::Director::instance();
    if (director->getNextScene()) {
        return;
    }
    clearItems();
    if (engine::Scene* next =
            SceneRouter::installed().goWithSetup(world(), SceneKind::Lobby, m_setup, false)) {
        director->replaceScene(engine::TransitionFade::createWithColor(0.2f, next, engine::Color3B{0, 0, 0}));
    }
}

void MultiplayerLevelSelectLayer::update(float dt) {
    for (MultiplayerLevelMonitor* card : m_cardPool) {
        const MultiplayerLevelEntry* entry = card->entry();
        const bool hovered = !m_touchMoved && card->getTag() == m_hoveredIndex && entry && !entry->locked;
        const float target = hovered ? 1.1f : 1.0f;
        // Covers a fifth of the remaining gap per call, which eases the card in and out: towards
        // 1.1 the scale goes 1.0, 1.02, 1.036. A card's tag is the index of the entry it shows, so
        // the comparison with the hovered index holds for recycled cards too.
        card->setScale(card->getScale() + (target - card->getScale()) * 0.2f);
    }
    if (m_goMenu) {
        // The slide runs in fixed steps of 16 ms, with the rest carried to the next frame, so its
        // speed does not depend on the frame rate. A frame of 50 ms makes three steps and leaves 2
        // ms. Each step closes 15 * 0.016 = 0.24 of the gap: from -150 towards 54.4 the first one
        // reaches about -100.9.
        m_goRemainderMs += static_cast<int32_t>(dt * 1000.0f);
        while (m_goRemainderMs >= 16) {
            m_goRemainderMs -= 16;
            const float height = m_goMenu->getPositionY();
            if (height != m_goTarget) {
                m_goMenu->setPositionY(height + (m_goTarget - height) * 15.0f * 0.016f);
            }
        }
    }
    // The lock is released by looking for the popup rather than by a callback, so it ends however
    // the popup was removed.
    if (!findChildByTag(kPopupTag) && !findChildByTag(kOtherLockTag)) {
        locked = false;
    }
    updateHighlights(dt);
    // Comes after the go menu has moved in this frame; called earlier, the particles would trail
    // the button by a frame.
    m_particles.followAnchors();
    m_elapsed += dt;
}

void MultiplayerLevelSelectLayer::onSystemKey(int code) {
    if (code == 1 && !locked) {
        backPressed();
    }
}

void MultiplayerLevelSelectLayer::onPadItemActivated(int tag, engine::PadButton key) {
    if (key != kKeyActivate) {
        return;
    }
    // The pad only changes the stepper's value; the playlist and the rounds follow through the
    // handlers attached in buildSteppers. The focused item is then focused again.
    const auto step = [this](engine::ui::ControlStepper* stepper, double by) {
        if (stepper) {
            stepper->setValue(stepper->getValue() + by);
        }
        focusItem(focusedItem());
    };
    switch (tag) {
    case kLevelsMinusTag:
        step(m_levelsStepper, -1.0);
        break;
    case kLevelsPlusTag:
        step(m_levelsStepper, 1.0);
        break;
    case kRoundsMinusTag:
        step(m_roundsStepper, -1.0);
        break;
    case kRoundsPlusTag:
        step(m_roundsStepper, 1.0);
        break;
    case kGoTag:
        goPressed();
        break;
    default:
        break;
    }
}

// Items are keyed by node, so finding one by tag means a walk through them; the result is null
// when no item has the tag.
engine::Node* MultiplayerLevelSelectLayer::controlItem(int32_t tag) const {
    for (const auto& [node, record] : m_items) {
        if (record.tag == tag) {
            return node;
        }
    }
    return nullptr;
}
