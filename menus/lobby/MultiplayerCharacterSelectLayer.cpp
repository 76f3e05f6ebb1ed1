/*
 * Builds, animates and drives one player's frame in the lobby, where a character is picked and
 * confirmed. initWith lays out the border, boxes and a clipped strip holding the multiplayer
 * characters side by side. Button presses move the frame between empty, joined and ready or change
 * the chosen index, and both paths report to the lobby through the host. update then slides the
 * strip until the chosen body is centred, and moves the wings, bodies and eyelids of the whole
 * strip. The device flags and deviceFrameMap live outside the frame, so a frame built later can
 * show the same device again.
 */
#include "menus/lobby/MultiplayerCharacterSelectLayer.h"

#include "engine/core/base/Create.h"
#include "engine/core/input/InputEventQueue.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/primitives/ScissorClipNode.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelProtocol.h"
#include "game/world/core/World.h"
#include "menus/lobby/LobbyFrameHost.h"
#include "platform/Clock.h"
#include "play/render/WorldRenderState.h"
#include "play/screens/ControllerSelectionTags.h"
#include "play/screens/KeyNames.h"
#include "services/audio/SoundEvents.h"
#include "services/bytes/RandomGenerator.h"
#include "services/controllers/PlayerSlots.h"
#include "services/gamedata/GameData.h"
#include "services/gamedata/GameDocuments.h"
#include "services/gamedata/XmlElements.h"
#include "services/layout/MenuBoxNode.h"
#include "services/localisation/Localisation.h"
#include "services/util/LayoutLoading.h"
#include "ui/screens/LabelFitting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr const char* kFrameCorner = "UI Assets/mp-character-frame.png";
constexpr const char* kKeyboardImage = "UI Assets/keyboard.png";
constexpr const char* kControllerImage = "UI Assets/controller.png";
constexpr const char* kRemoteImage = "UI Assets/remote.png";
constexpr float kBodyScale = 0.7f;
constexpr float kBodyGap = 35.0f;
constexpr float kBlinkSpeed = 8.18f;
constexpr double kBlinkHoldMs = 20.0;
constexpr float kBlinkIntervalMs = 2000.0f;

double frameNowMs() {
    return static_cast<double>(platform::nowNanoseconds()) / 1e6;
}

// Falls back to an empty sprite when the name is null or the frame is not in the cache, so callers
// use the result without a null check. Sheets have to be loaded before the lookup, or the picture
// stays blank.
engine::Sprite* frameSprite(const char* name) {
    engine::SpriteFrame* frame = name ? engine::SpriteFrameCache::instance()->findFrame(name) : nullptr;
    engine::Sprite* sprite = frame ? engine::Sprite::createWithFrame(frame) : nullptr;
    return sprite ? sprite : engine::Sprite::create();
}

engine::Color3B uiColour(int32_t slot) {
    // Without game data the colour is a default-constructed one. The copy by component is needed
    // because the game's and the engine's colour types differ.
    const GameData* data = GameData::instance();
    const Color3B c = data ? data->playerColour(slot) : Color3B{};
    return engine::Color3B{c.r, c.g, c.b};
}

// "colors/mp0" .. "mp3": the document is the avatar file's second top element, or a child of its root.
const XmlNode* slotEyeColour(int32_t slot) {
    const XmlNode* root = rootElement(&avatarsDocument);
    const XmlNode* colours = root ? root->next_sibling("colors") : nullptr;
    if (!colours && root) {
        colours = root->first_node("colors");
    }
    static const char* const names[] = {"mp0", "mp1", "mp2", "mp3"};
    // A slot outside 0 to 3 takes the nearest name, so 7 reads "mp3". The result is null when the
    // colours element or the entry is absent.
    return colours ? colours->first_node(names[std::clamp(slot, 0, 3)]) : nullptr;
}

