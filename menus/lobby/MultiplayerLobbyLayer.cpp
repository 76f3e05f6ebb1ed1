/*
 * Runs the local lobby: it builds the go arrow and the four player frames, routes pad and key
 * input to those frames, and hands the finished setup to the next scene. deviceFrameMap ties each
 * input player to a slot, and the frames' states decide both the arrow's height and whether a
 * start is allowed. A frame's state change comes back through refreshStartArrow, which also
 * rewrites the start record m_setup. Both ways of starting, tryStart and goPressed, call
 * fillStartRecord before startMatch, so the record is current when a scene is made from it.
 */
#include "menus/lobby/MultiplayerLobbyLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/containers/Dictionary.h"
#include "engine/core/containers/String.h"
#include "engine/core/input/InputEvent.h"
#include "engine/core/input/InputKeyBindings.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemSprite.h"
#include "engine/scene/particles/ParticleBatchNode.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrame.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/transitions/TransitionFade.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"
#include "menus/lobby/MultiplayerLobbyScene.h"
#include "online/content/LevelStartContent.h"
#include "online/service/OnlineLevel.h"
#include "play/screens/GameInputLayer.h"
#include "play/screens/SceneRouter.h"
#include "services/controllers/PlayerSlots.h"
#include "services/layout/ScreenLayout.h"
#include "services/util/GameTables.h"
#include "ui/reader/LayoutSelectorResolver.h"
#include "ui/screens/MenuAnimator.h"
#include "ui/screens/MenuPadNavigator.h"

#include <algorithm>

namespace {

constexpr const char* kGoArrow = "UI Assets/arrow-2.png";
constexpr const char* kHighlightList = "particles/hilight-text-2.plist";
constexpr int32_t kReturnKey = 40;
constexpr int32_t kEscapeKey = 41;
constexpr int32_t kSpaceKey = 44;
// One past the last input player. Numbers 0 to 3 index deviceFrameMap, so the input handlers turn
// away anything from 4 up.
constexpr int32_t kNotAPlayer = 4;
constexpr int32_t kJumpCode = 4;
constexpr int32_t kOverlayTag = 44;

// True while a scene change is under way. startMatch gives up on it, so a second press during the
// fade does not start another change.
bool lobbyHasNextScene() {
    return engine::Director::instance()->getNextScene() != nullptr;
}

int32_t lobbyIntValue(engine::Dictionary* list, const char* key, int32_t fallback) {
    engine::String* text = list->textForKey(key);
    return text ? text->toInt() : fallback;
}

} // namespace

MultiplayerLobbyLayer* MultiplayerLobbyLayer::create(const GameSetup& setup, World* world) {
    return engine::initAndAutorelease(new MultiplayerLobbyLayer(), [&](MultiplayerLobbyLayer* layer) {
        return layer->initWith(setup, world);
    });
}

MultiplayerLobbyLayer::~MultiplayerLobbyLayer() = default;

