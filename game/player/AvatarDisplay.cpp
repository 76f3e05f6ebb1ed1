// How the avatar is drawn: a body in its skin with its eyes as children, two wing carriers before
// and behind it, squash and stretch, skins, and the placement between the last two ticks.
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/sprites/SpriteFrameCache.h"
#include "game/player/Avatar.h"
#include "game/world/core/LevelInfo.h"
#include "game/world/core/World.h"
#include "game/world/core/WorldRenderer.h"
#include "game/world/physics/ShapeCache.h"
#include "services/gamedata/GameDocuments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace q {

namespace {

constexpr float kDisplayPi = 3.1415927f;
constexpr float kDisplayTwoPi = 6.2831855f;

// Indexed by eyeMood, which is clamped to 0 to 5 before each lookup. Moods 2 and 5 share a set of
// pictures; mood 5 differs by keeping the eyes nearly shut.
const char* const moodNames[] = {"normal", "scared", "hit", "squeezed", "angry", "hit"};

// An unknown or missing frame gives an empty sprite, so the display can still be built when a
// picture is absent.
engine::Sprite* spriteOfFrame(const char* name) {
    engine::SpriteFrame* frame = name ? engine::SpriteFrameCache::instance()->findFrame(name) : nullptr;
    engine::Sprite* sprite = frame ? engine::Sprite::createWithFrame(frame) : nullptr;
    return sprite ? sprite : engine::Sprite::create();
}

WorldRenderer* renderer(const World* w) {
    return w ? w->renderLayer() : nullptr;
}

bool hdr() {
    return AvatarServices::hdrRendering && AvatarServices::hdrRendering();
}

const char* const kPlayerColours[] = {"mp0", "mp1", "mp2", "mp3"};

// A colour of avatars.xml's "colors" by its name ("dawn" to "night", "mp0" to "mp3"); white when
// the file has none of that name.
engine::Color3B avatarColour(const char* key) {
    // The colours are looked for first beside the root element, then inside it.
    const XmlNode* root = avatarsDocument.first_node();
    const XmlNode* colours = root ? root->next_sibling("colors") : nullptr;
    if (!colours && root) {
        colours = root->first_node("colors");
    }
    const XmlNode* colour = colours ? colours->first_node(key) : nullptr;
    if (!colour) {
        return engine::whiteColor3B;
    }
    // The casts keep only the low eight bits, so the file's values have to lie between 0 and 255;
    // 256 would become 0.
    return engine::Color3B{static_cast<uint8_t>(xmlIntAttribute(colour, "r", 0)),
                           static_cast<uint8_t>(xmlIntAttribute(colour, "g", 0)),
                           static_cast<uint8_t>(xmlIntAttribute(colour, "b", 0))};
}

// A level the players share (multiplayer or co-op): each player's avatars wear its colour.
bool sharedLevel(const World* w) {
    const LevelInfo* info = w ? w->levelInfo() : nullptr;
    return info && (info->mode() == GameMode::Multiplayer || info->mode() == GameMode::Coop);
}

float displayWrapToPi(float a) {
    // fmod keeps the sign of its argument, so a second pass after adding a whole turn is needed
    // for negative angles. -7 becomes -0.717, then 5.566, and comes back as -0.717.
    a = std::fmod(a, kDisplayTwoPi);
    a = std::fmod(a + kDisplayTwoPi, kDisplayTwoPi);
    return a > kDisplayPi ? a - kDisplayTwoPi : a;
}

// The angle moved by whole turns to within half a turn of the reference.
float nearTurn(float angle, float reference) {
    // n counts the half turns between the two angles, and the integer division below turns them
    // into whole turns. For 7 against 0, n is 2 and one turn is taken off, giving 0.717; for 10, n
    // is 3 and two turns give -2.566.
    const auto n = static_cast<int32_t>(std::fabs(angle - reference) / kDisplayPi);
    if (n >= 1) {
        const float k = static_cast<float>((n + 1) / 2) * kDisplayTwoPi;
        angle += angle > reference ? -k : k;
    }
    return angle;
}

// A wing carrier: a plain object without a body that shows one sprite.
class WingCarrier : public GameObject {
public:
    std::string name() const override { return "Wing"; }
};

} // namespace

void Avatar::storePreviousTransform() {
    GameObject::storePreviousTransform();
}

// alpha weighs the current tick and oneMinusAlpha the previous one.
void Avatar::blendDisplay(float alpha, float oneMinusAlpha) {
    syncDisplayFromBody(alpha, oneMinusAlpha);
}