// The sheets of every multiplayer character: the strip shows them all, not only the chosen avatar.
void loadCharacterSheets(const XmlNode* first) {
    for (const XmlNode* avatar = first; avatar; avatar = nextSiblingElement(avatar)) {
        if (xmlIntAttribute(avatar, "forMp", 0) == 0) {
            continue;
        }
        for (const char* sheet :
             {"spritesheet", "spritesheet2", "spritesheet3", "spritesheet4", "spritesheet5"}) {
            if (const char* path = xmlTextAttribute(avatar, sheet); path && *path) {
                engine::SpriteFrameCache::instance()->addFramesFromFile(path);
            }
        }
    }
}

} // namespace

MultiplayerCharacterSelectLayer* MultiplayerCharacterSelectLayer::create(int32_t slot, int32_t avatarId,
                                                                         World* world) {
    return engine::initAndAutorelease(
        new MultiplayerCharacterSelectLayer(),
        [&](MultiplayerCharacterSelectLayer* frame) { return frame->initWith(slot, avatarId, world); });
}

// Gives back the reference taken by retain in addControllerSelection. The node may be null if
// initialisation stopped before that step.
MultiplayerCharacterSelectLayer::~MultiplayerCharacterSelectLayer() {
    if (m_joinNode) {
        m_joinNode->release();
    }
}

// The order matters: addCorners sets the content size that the later steps measure from, addBoxes
// and addControllerSelection make nodes that setState uses without a null check, and the strip
// must exist before buildCharacters fills it. The update is scheduled last, when all it touches is
// in place.
bool MultiplayerCharacterSelectLayer::initWith(int32_t slot, int32_t avatarId, World* world) {
    if (!Layer::init()) {
        return false;
    }
    setTouchEnabled(true);
    setIgnoreAnchorForPosition(false);
    m_slot = std::clamp(slot, 0, 3);
    // Used when avatarId matches no character: each slot then starts on the character at its own
    // index, so the frames do not all begin on the same one.
    m_chosen = m_slot;

    addCorners();
    const engine::Size size = getContentSize();
    const float w = size.width;
    const float h = size.height;

    const engine::Color3B colour = uiColour(m_slot);
    // The size is 36 less than the frame both ways and the layer is centred, which leaves a border
    // of 18 on each side.
    if (engine::LayerColor* background = engine::LayerColor::createWithSize(
            engine::Color4B{colour.r, colour.g, colour.b, 180}, w - 36, h - 36)) {
        background->setIgnoreAnchorForPosition(false);
        background->setAnchorPoint(engine::Point(0.5f, 0.5f));
        background->setPosition(engine::Point(w * 0.5f, h * 0.5f));
        addChildWithZ(background, 0);
    }

    m_clip = engine::ui::ScissorClipNode::create();
    m_clip->setAnchorPoint(engine::Point(0.0f, 0.0f));
    addChildWithZ(m_clip, 0);

    addControllerSelection();
    addBoxes(avatarId, world);

    m_strip = engine::Node::create();
    m_strip->setPosition(engine::Point(w * 0.5f, h * 0.5f));
    m_followingStrip = engine::Node::create();
    m_followingStrip->setPosition(engine::Point(w * 0.5f, h * 0.5f));
    buildCharacters();
    m_clip->addChild(m_strip);
    m_clip->addChild(m_followingStrip);

    for (size_t i = 0; i < m_characters.size(); ++i) {
        if (m_characters[i].id == avatarId) {
            m_chosen = static_cast<int32_t>(i);
            break;
        }
    }
    // Lowers a slot index that is past the end of a short list, and gives -1 when there are no
    // characters. Code that indexes m_characters with m_chosen relies on this range.
    m_chosen = std::min(m_chosen, static_cast<int32_t>(m_characters.size()) - 1);
    if (m_chosen >= 0) {
        const float bodyX = m_characters[static_cast<size_t>(m_chosen)].body->getPositionX();
        // Starts the strip already in place, with no slide on the first frames. With w = 400 and
        // the body at x = 270 the strip goes to 200 - 270 = -70, and the body shows at 200.
        m_strip->setPositionX(w * 0.5f - bodyX);
    }
    m_followingStrip->setPosition(m_strip->getPosition());

    m_clock = 0.0f;
    m_blinkTarget = 1.0f;
    m_blinkValue = 1.0f;
    // Minus one marks that no closed-eye hold is running. The same value in m_nextBlink lies
    // before the current time, so the first update starts a blink.
    m_blinkHoldStart = -1.0;
    m_nextBlink = -1.0;
    setState(avatarId >= 0 ? kJoined : kEmpty);
    scheduleUpdate();
    return true;
}

