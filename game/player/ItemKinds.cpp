/*
 * Builds the sprites and idle animations of the item kinds and makes items by kind number. The
 * constructors that take a world or another item call build; createSprite hangs child sprites on
 * the main sprite, reset gives the animation a random starting point, step advances it by one
 * tick, and syncDisplay blends the last two ticks onto the sprites. A step first keeps the old
 * values and then works out the new ones, otherwise the blend would have nothing to move between.
 * The world's generator and its running clock are the shared state, so adding, dropping or
 * reordering a draw shifts what later draws return. The item definitions must exist before the
 * factory functions can return an item.
 */
#include "game/player/ItemKinds.h"

#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/textures/Color3B.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/items/ItemDefinitions.h"
#include "game/world/core/World.h"
#include "services/bytes/RandomGenerator.h"

#include <cmath>
#include <functional>

namespace q {

namespace {

constexpr float kPi = 3.14159265358979f;

// The generator of the world's level logic; a stand-in only for items outside a world.
RandomGenerator& drawSource(World* world) {
    if (world) {
        return world->m_random;
    }
    // One generator is kept across calls, so items without a world draw successive values and
    // leave the sequence of a real world untouched.
    static RandomGenerator stray;
    return stray;
}

// Stopped ticks are taken off, so waves driven by this clock hold still while both counters rise
// together: tick 500 with 120 stopped gives 380, and so does 510 with 130. Without a world the
// clock stays at 0.
int32_t runningClock(const World* world) {
    return world ? world->m_tick - world->m_stoppedTicks : 0;
}

// Expects g from 0 to 1 and truncates, so 0.2 becomes 51. The final cast keeps only eight bits, so
// a g above 1 would wrap to a dark grey. A null sprite is ignored, which lets callers pass sprites
// unchecked.
void setGrey(engine::Sprite* sprite, float g) {
    if (sprite) {
        const auto c = static_cast<uint8_t>(static_cast<int32_t>(g * 255.0f));
        sprite->setColor(engine::Color3B{c, c, c});
    }
}

// A child sprite of the frame on the parent, or null when the frame is missing.
engine::Sprite* addChildSprite(engine::Sprite* parent, const std::string& frame) {
    // Callers may pass a main sprite that was not created; they then get null, just as for a
    // missing frame.
    if (!parent) {
        return nullptr;
    }
    engine::Sprite* child = engine::Sprite::createWithFrameName(frame);
    if (child) {
        parent->addChild(child);
    }
    return child;
}

float contentWidth(const engine::Sprite* sprite) {
    return sprite ? sprite->getContentSize().width : 0.0f;
}

float contentHeight(const engine::Sprite* sprite) {
    return sprite ? sprite->getContentSize().height : 0.0f;
}

} // namespace

// Growing adds a third per tick, so a low of 0.85 goes 0.90, 0.95, 1.0; shrinking adds a
// hundredth. Progress counts from 0 to 1 in both directions and starts again at each turn.
void ItemPulse::tick() {
    scale.keep();
    float p = progress;
    if (growing) {
        p += 1.0f / 3.0f;
        scale.now = low * (1.0f - p) + p;
        if (p >= 1.0f) {
            // The end value is set outright because a random start can overshoot: progress 0.9
            // steps to 1.23, which the blend above would turn into a scale of about 1.035 for a
            // low of 0.85.
            scale.now = 1.0f;
            growing = false;
            p = 0.0f;
        }
    } else {
        p += 0.01f;
        scale.now = (1.0f - p) + low * p;
        if (p >= 1.0f) {
            scale.now = low;
            growing = true;
            p = 0.0f;
        }
    }
    progress = p;
}

// Places the pulse somewhere inside its cycle, with a scale that fits the drawn progress and
// direction, so the next tick carries on without a jump. With low 0.85 and progress 0.4 the scale
// is 0.91 when growing and 0.94 when shrinking. Both ticks' values are set, so nothing blends in
// from before.
void ItemPulse::restart(RandomGenerator& random) {
    progress = random.nextUnit();
    growing = random.nextUnit() > 0.5f;
    const float p = progress;
    scale.set(growing ? low * (1.0f - p) + p : (1.0f - p) + low * p);
}

// Heavy ----------------------------------------------------------------------------------------

ItemHeavy::ItemHeavy() {
    // During this constructor virtual calls reach ItemHeavy's versions, even when an ItemLight is
    // being made. That is why derived kinds repeat the call in their own constructors.
    loadBodyParams();
}

// Delegating runs the default constructor first, and the world is set before build so that code
// asking for world() during the build finds it.
ItemHeavy::ItemHeavy(World* world, const Position& position) : ItemHeavy() {
    setWorld(world);
    build(position, 0.0f);
}

// The base is default-constructed and the item state is then carried over by copyItemFrom. The
// overlay pointer and the animation values are not taken from the other item: they start from
// their initialisers, so two items never share an overlay through this copy.
ItemHeavy::ItemHeavy(const ItemHeavy& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemHeavy::createOverlay() {
    // Cleared first, so that an early return or a missing frame leaves no pointer to an earlier
    // sprite.
    overlay = nullptr;
    const int32_t k = kind();
    if (k != 0 && k != 1) {
        return;
    }
    const auto& def = itemDefinition<ItemDefs::Heavy>(k);
    overlay = addChildSprite(m_sprite, def.asset.gfx);
    if (overlay) {
        // Anchor and position are both the origin, so the overlay's corner sits on the parent's
        // corner and equal-sized frames cover each other.
        overlay->setAnchorPoint(engine::Point(0.0f, 0.0f));
        overlay->setPositionXY(0.0f, 0.0f);
        overlay->setOpacity(static_cast<uint8_t>(static_cast<int32_t>(overlayOpacity.now)));
        overlay->setFlipX(mirrored());
    }
}

void ItemHeavy::createSprite() {
    // The base call has to come first, because the overlay is attached to the main sprite.
    Item::createSprite();
    createOverlay();
}

void ItemHeavy::reset() {
    Item::reset();
    pulse.restart(drawSource(world()));
    // The overlay is opaque at the small end of the pulse and gone at full size. At progress 0.4
    // the opacity is 153 when growing and 102 when shrinking.
    overlayOpacity.set(pulse.growing ? (1.0f - pulse.progress) * 255.0f : pulse.progress * 255.0f);
}

void ItemHeavy::step() {
    // An item whose body is missing or disabled skips the whole tick, so its animation state stays
    // put and it takes no random draws.
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    overlayOpacity.keep();
    pulse.tick();
    // Read after the tick, so a turn is already counted. When shrinking ends, progress is 0 and
    // growing is true, which gives 255, the value the fade was heading for.
    overlayOpacity.now = pulse.growing ? (1.0f - pulse.progress) * 255.0f : pulse.progress * 255.0f;
}

void ItemHeavy::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    if (overlay) {
        overlay->setOpacity(static_cast<uint8_t>(static_cast<int32_t>(overlayOpacity.shown(wc, wp)) & 0xFF));
    }
    // The pulse multiplies the item's base scale rather than replacing it, so the item's own size
    // is kept.
    m_sprite->setScale(m_baseDisplayScale * pulse.scale.shown(wc, wp));
}

void ItemHeavy::toggleMirror() {
    flipMain();
    if (overlay) {
        // mirrored() is read after flipMain(), so the overlay takes the facing that call leaves
        // behind.
        overlay->setFlipX(mirrored());
    }
}

// Light ----------------------------------------------------------------------------------------

ItemLight::ItemLight() {
    // Replaces the starting scale of 0.85 that the inherited pulse is initialised with.
    pulse.scale.set(0.95f);
    loadBodyParams();
}

ItemLight::ItemLight(World* world, const Position& position) : ItemLight() {
    setWorld(world);
    build(position, 0.0f);
}

// Starts from ItemHeavy() and not from ItemHeavy's copy constructor, which would run a build while
// virtual calls still reach ItemHeavy's versions, with a second build to follow here. ItemLight()
// is not run either, so the starting scale is set again.
ItemLight::ItemLight(const ItemLight& other) : ItemHeavy() {
    pulse.scale.set(0.95f);
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// Turns the phase into a scale between 0.98 and 1.08 and an opacity that falls as the scale rises.
// Phase 0 gives s = 0.5, so the scale is 1.03 and the opacity 127.5. Only the current values
// change; the callers look after the previous ones.
void ItemLight::fromPhase() {
    const float s = (std::sin(pulsePhase) + 1.0f) / 2.0f;
    pulse.scale.now = 0.98f + 0.1f * s;
    overlayOpacity.now = (1.0f - s) * 255.0f;
}

void ItemLight::reset() {
    // Skips ItemHeavy::reset on purpose of the draws: that one restarts the pulse with two draws,
    // while this kind takes a single one for its phase.
    Item::reset();
    pulsePhase = drawSource(world()).nextUnit();
    fromPhase();
    pulse.scale.keep();
    overlayOpacity.keep();
}

void ItemLight::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    pulse.scale.keep();
    overlayOpacity.keep();
    // A full breath takes about 38 ticks (2 pi times 6). The phase moves with the item's own steps
    // and not with the world's clock, so a skipped step pauses it.
    pulsePhase += 1.0f / 6.0f;
    fromPhase();
}

// Speed ----------------------------------------------------------------------------------------

ItemSpeed::ItemSpeed() {
    loadBodyParams();
}

ItemSpeed::ItemSpeed(World* world, const Position& position) : ItemSpeed() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSpeed::ItemSpeed(const ItemSpeed& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemSpeed::createSprite() {
    // The lists are emptied before the base call, so if no main sprite comes out of it no old
    // child pointers remain.
    children.clear();
    childBrightness.clear();
    Item::createSprite();
    if (!m_sprite) {
        return;
    }
    const int32_t k = kind();
    // ItemSlow inherits this method, and its frames live in a definition of another type, hence
    // the choice by kind.
    const std::vector<ItemAsset>& assets =
        k == 2 ? itemDefinition<ItemDefs::Speed>(2).assets : itemDefinition<ItemDefs::Slow>(3).assets;
    for (const ItemAsset& asset : assets) {
        engine::Sprite* child = addChildSprite(m_sprite, asset.gfx);
        if (!child) {
            continue;
        }
        child->setPositionXY(contentWidth(m_sprite) / 2.0f, contentHeight(m_sprite) / 2.0f);
        child->setFlipX(mirrored());
        children.push_back(child);
        // Both lists grow together and a missing frame adds to neither, so the same index means
        // the same child in each. ItemSlow also relies on this.
        childBrightness.push_back(Animated{1.0f, 1.0f});
    }
}

// Gives each child a sine 1.5 radians ahead of the one before it, so the light seems to travel
// through them. One cycle lasts about 57 ticks and the result lies between 0.1 and 1; a sine of 0
// gives 0.55.
void ItemSpeed::computeBrightness() {
    const auto t = static_cast<float>(runningClock(world()));
    for (size_t i = 0; i < childBrightness.size(); ++i) {
        const float wave = std::sin(1.5f * static_cast<float>(i) + wavePhase + t / 9.0f);
        childBrightness[i].now = (wave + 1.0f) / 2.0f * 0.9f + 0.1f;
    }
}

void ItemSpeed::reset() {
    Item::reset();
    wavePhase = drawSource(world()).nextUnit() * 100.0f;
    computeBrightness();
    // Makes the previous values equal to the new ones, so the first frame after a reset does not
    // fade from the old look.
    for (Animated& value : childBrightness) {
        value.keep();
    }
}

void ItemSpeed::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    for (Animated& value : childBrightness) {
        value.keep();
    }
    computeBrightness();
}

void ItemSpeed::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    for (size_t i = 0; i < children.size() && i < childBrightness.size(); ++i) {
        setGrey(children[i], childBrightness[i].shown(wc, wp));
    }
}