void Avatar::dropWings() {
    // The carriers are the avatar's own; their sprites leave the render layer with them.
    if (wings) {
        // Deleting a null carrier does nothing, so a wing that couldn't be made needs no test.
        delete wings->front;
        delete wings->rear;
        wings.reset();
    }
}

// The eyes are children of the body sprite, so they are detached and their pointers cleared before
// the base class lets go of the node.
void Avatar::destroyNode() {
    for (AvatarEyePart& part : eyeParts) {
        if (part.sprite) {
            part.sprite->removeFromParentWithCleanup(true);
        }
    }
    eyeParts.clear();
    dropWings();
    GameObject::destroyNode();
}

void Avatar::setVisible(bool visible) {
    if (m_sprite) {
        m_sprite->setVisible(visible);
    }
    if (wings) {
        // The wings aren't children of the body sprite, so they have to be switched along with it.
        for (GameObject* carrier : {wings->front, wings->rear}) {
            if (carrier && carrier->sprite()) {
                carrier->sprite()->setVisible(visible);
            }
        }
    }
}

// Swaps the picture on the existing sprite, chosen by the sign of ballState. When the skin or its
// frame is missing, the old picture stays.
void Avatar::setBodyFrame() {
    const XmlNode* node = formNode();
    const char* skin = ballState > 0 ? "body_superball" : (ballState < 0 ? "body_sticky" : "body");
    const XmlNode* body = node ? node->first_node(skin) : nullptr;
    if (!m_sprite || !body) {
        return;
    }
    if (engine::SpriteFrame* frame =
            engine::SpriteFrameCache::instance()->findFrame(xmlTextAttributeOr(body, "filename", ""))) {
        m_sprite->setDisplayFrame(frame);
    }
}

// Builds the whole display anew. The body sprite is placed and scaled before the wings and eyes
// are made, because buildWings copies its position, rotation and scale, and buildEyes hangs its
// sprites on it.
void Avatar::buildDisplay() {
    destroyNode();
    const XmlNode* node = formNode();
    const char* skin = ballState > 0 ? "body_superball" : (ballState < 0 ? "body_sticky" : "body");
    const XmlNode* body = node ? node->first_node(skin) : nullptr;
    engine::Sprite* sprite = spriteOfFrame(body ? xmlTextAttributeOr(body, "filename", "") : nullptr);
    if (!sprite) {
        return;
    }
    setSprite(sprite);
    // Before there is a physics body, the placement supplies the position and angle.
    const b2Vec2 p = m_body ? m_body->GetPosition() : b2Vec2(m_placementPosition.x, m_placementPosition.y);
    const float a = m_body ? m_body->GetAngle() : m_placementAngle;
    m_sprite->setPositionXY(p.x * pointsPerMetre, p.y * pointsPerMetre);
    // Body angles are radians counted anticlockwise, sprite rotations are degrees clockwise, hence
    // the minus sign.
    m_sprite->setRotation(-a * radiansToDegrees);
    m_sprite->setScale(displayScale);
    // The shape is taken from the plain body whatever the skin, so a change of skin keeps the same
    // anchor.
    const XmlNode* plain = node ? node->first_node("body") : nullptr;
    std::string shape;
    if (plain) {
        const char* collision = xmlTextAttribute(plain, "collision");
        shape = collision && *collision ? collision : xmlTextAttributeOr(plain, "filename", "");
        // Without a collision name, the picture's name serves once its last four characters are
        // cut, as with "ball.png" to "ball".
        if (!(collision && *collision) && shape.size() > 4) {
            shape.resize(shape.size() - 4);
        }
    }
    // The anchor of the collision shape lines the picture up with the body; a shape not in the
    // cache leaves it centred.
    m_sprite->setAnchorPoint(!shape.empty() && ShapeCache::instance().find(shape)
                                 ? ShapeCache::instance().anchorPoint(shape, false)
                                 : engine::Point(0.5f, 0.5f));
    if (WorldRenderer* layer = renderer(world())) {
        layer->addSprite(m_sprite, m_layer, m_zOrder, -999, true);
    }
    buildWings();
    buildEyes();
}