bool MultiplayerLobbyLayer::initWith(const GameSetup& setup, World* world) {
    if (!Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    setKeypadEnabled(true);
    m_setup = setup;
    m_world = world;
    m_goTarget = 0.0f;

    const engine::Size window = engine::Director::instance()->getWindowSize();
    engine::Sprite* normal = engine::Sprite::createWithFrameName(kGoArrow);
    engine::Sprite* selected = engine::Sprite::createWithFrameName(kGoArrow);
    // A missing arrow picture is replaced by an empty sprite, so the menu item still exists and
    // the lobby can open.
    auto* arrow = engine::MenuItemSprite::create(
        normal ? normal : engine::Sprite::create(), selected ? selected : engine::Sprite::create(), this,
        static_cast<engine::MenuSelector>(&MultiplayerLobbyLayer::goPressed));
    if (arrow) {
        arrow->setAnchorPoint(engine::Point(0.5f, 0.5f));
        arrow->setTag(kGoArrowTag);
        arrow->enlargeHitRect(0.5f);
        m_goMenu = engine::Menu::createWithItem(arrow);
    }
    // The lobby cannot open without the menu: the code below positions it and addGoHighlight reads
    // its position without a test.
    if (!m_goMenu) {
        return false;
    }
    // Placed by the window's width in points: the frame's pixels would put the arrow off screen on
    // any window wider than the design size.
    m_goMenu->setPosition(engine::Point(window.width - 100.0f, -100.0f));
    addChild(m_goMenu);
    addGoHighlight();

    const float safeWidth = safeAreaWidth();
    for (int32_t i = 0; i < 4; ++i) {
        // A frame that cannot be made leaves its slot null, which is why the loops over m_frames
        // test each entry.
        MultiplayerCharacterSelectLayer* frame =
            MultiplayerCharacterSelectLayer::create(i, setup.avatarIds[i], world);
        if (!frame) {
            continue;
        }
        frame->setHost(this);
        frame->setAnchorPoint(engine::Point(0.5f, 0.5f));
        // Even slots stand on the left and the first two on top, so slot 1 is top right and slot 2
        // bottom left. With a width of 1000 and a height of 640 the frames lie at x 282 or 718 and
        // y 480 or 160.
        const bool left = i % 2 == 0;
        const bool top = i < 2;
        frame->setPosition(
            engine::Point(left ? safeWidth * 0.25f + 32.0f : safeWidth * 0.75f - 32.0f,
                          top ? window.height * 0.5f + 160.0f : window.height * 0.5f - 160.0f));
        addChild(frame);
        m_frames[static_cast<size_t>(i)] = frame;
    }
    // Replaces the provisional target of 0 by the shown or hidden height. It reads the frames'
    // states, so it has to follow the loop that makes them.
    refreshStartArrow();
    scheduleUpdate();
    return true;
}

// Adds the particle glow at the arrow. Each failure simply returns, so the lobby works without the
// glow. The texture is only looked up in the sprite frame cache, so its frame must have been
// loaded before.
void MultiplayerLobbyLayer::addGoHighlight() {
    engine::Dictionary* list = engine::Dictionary::createWithContentsOfFile(kHighlightList);
    engine::String* textureName = list ? list->textForKey("textureFileName") : nullptr;
    if (!textureName) {
        return;
    }
    const std::string frameName = std::string("particles/") + textureName->text();
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName);
    if (!frame) {
        return;
    }
    if (!m_particleBatch) {
        m_particleBatch = engine::ParticleBatchNode::create(frame->getTexture(), 100);
        if (!m_particleBatch) {
            return;
        }
        // The blend factors belong to the batch and not to the single system. A factor missing
        // from the list falls back to 1 or 771.
        m_particleBatch->setBlendFunc(
            engine::BlendFunc{glBlendFactorFromValue(lobbyIntValue(list, "blendFuncSource", 1)),
                              glBlendFactorFromValue(lobbyIntValue(list, "blendFuncDestination", 771))});
        addChildWithZ(m_particleBatch, 200);
    }
    const int32_t count = lobbyIntValue(list, "maxParticles", 0);
    auto* particles = engine::ParticleSystemQuad::create();
    // Testing the count first also keeps a negative maxParticles from turning into a huge unsigned
    // number in the cast.
    if (!particles || count <= 0 ||
        !particles->initWithDictionaryInBatch(list, m_particleBatch, frame->getRect(), 1.0f,
                                              static_cast<uint32_t>(count))) {
        return;
    }
    particles->setPosition(m_goMenu->getPosition());
    particles->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_particleBatch->addChildWithZ(particles, 300);
    particles->initTexCoordsWithRect(frame->getRect());
    // The particles are children of the batch, not of the menu, so they would stay behind when the
    // arrow slides. The pair recorded here lets followAnchors carry them along.
    m_particles.add(particles, m_goMenu);
}