// Draws the border from one corner picture, mirrored for the other three, and derives the frame's
// size from it: a 100 by 75 picture gives 200 by 150. The four pictures meet at the centre. The
// upper pair sits one unit low and the lower pair one unit high, so the rows overlap by two units
// and leave no seam.
void MultiplayerCharacterSelectLayer::addCorners() {
    engine::Size corner(100.0f, 75.0f);
    for (int32_t i = 0; i < 4; ++i) {
        engine::Sprite* sprite = frameSprite(kFrameCorner);
        corner = sprite->getContentSize();
        sprite->setFlipX(i == 1 || i == 3);
        sprite->setFlipY(i >= 2);
        sprite->setAnchorPoint(engine::Point(i == 1 || i == 3 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f));
        sprite->setPosition(engine::Point(corner.width, i >= 2 ? corner.height + 1 : corner.height - 1));
        addChildWithZ(sprite, 1);
    }
    setContentSize(engine::Size(corner.width * 2, corner.height * 2));
}

void MultiplayerCharacterSelectLayer::addControllerSelection() {
    const engine::Size size = getContentSize();
    m_joinNode = engine::Node::create();
    // An extra reference beside the parent's, so the pointer stays valid until the destructor even
    // if the node is taken out of the tree.
    m_joinNode->retain();
    m_joinNode->setPosition(engine::Point(size.width * 0.5f, size.height * 0.48f));
    if (engine::LabelBMFont* label =
            engine::LabelBMFont::create(localizedText("MP_JOIN"), localizedFontFile())) {
        const float width = label->getContentSize().width;
        // Shrinks a long translation to 80 percent of the frame: in a frame 400 wide the limit is
        // 320, so a text 500 wide gets the scale 0.64. Shorter texts keep their size.
        if (width > size.width * 0.8f) {
            label->setScale(size.width * 0.8f / width);
        }
        m_joinNode->addChildWithZ(label, 1);
    }

    m_controllerSelection = loadLayoutFile("mp-controller-selection.ccbi", this);
    if (m_controllerSelection) {
        // The key picture stands by its lower right corner, inside the frame's border.
        m_controllerSelection->setAnchorPoint(engine::Point(1.0f, 0.0f));
        // Key names are numbered in groups of five per slot and this takes the one at offset 1, so
        // slot 2 asks for 11.
        const std::string name = shownKeyName(m_slot * 5 + 1);
        engine::Node* wide = m_controllerSelection->findChildByTag(ControllerSelectionTags::kWideKey);
        engine::Node* narrow = m_controllerSelection->findChildByTag(ControllerSelectionTags::kNarrowKey);
        // The layout holds a narrow and a wide key. A one-character name goes on the narrow one,
        // any other name on the wide one, and the unused key is hidden.
        if (isOneCharacterName(name)) {
            if (auto* label = dynamic_cast<engine::LabelProtocol*>(
                    narrow ? narrow->findChildByTag(ControllerSelectionTags::kKeyName) : nullptr)) {
                label->setText(name);
            }
            if (wide) {
                wide->setVisible(false);
            }
            m_controllerSelection->setPosition(engine::Point(size.width, 40.0f));
        } else {
            engine::Node* labelNode =
                wide ? wide->findChildByTag(ControllerSelectionTags::kKeyName) : nullptr;
            if (auto* label = dynamic_cast<engine::LabelProtocol*>(labelNode)) {
                label->setText(name);
                // The width is measured with the scale the layout already gave the label, and the
                // new scale multiplies that one. A name shown 90 wide has its scale halved to fit
                // 45.
                const float width = labelNode->getContentSize().width * labelNode->getScaleX();
                if (width > 45.0f) {
                    labelNode->setScale(labelNode->getScaleX() * 45.0f / width);
                }
            }
            if (narrow) {
                narrow->setVisible(false);
            }
            m_controllerSelection->setPosition(engine::Point(size.width - 20.0f, 40.0f));
        }
        addChildWithZAndTag(m_controllerSelection, 100, kControllerSelectionTag);
    }
    addChild(m_joinNode);
}