// Makes one child sprite for each element of the mood's set, in the order of the file. setEyeMood
// later matches sprites to elements by that order.
void Avatar::buildEyes() {
    for (AvatarEyePart& part : eyeParts) {
        if (part.sprite) {
            part.sprite->removeFromParentWithCleanup(true);
        }
    }
    eyeParts.clear();
    const XmlNode* node = formNode();
    const XmlNode* eyes = node ? node->first_node("eyes") : nullptr;
    const XmlNode* set = eyes ? eyes->first_node(moodNames[std::clamp(eyeMood, 0, 5)]) : nullptr;
    if (m_sprite && set) {
        const engine::Size size = m_sprite->getContentSize();
        // With no player, or with player index 4, the eye background stays grey.
        const bool neutral = !player || player->index == 4;
        engine::Color3B background{130, 130, 130};
        if (!neutral) {
            // The player's colour in the levels several players share, else the time of day's.
            static const char* const times[] = {"dawn", "day", "dusk", "night"};
            const World* w = world();
            const LevelInfo* info = w ? w->levelInfo() : nullptr;
            background = sharedLevel(w)
                             ? avatarColour(kPlayerColours[std::clamp(player->index, 0, 3)])
                             : avatarColour(times[std::clamp(info ? numberOf(info->timeOfDay()) : 0, 0, 3)]);
            if (background.b == 0) {
                background.b = 1;
            }
        }
        for (const XmlNode* element = set->first_node(); element; element = element->next_sibling()) {
            engine::Sprite* sprite = spriteOfFrame(xmlTextAttributeOr(element, "filename", ""));
            if (!sprite) {
                continue;
            }
            const bool isEye = std::strcmp(element->name(), "eye") == 0;
            // The file gives offsets from the middle of the body picture, while a child's position
            // counts from the picture's corner, so half the size is added.
            sprite->setPositionXY(size.width / 2.0f + xmlFloatAttribute(element, "posX", 0.0f),
                                  size.height / 2.0f + xmlFloatAttribute(element, "posY", 0.0f));
            sprite->setRotation(xmlFloatAttribute(element, "angle", 0.0f));
            sprite->setScale(eyeScale);
            sprite->setColor(std::strcmp(element->name(), "eye-bg") == 0 ? background : engine::whiteColor3B);
            m_sprite->addChildWithZ(sprite, xmlIntAttribute(element, "z", 0));
            // Only parts marked as eyes follow the pulse and close fully in syncDisplayFromBody;
            // the rest shrink a little.
            eyeParts.push_back(AvatarEyePart{sprite, isEye});
        }
    }
    // New eyes start open with the blink timing restarted, so nothing of an earlier blink or
    // squint carries over.
    eyeOpenTarget = 1.0f;
    eyeHoldStart = -1;
    eyesOpenedTick = currentTick();
    eyeOpen = 1.0f;
    pulse = 1.0f;
    // Setting the level and its target together avoids a visible closing movement.
    if (eyeMood == 5) {
        eyeOpenTarget = eyeOpen = 0.2f;
    }
}

// Makes the wings afresh from the body sprite as it stands, so it must run after that sprite is
// placed. The previous values are zeroed with the current ones, so the first blended frame doesn't
// mix in the old wings.
void Avatar::buildWings() {
    dropWings();
    wingValue = previousWingValue = rawWingValue = wingTarget = 0.0f;
    wingAngle = previousWingAngle = wingSway = previousWingSway = swayPhase = 0.0f;
    const XmlNode* node = formNode();
    if (!m_sprite || !node) {
        return;
    }
    wings = std::make_unique<AvatarWings>();
    World* w = world();
    const float sx = m_sprite->getScaleX();
    const float rotation = m_sprite->getRotation();
    // This undoes the sprite's sign and unit to get the anticlockwise angle in radians.
    const float theta = -rotation * degreesToRadians;
    // Without bloom the wings carry the player's colour where players share the level, beside
    // the eye patch; with bloom the placement colours them with the glow.
    engine::Color3B wingColour = engine::whiteColor3B;
    if (!hdr() && player && player->index != 4 && sharedLevel(w)) {
        wingColour = avatarColour(kPlayerColours[std::clamp(player->index, 0, 3)]);
    }
    auto make = [&](const char* name, int32_t z, b2Vec2& offset) -> GameObject* {
        const XmlNode* element = node->first_node(name);
        engine::Sprite* sprite =
            spriteOfFrame(element ? xmlTextAttributeOr(element, "filename", "") : nullptr);
        if (!sprite) {
            return nullptr;
        }
        auto* carrier = new WingCarrier();
        carrier->setZOrderImpl(z);
        carrier->setSprite(sprite);
        offset = b2Vec2(xmlFloatAttribute(element, "posX", 0.0f), xmlFloatAttribute(element, "posY", 0.0f));
        // Anchored at the middle of the lower edge, the wing keeps its root in place while the
        // vertical scale makes it flap.
        sprite->setAnchorPoint(engine::Point(0.5f, 0.0f));
        sprite->setRotation(rotation);
        // The offset is scaled and turned with the body: (10, 0) at scale 0.5 and a quarter turn
        // becomes (0, 5).
        const b2Vec2 turned(offset.x * sx * std::cos(theta) - offset.y * sx * std::sin(theta),
                            offset.x * sx * std::sin(theta) + offset.y * sx * std::cos(theta));
        sprite->setPositionXY(m_sprite->getPosition().x + turned.x, m_sprite->getPosition().y + turned.y);
        sprite->setScale(sx);
        // This has to follow setScale, which sets both axes. wingValue is 0 here, so the wings
        // begin flat.
        sprite->setScaleY(wingValue);
        sprite->setColor(wingColour);
        if (WorldRenderer* layer = w ? w->renderLayer() : nullptr) {
            layer->addSprite(sprite, m_layer, z, -999, true);
        }
        return carrier;
    };
    wings->front = make("wings_front", 13, wings->frontOffset);
    wings->rear = make("wings_rear", 0, wings->rearOffset);
}