void ItemSpeed::toggleMirror() {
    flipMain();
    for (engine::Sprite* child : children) {
        child->setFlipX(mirrored());
    }
}

// Slow -----------------------------------------------------------------------------------------

ItemSlow::ItemSlow() {
    loadBodyParams();
}

ItemSlow::ItemSlow(World* world, const Position& position) : ItemSlow() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSlow::ItemSlow(const ItemSlow& other) : ItemSpeed() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// One sine a, from 0 to 1 over a cycle of about 126 ticks, drives everything. At a = 0 the scale
// is 0.9, the brightness 0.3, the children sit 0.06 metres lower, and the first is turned by 10
// degrees while the others are turned by -10. At a = 1 offsets and turns are zero.
void ItemSlow::compute() {
    const float a = (std::sin(static_cast<float>(runningClock(world())) / 20.0f + wavePhase) + 1.0f) / 2.0f;
    const float s = 0.9f + 0.1f * a;
    const float g = 0.3f + 0.7f * a;
    pulseScale.now = s;
    pulseBrightness.now = g;
    // The inherited createSprite fills only the child and brightness lists, so these two are
    // brought to the same length here.
    childOffsetY.resize(children.size());
    childRotation.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        childBrightness[i].now = g;
        childOffsetY[i].now = (s - 1.0f) * 0.6f;
        childRotation[i].now = (i == 0 ? 1.0f : -1.0f) * (1.0f - s) * 100.0f;
    }
}