void MultiplayerCharacterSelectLayer::addBoxes(int32_t avatarId, World* world) {
    const engine::Size size = getContentSize();
    m_nameBox = MenuBoxNode::create(g_avatarSheetsLoaded && world ? 10 : 5);
    m_nameBox->setPosition(engine::Point(size.width * 0.5f, size.height * 0.98f));
    addChildWithZ(m_nameBox, 1);

    m_deviceBox = MenuBoxNode::create(9);
    m_deviceBox->setPosition(engine::Point(size.width * 0.94f, size.height * 0.06f));
    addChildWithZ(m_deviceBox, 1);
    const size_t index = static_cast<size_t>(m_slot);
    // The keyboard flag is tested first, so it wins when both flags are set for the slot; with
    // neither set the controller picture is used.
    setDeviceImage(frameUsesKeyboard[index]             ? kKeyboardImage
                   : frameUsesKindFourController[index] ? kRemoteImage
                                                        : kControllerImage);
    // The device box shows from the start only if an avatar was passed in and some device is
    // mapped to this slot.
    const bool mapped =
        std::find(deviceFrameMap.begin(), deviceFrameMap.end(), m_slot) != deviceFrameMap.end();
    m_deviceBox->setVisible(avatarId >= 0 && mapped);

    m_readyBanner = engine::LayerColor::createWithSize(engine::Color4B{0, 0, 0, 255}, size.width - 36,
                                                       size.height * 0.23f);
    m_readyBanner->setIgnoreAnchorForPosition(false);
    m_readyBanner->setAnchorPoint(engine::Point(0.5f, 0.5f));
    m_readyBanner->setPosition(engine::Point(size.width * 0.5f, size.height * 0.17f));
    if (engine::LabelBMFont* ready =
            engine::LabelBMFont::create(localizedText("MP_READY"), localizedFontFile())) {
        const engine::Size banner = m_readyBanner->getContentSize();
        ready->setPosition(engine::Point(banner.width * 0.5f, banner.height * 0.35f));
        ready->setScale(0.9f);
        m_readyBanner->addChildWithZ(ready, 1);
    }
    m_readyBanner->setVisible(false);
    addChildWithZ(m_readyBanner, 100);
}

void MultiplayerCharacterSelectLayer::setDeviceImage(const char* frameName) {
    if (!m_deviceBox) {
        return;
    }
    // The picture is found again by its tag, here and in deviceImage, so the old one has to go
    // before the new one is added under the same tag.
    if (engine::Node* old = m_deviceBox->findChildByTag(kDeviceImageTag)) {
        old->removeFromParentWithCleanup(true);
    }
    engine::Sprite* image = frameSprite(frameName);
    const engine::Size box = m_deviceBox->getContentSize();
    // The negative factor puts the picture left of the box's own origin: for a box 100 wide, at x
    // = -45.
    image->setPosition(engine::Point(box.width * -0.45f, box.height * 0.42f));
    m_deviceBox->addChildWithZAndTag(image, 1, kDeviceImageTag);
}