// Changes the mood on the existing eye sprites. Unless forced, a change is refused when the mood
// is the same or fixed, or when the last change is less than five ticks old: after one at tick
// 100, the next can come at 105.
void Avatar::setEyeMood(int32_t mood, bool force) {
    const int32_t tick = currentTick();
    if (!force && (mood == eyeMood || fixedEyeMood != -1 || moodChangeTick > tick - 5)) {
        return;
    }
    eyeMood = std::clamp(mood, 0, 5);
    moodChangeTick = tick;
    const XmlNode* node = formNode();
    const XmlNode* eyes = node ? node->first_node("eyes") : nullptr;
    const XmlNode* set = eyes ? eyes->first_node(moodNames[eyeMood]) : nullptr;
    if (set && !eyeParts.empty() && m_sprite) {
        const engine::Size size = m_sprite->getContentSize();
        // The frame names pass through one kept string: most are too long to be held without the
        // heap, and a mood changes many times in an attempt.
        static thread_local std::string frameName;
        size_t i = 0;
        // Sprites are reused by position in the list, and none are added or removed. The loop ends
        // at the shorter of the two lists; colour, depth and the eye mark stay as buildEyes set
        // them.
        for (const XmlNode* element = set->first_node(); element && i < eyeParts.size();
             element = element->next_sibling(), ++i) {
            engine::Sprite* sprite = eyeParts[i].sprite;
            frameName.assign(xmlTextAttributeOr(element, "filename", ""));
            // Without the new frame the old picture stays, though it still takes the new place and
            // angle.
            if (engine::SpriteFrame* frame = engine::SpriteFrameCache::instance()->findFrame(frameName)) {
                sprite->setDisplayFrame(frame);
            }
            sprite->setPositionXY(size.width / 2.0f + xmlFloatAttribute(element, "posX", 0.0f),
                                  size.height / 2.0f + xmlFloatAttribute(element, "posY", 0.0f));
            sprite->setRotation(xmlFloatAttribute(element, "angle", 0.0f));
            sprite->setScale(eyeScale);
        }
    }
    eyeOpenTarget = 1.0f;
    eyeHoldStart = -1;
    eyesOpenedTick = tick;
    eyeOpen = 1.0f;
    pulse = 1.0f;
    if (eyeMood == 5) {
        eyeOpenTarget = eyeOpen = 0.2f;
    }
}

// Only a change of sign counts, so a stack going from 1 to 3 leaves the skin alone. Without the
// hook or a player the stack is 0.
void Avatar::refreshBallState() {
    effectStack = AvatarServices::ballStack && player ? AvatarServices::ballStack(world(), *player) : 0;
    auto sign = [](int32_t v) { return (v > 0) - (v < 0); };
    if (sign(effectStack) == sign(ballState)) {
        return;
    }
    ballState = effectStack;
    // A skin that is still showing fades out first, and stepSkin swaps the picture at level 0. If
    // nothing shows, the swap happens now and the new skin fades in.
    if (skinLevel != 0.0f) {
        skinTarget = 0.0f;
    } else {
        skinTarget = 1.0f;
        setBodyFrame();
        buildEyes();
    }
}