void ItemSlow::reset() {
    // Calls the base item directly, because ItemSpeed::reset would draw a wave phase of its own
    // and this method would then take a second draw.
    Item::reset();
    wavePhase = drawSource(world()).nextUnit() * 100.0f;
    // Has to run before the loop below, which indexes the offset and rotation lists that this call
    // sizes.
    compute();
    pulseScale.keep();
    pulseBrightness.keep();
    for (size_t i = 0; i < children.size(); ++i) {
        childBrightness[i].keep();
        childOffsetY[i].keep();
        childRotation[i].keep();
    }
}

void ItemSlow::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    pulseScale.keep();
    pulseBrightness.keep();
    // The children may have been rebuilt since the last tick, so the lists are resized before the
    // loop reads them.
    childOffsetY.resize(children.size());
    childRotation.resize(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        childBrightness[i].keep();
        childOffsetY[i].keep();
        childRotation[i].keep();
    }
    compute();
}

void ItemSlow::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    const float s = pulseScale.shown(wc, wp);
    m_sprite->setScale(m_baseDisplayScale * s);
    const float cx = contentWidth(m_sprite) / 2.0f;
    const float cy = contentHeight(m_sprite) / 2.0f;
    for (size_t i = 0; i < children.size() && i < childOffsetY.size(); ++i) {
        engine::Sprite* child = children[i];
        setGrey(child, childBrightness[i].shown(wc, wp));
        child->setPositionXY(cx, childOffsetY[i].shown(wc, wp) * pointsPerMetre + cy);
        child->setRotation(childRotation[i].shown(wc, wp));
        if (s != 0.0f) {
            // Undoes the parent's scale, so the children keep their size while the main sprite
            // shrinks: at 0.9 the child gets 1.11, and the product is 1. The test above avoids a
            // division by zero.
            child->setScale(1.0f / s);
        }
    }
    setGrey(m_sprite, pulseBrightness.shown(wc, wp));
}