engine::Sprite* MultiplayerCharacterSelectLayer::deviceImage() const {
    return m_deviceBox ? dynamic_cast<engine::Sprite*>(m_deviceBox->findChildByTag(kDeviceImageTag))
                       : nullptr;
}

void MultiplayerCharacterSelectLayer::buildCharacters() {
    const XmlNode* first = firstChildElement(rootElement(&avatarsDocument), "avatar");
    // Must come before the sprites are made below, since frameSprite finds only frames that are
    // already in the cache.
    loadCharacterSheets(first);
    const XmlNode* eyeColour = slotEyeColour(m_slot);
    const engine::Color3B eyeBackground{static_cast<uint8_t>(xmlIntAttribute(eyeColour, "r", 0)),
                                        static_cast<uint8_t>(xmlIntAttribute(eyeColour, "g", 0)),
                                        static_cast<uint8_t>(xmlIntAttribute(eyeColour, "b", 0))};
    // Counts skipped avatars too, so a character's place on the strip follows its position in the
    // document and not its index in m_characters.
    int32_t k = 0;
    for (const XmlNode* avatar = first; avatar; avatar = nextSiblingElement(avatar), ++k) {
        if (xmlIntAttribute(avatar, "forMp", 0) == 0) {
            continue;
        }
        Character entry;
        entry.definition = avatar;
        entry.id = xmlIntAttribute(avatar, "id", 0);
        const XmlNode* normal = avatar->first_node("normal");
        const XmlNode* bodyNode = normal ? normal->first_node("body") : nullptr;
        entry.body = frameSprite(bodyNode ? xmlTextAttribute(bodyNode, "filename") : nullptr);
        entry.body->setScale(kBodyScale);
        // The step comes from this body's own scaled width: at a width of 100 and k = 2 the body
        // stands at 2 * 135 = 270.
        const float spacing = entry.body->getBoundingBox().size.width + kBodyGap;
        entry.body->setPosition(engine::Point(static_cast<float>(k) * spacing, 0.0f));
        m_strip->addChildWithZ(entry.body, 100);

        const engine::Size bodySize = entry.body->getContentSize();
        const XmlNode* eyes = normal ? normal->first_node("eyes") : nullptr;
        const XmlNode* openEyes = eyes ? eyes->first_node("normal") : nullptr;
        for (const XmlNode* eye = firstChildElement(openEyes); eye; eye = nextSiblingElement(eye)) {
            engine::Sprite* sprite = frameSprite(xmlTextAttribute(eye, "filename"));
            // The document gives eye offsets from the middle of the body, while a child is placed
            // from its parent's lower left corner. With a body 200 wide, posX -30 becomes 70.
            sprite->setPosition(engine::Point(xmlFloatAttribute(eye, "posX", 0.0f) + bodySize.width * 0.5f,
                                              xmlFloatAttribute(eye, "posY", 0.0f) + bodySize.height * 0.5f));
            sprite->setRotation(xmlFloatAttribute(eye, "angle", 0.0f));
            entry.body->addChildWithZ(sprite, xmlIntAttribute(eye, "z", 0));
            // The eye background takes the slot's colour and stays open; the other parts are
            // collected so that update can squash them in a blink.
            if (std::strcmp(eye->name(), "eye-bg") == 0) {
                sprite->setColor(eyeBackground);
            } else {
                entry.blinkingEyes.push_back(sprite);
            }
        }

        for (const char* name : {"wings_front", "wings_rear"}) {
            const XmlNode* wingNode = normal ? normal->first_node(name) : nullptr;
            if (!wingNode) {
                continue;
            }
            engine::Sprite* wing = frameSprite(xmlTextAttribute(wingNode, "filename"));
            // Wings are children of the strip, not of the body, so the body's scale has to be
            // applied to them and their offsets by hand. Their z competes with the body's 100,
            // which lets a wing lie behind it. The anchor at the lower edge keeps the root in
            // place while update changes the vertical scale.
            wing->setAnchorPoint(engine::Point(0.5f, 0.0f));
            wing->setScale(kBodyScale);
            wing->setPosition(engine::Point(
                entry.body->getPositionX() + xmlFloatAttribute(wingNode, "posX", 0.0f) * kBodyScale,
                entry.body->getPositionY() + xmlFloatAttribute(wingNode, "posY", 0.0f) * kBodyScale));
            wing->setRotation(xmlFloatAttribute(wingNode, "angle", 0.0f));
            m_strip->addChildWithZ(wing, xmlIntAttribute(wingNode, "z", 0));
            (std::strcmp(name, "wings_front") == 0 ? entry.frontWing : entry.rearWing) = wing;
        }
        m_characters.push_back(std::move(entry));
    }
}