void Avatar::squintAfterExplosion(const b2Vec2& impulse) {
    eyeOpenTarget = 0.4f;
    blinkTick = currentTick();
    // A squared impulse of 3e7 gives 15 ticks, and 6e7 gives 25.
    squintTicks =
        std::max(5, static_cast<int32_t>(
                        ((impulse.x * impulse.x + impulse.y * impulse.y) / 3e7f - 1.0f) * 10.0f + 15.0f));
}

// Moves eyeOpen towards eyeOpenTarget, holds it there for a while if the eyes are shut or
// squinting, then sets the target back to open. Other methods start a blink or squint just by
// setting the target.
void Avatar::stepEyes(int32_t t) {
    if (eyeParts.empty()) {
        return;
    }
    // A blink needs the eyes to have been fully open since the last one, so blinks can't overlap.
    // None starts in mood 5 or during a squash countdown.
    if (eyeMood != 5 && squashDeathTick < 0 && blinkTick < eyesOpenedTick &&
        t > eyesOpenedTick + blinkInterval) {
        eyeOpenTarget = 0.0f;
        blinkTick = t;
        const int32_t d = t - speedUpTick;
        // In the 80 ticks after a speed-up the wait is a third of the time passed, so 30 ticks in
        // it is 10. Otherwise it is 10 plus a random part.
        blinkInterval = d >= 0 && d < 80 ? d / 3 : 10 + static_cast<int32_t>(nextRandomInt(150));
    }
    if (eyeOpen == eyeOpenTarget) {
        // Comparing floats exactly works here because the min and max below land on the target
        // itself. A hold of -1 means the level isn't timed.
        const int32_t hold = eyeOpen == 0.0f ? 3 : (eyeOpen == 0.4f ? squintTicks : -1);
        if (hold >= 0) {
            // The first tick at the target starts the hold: shut eyes that arrive at tick 50 begin
            // to open at 53.
            if (eyeHoldStart == -1) {
                eyeHoldStart = t;
            }
            if (t - eyeHoldStart >= hold) {
                eyeOpenTarget = 1.0f;
                eyeHoldStart = -1;
            }
        }
    } else {
        float speed = 0.15f;
        const int32_t d = t - speedUpTick;
        if (speedUpTick < slowDownTick) {
            speed = 0.05f;
        } else if (d >= 0 && d < 80) {
            const float f = static_cast<float>(d) / 80.0f;
            // Just after a speed-up the lids move at 0.3 per tick, easing back to 0.15 over 80
            // ticks; at 40 ticks it is 0.225.
            speed = 0.15f * f + 0.3f * (1.0f - f);
        }
        const bool opening = eyeOpen < eyeOpenTarget;
        eyeOpen =
            opening ? std::min(eyeOpen + speed, eyeOpenTarget) : std::max(eyeOpen - speed, eyeOpenTarget);
        if (opening && eyeOpen == 1.0f) {
            // This stamp rearms the blink test above.
            eyesOpenedTick = t;
        }
    }
    // Coming last, this overrides whatever target was set above, so the eyes stay nearly shut in
    // mood 5.
    if (eyeMood == 5) {
        eyeOpenTarget = 0.2f;
    }
}