// SuperBall ------------------------------------------------------------------------------------

ItemSuperBall::ItemSuperBall() {
    loadBodyParams();
}

ItemSuperBall::ItemSuperBall(World* world, const Position& position) : ItemSuperBall() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSuperBall::ItemSuperBall(const ItemSuperBall& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// Starts at full brightness for t = 0, falls to 0.2 near tick 16 and is back close to 1 at tick
// 31, which is where step ends the dimming phase.
float ItemSuperBall::dimBrightness(int32_t t) {
    return (1.0f - (std::sin(0.2f * static_cast<float>(t) - kPi / 2.0f) + 1.0f) / 2.0f) * 0.8f + 0.2f;
}

void ItemSuperBall::reset() {
    Item::reset();
    shaking = false;
    // The phase is back-dated by a random amount, so items reset together do not dim in step. With
    // the clock at 100 and a draw of 10, the phase starts at 90 and the item begins ten ticks into
    // its dip.
    phaseStart = runningClock(world()) - static_cast<int32_t>(drawSource(world()).nextInt(25));
    brightness.set(dimBrightness(runningClock(world()) - phaseStart));
    shakeX.set(0.0f);
    shakeY.set(0.0f);
    shakeTarget = b2Vec2(0.0f, 0.0f);
}

void ItemSuperBall::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    brightness.keep();
    shakeX.keep();
    shakeY.keep();
    const int32_t now = runningClock(world());
    const int32_t t = now - phaseStart;
    if (!shaking) {
        brightness.now = dimBrightness(t);
        if (t >= 31) {
            // Set to exactly 1, because the shaking phase leaves the brightness alone and would
            // otherwise hold whatever the sine gave last.
            brightness.now = 1.0f;
            shaking = true;
            phaseStart = now;
        }
        return;
    }
    // A new target is picked at t = 1, 4, 7 and so on up to 49. Since the phase begins at 0, the
    // first running tick of a shake already replaces the target left from the previous one.
    if (t % 3 == 1) {
        // The reach fades out over the phase: about 0.059 metres at t = 1, 0.03 at t = 25 and
        // 0.001 at t = 49. The two draws are separate statements, so x is drawn before y.
        const float amp = 0.06f * (1.0f - static_cast<float>(t) / 50.0f);
        shakeTarget.x = amp - drawSource(world()).nextFloat(2.0f * amp);
        shakeTarget.y = amp - drawSource(world()).nextFloat(2.0f * amp);
    }
    // Moves halfway to the target on each tick, which rounds off the jumps between targets.
    shakeX.now = 0.5f * shakeTarget.x + 0.5f * shakeX.now;
    shakeY.now = 0.5f * shakeTarget.y + 0.5f * shakeY.now;
    if (t >= 50) {
        shakeX.now = shakeY.now = 0.0f;
        shaking = false;
        phaseStart = now;
    }
}