// Returns the id from the document, not the index on the strip, and -1 when nothing can be chosen.
int32_t MultiplayerCharacterSelectLayer::chosenCharacterId() const {
    if (m_chosen < 0 || m_chosen >= static_cast<int32_t>(m_characters.size())) {
        return -1;
    }
    return m_characters[static_cast<size_t>(m_chosen)].id;
}

void MultiplayerCharacterSelectLayer::setState(int32_t state) {
    if (state == m_state) {
        return;
    }
    // Stored before refreshName runs, because that method reads the state to decide whether the
    // name is visible.
    m_state = state;
    const bool empty = state == kEmpty;
    if (m_nameBox) {
        m_nameBox->setVisible(!empty);
    }
    m_strip->setVisible(!empty);
    m_followingStrip->setVisible(!empty);
    if (m_nameLabel) {
        m_nameLabel->setVisible(!empty);
    }
    m_joinNode->setVisible(empty);
    if (m_controllerSelection) {
        m_controllerSelection->setVisible(empty);
    }
    m_readyBanner->setVisible(state == kReady);
    // refreshName reports to the lobby as well, so entering this state calls the host twice;
    // frameStateChanged has to cope with repeats.
    if (state == kJoined) {
        refreshName();
    }
    notifyLobby();
}

void MultiplayerCharacterSelectLayer::refreshName() {
    const XmlNode* definition = m_chosen >= 0 && m_chosen < static_cast<int32_t>(m_characters.size())
                                    ? m_characters[static_cast<size_t>(m_chosen)].definition
                                    : nullptr;
    const char* key = definition ? xmlTextAttribute(definition, "name") : nullptr;
    // The definitions name their characters by text key.
    const std::string text = key ? localizedText(key) : std::string();
    // The label is made on the first call and its text replaced on later ones. A missing
    // definition or name gives an empty text.
    if (m_nameLabel) {
        engine::ui::replaceLabelWithBMFont(m_nameLabel, text, 0.0f);
    } else if (engine::LabelBMFont* label = engine::LabelBMFont::create(text, localizedFontFile())) {
        const engine::Size size = getContentSize();
        label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.89f));
        label->setScale(0.65f);
        label->setColor(uiColour(m_slot));
        addChildWithZ(label, 1);
        m_nameLabel = label;
    }
    if (m_nameLabel) {
        m_nameLabel->setVisible(m_state != kEmpty);
    }
    notifyLobby();
}

void MultiplayerCharacterSelectLayer::notifyLobby() {
    if (m_host) {
        m_host->frameStateChanged();
    }
}

// Moves one step from empty through joined to ready. The sound plays even when the state stays as
// it is, and its id is offset by the slot, so each slot has its own. A playSound callback, if set,
// replaces the normal sound call.
void MultiplayerCharacterSelectLayer::advanceState() {
    if (m_state == kEmpty) {
        setState(kJoined);
    } else if (m_state == kJoined) {
        setState(kReady);
    }
    (playSound ? playSound : playSoundEvent)(kAdvanceSound + m_slot);
}