// Flapping wings follow a wave. When flapping stops, the wave runs on until the wing is nearly
// level, and only then do the wings come to rest, where they spread and sway with speed.
void Avatar::stepWings(int32_t t, bool flapping, float rate, float speed, float beta) {
    // The weight of the new value is 0.2 right after a press and 1 from five ticks on, so a new
    // beat blends in; at three ticks it is 0.6.
    const float k = std::clamp(static_cast<float>(t - lastPressTick) / 5.0f, 0.2f, 1.0f);
    // In the first half turn the wave rises from 0 to 1 and falls to -1; in the second it climbs
    // back to 0. The halves meet at -1, so there is no jump.
    auto raw = [this]() {
        const float phi = std::fmod(flapPhase, kDisplayTwoPi);
        return phi < kDisplayPi ? std::sin(1.5f * phi) : std::sin(0.5f * (phi - kDisplayPi) + 4.712389f);
    };
    bool cameToRest = false;
    if (flapping) {
        flapPhase += rate;
        rawWingValue = raw();
        wingsResting = false;
        wingValue = (1.0f - k) * wingValue + k * rawWingValue;
    } else if (!wingsResting && wingValue != 0.0f) {
        flapPhase += rate;
        rawWingValue = raw();
        wingValue = rawWingValue;
        // Stopping only near 0 hides the switch to rest. The new random phase makes the next
        // flapping start at a different point of the wave.
        if (std::fabs(wingValue) < 0.2f) {
            wingsResting = true;
            wingValue = 0.0f;
            flapPhase = randomFlapPhase(world());
            cameToRest = true;
        }
    } else if (!wingsResting) {
        wingsResting = true;
        cameToRest = true;
    }
    if (wingsResting) {
        // Leaving turns the resting direction by half a turn.
        const float target = displayWrapToPi(exiting ? -beta + kDisplayPi / 2.0f : -beta - kDisplayPi / 2.0f);
        // Both the current and the previous angle are moved near the target, so the blend below
        // and the one for drawing go the short way round.
        wingAngle = nearTurn(wingAngle, target);
        previousWingAngle = nearTurn(previousWingAngle, target);
        const float w = cameToRest ? 1.0f : 0.3f;
        wingAngle = displayWrapToPi((1.0f - w) * wingAngle + w * target);
        if (cameToRest) {
            // The previous values are overwritten too, or drawing would sweep from the flapping
            // pose into the resting one.
            wingValue = previousWingValue = 0.0f;
            previousWingAngle = wingAngle;
            swayPhase = 0.0f;
        }
        rawWingValue = std::min(speed / 17.0f, 1.0f);
        // At rest the spread follows speed, full at 17 and above, and closes a fifth of the gap
        // per tick.
        wingValue = 0.8f * wingValue + 0.2f * rawWingValue;
        swayPhase += speed / 20.0f / size();
        // Dividing by size makes a small avatar sway faster and wider: the reach is 0.2 at size 1
        // and 0.1 at size 2.
        wingSway = std::sin(swayPhase) * 0.2f / size();
        return;
    }
    // The tilt applies only while wingValue is negative. At speed 2 kk is 3.3, which tilts by -9.9
    // degrees; at speed 8 kk is 2 and the tilt is 6.
    float kk = speed < 5.0f ? (5.0f - speed) / 1.5f + 1.3f : 2.0f;
    if (wingValue >= 0.0f) {
        kk = 0.0f;
    }
    const float base = rollSynced || !m_sprite ? 0.0f : m_sprite->getRotation();
    wingTarget = displayWrapToPi(((speed - 5.0f) * kk + base) * degreesToRadians);
    wingAngle = displayWrapToPi(wingAngle);
    wingAngle = (1.0f - k) * wingAngle + k * wingTarget;
    // The sway changes only when the wing passes through level, by a small random step and within
    // 0.09 either way.
    if ((wingValue < 0.0f) != (previousWingValue < 0.0f)) {
        wingSway = std::clamp(wingSway + 0.035f - nextRandomUnit() * 0.07f, -0.09f, 0.09f);
    }
    swayPhase = 0.0f;
}

// Turns the results of sumPushes into the shape drawn: how far the body is flattened, along which
// axis, and how far it shifts. Averaging with the last value keeps a single hit from making it
// jump.
void Avatar::stepSquishDisplay(int32_t& mood) {
    smoothedPush = 0.5f * smoothedPush + 0.5f * netPush;
    smoothedSquish = 0.5f * smoothedSquish + 0.5f * squishVector;
    // The limit on flattening depends on size: 0.7 at size 1 and below, 0.91 at size 11, so large
    // avatars deform less.
    const float least = std::max(0.7f, 1.0f - std::pow(0.3f, (size() - 1.0f) / 10.0f + 1.0f));
    if (smoothedSquish.LengthSquared() > 0.001f) {
        const float L = smoothedSquish.Length();
        // A squeeze of 100 gives about 0.97. One of 1000 gives about 0.83 at size 1, enough for
        // mood 3.
        stretch = std::max(least, 1.0f - std::pow(L, 0.8f) / 1500.0f);
        // The axis keeps its length here; syncDisplayFromBody brings it to length 1 after
        // blending.
        stretchAxis = smoothedSquish;
        if (stretch < 0.85f) {
            mood = 3;
        } else if (stretch < 0.9f) {
            mood = 2;
        }
    } else {
        stretch = 1.0f;
        stretchAxis = b2Vec2_zero;
    }
    if (smoothedPush.LengthSquared() > 0.001f) {
        const float L2 = smoothedPush.Length();
        // Dividing by the length leaves only the push's direction, scaled by how much is
        // flattened. The result is a share of half the body's width.
        stretchOffset = ((1.0f - std::max(least, 1.0f - std::pow(L2, 0.8f) / 1500.0f)) / L2) * smoothedPush;
    } else {
        stretchOffset = b2Vec2_zero;
    }
    // Form 1 is drawn without flattening, but the wing movement below still applies.
    if (form == 1) {
        stretchOffset = stretchAxis = b2Vec2_zero;
        stretch = 1.0f;
    }
    if (!wingsResting) {
        // Drawing subtracts this offset, so a raised wing lowers the body: a value of 0.75 moves
        // it by 0.05 of half its width.
        stretchOffset.y += wingValue / 15.0f;
    }
}