void ItemSuperBall::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    const engine::Point& p = m_sprite->getPosition();
    // The shake is added to the position the sprite has after the base call, so that call must
    // stay first.
    m_sprite->setPositionXY(p.x + shakeX.shown(wc, wp) * pointsPerMetre,
                            p.y + shakeY.shown(wc, wp) * pointsPerMetre);
    setGrey(m_sprite, brightness.shown(wc, wp));
}

// Sticky ---------------------------------------------------------------------------------------

ItemSticky::ItemSticky() {
    loadBodyParams();
}

ItemSticky::ItemSticky(World* world, const Position& position) : ItemSticky() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSticky::ItemSticky(const ItemSticky& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// Scale and brightness start at 1 for t = 0 and reach 0.9 and 0.5 near tick 63. The cycle is about
// 126 ticks long, so the switch at tick 125 happens almost back at full size and brightness.
void ItemSticky::pulseAt(int32_t t) {
    const auto f = static_cast<float>(t);
    pulseScale.now = (std::sin(f / 20.0f + kPi / 2.0f) + 1.0f) / 2.0f * 0.1f + 0.9f;
    pulseBrightness.now = (1.0f - (std::sin(f / 20.0f - kPi / 2.0f) + 1.0f) / 2.0f) * 0.5f + 0.5f;
}

void ItemSticky::reset() {
    Item::reset();
    wobbling = false;
    // Two draws in a fixed order: how far into the pulse the item starts, then the phase of its
    // wobble.
    phaseStart = runningClock(world()) - static_cast<int32_t>(drawSource(world()).nextInt(120));
    wobblePhase = drawSource(world()).nextFloat(120.0f);
    wobbleRotation.set(20.0f * std::sin(wobblePhase));
    pulseAt(runningClock(world()) - phaseStart);
    pulseScale.keep();
    pulseBrightness.keep();
}

void ItemSticky::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    pulseScale.keep();
    pulseBrightness.keep();
    wobbleRotation.keep();
    const int32_t now = runningClock(world());
    const int32_t t = now - phaseStart;
    if (!wobbling) {
        // The tilt is not touched in this phase, so the item keeps the angle it was last given
        // until the wobble begins.
        pulseAt(t);
        if (t >= 125) {
            pulseScale.now = 1.0f;
            wobbling = true;
            phaseStart = now;
        }
        return;
    }
    // Half a radian per tick makes a swing of about 12.6 ticks, so the 50 ticks of this phase hold
    // close to four swings of 10 degrees either way.
    wobblePhase += 0.5f;
    wobbleRotation.now = 10.0f * std::sin(wobblePhase);
    if (t >= 50) {
        wobbling = false;
        phaseStart = now;
    }
}

void ItemSticky::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    m_sprite->setRotation(m_baseDisplayRotation + wobbleRotation.shown(wc, wp));
    m_sprite->setScale(m_baseDisplayScale * pulseScale.shown(wc, wp));
    setGrey(m_sprite, pulseBrightness.shown(wc, wp));
}

// FastForward and SlowMotion -------------------------------------------------------------------

ItemFastForward::ItemFastForward() {
    loadBodyParams();
}

ItemFastForward::ItemFastForward(World* world, const Position& position) : ItemFastForward() {
    setWorld(world);
    build(position, 0.0f);
}