// The reverse of advanceState, one step at a time, with one sound shared by all slots.
void MultiplayerCharacterSelectLayer::stepBack() {
    if (m_state == kJoined) {
        setState(kEmpty);
    } else if (m_state == kReady) {
        setState(kJoined);
    }
    (playSound ? playSound : playSoundEvent)(kBackSound);
}

void MultiplayerCharacterSelectLayer::useKeyboard() {
    setDeviceImage(kKeyboardImage);
    // Kept outside the frame so that addBoxes shows the keyboard again when a frame for this slot
    // is rebuilt.
    frameUsesKeyboard[static_cast<size_t>(m_slot)] = true;
}

void MultiplayerCharacterSelectLayer::onButtonDown(int player, engine::PadButton button) {
    const size_t slot = static_cast<size_t>(m_slot);
    const int32_t last = static_cast<int32_t>(m_characters.size()) - 1;
    switch (button) {
    case engine::PadButton::Left:
        // The choice can change only while joined and stops at either end of the strip without
        // wrapping round.
        if (m_state == kJoined && m_chosen >= 1) {
            --m_chosen;
            refreshName();
        }
        break;
    case engine::PadButton::Right:
        if (m_state == kJoined && m_chosen < last) {
            ++m_chosen;
            refreshName();
        }
        break;
    case engine::PadButton::A:
        // Player 4 cannot advance the frame through this button, and a ready frame stays ready.
        if (m_state != kReady && player != 4) {
            advanceState();
        }
        // Tests the state after the advance: joining shows the device box, while going on to ready
        // hides it.
        if (m_state != kJoined) {
            m_deviceBox->setVisible(false);
        } else {
            const auto& kindFour = engine::controllerKindFourByPlayer();
            // A lookup with find adds no entry for an unknown player, who counts as an ordinary
            // controller.
            const auto found = kindFour.find(player);
            const bool remote = found != kindFour.end() && found->second;
            setDeviceImage(remote ? kRemoteImage : kControllerImage);
            frameUsesKindFourController[slot] = remote;
            frameUsesKeyboard[slot] = false;
            m_deviceBox->setVisible(true);
        }
        break;
    case engine::PadButton::B:
        if (m_state == kEmpty) {
            break;
        }
        // Checked before stepBack changes the state: the device is unmapped only on leaving joined
        // for empty, so stepping back from ready keeps it. The range test guards the array index.
        if (m_state == kJoined && player >= 0 && player < 4) {
            deviceFrameMap[static_cast<size_t>(player)] = -1;
        }
        stepBack();
        m_deviceBox->setVisible(m_state != kEmpty);
        break;
    default:
        break;
    }
}

void MultiplayerCharacterSelectLayer::onEnter() {
    Layer::onEnter();
    const engine::Size size = getContentSize();
    // The clip rectangle is built in world coordinates, so it is worked out on entering, when the
    // frame has its place in the tree. With the origin at (50, 20) and a size of 400 by 300 it
    // starts at (60, 30) and measures 380 by 280. Moving the frame afterwards does not update it.
    const engine::Point origin = convertToWorldSpace(engine::Point(0.0f, 0.0f));
    m_clip->clipRect =
        engine::Rect(origin.x + 10.0f, origin.y + 10.0f, size.width - 20.0f, size.height - 20.0f);
    m_clip->setContentSize(engine::Size(size.width - 20.0f, size.height - 20.0f));
    m_clip->setScale(1.0f);
    m_clip->setPosition(engine::Point(0.0f, 0.0f));
}

// Gives the wing stroke as a value from -1 to 1, repeating every 2 pi / 10, about 0.63 seconds. In
// the first half it rises to 1 at p = pi / 3, crosses 0 at 2 pi / 3 and reaches -1 at pi; the
// slower second half returns from -1 to 0, so the halves join without a jump. Adding the slot
// shifts the phase, so frames do not flap in step.
float MultiplayerCharacterSelectLayer::flapValue(int32_t slot, float clock) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float p = std::fmod(static_cast<float>(slot) + clock * 10.0f, 2.0f * pi);
    return p < pi ? std::sin(1.5f * p) : std::sin((p - pi) * 0.5f + 1.5f * pi);
}