// Fades the skin by 0.4 of the remaining gap per tick and snaps when within 0.03, so going from 1
// to 0 takes seven ticks.
void Avatar::stepSkin() {
    if (skinLevel == skinTarget) {
        return;
    }
    skinLevel = 0.4f * skinTarget + 0.6f * skinLevel;
    if (std::fabs(skinLevel - skinTarget) < 0.03f) {
        skinLevel = skinTarget;
    }
    // The swap waits for level 0. The plain skin then stays at 0, while the other two fade in
    // again.
    if (skinLevel == 0.0f) {
        setBodyFrame();
        buildEyes();
        if (ballState != 0) {
            skinTarget = 1.0f;
        }
    }
}

// Places the sprites between the last two ticks, with cw for the current tick and pw for the
// previous one. The body goes first, because the wings read its finished scale and transform.
void Avatar::syncDisplayFromBody(float cw, float pw) {
    if (!m_sprite || !m_body) {
        return;
    }
    auto I = [cw, pw](float now, float before) { return now * cw + before * pw; };
    auto I2 = [cw, pw](const b2Vec2& now, const b2Vec2& before) { return cw * now + pw * before; };
    const b2Vec2 p = m_body->GetPosition();
    const float x = (p.x * cw + m_previousPosition.x * pw) * pointsPerMetre;
    const float y = (p.y * cw + m_previousPosition.y * pw) * pointsPerMetre;
    const float rotation = -(m_body->GetAngle() * cw + m_previousAngle * pw) * radiansToDegrees;
    m_sprite->setRotation(rotation);
    m_sprite->setScale(I(displayScale, previousDisplayScale));
    const float s = I(stretch, previousStretch);
    m_sprite->setStretchFactor(s);
    if (s != 1.0f) {
        b2Vec2 axis = I2(stretchAxis, previousStretchAxis);
        const float length = axis.Length();
        // The length test avoids dividing by zero when both blended axes are empty.
        if (length != 1.0f && length > 1.1920929e-07f) {
            axis *= 1.0f / length;
        }
        const float theta = -rotation * degreesToRadians;
        // The world axis is turned back into the sprite's own frame: with the body a quarter turn
        // anticlockwise, (1, 0) becomes (0, -1).
        m_sprite->setStretchAxis(engine::Point(axis.x * std::cos(theta) + axis.y * std::sin(theta),
                                               axis.y * std::cos(theta) - axis.x * std::sin(theta)));
    }
    const float h = m_sprite->getScaleX() * m_sprite->getContentSize().width * 0.5f;
    const b2Vec2 offset = I2(stretchOffset, previousStretchOffset);
    const b2Vec2 shake = I2(jitter, previousJitter);
    // A push points away from what was touched, so subtracting the offset keeps the flattened body
    // up against it. The offset is a share of the half width, the shake is in metres.
    m_sprite->setPositionXY(x - offset.x * h + shake.x * pointsPerMetre,
                            y - offset.y * h + shake.y * pointsPerMetre);
    notifyNodeMoved();
    const float e = I(eyeOpen, previousEyeOpen);
    const float q = I(eyeScale, previousEyeScale);
    const float pulsed = I(pulse, previousPulse) * q;
    for (AvatarEyePart& part : eyeParts) {
        if (part.isEye) {
            part.sprite->setScaleX(pulsed);
            part.sprite->setScaleY(e * pulsed);
        } else {
            part.sprite->setScaleX(q);
            // Parts other than eyes keep at least 0.7 of their height when the eyes close.
            part.sprite->setScaleY((0.3f * e + 0.7f) * q);
        }
    }
    // The glow fades with size and reaches 0 at a display scale of 1.44.
    const float glow = std::max(0.0f, 0.36f - I(displayScale, previousDisplayScale) * 0.25f);
    const bool withHdr = hdr();
    if (wings) {
        // Without this, a pass over the half-turn mark would blend the long way round.
        const float A = nearTurn(wingAngle, previousWingAngle);
        const float angle =
            ((previousWingSway + previousWingAngle) * pw + (wingSway + A) * cw) * radiansToDegrees;
        const float sx = m_sprite->getScaleX();
        // Above 0.25 the wings grow a little more slowly than the body; both formulas give 0.25 at
        // that point, so there is no step. At scale 1 they get about 0.93.
        const float ws = sx > 0.25f ? (sx + 0.025f) / 1.1f : sx;
        const float flap = I(wingValue, previousWingValue) * ws;
        const engine::Size size = m_sprite->getContentSize();
        // Going through the sprite's transform makes the wings follow the anchor, stretch, shift
        // and shake set above.
        const engine::Point centre = engine::pointApplyAffineTransform(
            engine::Point(size.width / 2.0f, size.height / 2.0f), m_sprite->getNodeToParentTransform());
        const std::pair<GameObject*, b2Vec2> carriers[] = {{wings->front, wings->frontOffset},
                                                           {wings->rear, wings->rearOffset}};
        for (const auto& [carrier, off] : carriers) {
            if (!carrier || !carrier->sprite()) {
                continue;
            }
            engine::Sprite* wing = carrier->sprite();
            wing->setPositionXY(centre.x + off.x, centre.y + off.y);
            wing->setRotation(angle);
            wing->setScale(ws);
            wing->setScaleY(flap);
            if (withHdr) {
                wing->setColor(engine::Color3B{0, static_cast<uint8_t>(glow * 255.0f), 0});
            }
            carrier->notifyNodeMoved();
        }
    }
    // With bloom the colour tells the render layer's shading the skin level and the glow. Without
    // it the body shows its skin as it is drawn: a black silhouette would hide whose avatar it is.
    const auto v = static_cast<uint8_t>(std::clamp(I(skinLevel, previousSkinLevel), 0.0f, 1.0f) * 255.0f);
    // With bloom, red carries the skin level and green the glow, each as 0 to 255.
    m_sprite->setColor(withHdr ? engine::Color3B{v, static_cast<uint8_t>(glow * 255.0f), 0}
                               : engine::whiteColor3B);
}