ItemFastForward::ItemFastForward(const ItemFastForward& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemFastForward::reset() {
    Item::reset();
    // The brightness itself is first worked out by the next tick.
    brightness.keep();
    flickerPhase = drawSource(world()).nextUnit() * 100.0f;
}

void ItemFastForward::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    brightness.keep();
    // The brightness runs between 0.2 and 1. With the rate of 0.5 a cycle takes about 12.6 ticks;
    // ItemSlowMotion overrides only the rate, 1/30, and gets about 188.
    brightness.now =
        (std::sin(static_cast<float>(runningClock(world())) * flickerRate() + flickerPhase) + 1.0f) / 2.0f *
            0.8f +
        0.2f;
}

void ItemFastForward::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    setGrey(m_sprite, brightness.shown(wc, wp));
}

// The animation itself is inherited whole; this class differs in its kind and its flicker rate.
ItemSlowMotion::ItemSlowMotion() {
    loadBodyParams();
}

ItemSlowMotion::ItemSlowMotion(World* world, const Position& position) : ItemSlowMotion() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSlowMotion::ItemSlowMotion(const ItemSlowMotion& other) : ItemFastForward() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// RollForward and RollBackward -----------------------------------------------------------------

ItemRollForward::ItemRollForward() {
    loadBodyParams();
}

ItemRollForward::ItemRollForward(World* world, const Position& position) : ItemRollForward() {
    setWorld(world);
    build(position, 0.0f);
}

ItemRollForward::ItemRollForward(const ItemRollForward& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemRollForward::createSprite() {
    glows.fill(nullptr);
    Item::createSprite();
    if (!m_sprite) {
        return;
    }
    const float w = contentWidth(m_sprite);
    const float h = contentHeight(m_sprite);
    for (int32_t i = 0; i < 8; ++i) {
        engine::Sprite* glow = addChildSprite(m_sprite, "item-roll-glow.png");
        glows[static_cast<size_t>(i)] = glow;
        // Set even when the glow's frame is missing, so index i stands for the same place on the
        // ring in both arrays.
        glowValue[static_cast<size_t>(i)].set(1.0f);
        if (!glow) {
            continue;
        }
        // Glows sit 45 degrees apart, at 65 percent of the half width and half height from the
        // centre. For i = 2 the angle is a quarter turn, which puts the glow straight along the y
        // axis from the centre with a rotation of 0; i = 0 lies along x with a rotation of 90.
        const float a = static_cast<float>(i) * 2.0f * kPi / 8.0f;
        glow->setPositionXY(w / 2.0f + std::cos(a) * w * 0.5f * 0.65f,
                            h / 2.0f + std::sin(a) * h * 0.5f * 0.65f);
        glow->setRotation(90.0f - a * radiansToDegrees);
    }
}

void ItemRollForward::computeGlows() {
    const auto t = static_cast<float>(runningClock(world()));
    const bool forward = kind() == 8;
    for (int32_t i = 0; i < 8; ++i) {
        // Kind 9 inherits this method and numbers the ring from the other end, which reverses the
        // wave: the crest moves towards lower i for kind 8 and towards higher i otherwise.
        // Neighbours are 0.8 radians apart and a cycle takes about 44 ticks.
        const auto j = static_cast<float>(forward ? i : 7 - i);
        glowValue[static_cast<size_t>(i)].now = (std::sin(0.8f * j + wavePhase + t / 7.0f) + 1.0f) / 2.0f;
    }
}

void ItemRollForward::reset() {
    Item::reset();
    wavePhase = drawSource(world()).nextUnit() * 10.0f;
    computeGlows();
    for (Animated& value : glowValue) {
        value.keep();
    }
    // The pulse takes its two draws after the wave phase; swapping them would give both different
    // values from the same generator state.
    pulse.restart(drawSource(world()));
}

void ItemRollForward::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    for (Animated& value : glowValue) {
        value.keep();
    }
    computeGlows();
    pulse.tick();
}

void ItemRollForward::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    for (size_t i = 0; i < glows.size(); ++i) {
        if (engine::Sprite* glow = glows[i]) {
            const float v = glowValue[i].shown(wc, wp);
            // The same value sets size and brightness, so a glow shrinks to nothing as it goes
            // dark.
            glow->setScale(v);
            setGrey(glow, v);
        }
    }
    m_sprite->setScale(m_baseDisplayScale * pulse.scale.shown(wc, wp));
}

ItemRollBackward::ItemRollBackward() {
    loadBodyParams();
}