void MultiplayerCharacterSelectLayer::stepBlink(float dt) {
    if (m_blinkValue != m_blinkTarget) {
        const float step = kBlinkSpeed * dt;
        // Clamping to the target makes the value land on it exactly, which the equality tests
        // below depend on.
        m_blinkValue = m_blinkValue < m_blinkTarget ? std::min(m_blinkValue + step, m_blinkTarget)
                                                    : std::max(m_blinkValue - step, m_blinkTarget);
    }
    const double now = frameNowMs();
    if (m_blinkValue == 0.0f && m_blinkTarget == 0.0f) {
        if (m_blinkHoldStart < 0.0) {
            m_blinkHoldStart = now;
        }
        if (now - m_blinkHoldStart >= kBlinkHoldMs) {
            m_blinkTarget = 1.0f;
            m_blinkHoldStart = -1.0;
            // The cast goes through 64 bits because converting a double too large for 32 bits is
            // undefined, whereas narrowing an integer simply wraps. The next blink is due within
            // two seconds, but it waits until the eyes are fully open.
            RandomGenerator random(static_cast<uint32_t>(static_cast<uint64_t>(now)));
            m_nextBlink = now + random.nextFloat(kBlinkIntervalMs);
        }
    } else if (m_blinkValue == 1.0f && m_blinkTarget == 1.0f && now > m_nextBlink) {
        m_blinkTarget = 0.0f;
    }
}

void MultiplayerCharacterSelectLayer::update(float dt) {
    if (m_state != kEmpty && m_chosen >= 0) {
        const float bodyX = m_characters[static_cast<size_t>(m_chosen)].body->getPositionX();
        const float x = m_strip->getPositionX();
        // Covers a fifth of the remaining distance on each update, whatever dt is: a gap of 100
        // becomes 80, then 64. The slide therefore slows towards the end and runs faster at a
        // higher frame rate.
        m_strip->setPositionX(x + (getContentSize().width * 0.5f - bodyX - x) * 0.2f);
        m_followingStrip->setPositionX(m_strip->getPositionX() * 1.5f);
    }
    const float s = flapValue(m_slot, m_clock);
    stepBlink(dt);
    // One generator serves the whole pass, so each character that draws a number gets the next in
    // the sequence instead of the same one.
    RandomGenerator random(static_cast<uint32_t>(static_cast<uint64_t>(frameNowMs())));
    for (Character& entry : m_characters) {
        const float bodyScale = entry.body->getScaleX();
        if (entry.frontWing) {
            // The front wing still has last frame's scale here, so a difference in sign means the
            // stroke has just crossed zero. The tilt changes only then, twice per cycle, which is
            // why this test must come before the new scale is set.
            if ((s < 0.0f) != (entry.frontWing->getScaleY() < 0.0f)) {
                // (-1, 1]: one minus a value in [0, 2).
                entry.wobble = std::clamp(entry.wobble + 1.0f - random.nextFloat(2.0f), -5.0f, 5.0f);
            }
            for (engine::Sprite* wing : {entry.frontWing, entry.rearWing}) {
                if (wing) {
                    wing->setScaleY(bodyScale * s);
                    wing->setRotation(entry.wobble);
                }
            }
        }
        // The body sinks as the stroke value rises and lifts as it falls, by up to 5 units. Its x
        // is kept, since the strip's target position is computed from it.
        entry.body->setPosition(engine::Point(entry.body->getPositionX(), -5.0f * s));
        for (engine::Sprite* eye : entry.blinkingEyes) {
            eye->setScaleY(m_blinkValue);
        }
    }
    m_clock += dt;
}