// Gives half the width of the drawn picture in metres, from the current tick's values without
// blending. It works like syncDisplayFromBody: scale, then stretch, then rotation, and it takes
// the corner furthest out sideways.
float Avatar::visibleHalfWidth() const {
    float w = 0.0f;
    float h = 0.0f;
    if (m_sprite) {
        const engine::Size size = m_sprite->getContentSize();
        // Four points are taken off each dimension before measuring, so a picture no larger than
        // that counts as none.
        w = size.width - 4.0f;
        h = size.height - 4.0f;
    }
    if (w <= 0.0f || h <= 0.0f) {
        // Without a picture the avatar shows as wide as its body.
        return boundingRadius();
    }
    const float angle = m_body ? m_body->GetAngle() : m_placementAngle;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The corners under scale, stretch (along the axis turned with the sprite) and rotation.
    b2Vec2 axis = stretchAxis;
    const float length = axis.Length();
    const bool stretched = stretch != 1.0f && length > 1.1920929e-07f;
    if (stretched) {
        axis *= 1.0f / length;
    }
    float maxX = 0.0f;
    for (const float cx : {-0.5f * w, 0.5f * w}) {
        for (const float cy : {-0.5f * h, 0.5f * h}) {
            b2Vec2 corner(cx * displayScale, cy * displayScale);
            // Into the sprite's frame the axis is turned back by the body angle.
            b2Vec2 local = corner;
            if (stretched) {
                // The axis is turned into the picture's frame, because the stretch comes before
                // the rotation.
                const b2Vec2 a(axis.x * c + axis.y * s, axis.y * c - axis.x * s);
                const float along = b2Dot(local, a);
                const b2Vec2 across = local - along * a;
                // What is lost along the axis is gained across it, so the area stays the same: a
                // stretch of 0.8 widens the other direction by 1.25.
                local = (along * stretch) * a + (1.0f / stretch) * across;
            }
            const float rx = local.x * c - local.y * s;
            // The corners are measured from the picture's middle, so the largest distance to
            // either side is half the width.
            maxX = std::max(maxX, std::fabs(rx));
        }
    }
    return maxX / pointsPerMetre;
}

} // namespace q