ItemRollBackward::ItemRollBackward(World* world, const Position& position) : ItemRollBackward() {
    setWorld(world);
    build(position, 0.0f);
}

ItemRollBackward::ItemRollBackward(const ItemRollBackward& other) : ItemRollForward() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

// Clone and SuperClone -------------------------------------------------------------------------

ItemClone::ItemClone() {
    loadBodyParams();
}

ItemClone::ItemClone(World* world, const Position& position) : ItemClone() {
    setWorld(world);
    build(position, 0.0f);
}

ItemClone::ItemClone(const ItemClone& other) : Item() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemClone::createSprite() {
    // These lists are read by one shared index, so they are cleared together here and extended
    // together below; a missing frame is skipped in all of them.
    children.clear();
    childBaseScale.clear();
    childOpen.clear();
    childOpenTarget.clear();
    childBlinkTick.clear();
    m_childPosX.clear();
    m_childPosY.clear();
    Item::createSprite();
    if (!m_sprite) {
        return;
    }
    for (const ItemAsset& asset : itemDefinition<ItemDefs::Clone>(kind()).assets) {
        engine::Sprite* child = engine::Sprite::createWithFrameName(asset.gfx);
        if (!child) {
            continue;
        }
        child->setScale(asset.scale);
        m_sprite->addChild(child);
        children.push_back(child);
        childBaseScale.push_back(asset.scale);
        childOpen.push_back(Animated{1.0f, 1.0f});
        childOpenTarget.push_back(1.0f);
        childBlinkTick.push_back(0);
        m_childPosX.push_back(asset.posX);
        m_childPosY.push_back(asset.posY);
    }
    placeChildren();
}

// Scales the stored layout positions to the real size of the main sprite: an x of 33.5 on a layout
// 134 wide lands at a quarter of the width, or at three quarters when mirrored. It starts from the
// stored positions each time, so repeated mirroring does not drift.
void ItemClone::placeChildren() {
    const float w = contentWidth(m_sprite);
    const float h = contentHeight(m_sprite);
    const bool flipped = mirrored();
    for (size_t i = 0; i < children.size(); ++i) {
        const float x = m_childPosX[i] / layoutWidth() * w;
        children[i]->setPositionXY(flipped ? w - x : x, m_childPosY[i] / layoutHeight() * h);
    }
}

void ItemClone::reset() {
    Item::reset();
    for (size_t i = 0; i < children.size(); ++i) {
        // One draw per child, ahead of the pulse's two, so the number of draws in a reset depends
        // on how many child frames were found.
        childBlinkTick[i] = static_cast<int32_t>(drawSource(world()).nextInt(150)) + firstBlinkDelay();
        children[i]->setScale(childBaseScale[i]);
        childOpen[i].set(1.0f);
        childOpenTarget[i] = 1.0f;
    }
    pulse.restart(drawSource(world()));
}

void ItemClone::step() {
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    Item::step();
    if (children.empty()) {
        pulse.tick();
        return;
    }
    const int32_t now = runningClock(world());
    for (size_t i = 0; i < children.size(); ++i) {
        Animated& open = childOpen[i];
        open.keep();
        // Blinking is a small state machine on the open value and its target. From 1 the value
        // goes 0.85, 0.70 and on down to 0 in seven ticks, and back up the same way. The min and
        // max make it land exactly on the target, which the exact float comparisons here depend
        // on.
        if (childOpenTarget[i] != open.now) {
            if (childOpenTarget[i] > open.now) {
                open.now = std::min(open.now + 0.15f, childOpenTarget[i]);
            } else {
                open.now = std::max(open.now - 0.15f, childOpenTarget[i]);
            }
        } else if (open.now == 0.0f) {
            childOpenTarget[i] = 1.0f;
            // The next blink is timed from the moment the eye is shut, so after a small draw it
            // may close again as soon as it is fully open.
            childBlinkTick[i] = now + static_cast<int32_t>(drawSource(world()).nextInt(150));
        } else if (open.now == 1.0f && now >= childBlinkTick[i]) {
            childOpenTarget[i] = 0.0f;
        }
    }
    pulse.tick();
}