// Null for a slot outside 0 to 3. Input handlers rely on this when they pass a deviceFrameMap
// entry of -1, which stands for a player without a frame.
MultiplayerCharacterSelectLayer* MultiplayerLobbyLayer::frame(int32_t slot) const {
    return slot >= 0 && slot < 4 ? m_frames[static_cast<size_t>(slot)] : nullptr;
}

World* MultiplayerLobbyLayer::world() const {
    return m_world;
}

engine::MenuSelector MultiplayerLobbyLayer::resolveMenuItemSelector(engine::Object*,
                                                                    const std::string& name) {
    static const engine::ui::MenuHandlerName<MultiplayerLobbyLayer> handlers[] = {
        {"findLocalGamesPressed:", &MultiplayerLobbyLayer::findLocalGamesPressed},
        {"backPressed:", &MultiplayerLobbyLayer::backPressed},
    };
    return engine::ui::findMenuSelector(handlers, name);
}

void MultiplayerLobbyLayer::findLocalGamesPressed(engine::Object*) {}

// Tries a press as a start, then as leaving, then as input for the player's frame. For example,
// player 2's first A skips the start because its entry is -1, sets the entry to 2 and reaches
// frame 2. Once everyone who is in is ready, a further A starts the match.
void MultiplayerLobbyLayer::onButtonDown(int player, engine::PadButton button) {
    if (player < 0 || player >= kNotAPlayer || findChildByTag(kPopupTag)) {
        return;
    }
    // A reference, so the assignment below writes the shared map itself.
    int32_t& mapped = deviceFrameMap[static_cast<size_t>(player)];
    // When tryStart refuses, the same press goes on to the player's frame, where it can still join
    // or confirm.
    if (button == engine::PadButton::A && mapped >= 0 && tryStart()) {
        return;
    }
    if (button == engine::PadButton::B && mapped == -1) {
        backPressed();
        return;
    }
    if (mapped == -1) {
        // An input player always takes the frame of its own number.
        mapped = player;
    }
    MultiplayerCharacterSelectLayer* target = frame(mapped);
    if (!target) {
        return;
    }
    // This player is mapped but its frame is empty, so there is nothing to step out of and B
    // leaves the lobby.
    if (target->state() == MultiplayerCharacterSelectLayer::kEmpty && button == engine::PadButton::B) {
        backPressed();
        return;
    }
    target->onButtonDown(player, button);
}

// Unlike presses, releases pass even while a popup is up, so a button held when the popup opened
// is still let go in its frame.
void MultiplayerLobbyLayer::onButtonUp(int player, engine::PadButton button) {
    if (player < 0 || player >= kNotAPlayer) {
        return;
    }
    if (MultiplayerCharacterSelectLayer* target = frame(deviceFrameMap[static_cast<size_t>(player)])) {
        target->onButtonUp(player, button);
    }
}

void MultiplayerLobbyLayer::onKeyDown(int, int keyCode) {
    if (keyCode == kReturnKey || keyCode == kSpaceKey) {
        tryStart();
    } else if (keyCode == kEscapeKey) {
        keyboardBack();
    }
    // The key code indexes the binding table, so codes outside 0 to 255 must be turned away first.
    if (keyCode < 0 || keyCode > 255) {
        return;
    }
    const engine::InputKeyBinding& binding = engine::inputKeyBindings()[static_cast<size_t>(keyCode)];
    const int32_t player = engine::getBoundPlayer(keyCode);
    if (binding.kind == engine::InputEvent::kUnbound || player < 0 || player >= kNotAPlayer ||
        engine::getBoundCode(keyCode) != kJumpCode) {
        return;
    }
    if (MultiplayerCharacterSelectLayer* target = frame(deviceFrameMap[static_cast<size_t>(player)])) {
        target->useKeyboard();
    }
}