void ItemClone::syncDisplay(float wc, float wp) {
    Item::syncDisplay(wc, wp);
    if (!m_sprite) {
        return;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // Only the height follows the open value, so the eye closes vertically and keeps its
        // width.
        children[i]->setScaleY(childOpen[i].shown(wc, wp) * childBaseScale[i]);
    }
    m_sprite->setScale(m_baseDisplayScale * pulse.scale.shown(wc, wp));
}

void ItemClone::toggleMirror() {
    flipMain();
    placeChildren();
}

ItemSuperClone::ItemSuperClone() {
    loadBodyParams();
}

ItemSuperClone::ItemSuperClone(World* world, const Position& position) : ItemSuperClone() {
    setWorld(world);
    build(position, 0.0f);
}

ItemSuperClone::ItemSuperClone(const ItemSuperClone& other) : ItemClone() {
    copyItemFrom(other);
    build(other.position(), other.angle());
}

void ItemSuperClone::reset() {
    ItemClone::reset();
    jitterRotation.set(0.0f);
}

void ItemSuperClone::step() {
    // The test is repeated here because the one in ItemClone::step returns only from that call and
    // would not stop the jitter or its draw.
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    ItemClone::step();
    jitterRotation.keep();
    // A tenth of a random angle within 10 degrees is mixed into nine tenths of the old one, so the
    // tilt wanders smoothly and cannot pass 10 degrees. Two draws of 0 in a row take it from 0 to
    // 1 and then 1.9.
    jitterRotation.now = (10.0f - drawSource(world()).nextFloat(20.0f)) * 0.1f + 0.9f * jitterRotation.now;
}

void ItemSuperClone::syncDisplay(float wc, float wp) {
    ItemClone::syncDisplay(wc, wp);
    if (m_sprite) {
        m_sprite->setRotation(m_baseDisplayRotation + jitterRotation.shown(wc, wp));
    }
}

// The factory ----------------------------------------------------------------------------------

namespace {

// C++ gives no pointer to a constructor, so these two templates wrap the constructors in plain
// functions that the table can hold.
template <typename Kind> Item* make() {
    return new Kind();
}
template <typename Kind> Item* place(World* world, const Position& position) {
    return new Kind(world, position);
}

struct KindMakers {
    Item* (*make)();
    Item* (*place)(World*, const Position&);
};

// Indexed by kind, so a row's place has to match the number its class returns from kind(). Too few
// rows would still compile and leave null pointers at the end.
constexpr KindMakers kMakers[kItemKindCount] = {
    {make<ItemHeavy>, place<ItemHeavy>},
    {make<ItemLight>, place<ItemLight>},
    {make<ItemSpeed>, place<ItemSpeed>},
    {make<ItemSlow>, place<ItemSlow>},
    {make<ItemSuperBall>, place<ItemSuperBall>},
    {make<ItemSticky>, place<ItemSticky>},
    {make<ItemFastForward>, place<ItemFastForward>},
    {make<ItemSlowMotion>, place<ItemSlowMotion>},
    {make<ItemRollForward>, place<ItemRollForward>},
    {make<ItemRollBackward>, place<ItemRollBackward>},
    {make<ItemClone>, place<ItemClone>},
    {make<ItemSuperClone>, place<ItemSuperClone>},
};

} // namespace

Item* createItemOfKind(int32_t kind) {
    // The range is tested before the number is used as an index. A kind whose definition has not
    // been created also gives null, so callers must check the result. The new item belongs to the
    // caller.
    if (kind < 0 || kind >= kItemKindCount || !g_itemDefinitions[static_cast<size_t>(kind)]) {
        return nullptr;
    }
    return kMakers[kind].make();
}

Item* placeItemOfKind(World* world, int32_t kind, const Position& position) {
    if (kind < 0 || kind >= kItemKindCount || !g_itemDefinitions[static_cast<size_t>(kind)]) {
        return nullptr;
    }
    // Unlike make, this constructor sets the world and builds the item at the position, with an
    // angle of 0.
    return kMakers[kind].place(world, position);
}

void registerItemClasses() {
    // The first entry stands for the whole table, so calling this again does not create the
    // definitions a second time.
    if (!g_itemDefinitions[0]) {
        createItemDefinitions();
    }
    // The creator ignores the world it is handed: the item comes back default-constructed, with
    // neither setWorld nor build called by its constructor.
    registerObjectCreator(ObjectType::Item,
                          [](World*, int32_t kind) -> GameObject* { return createItemOfKind(kind); });
}

} // namespace q