// Takes one step back per call. If slot 0 is ready and slot 2 has joined, both on the keyboard,
// the first Escape goes to slot 0, because ready frames are searched first. With both merely
// joined, the next goes to slot 2, as slots are searched from 3 down.
void MultiplayerLobbyLayer::keyboardBack() {
    for (int32_t wanted :
         {MultiplayerCharacterSelectLayer::kReady, MultiplayerCharacterSelectLayer::kJoined}) {
        for (int32_t slot = 3; slot >= 0; --slot) {
            MultiplayerCharacterSelectLayer* each = frame(slot);
            if (each && each->state() == wanted && frameUsesKeyboard[static_cast<size_t>(slot)]) {
                // Goes straight to the frame with the slot as the player number, past the start
                // and leave tests in onButtonDown.
                each->onButtonDown(slot, engine::PadButton::B);
                return;
            }
        }
    }
    backPressed();
}

void MultiplayerLobbyLayer::onSystemKey(int code) {
    if (code != 1) {
        return;
    }
    // An open popup takes the back key for itself, so the lobby is left only by a further press.
    if (engine::Node* overlay = findChildByTag(kPopupTag)) {
        // Only a screen that slides can slide out; anything else under the tag just goes.
        if (auto* animator = dynamic_cast<engine::ui::MenuAnimator*>(overlay)) {
            animator->startMenuAnimation(0.0f, 1);
        } else {
            overlay->removeFromParentWithCleanup(true);
        }
        return;
    }
    backPressed();
}

// Three players in with two ready gives false; two in and both ready gives true. True means that
// the press was used up, even if startMatch then stops because a scene change is already running.
bool MultiplayerLobbyLayer::tryStart() {
    int32_t ready = 0;
    int32_t in = 0;
    for (MultiplayerCharacterSelectLayer* each : m_frames) {
        if (!each) {
            continue;
        }
        ready += each->state() == MultiplayerCharacterSelectLayer::kReady ? 1 : 0;
        in += each->state() != MultiplayerCharacterSelectLayer::kEmpty ? 1 : 0;
    }
    if (ready != in || in < 2) {
        return false;
    }
    if (fillStartRecord() >= 2) {
        startMatch();
    }
    return true;
}

// Once an input player holds a slot, the arrow waits until nobody is merely joined and two are
// ready. With no slot held, two frames that are in are enough, ready or not. It also refills the
// start record, so setup() follows each state change.
void MultiplayerLobbyLayer::refreshStartArrow() {
    int32_t ready = 0;
    int32_t joined = 0;
    for (MultiplayerCharacterSelectLayer* each : m_frames) {
        if (each) {
            ready += each->state() == MultiplayerCharacterSelectLayer::kReady ? 1 : 0;
            joined += each->state() == MultiplayerCharacterSelectLayer::kJoined ? 1 : 0;
        }
    }
    const bool anyMapped =
        std::any_of(deviceFrameMap.begin(), deviceFrameMap.end(), [](int32_t slot) { return slot >= 0; });
    const bool shown = anyMapped ? joined == 0 && ready >= 2 : joined + ready >= 2;
    m_goTarget = shown ? kArrowShown : kArrowHidden;
    fillStartRecord();
}

// Rewrites each slot of the record and counts the players in. An empty or missing frame resets its
// slot to -1, so a player who left does not linger in the setup.
int32_t MultiplayerLobbyLayer::fillStartRecord() {
    int32_t players = 0;
    for (int32_t i = 0; i < 4; ++i) {
        MultiplayerCharacterSelectLayer* each = frame(i);
        if (each && each->state() != MultiplayerCharacterSelectLayer::kEmpty) {
            m_setup.avatarIds[i] = each->chosenCharacterId();
            // A join number is given once and kept while the player stays in. Leaving resets it to
            // -1, so whoever joins the slot next gets a fresh number from the counter.
            if (m_setup.secondDeviceValues[i] == -1) {
                m_setup.secondDeviceValues[i] = playerJoinCounter++;
            }
            ++players;
        } else {
            m_setup.avatarIds[i] = -1;
            m_setup.inputDevices[i] = -1;
            m_setup.secondDeviceValues[i] = -1;
        }
    }
    return players;
}

void MultiplayerLobbyLayer::startMatch() {
    if (lobbyHasNextScene()) {
        return;
    }
    // The game joins and steers each slot's player by the input player that took the slot here:
    // without this no player of a match from the lobby could join it or fly.
    inputPlayerMap = deviceFrameMap;
    World* backdrop = world();
    // A level the world was told to keep, or a pack number from 4 up, skips level selection and
    // uses the session's level.
    const LevelInfo* info = backdrop ? backdrop->levelInfo() : nullptr;
    if ((info && info->keepLoadedLevel()) || m_setup.packId >= 4) {
        // A level chosen for several players on the community or online screens.
        const OnlineLevel& level = LevelStartContent::installed().sessionLevel();
        if (backdrop && backdrop->levelInfo() &&
            (level.gameMode == GameMode::Multiplayer || level.gameMode == GameMode::Coop)) {
            backdrop->levelInfo()->setMode(level.gameMode);
            backdrop->setupPlayers(m_setup.avatarIds, m_setup.inputDevices, m_setup.secondDeviceValues);
        }
        // Either the data itself or a recorded length counts as downloaded; otherwise the route
        // goes through the pending downloads.
        const bool downloaded = level.levelData || level.levelDataLength != 0;
        replaceScene(downloaded ? SceneRouter::installed().goToCurrentLevel(backdrop)
                                : SceneRouter::installed().goToPendingDownloads(SceneKind::Community),
                     1.0f, true);
        return;
    }
    replaceScene(SceneRouter::installed().goWithSetup(
                     backdrop, m_setup.coop ? SceneKind::LevelPacks : SceneKind::MultiplayerLevelSelect,
                     m_setup, false),
                 0.2f, true);
}

// Counts joined players as well as ready ones, matching the case in refreshStartArrow where no
// input player holds a slot.
void MultiplayerLobbyLayer::goPressed(engine::Object*) {
    if (fillStartRecord() > 1) {
        startMatch();
    }
}

void MultiplayerLobbyLayer::backPressed(engine::Object*) {
    World* backdrop = world();
    // A kept level came from the community screens, so back returns there and not to the main
    // menu.
    if (backdrop && backdrop->levelInfo() && backdrop->levelInfo()->keepLoadedLevel()) {
        replaceScene(SceneRouter::installed().goToCommunity(backdrop, 2, false, true), 0.2f, false);
        return;
    }
    if (lobbyHasNextScene()) {
        return;
    }
    replaceScene(SceneRouter::installed().goWithSetup(backdrop, SceneKind::MainMenu, m_setup, false), 0.2f,
                 true);
}

// A null scene leaves the lobby on screen.
void MultiplayerLobbyLayer::replaceScene(engine::Scene* next, float seconds, bool black) {
    if (!next) {
        return;
    }
    engine::Director::instance()->replaceScene(
        black ? engine::TransitionFade::createWithColor(seconds, next, engine::Color3B{0, 0, 0})
              : engine::TransitionFade::create(seconds, next));
}

// Moves the arrow by a share of the remaining way each frame. At a dt of 1/60 the share is a
// quarter, so a rise from -100 to 60 goes to -60, then to -30. The clamp also catches an overshoot
// after a long frame.
void MultiplayerLobbyLayer::update(float dt) {
    if (m_goMenu) {
        float y = m_goMenu->getPositionY();
        if (y != m_goTarget) {
            y += (m_goTarget - y) * 15.0f * dt;
            // Eases in from below; drops out of view at once.
            if (y > m_goTarget) {
                y = m_goTarget;
            }
            m_goMenu->setPositionY(y);
        }
        if (!findChildByTag(kPopupTag) && !findChildByTag(kOverlayTag)) {
            if (engine::Node* arrow = m_goMenu->findChildByTag(kGoArrowTag)) {
                engine::ui::pulseFocusedNode(arrow, dt, arrow->getContentSize().height, 1.0f);
            }
        }
    }
    // Runs after the menu has moved, so the glow takes this frame's height and not the last one's.
    m_particles.followAnchors();
}
